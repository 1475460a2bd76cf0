/*
 * Answers the property reads and writes a plug-in makes on the argument sets of its actions. Each
 * getter or setter compares the property name with those its set knows and returns
 * kOfxStatErrValue for others, while GetDimension tells how many elements a property has. Clip
 * preferences are written straight through to the plug-in's record; the other sets keep the
 * plug-in's answers in their own members, which the host reads once the action has returned. Text
 * handed out as char* belongs to the set, the record or a constant, so the plug-in must not free
 * it.
 */
#include "plumeengine/plumeofxactionargs.h"

#include <objbase.h>

#include <cstring>
#include <cwchar>

#include "plumeengine/plumeclips.h"
#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeofxeffectprops.h"
#include "plumeengine/plumeplugin.h"

namespace {

// Lets a GetDimension branch store its count and report success in one return.
OfxStatus Answer(int* count, int n) {
  *count = n;
  return kOfxStatOK;
}

// Element `index` of a small array; out of range is refused.
template <typename T, typename U>
OfxStatus Element(const T* values, int n, int index, U* value) {
  // The check comes before the read, and on refusal *value keeps what the caller had in it.
  if (index < 0 || index >= n) return kOfxStatErrValue;
  *value = values[index];
  return kOfxStatOK;
}

// Indexed by the field member of the render arguments. Lower comes before upper here, the reverse
// of kFieldOrders below, so an index for one table must not be used with the other.
const char* const kFields[] = {kOfxFieldNone, kOfxFieldBoth, kOfxFieldLower, kOfxFieldUpper};
// Indexed by the reason member, so a new reason needs an entry here and a wider range check in
// GetString.
const char* const kReasons[] = {kOfxChangeUserEdited, kOfxChangePluginEdited, kOfxChangeTime};

}  // namespace

// Instance changed.

CPlumePropertySetInstanceChangedInArg::CPlumePropertySetInstanceChangedInArg(const wchar_t* name) { SetName(name); }

CPlumePropertySetInstanceChangedInArg::~CPlumePropertySetInstanceChangedInArg() { PlumeHeap_FreeAnsi(&changed_name); }

// The set owns a narrow copy of the name. A null name, or a heap with no room, leaves changed_name
// null, which GetString reports as an empty text. A pointer handed out earlier is no longer valid
// after this call.
void CPlumePropertySetInstanceChangedInArg::SetName(const wchar_t* name) {
  PlumeHeap_FreeAnsi(&changed_name);
  changed_name = PlumeHeap_WideToAnsi(name);
}

OfxStatus CPlumePropertySetInstanceChangedInArg::GetString(const char* name, int, char** value) {
  if (PlumeProp_Is(name, kOfxPropType)) {
    // The type is checked at the read: a set whose type is neither clip nor parameter gives an
    // error rather than a made-up text.
    if (type == kPlumeChangedClip) *value = const_cast<char*>(kOfxTypeClip);
    else if (type == kPlumeChangedParameter) *value = const_cast<char*>(kOfxTypeParameter);
    else return kOfxStatErrValue;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxPropName)) {
    *value = changed_name != nullptr ? changed_name : const_cast<char*>("");
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxPropChangeReason)) {
    // The range matches the three entries of kReasons; 3 would read past the table.
    if (reason < 0 || reason > 2) return kOfxStatErrValue;
    *value = const_cast<char*>(kReasons[reason]);
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetInstanceChangedInArg::GetDouble(const char* name, int index, double* value) {
  if (PlumeProp_Is(name, kOfxPropTime)) {
    *value = time;
    return kOfxStatOK;
  }
  // The scale has two elements, so index 0 and 1 are answered and 2 is refused.
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderScale)) return Element(render_scale, 2, index, value);
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetInstanceChangedInArg::GetDimension(const char* name, int* count) {
  // These counts must follow the getters above: a plug-in may ask for the dimension first and then
  // read that many elements.
  if (PlumeProp_Is(name, kOfxPropType) || PlumeProp_Is(name, kOfxPropName) || PlumeProp_Is(name, kOfxPropChangeReason) ||
      PlumeProp_Is(name, kOfxPropTime)) {
    return Answer(count, 1);
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderScale)) return Answer(count, 2);
  return kOfxStatErrValue;
}

// Clip preferences.

namespace {

// Indexed by the field order kept in the record and in a connected image, with upper at 2 and
// lower at 3.
const char* const kFieldOrders[] = {kOfxFieldNone, kOfxFieldBoth, kOfxFieldUpper, kOfxFieldLower};
const char* const kPremultiplications[] = {kOfxImageOpaque, kOfxImagePreMultiplied, kOfxImageUnPreMultiplied};

// A null name matches no prefix, which lets callers pass on the plug-in's name unchecked.
bool StartsWith(const char* name, const char* prefix) {
  return name != nullptr && strncmp(name, prefix, strlen(prefix)) == 0;
}

// The Output clip, whose image decides the default field order.
const PlumeClip* OutputOf(const CPlumePlugIn* record) { return record->FindClip(L"Output"); }

}  // namespace

// Finds the clip a per-clip property speaks of, by taking what follows the prefix as the clip's
// name. With the prefix kOfxImageClipPropDepth followed by "Source", the clip looked up is
// "Source". At most 260 characters of the name are used. Null means another property, an unknown
// clip or no memory, and the callers treat these three alike.
PlumeClip* CPlumePropertySetClipPreferencesOutArg::ClipNamed(const char* name, const char* prefix) const {
  if (!StartsWith(name, prefix)) return nullptr;
  wchar_t* wide = PlumeHeap_AnsiToWide(name + strlen(prefix), 260);
  PlumeClip* clip = wide != nullptr ? record_->FindClip(wide) : nullptr;
  // The wide name served the lookup only. PlumeHeap_Free takes null, so a failed conversion needs
  // no branch of its own.
  PlumeHeap_Free(wide);
  return clip;
}

// Both integer preferences are single bits of the record's capabilities, so a write takes effect
// at once and not when the action ends.
OfxStatus CPlumePropertySetClipPreferencesOutArg::SetInt(const char* name, int, int value) {
  uint32_t bit = 0;
  if (PlumeProp_Is(name, kOfxImageClipPropContinuousSamples)) bit = kPlumeCapContinuousSamples;
  else if (PlumeProp_Is(name, kOfxImageEffectFrameVarying)) bit = kPlumeCapFrameVarying;
  else return kOfxStatErrValue;
  // Any value but 0 sets the bit, and the other bits stay. With capabilities at binary 0101 and
  // the bit 0100, writing 0 leaves 0001.
  record_->capabilities = value != 0 ? (record_->capabilities | bit) : (record_->capabilities & ~bit);
  return kOfxStatOK;
}

// Reads the same bits SetInt writes, so a plug-in that has set nothing sees the record's present
// state. The answer is brought to 0 or 1 whatever the bit's position.
OfxStatus CPlumePropertySetClipPreferencesOutArg::GetInt(const char* name, int, int* value) {
  uint32_t bit = 0;
  if (PlumeProp_Is(name, kOfxImageClipPropContinuousSamples)) bit = kPlumeCapContinuousSamples;
  else if (PlumeProp_Is(name, kOfxImageEffectFrameVarying)) bit = kPlumeCapFrameVarying;
  else return kOfxStatErrValue;
  *value = (record_->capabilities & bit) ? 1 : 0;
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetClipPreferencesOutArg::SetString(const char* name, int, const char* value) {
  // The comparisons below use strcmp, which must not be given null.
  if (value == nullptr) return kOfxStatErrValue;
  if (PlumeProp_Is(name, kOfxImageClipPropFieldOrder)) {
    for (int i = 0; i < 4; ++i) {
      // The position in the table is the value stored. The entry at kPlumeImageFieldBoth is passed
      // over, so asking for it ends in kOfxStatErrValue and leaves the earlier preference in
      // place.
      if (strcmp(value, kFieldOrders[i]) == 0 && i != kPlumeImageFieldBoth) {
        record_->preferred_field_order = i;
        return kOfxStatOK;
      }
    }
    return kOfxStatErrValue;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropPreMultiplication)) {
    for (const char* known : kPremultiplications) {
      if (strcmp(value, known) == 0) {
        // The table's own pointer is kept and not the plug-in's, whose text need not live longer
        // than this call.
        record_->preferred_premultiplication = known;
        return kOfxStatOK;
      }
    }
    return kOfxStatErrValue;
  }
  // Only RGBA is delivered; the request is taken.
  if (ClipNamed(name, kOfxImageClipPropComponents) != nullptr) return kOfxStatOK;
  // A depth the plug-in takes is honoured for all its clips (the host keeps
  // one depth for every clip); another (short, for one) is taken and left.
  if (ClipNamed(name, kOfxImageClipPropDepth) != nullptr) {
    const bool bytes = strcmp(value, kOfxBitDepthByte) == 0, floats = strcmp(value, kOfxBitDepthFloat) == 0;
    // Either channel order of a depth is enough for it to count as taken. A text that is neither
    // byte nor float also gets the float mask here, which is why the next test asks for bytes or
    // floats first.
    const uint32_t takes = bytes ? (kPlumeDepthByte | kPlumeDepthByteBGR) : (kPlumeDepthFloat | kPlumeDepthFloatBGR);
    if ((bytes || floats) && (record_->supported_pixel_depths & takes) != 0)
      record_->preferred_depth_bits = bytes ? kPlumeBytePixelBits : kPlumeFloatPixelBits;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetClipPreferencesOutArg::GetString(const char* name, int, char** value) {
  if (PlumeProp_Is(name, kOfxImageClipPropFieldOrder)) {
    int32_t order = record_->preferred_field_order;
    const PlumeClip* output = OutputOf(record_);
    // A negative order means the plug-in has stated no preference. The order then comes from the
    // image connected to the Output clip, or is none when there is no such clip or image. A value
    // outside 0 to 3 is read as entry 0 of the table.
    if (order < 0) order = output != nullptr && output->connected != nullptr ? output->connected->field_order : kPlumeImageFieldNone;
    *value = const_cast<char*>(kFieldOrders[order >= 0 && order <= 3 ? order : 0]);
    return kOfxStatOK;
  }
  // Without a stated preference the answer is premultiplied.
  if (PlumeProp_Is(name, kOfxImageEffectPropPreMultiplication)) {
    *value = const_cast<char*>(record_->preferred_premultiplication != nullptr ? record_->preferred_premultiplication
                                                                               : kOfxImagePreMultiplied);
    return kOfxStatOK;
  }
  // The clip is looked up just to refuse names of clips the plug-in does not have; the answer is
  // the same for each clip.
  if (const PlumeClip* clip = ClipNamed(name, kOfxImageClipPropComponents)) {
    (void)clip;
    *value = const_cast<char*>(kOfxImageComponentRGBA);
    return kOfxStatOK;
  }
  if (const PlumeClip* clip = ClipNamed(name, kOfxImageClipPropDepth)) {
    // A preferred depth of 0 means none was chosen. Then the bit count of the clip's own connected
    // image decides, and a clip without an image or header is reported as byte. Once a depth has
    // been chosen it is reported for each clip, whatever is connected.
    const bool floats = record_->preferred_depth_bits != 0
                            ? record_->preferred_depth_bits == kPlumeFloatPixelBits
                            : clip->connected != nullptr && clip->connected->header != nullptr &&
                                  clip->connected->header->biBitCount == kPlumeFloatPixelBits;
    *value = const_cast<char*>(floats ? kOfxBitDepthFloat : kOfxBitDepthByte);
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

// The frame rate and a clip's pixel aspect ratio may be written without error, but the value is
// not stored: GetDouble goes on answering with the host's own figures.
OfxStatus CPlumePropertySetClipPreferencesOutArg::SetDouble(const char* name, int, double) {
  if (PlumeProp_Is(name, kOfxImageEffectPropFrameRate) || ClipNamed(name, kOfxImageClipPropPAR) != nullptr) return kOfxStatOK;
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetClipPreferencesOutArg::GetDouble(const char* name, int, double* value) {
  if (PlumeProp_Is(name, kOfxImageEffectPropFrameRate)) {
    *value = record_->frame_rate;
    return kOfxStatOK;
  }
  // The ratio comes from the connected image, else from the record's property set, else it is 1.0.
  if (const PlumeClip* clip = ClipNamed(name, kOfxImageClipPropPAR)) {
    *value = clip->connected != nullptr ? clip->connected->pixel_aspect_ratio
                                        : (record_->property_set != nullptr ? record_->property_set->pixel_aspect_ratio : 1.0);
    // A ratio of zero or less cannot describe a pixel, so an image that carries 0.0 is reported as
    // 1.0.
    if (*value <= 0.0) *value = 1.0;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

// A per-clip property has a dimension only if its clip exists, so each of these names may cost up
// to three clip lookups, each with a short-lived heap copy.
OfxStatus CPlumePropertySetClipPreferencesOutArg::GetDimension(const char* name, int* count) {
  if (PlumeProp_Is(name, kOfxImageClipPropContinuousSamples) || PlumeProp_Is(name, kOfxImageEffectFrameVarying) ||
      PlumeProp_Is(name, kOfxPropType) || PlumeProp_Is(name, kOfxImageClipPropFieldOrder) ||
      PlumeProp_Is(name, kOfxImageEffectPropPreMultiplication) || PlumeProp_Is(name, kOfxImageEffectPropFrameRate) ||
      ClipNamed(name, kOfxImageClipPropComponents) != nullptr || ClipNamed(name, kOfxImageClipPropDepth) != nullptr ||
      ClipNamed(name, kOfxImageClipPropPAR) != nullptr) {
    return Answer(count, 1);
  }
  return kOfxStatErrValue;
}

// Region of definition.

CPlumePropertySetRegionOfDefinitionArg::CPlumePropertySetRegionOfDefinitionArg(double frame, const double rod[4])
    : time(frame), region{rod[0], rod[1], rod[2], rod[3]} {}

OfxStatus CPlumePropertySetRegionOfDefinitionArg::SetDouble(const char* name, int index, double value) {
  // Only the region can be written; time and render scale are input. The constructor fills the
  // region with the host's own, so an element the plug-in leaves alone keeps that value. Writing
  // index 2 alone, for instance, changes the third number and leaves the other three.
  if (!PlumeProp_Is(name, kOfxImageEffectPropRegionOfDefinition) || index < 0 || index > 3) return kOfxStatErrValue;
  region[index] = value;
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetRegionOfDefinitionArg::GetDouble(const char* name, int index, double* value) {
  if (PlumeProp_Is(name, kOfxPropTime)) {
    *value = time;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderScale)) return Element(render_scale, 2, index, value);
  // Before the plug-in writes, this reads the host's default region; afterwards it reads the
  // plug-in's own numbers.
  if (PlumeProp_Is(name, kOfxImageEffectPropRegionOfDefinition)) return Element(region, 4, index, value);
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetRegionOfDefinitionArg::GetDimension(const char* name, int* count) {
  if (PlumeProp_Is(name, kOfxPropTime)) return Answer(count, 1);
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderScale)) return Answer(count, 2);
  if (PlumeProp_Is(name, kOfxImageEffectPropRegionOfDefinition)) return Answer(count, 4);
  return kOfxStatErrValue;
}

// Regions of interest.

CPlumePropertySetRegionsOfInterestArg::CPlumePropertySetRegionsOfInterestArg(CPlumePlugIn* record, double frame,
                                                                             const double roi[4])
    : time(frame), region{roi[0], roi[1], roi[2], roi[3]}, record_(record) {
  // Each clip starts with the region asked of the effect, so an input the plug-in says nothing
  // about still has a usable region.
  for (auto& clip : regions_) {
    for (int i = 0; i < 4; ++i) clip[i] = roi[i];
  }
}

// Turns a per-clip region property into an index of regions_, or -1 when the prefix does not
// match, the clip is unknown or is no input, or memory runs out. The index is the clip's place in
// the record's list, counting outputs as well: with the clips "Output" and "Source" in that order,
// "Source" has slot 1. RegionOf counts the same way, so the list must not change between the
// action and that call.
int CPlumePropertySetRegionsOfInterestArg::Slot(const char* name) const {
  if (!StartsWith(name, kOfxImageClipPropRoI)) return -1;
  wchar_t* wide = PlumeHeap_AnsiToWide(name + strlen(kOfxImageClipPropRoI), 260);
  int slot = -1;
  // A null wide name skips the loop and leaves -1. Clips from position kMaxInputs on get no slot.
  for (size_t i = 0; wide != nullptr && i < record_->clips.size() && i < static_cast<size_t>(kMaxInputs); ++i) {
    const PlumeClip* clip = record_->clips[i];
    // The loop does not stop at a match, so of two inputs with the same name the later one gets
    // the slot.
    if (clip->name != nullptr && wcscmp(clip->name, wide) == 0 && PlumeClip_IsInput(clip)) slot = static_cast<int>(i);
  }
  PlumeHeap_Free(wide);
  return slot;
}

// Gives the host the four numbers for a clip, found by pointer and not by name. A clip that is not
// in the list, or lies beyond kMaxInputs, gets the effect's overall region. The pointer leads into
// this set and is valid as long as the set lives.
const double* CPlumePropertySetRegionsOfInterestArg::RegionOf(const PlumeClip* clip) const {
  for (size_t i = 0; i < record_->clips.size() && i < static_cast<size_t>(kMaxInputs); ++i) {
    if (record_->clips[i] == clip) return regions_[i];
  }
  return region;
}

OfxStatus CPlumePropertySetRegionsOfInterestArg::SetDouble(const char* name, int index, double value) {
  const int slot = Slot(name);
  // A negative slot also covers the overall region and the output clip, so a plug-in can change
  // the regions of its inputs only.
  if (slot < 0 || index < 0 || index > 3) return kOfxStatErrValue;
  regions_[slot][index] = value;
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetRegionsOfInterestArg::GetDouble(const char* name, int index, double* value) {
  if (PlumeProp_Is(name, kOfxPropTime)) {
    *value = time;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderScale)) return Element(render_scale, 2, index, value);
  if (PlumeProp_Is(name, kOfxImageEffectPropRegionOfInterest)) return Element(region, 4, index, value);
  // The fixed names have been tried by now, so the clip lookup with its heap copy is made only
  // when it is needed.
  const int slot = Slot(name);
  if (slot >= 0) return Element(regions_[slot], 4, index, value);
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetRegionsOfInterestArg::GetDimension(const char* name, int* count) {
  if (PlumeProp_Is(name, kOfxPropTime)) return Answer(count, 1);
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderScale)) return Answer(count, 2);
  // Both the overall region and an input's region have four elements.
  if (PlumeProp_Is(name, kOfxImageEffectPropRegionOfInterest) || Slot(name) >= 0) return Answer(count, 4);
  return kOfxStatErrValue;
}

// Render and is-identity.

CPlumePropertySetRenderInArg::CPlumePropertySetRenderInArg(double frame, int x, int y, int width, int height, int32_t field_to_render)
    : time(frame), render_window{x, y, x + width, y + height}, field(field_to_render) {}

OfxStatus CPlumePropertySetRenderInArg::SetDouble(const char* name, int, double value) {
  // Time is input for a render, but for the is-identity question it is also part of the answer:
  // the plug-in may name another frame to take in place of its own. That frame then replaces the
  // one the set was made with, and GetDouble reads it back.
  if (IsIdentity() && PlumeProp_Is(name, kOfxPropTime)) {
    time = value;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetRenderInArg::GetString(const char* name, int, char** value) {
  if (PlumeProp_Is(name, kOfxImageEffectPropFieldToRender)) {
    // kFields has four entries, so a field outside 0 to 3 is refused before it is used as an
    // index.
    if (field < 0 || field > 3) return kOfxStatErrValue;
    *value = const_cast<char*>(kFields[field]);
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetRenderInArg::GetDouble(const char* name, int index, double* value) {
  if (PlumeProp_Is(name, kOfxPropTime)) {
    *value = time;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderScale)) return Element(render_scale, 2, index, value);
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetRenderInArg::GetInt(const char* name, int index, int* value) {
  // The window is held as two corners and not as a size. Made with x 10, y 20, width 100 and
  // height 50, it reads 10, 20, 110, 70.
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderWindow)) return Element(render_window, 4, index, value);
  if (PlumeProp_Is(name, kOfxImageEffectPropViewsToRender)) {
    *value = views_to_render;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderView)) {
    *value = render_view;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetRenderInArg::GetDimension(const char* name, int* count) {
  // Only names the getters above answer are listed; the is-identity set adds its own name property
  // and passes the rest on to this method.
  if (PlumeProp_Is(name, kOfxPropTime) || PlumeProp_Is(name, kOfxImageEffectPropFieldToRender) ||
      PlumeProp_Is(name, kOfxImageEffectPropViewsToRender) || PlumeProp_Is(name, kOfxImageEffectPropRenderView)) {
    return Answer(count, 1);
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderScale)) return Answer(count, 2);
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderWindow)) return Answer(count, 4);
  return kOfxStatErrValue;
}

// The set owns both the clip name the plug-in answered with and the narrow copy handed out for
// reading, so a host that needs the name later must copy it first.
CPlumePropertySetIsIdentityInOutArg::~CPlumePropertySetIsIdentityInOutArg() {
  PlumeHeap_FreeAnsi(&name_cache_);
  PlumeHeap_FreeString(&clip_name);
}

OfxStatus CPlumePropertySetIsIdentityInOutArg::SetString(const char* name, int, const char* value) {
  if (!PlumeProp_Is(name, kOfxPropName)) return kOfxStatErrValue;
  // The name is widened because clips are kept under wide names. A null value leaves clip_name
  // null, which reads back as an empty text, and the call still succeeds.
  PlumeHeap_ReplaceWideFromAnsi(&clip_name, value);
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetIsIdentityInOutArg::GetString(const char* name, int index, char** value) {
  if (PlumeProp_Is(name, kOfxPropName)) {
    // The narrow copy is made afresh at each read, so it follows the latest SetString. It is kept
    // in the set because the plug-in gets a bare pointer, which stays valid until the next read of
    // this property or the end of the set.
    PlumeHeap_FreeAnsi(&name_cache_);
    name_cache_ = PlumeHeap_WideToAnsi(clip_name);
    *value = name_cache_ != nullptr ? name_cache_ : const_cast<char*>("");
    return kOfxStatOK;
  }
  // Names other than the clip name are those of a plain render, such as the field to render.
  return CPlumePropertySetRenderInArg::GetString(name, index, value);
}

OfxStatus CPlumePropertySetIsIdentityInOutArg::GetDimension(const char* name, int* count) {
  if (PlumeProp_Is(name, kOfxPropName)) return Answer(count, 1);
  return CPlumePropertySetRenderInArg::GetDimension(name, count);
}

// Begin and end sequence render.

OfxStatus CPlumePropertySetBeginEndSequenceRenderInArg::GetDouble(const char* name, int index, double* value) {
  if (PlumeProp_Is(name, kOfxImageEffectPropFrameStep)) {
    *value = frame_step;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderScale)) return Element(render_scale, 2, index, value);
  // The range has two elements, read at index 0 and 1, while the frame step above is a single
  // number.
  if (PlumeProp_Is(name, kOfxImageEffectPropFrameRange)) return Element(frame_range, 2, index, value);
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetBeginEndSequenceRenderInArg::GetInt(const char* name, int, int* value) {
  // The flag is handed on as exactly 0 or 1, so a stored 5 reads as 1.
  if (!PlumeProp_Is(name, kOfxPropIsInteractive)) return kOfxStatErrValue;
  *value = interactive != 0 ? 1 : 0;
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetBeginEndSequenceRenderInArg::GetDimension(const char* name, int* count) {
  if (PlumeProp_Is(name, kOfxImageEffectPropFrameStep) || PlumeProp_Is(name, kOfxPropIsInteractive)) return Answer(count, 1);
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderScale) || PlumeProp_Is(name, kOfxImageEffectPropFrameRange)) {
    return Answer(count, 2);
  }
  return kOfxStatErrValue;
}

// Uplift.

CPlumePropertySetUpliftInArg::CPlumePropertySetUpliftInArg(REFGUID older, const PlumeUpliftKeyframe* keyframes,
                                                           int keyframe_count, const void* data, int32_t length)
    : keyframes_(keyframes), keyframe_count_(keyframes != nullptr ? keyframe_count : 0), data_(data), length_(length) {
  // StringFromGUID2 writes 38 characters and a terminator, braces and hyphens included, so 40 is
  // enough. It returns 0 when the buffer is too small, and then the narrow conversion is skipped.
  wchar_t wide[40] = {};
  if (StringFromGUID2(older, wide, 40) > 0) {
    WideCharToMultiByte(CP_ACP, 0, wide, -1, identifier, sizeof(identifier), nullptr, nullptr);
  }
}

// The pointers are those the host passed to the constructor, handed out without a copy, so the
// keyframes and data must outlive the set. The const is cast away because the property interface
// gives a plain void*.
OfxStatus CPlumePropertySetUpliftInArg::GetPointer(const char* name, int index, void** value) {
  if (PlumeProp_Is(name, kOfxPropTavroUpliftData)) {
    *value = const_cast<void*>(data_);
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxPropTavroUpliftKeyframeData)) {
    // The index is the number of the keyframe. With 3 keyframes 0 to 2 are answered, and with a
    // null keyframe array the constructor made the count 0, so no index passes.
    if (index < 0 || index >= keyframe_count_) return kOfxStatErrValue;
    *value = const_cast<void*>(keyframes_[index].data);
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetUpliftInArg::GetString(const char* name, int, char** value) {
  // The text lies in a buffer of the set itself, so the pointer is good for as long as the set is.
  if (!PlumeProp_Is(name, kOfxImageEffectPropTavroUpliftGUID)) return kOfxStatErrValue;
  *value = identifier;
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetUpliftInArg::GetDouble(const char* name, int index, double* value) {
  if (!PlumeProp_Is(name, kOfxPropTavroUpliftKeyframeTime)) return kOfxStatErrValue;
  // Time, data and data length share one index: the same number gives the three parts of one
  // keyframe.
  if (index < 0 || index >= keyframe_count_) return kOfxStatErrValue;
  *value = keyframes_[index].time;
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetUpliftInArg::GetInt(const char* name, int index, int* value) {
  // This length goes with the single data block; the length of a keyframe's block is a property of
  // its own, read by index.
  if (PlumeProp_Is(name, kOfxPropTavroUpliftDataLength)) {
    *value = length_;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxPropTavroUpliftKeyframeDataLength)) {
    if (index < 0 || index >= keyframe_count_) return kOfxStatErrValue;
    *value = keyframes_[index].length;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetUpliftInArg::GetDimension(const char* name, int* count) {
  if (PlumeProp_Is(name, kOfxImageEffectPropTavroUpliftGUID) || PlumeProp_Is(name, kOfxPropTavroUpliftData) ||
      PlumeProp_Is(name, kOfxPropTavroUpliftDataLength)) {
    return Answer(count, 1);
  }
  if (PlumeProp_Is(name, kOfxPropTavroUpliftKeyframeData) || PlumeProp_Is(name, kOfxPropTavroUpliftKeyframeDataLength) ||
      PlumeProp_Is(name, kOfxPropTavroUpliftKeyframeTime)) {
    // Without keyframes this answers 0 with success, so a plug-in that loops up to the dimension
    // reads nothing.
    return Answer(count, keyframe_count_);
  }
  return kOfxStatErrValue;
}

// Window interacts.

OfxStatus CPlumePropertySetHWndInteractCreateInOutArg::SetInt(const char* name, int index, int value) {
  // The name picks the array first and the index is checked once for both. Index 0 is the width
  // and 1 the height, as CreateInteractWindow copies them into a SIZE after the action has
  // succeeded.
  int* target = nullptr;
  if (PlumeProp_Is(name, kOfxHWndInteractPropMinSize)) target = min_size;
  else if (PlumeProp_Is(name, kOfxHWndInteractPropPrefferedSize)) target = preferred_size;
  else return kOfxStatErrValue;
  if (index < 0 || index >= 2) return kOfxStatErrValue;
  target[index] = value;
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetHWndInteractCreateInOutArg::GetPointer(const char* name, int, void** value) {
  // The parent window is the one pointer of this set and can be read but not written.
  if (!PlumeProp_Is(name, kOfxHWndInteractPropParent)) return kOfxStatErrValue;
  *value = parent_;
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetHWndInteractCreateInOutArg::GetInt(const char* name, int index, int* value) {
  // Reads back the sizes as they stand, so before the plug-in writes them it sees the set's
  // starting values.
  if (PlumeProp_Is(name, kOfxHWndInteractPropMinSize)) return Element(min_size, 2, index, value);
  if (PlumeProp_Is(name, kOfxHWndInteractPropPrefferedSize)) return Element(preferred_size, 2, index, value);
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetHWndInteractCreateInOutArg::GetDimension(const char* name, int* count) {
  if (PlumeProp_Is(name, kOfxHWndInteractPropParent)) return Answer(count, 1);
  if (PlumeProp_Is(name, kOfxHWndInteractPropMinSize) || PlumeProp_Is(name, kOfxHWndInteractPropPrefferedSize)) {
    return Answer(count, 2);
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetHWndInteractMoveInArg::GetInt(const char* name, int index, int* value) {
  if (!PlumeProp_Is(name, kOfxHWndInteractPropLocation)) return kOfxStatErrValue;
  // The four numbers are input for the move action; this set has no setter of its own here for
  // changing them.
  return Element(location, 4, index, value);
}

OfxStatus CPlumePropertySetHWndInteractMoveInArg::GetDimension(const char* name, int* count) {
  if (!PlumeProp_Is(name, kOfxHWndInteractPropLocation)) return kOfxStatErrValue;
  return Answer(count, 4);
}

OfxStatus CPlumePropertySetHWndInteract::SetPointer(const char* name, int, void* value) {
  if (!PlumeProp_Is(name, kOfxPropInstanceData)) return kOfxStatErrValue;
  // The pointer belongs to the plug-in. It is stored and given back as it is, and nothing here
  // reads or frees what it points to.
  instance_data = value;
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetHWndInteract::GetPointer(const char* name, int, void** value) {
  if (PlumeProp_Is(name, kOfxPropInstanceData)) {
    *value = instance_data;
    return kOfxStatOK;
  }
  // The effect instance can be read here so that the window's entry can reach the effect it
  // belongs to; SetPointer refuses to change it.
  if (PlumeProp_Is(name, kOfxPropEffectInstance)) {
    *value = effect_instance_;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetHWndInteract::GetDimension(const char* name, int* count) {
  // Both properties are single pointers, so the getters and setter above do not look at the index.
  if (PlumeProp_Is(name, kOfxPropInstanceData) || PlumeProp_Is(name, kOfxPropEffectInstance)) return Answer(count, 1);
  return kOfxStatErrValue;
}
