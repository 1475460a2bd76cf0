/*
 * Serves an effect's descriptor and its instances with one property set, telling them apart by
 * whether the plug-in record points to a descriptor. On a descriptor the setters store texts,
 * entry points, flags and capability masks in the record, while the listed context, depth and GUID
 * names stay in the set itself. On an instance the only accepted write is the instance data
 * pointer, and the numeric getters answer project and timing values from the set's own members.
 * Returned texts are cached conversions, valid until the same property is read again or the set is
 * destroyed.
 */
#include "plumeengine/plumeofxeffectprops.h"

#include <objbase.h>

#include <cstring>
#include <iterator>

#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeplugin.h"

namespace {

struct NamedBit {
  const char* name;
  uint32_t bit;
};

const NamedBit kContextBits[] = {
    {kOfxImageEffectContextGeneral, kPlumeSupportsGeneral},   {kOfxImageEffectContextGenerator, kPlumeSupportsGenerator},
    {kOfxImageEffectContextFilter, kPlumeSupportsFilter},     {kOfxImageEffectContextTransition, kPlumeSupportsTransition},
    {kOfxImageEffectContextPaint, kPlumeSupportsPaint},       {kOfxImageEffectContextRetimer, kPlumeSupportsRetimer},
};

const NamedBit kDepthBits[] = {
    {kOfxBitDepthByte, kPlumeDepthByte},       {kOfxBitDepthShort, kPlumeDepthShort},
    {kOfxBitDepthFloat, kPlumeDepthFloat},     {kOfxBitDepthByteBGR, kPlumeDepthByteBGR},
    {kOfxBitDepthShortBGR, kPlumeDepthShortBGR}, {kOfxBitDepthFloatBGR, kPlumeDepthFloatBGR},
};

// The descriptor's integer flags, each one capability bit.
const NamedBit kFlagBits[] = {
    {kOfxImageEffectPluginPropFieldRenderTwiceAlways, kPlumeCapFieldRenderTwiceAlways},
    {kOfxImageEffectPluginPropHostFrameThreading, kPlumeCapHostFrameThreading},
    {kOfxImageEffectPluginPropSingleInstance, kPlumeCapSingleInstance},
    {kOfxImageEffectPropSupportsMultiResolution, kPlumeCapMultiResolution},
    {kOfxImageEffectPropMultipleClipDepths, kPlumeCapMultipleClipDepths},
    {kOfxImageEffectPropSupportsMultipleClipPARs, kPlumeCapMultipleClipPARs},
    {kOfxImageEffectPropSupportsTiles, kPlumeCapTiles},
    {kOfxImageEffectPropTemporalClipAccess, kPlumeCapTemporalClipAccess},
};

// Exact comparison; a null or unknown name gives 0. That suits both uses: or-ing 0 into a mask
// changes nothing, and the flag callers take 0 to mean the name is not a flag. Entries therefore
// need nonzero bits.
uint32_t BitOf(const NamedBit* table, size_t count, const char* name) {
  for (size_t i = 0; i < count; ++i) {
    if (name != nullptr && strcmp(table[i].name, name) == 0) return table[i].bit;
  }
  return 0;
}

// The position is the value kept in render_thread_safety, 0 to 2, so the order must stay as it is.
const char* const kThreadSafety[] = {kOfxImageEffectRenderUnsafe, kOfxImageEffectRenderInstanceSafe,
                                     kOfxImageEffectRenderFullySafe};

// Compositor and general contexts share one OpenFX name, so the mapping can't be reversed. A
// context outside the cases gets a fixed fallback name, so reading the context never fails.
const char* ContextName(int32_t context) {
  switch (context) {
    case kPlumeContextCompositor:
    case kPlumeContextGeneral:
      return kOfxImageEffectContextGeneral;
    case kPlumeContextFilter:
      return kOfxImageEffectContextFilter;
    case kPlumeContextGenerator:
      return kOfxImageEffectContextGenerator;
    case kPlumeContextTransition:
      return kOfxImageEffectContextTransition;
    case kPlumeContextRetimer:
      return kOfxImageEffectContextRetimer;
    case kPlumeContextPaint:
      return kOfxImageEffectContextPaint;
    default:
      return "UlvoImageEffectUnknown";
  }
}

// The record's wide texts that the set hands out and (on a descriptor) replaces.
struct TextProperty {
  const char* name;
  // A pointer to member, so one table drives the setter, the getter and the dimension for all
  // these texts, whichever record the set is bound to.
  wchar_t* CPlumePlugIn::*field;
};

// The order is paired by position with the caches array in GetString; a new row needs a cache at
// the same place there, and that cache added to the destructor.
const TextProperty kTexts[] = {
    {kOfxPropLabel, &CPlumePlugIn::label},
    {kOfxPropShortLabel, &CPlumePlugIn::short_label},
    {kOfxPropLongLabel, &CPlumePlugIn::long_label},
    {kOfxImageEffectPluginPropGrouping, &CPlumePlugIn::grouping},
    {kOfxPropPluginDescription, &CPlumePlugIn::description},
    {kOfxImageEffectPropHelpFile, &CPlumePlugIn::help_file},
};

}  // namespace

CPlumePropertySetEffectDescriptor::CPlumePropertySetEffectDescriptor(CPlumePlugIn* record) : record_(record) {}

// Frees the cached conversions and the copied names. All slots are walked, so the counts, one of
// which lives in the record, don't matter here. The record itself is not owned.
CPlumePropertySetEffectDescriptor::~CPlumePropertySetEffectDescriptor() {
  for (char** cache : {&path_cache_, &label_cache_, &short_label_cache_, &long_label_cache_, &grouping_cache_,
                       &description_cache_, &help_file_cache_}) {
    PlumeHeap_FreeAnsi(cache);
  }
  for (int i = 0; i < kPlumeMaxListedNames; ++i) {
    PlumeHeap_FreeAnsi(&contexts_[i]);
    PlumeHeap_FreeAnsi(&depths_[i]);
    PlumeHeap_FreeAnsi(&uplifts_[i]);
  }
}

// Evaluated on each call rather than remembered, so the set follows the record as soon as its
// descriptor pointer is filled in.
bool CPlumePropertySetEffectDescriptor::InstanceMode() const { return record_->descriptor != nullptr; }

const char* CPlumePropertySetEffectDescriptor::Label() { return InstanceMode() ? "EffectInstance" : "Effect"; }

// Frees the last conversion before making a new one, so a caller that needs a text beyond the next
// read of the same property must copy it. A null conversion is still answered with a valid string
// pointer.
OfxStatus CPlumePropertySetEffectDescriptor::HandOut(char** cache, const wchar_t* text, char** value) {
  PlumeHeap_FreeAnsi(cache);
  *cache = PlumeHeap_WideToAnsi(text);
  *value = const_cast<char*>(*cache != nullptr ? *cache : "");
  return kOfxStatOK;
}

// The two modes accept disjoint names: an instance takes only its instance data, a descriptor only
// the interact entry points. The pointers are stored as given and never followed here.
OfxStatus CPlumePropertySetEffectDescriptor::SetPointer(const char* name, int, void* value) {
  if (InstanceMode()) {
    if (PlumeProp_Is(name, kOfxPropInstanceData)) {
      record_->instance_data = value;
      return kOfxStatOK;
    }
    return kOfxStatErrValue;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPluginPropOverlayInteractV1)) {
    record_->overlay_interact_entry = value;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPluginPropHWndInteractV1)) {
    record_->hwnd_interact_entry = value;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetEffectDescriptor::SetString(const char* name, int, const char* value) {
  // An instance can't alter any text or list; those belong to the describing phase.
  if (InstanceMode()) return kOfxStatErrValue;
  for (const TextProperty& text : kTexts) {
    if (PlumeProp_Is(name, text.name)) {
      // Passes the address of the record's own field, so the text is replaced in place and the
      // next GetString converts the new one.
      PlumeHeap_ReplaceWideFromAnsi(&(record_->*text.field), value);
      return kOfxStatOK;
    }
  }
  if (PlumeProp_Is(name, kOfxImageEffectPluginRenderThreadSafety)) {
    for (int i = 0; i < 3; ++i) {
      if (value != nullptr && strcmp(value, kThreadSafety[i]) == 0) {
        record_->render_thread_safety = i;
        return kOfxStatOK;
      }
    }
    // An unknown or null value is refused and the earlier setting stays.
    return kOfxStatErrValue;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropSupportedContexts)) {
    // The count lives in the record but the names live in this set, so the slot must be filled
    // before the count moves on. Once the list is full the name is dropped, but the bit below is
    // still added and the call succeeds.
    if (record_->context_count < kPlumeMaxListedNames) {
      contexts_[record_->context_count] = PlumeHeap_DuplicateAnsi(value);
      ++record_->context_count;
    }
    // Bits only accumulate: naming "filter" and then "general" supports both, and a name outside
    // the table is listed without adding a bit.
    record_->supported_contexts |= BitOf(kContextBits, std::size(kContextBits), value);
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropSupportedPixelDepths)) {
    // "None" is accepted but neither listed nor counted, so a plug-in that names only this keeps a
    // depth count of 0.
    if (value != nullptr && strcmp(value, kOfxBitDepthNone) == 0) return kOfxStatOK;
    if (depth_count_ < kPlumeMaxListedNames) {
      depths_[depth_count_] = PlumeHeap_DuplicateAnsi(value);
      ++depth_count_;
    }
    record_->supported_pixel_depths |= BitOf(kDepthBits, std::size(kDepthBits), value);
    return kOfxStatOK;
  }
  // Accepted so that a plug-in setting it can go on, but the value is not kept and no getter
  // answers it.
  if (PlumeProp_Is(name, kOfxImageEffectPropClipPreferencesSlaveParam)) return kOfxStatOK;
  if (PlumeProp_Is(name, kOfxImageEffectPropTavroUpliftGUID)) {
    const int at = record_->uplift_count;
    // A full list is not an error: further GUIDs are ignored and the plug-in still sees success.
    if (at >= kPlumeMaxUpliftGuids) return kOfxStatOK;
    // Replaces rather than just assigns, because the slot may hold text from an earlier call whose
    // GUID did not parse and so did not advance the count.
    PlumeHeap_ReplaceAnsi(&uplifts_[at], value);
    wchar_t* wide = PlumeHeap_AnsiToWide(value, 39);
    // The count moves only when the text parses as a GUID. After one malformed and one good
    // string, the good one sits in slot 0 and the count is 1; the malformed call reported success
    // as well.
    if (wide != nullptr && SUCCEEDED(CLSIDFromString(wide, &record_->uplift_guids[at]))) {
      ++record_->uplift_count;
    }
    PlumeHeap_Free(wide);
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

// No property of type double can be written in either mode; the project and timing values are
// plain members of the set.
OfxStatus CPlumePropertySetEffectDescriptor::SetDouble(const char*, int, double) { return kOfxStatErrValue; }

OfxStatus CPlumePropertySetEffectDescriptor::SetInt(const char* name, int, int value) {
  if (InstanceMode()) return kOfxStatErrValue;
  const uint32_t bit = BitOf(kFlagBits, std::size(kFlagBits), name);
  if (bit != 0) {
    // Only the lowest bit of the value decides: 1 turns the capability on, 0 or 2 turns it off,
    // and the other capabilities are kept.
    record_->capabilities = (value & 1) ? (record_->capabilities | bit) : (record_->capabilities & ~bit);
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropHelpContextID)) {
    record_->help_context_id = value;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetEffectDescriptor::GetPointer(const char* name, int, void** value) {
  // Mirrors SetPointer: a name belonging to the other mode is an error, not a null pointer.
  if (InstanceMode()) {
    if (PlumeProp_Is(name, kOfxPropInstanceData)) {
      *value = record_->instance_data;
      return kOfxStatOK;
    }
    return kOfxStatErrValue;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPluginPropOverlayInteractV1)) {
    *value = record_->overlay_interact_entry;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPluginPropHWndInteractV1)) {
    *value = record_->hwnd_interact_entry;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetEffectDescriptor::GetString(const char* name, int index, char** value) {
  if (PlumeProp_Is(name, kOfxPropType)) {
    *value = const_cast<char*>(kOfxTypeImageEffect);
    return kOfxStatOK;
  }
  // Same order as kTexts, since the loop uses one index for both. Separate caches let a caller
  // hold the label and the grouping at once without one read freeing the other.
  char** caches[] = {&label_cache_, &short_label_cache_, &long_label_cache_,
                     &grouping_cache_, &description_cache_, &help_file_cache_};
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    if (PlumeProp_Is(name, kTexts[i].name)) return HandOut(caches[i], record_->*kTexts[i].field, value);
  }
  if (PlumeProp_Is(name, kOfxPluginPropFilePath)) return HandOut(&path_cache_, record_->GetModulePath(), value);
  if (PlumeProp_Is(name, kOfxImageEffectPluginRenderThreadSafety)) {
    const int safety = record_->render_thread_safety;
    // The number comes from the record, so it is checked before indexing the table.
    if (safety < 0 || safety > 2) return kOfxStatErrValue;
    *value = const_cast<char*>(kThreadSafety[safety]);
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropContext)) {
    *value = const_cast<char*>(ContextName(record_->context));
    return kOfxStatOK;
  }
  // An instance's lists are empty: the names live in its descriptor's set.
  const bool instance = InstanceMode();
  // Shared by the three lists. The index is tested against the list's own count and then against
  // the array length, because two of the counts come from the record and not from this set. With
  // two contexts listed, indexes 0 and 1 answer and 2 fails.
  auto element = [&](char* const* names, int count) {
    if (instance || index < 0 || index >= count || index >= kPlumeMaxListedNames) return kOfxStatErrValue;
    *value = names[index] != nullptr ? names[index] : const_cast<char*>("");
    return kOfxStatOK;
  };
  if (PlumeProp_Is(name, kOfxImageEffectPropSupportedContexts)) return element(contexts_, record_->context_count);
  if (PlumeProp_Is(name, kOfxImageEffectPropSupportedPixelDepths)) return element(depths_, depth_count_);
  if (PlumeProp_Is(name, kOfxImageEffectPropTavroUpliftGUID)) return element(uplifts_, record_->uplift_count);
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetEffectDescriptor::GetDouble(const char* name, int index, double* value) {
  if (!InstanceMode()) return kOfxStatErrValue;
  // Index 1 reads the second element and any other index the first, so these pairs never fail on
  // the index.
  const int pair = (index == 1) ? 1 : 0;
  if (PlumeProp_Is(name, kOfxImageEffectPropProjectSize)) { *value = project_size[pair]; return kOfxStatOK; }
  if (PlumeProp_Is(name, kOfxImageEffectPropProjectOffset)) { *value = project_offset[pair]; return kOfxStatOK; }
  if (PlumeProp_Is(name, kOfxImageEffectPropProjectExtent)) { *value = project_extent[pair]; return kOfxStatOK; }
  // The standard's name, and the shorter one the host's own plug-ins were written against.
  if (PlumeProp_Is(name, kOfxImageEffectPropProjectPixelAspectRatio) || PlumeProp_Is(name, kOfxImageEffectPropPixelAspectRatio)) {
    *value = pixel_aspect_ratio;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageEffectInstancePropEffectDuration)) { *value = effect_duration; return kOfxStatOK; }
  if (PlumeProp_Is(name, kOfxImageEffectPropFrameRate)) { *value = frame_rate; return kOfxStatOK; }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetEffectDescriptor::GetInt(const char* name, int, int* value) {
  // An instance answers only whether it is interactive; capability flags and the help context must
  // be asked of the descriptor.
  if (InstanceMode()) {
    if (PlumeProp_Is(name, kOfxPropIsInteractive)) {
      *value = interactive != 0 ? 1 : 0;
      return kOfxStatOK;
    }
    return kOfxStatErrValue;
  }
  // Flags are tested before the help context, and 0 from BitOf sends the call on to the next test.
  const uint32_t bit = BitOf(kFlagBits, std::size(kFlagBits), name);
  if (bit != 0) {
    *value = (record_->capabilities & bit) ? 1 : 0;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropHelpContextID)) {
    *value = record_->help_context_id;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

// Runs from names valid in both modes to those of one mode only. Any count given here has to match
// the indexes the corresponding getter accepts.
OfxStatus CPlumePropertySetEffectDescriptor::GetDimension(const char* name, int* count) {
  if (PlumeProp_Is(name, kOfxPropType)) {
    *count = 1;
    return kOfxStatOK;
  }
  const bool instance = InstanceMode();
  auto answer = [&](int n) {
    *count = n;
    return kOfxStatOK;
  };
  for (const TextProperty& text : kTexts) {
    if (PlumeProp_Is(name, text.name)) return answer(1);
  }
  if (PlumeProp_Is(name, kOfxPluginPropFilePath) || PlumeProp_Is(name, kOfxImageEffectPluginRenderThreadSafety) ||
      PlumeProp_Is(name, kOfxImageEffectPropContext)) {
    return answer(1);
  }
  // The lists exist for an instance but are empty: it answers 0 with success, which agrees with
  // GetString refusing every index there.
  if (PlumeProp_Is(name, kOfxImageEffectPropSupportedContexts)) return answer(instance ? 0 : record_->context_count);
  if (PlumeProp_Is(name, kOfxImageEffectPropSupportedPixelDepths)) return answer(instance ? 0 : depth_count_);
  if (PlumeProp_Is(name, kOfxImageEffectPropTavroUpliftGUID)) return answer(instance ? 0 : record_->uplift_count);
  if (instance) {
    if (PlumeProp_Is(name, kOfxPropInstanceData) || PlumeProp_Is(name, kOfxImageEffectPropPixelAspectRatio) ||
        PlumeProp_Is(name, kOfxImageEffectPropProjectPixelAspectRatio) ||
        PlumeProp_Is(name, kOfxImageEffectInstancePropEffectDuration) || PlumeProp_Is(name, kOfxImageEffectPropFrameRate) ||
        PlumeProp_Is(name, kOfxPropIsInteractive)) {
      return answer(1);
    }
    // The project size, offset and extent are pairs, matching the two elements GetDouble can pick.
    if (PlumeProp_Is(name, kOfxImageEffectPropProjectSize) || PlumeProp_Is(name, kOfxImageEffectPropProjectOffset) ||
        PlumeProp_Is(name, kOfxImageEffectPropProjectExtent)) {
      return answer(2);
    }
    // Ends the instance case here, so an instance never reaches the descriptor-only names below.
    return kOfxStatErrValue;
  }
  // Reached only by a descriptor: its entry points, help context and flags are single values.
  if (PlumeProp_Is(name, kOfxImageEffectPluginPropOverlayInteractV1) ||
      PlumeProp_Is(name, kOfxImageEffectPluginPropHWndInteractV1) || PlumeProp_Is(name, kOfxImageEffectPropHelpContextID) ||
      BitOf(kFlagBits, std::size(kFlagBits), name) != 0) {
    return answer(1);
  }
  return kOfxStatErrValue;
}
