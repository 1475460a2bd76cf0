/*
 * Answers OpenFX property calls for a clip or an image by matching the property name and reading
 * or writing the record behind the set. A clip's instance flag splits its behaviour: while it is
 * clear, SetString and SetInt fill in the description; once it is set, both refuse and the getters
 * also answer per-instance values such as frame rate. Clip texts are wide in the record and
 * converted on each read into caches the set owns, so a returned pointer lasts until that property
 * is read again or the set dies. GetDimension repeats the getters' name tests and conditions, so
 * the two must change together.
 */
#include "plumeengine/plumeofxclipprops.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>

#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeplugin.h"

namespace {

// Must equal the length of components_ in the class; raising only this number would let SetString
// write past the array.
constexpr int kMaxComponents = 10;
constexpr int kByteDepthBits = 32;  // 8-bit BGRA; any other header is float RGBA

// Shared by all image sets and atomic, so sets built on different threads still draw different
// numbers.
std::atomic<unsigned> g_image_counter{0};

// The position in this table is what the clip's field_extraction holds: SetString stores the index
// and GetString looks it up again. Reordering the entries would change the meaning of stored
// values.
const char* const kExtractions[] = {kOfxFieldBoth, kOfxFieldSingle, kOfxFieldDoubled};
// Indexed directly by the record's field and field order numbers, so the sequence of entries is
// tied to those numbers.
const char* const kImageFields[] = {kOfxFieldNone, kOfxFieldBoth, kOfxFieldUpper, kOfxFieldLower};

struct PlumeOfxClipPropsNamedBit {
  const char* name;
  uint32_t bit;
};

const PlumeOfxClipPropsNamedBit kClipFlags[] = {
    {kOfxImageEffectPropTemporalClipAccess, kPlumeClipTemporalAccess},
    {kOfxImageClipPropOptional, kPlumeClipOptional},
    {kOfxImageClipPropIsMask, kPlumeClipIsMask},
    {kOfxImageEffectPropSupportsTiles, kPlumeClipSupportsTiles},
};

const PlumeOfxClipPropsNamedBit kPlumeOfxClipPropsComponents[] = {
    {kOfxImageComponentNone, kPlumeComponentNone},
    {kOfxImageComponentRGBA, kPlumeComponentRGBA},
    {kOfxImageComponentAlpha, kPlumeComponentAlpha},
};

// Zero means "not a flag" to the callers, so an entry in kClipFlags needs a nonzero bit to be
// reachable.
uint32_t FlagOf(const char* name) {
  for (const PlumeOfxClipPropsNamedBit& flag : kClipFlags) {
    if (PlumeProp_Is(name, flag.name)) return flag.bit;
  }
  return 0;
}

// Only a bit count of exactly 32 reads as byte depth. A null header, or a count such as 128, reads
// as float.
const char* DepthOf(const BITMAPINFOHEADER* header) {
  return (header != nullptr && header->biBitCount == kByteDepthBits) ? kOfxBitDepthByte : kOfxBitDepthFloat;
}

// Hands out the pointer itself without copying, so the text must outlive the call; callers pass
// constants, record strings or members of the set. The cast is there only because the out
// parameter is a non-const char*.
OfxStatus Give(char** value, const char* text) {
  *value = const_cast<char*>(text);
  return kOfxStatOK;
}

// Converts afresh on each read, so a label changed since the last read is seen. The previous
// conversion is freed first, which ends the life of any pointer handed out earlier from the same
// cache. If the conversion yields null, the caller still gets a valid string pointer.
OfxStatus HandOut(char** cache, const wchar_t* text, char** value) {
  PlumeHeap_FreeAnsi(cache);
  *cache = PlumeHeap_WideToAnsi(text);
  return Give(value, *cache != nullptr ? *cache : "");
}

OfxStatus PlumeOfxClipPropsAnswer(int* count, int n) {
  *count = n;
  return kOfxStatOK;
}

}  // namespace

// Frees only the strings this set made; the clip record is not owned and stays. All component
// slots are walked, not just the first component_count_.
CPlumePropertySetClip::~CPlumePropertySetClip() {
  for (char** cache : {&name_cache_, &label_cache_, &short_label_cache_, &long_label_cache_}) PlumeHeap_FreeAnsi(cache);
  for (char*& component : components_) PlumeHeap_FreeAnsi(&component);
}

// Builds the name in a member buffer, so the pointer is valid as long as the set, but the next
// call rewrites it. A clip named "Source" gives "ClipSource"; snprintf cuts a longer result to the
// buffer and terminates it.
const char* CPlumePropertySetClip::Label() {
  char* name = PlumeHeap_WideToAnsi(clip_->name, 255);
  snprintf(label_, sizeof(label_), "Clip%s", name != nullptr ? name : "");
  PlumeHeap_Free(name);
  return label_;
}

// Writes are for the describing phase only, hence the instance test ahead of any name test. The
// index is ignored for all properties here.
OfxStatus CPlumePropertySetClip::SetString(const char* name, int, const char* value) {
  if (clip_->instance) return kOfxStatErrValue;
  if (PlumeProp_Is(name, kOfxPropLabel)) {
    PlumeHeap_ReplaceWideFromAnsi(&clip_->label, value);
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxPropShortLabel)) {
    PlumeHeap_ReplaceWideFromAnsi(&clip_->short_label, value);
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxPropLongLabel)) {
    PlumeHeap_ReplaceWideFromAnsi(&clip_->long_label, value);
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageClipPropFieldExtraction)) {
    for (int i = 0; i < 3; ++i) {
      if (value != nullptr && strcmp(value, kExtractions[i]) == 0) {
        clip_->field_extraction = i;
        return kOfxStatOK;
      }
    }
    // An unknown or null value leaves the earlier extraction in place.
    return kOfxStatErrValue;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropSupportedComponents)) {
    // Each call appends, whatever index was passed, so two calls with index 0 give two entries. An
    // eleventh name is not stored, yet the call still succeeds and the loop below still adds its
    // bit to the mask. A name missing from the table is listed but adds no bit.
    if (component_count_ < kMaxComponents) components_[component_count_++] = PlumeHeap_DuplicateAnsi(value);
    for (const PlumeOfxClipPropsNamedBit& component : kPlumeOfxClipPropsComponents) {
      if (value != nullptr && strcmp(value, component.name) == 0) clip_->component_mask |= component.bit;
    }
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetClip::SetInt(const char* name, int, int value) {
  if (clip_->instance) return kOfxStatErrValue;
  const uint32_t bit = FlagOf(name);
  if (bit == 0) return kOfxStatErrValue;
  // Only the lowest bit of the value counts: 1 and 3 set the flag, 0 and 2 clear it.
  clip_->flags = (value & 1) ? (clip_->flags | bit) : (clip_->flags & ~bit);
  return kOfxStatOK;
}

// The tests run from properties answered in both modes, through those of an instance, to those
// that need only a connected image. A name that falls through all of them, or whose condition
// fails, ends in kOfxStatErrValue.
OfxStatus CPlumePropertySetClip::GetString(const char* name, int index, char** value) {
  if (PlumeProp_Is(name, kOfxPropType)) return Give(value, kOfxTypeClip);
  if (PlumeProp_Is(name, kOfxPropName)) return HandOut(&name_cache_, clip_->name, value);
  if (PlumeProp_Is(name, kOfxPropLabel)) return HandOut(&label_cache_, clip_->label, value);
  if (PlumeProp_Is(name, kOfxPropShortLabel)) return HandOut(&short_label_cache_, clip_->short_label, value);
  if (PlumeProp_Is(name, kOfxPropLongLabel)) return HandOut(&long_label_cache_, clip_->long_label, value);
  if (PlumeProp_Is(name, kOfxImageClipPropFieldExtraction)) {
    const int32_t extraction = clip_->field_extraction;
    // The record can hold a number outside the table, so it is checked before it is used as an
    // index.
    if (extraction < 0 || extraction > 2) return kOfxStatErrValue;
    return Give(value, kExtractions[extraction]);
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropSupportedComponents)) {
    if (index < 0 || index >= component_count_) return kOfxStatErrValue;
    return Give(value, components_[index] != nullptr ? components_[index] : "");
  }
  const PlumeClipImage* image = clip_->connected;
  if (clip_->instance) {
    if (PlumeProp_Is(name, kOfxImageEffectPropComponents)) return Give(value, kOfxImageComponentRGBA);
    // The match is exact and case-sensitive. The owner check is part of the condition because both
    // uses below read the owner's preferences without testing it again.
    const bool output = clip_->name != nullptr && wcscmp(clip_->name, L"Output") == 0 && clip_->owner != nullptr;
    if (PlumeProp_Is(name, kOfxImageEffectPropPreMultiplication)) {
      const char* chosen = output ? clip_->owner->preferred_premultiplication : nullptr;
      return Give(value, chosen != nullptr ? chosen : kOfxImageAlphaPremultiplied);
    }
    if (PlumeProp_Is(name, kOfxImageClipPropFieldOrder)) {
      // The order of the fields in the clip's frames; for the Output what the plug-in chose, if it did.
      int32_t order = image != nullptr ? image->field_order : kPlumeImageFieldNone;
      // A negative preference means the plug-in made no choice. With an upper-first image and a
      // lower-first preference, the Output answers lower; any other clip keeps the image's upper.
      if (output && clip_->owner->preferred_field_order >= 0) order = clip_->owner->preferred_field_order;
      // Only upper and lower are looked up in the table; any other order, including one outside
      // its range, is answered as none.
      return Give(value, order == kPlumeImageFieldUpper || order == kPlumeImageFieldLower ? kImageFields[order] : kOfxFieldNone);
    }
    if (PlumeProp_Is(name, kOfxImageClipPropUnmappedPixelDepth)) {
      // An unconnected clip answers "none" here and for the unmapped components, whereas the plain
      // pixel depth further down fails without an image.
      return Give(value, image != nullptr ? DepthOf(image->header) : kOfxBitDepthNone);
    }
    if (PlumeProp_Is(name, kOfxImageClipPropUnmappedComponents)) {
      return Give(value, image != nullptr ? kOfxImageComponentRGBA : kOfxImageComponentNone);
    }
  }
  // Outside the instance test, so these answer for any clip with a connected image.
  if (image != nullptr) {
    if (PlumeProp_Is(name, kOfxImageEffectPropPixelDepth)) return Give(value, DepthOf(image->header));
    if (PlumeProp_Is(name, kOfxImageEffectPropPixelOrder)) {
      return Give(value, image->bgra_order ? kOfxImagePixelOrderBGRA : kOfxImagePixelOrderRGBA);
    }
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetClip::GetDouble(const char* name, int index, double* value) {
  if (!clip_->instance) return kOfxStatErrValue;
  if (PlumeProp_Is(name, kOfxImageEffectPropFrameRate) || PlumeProp_Is(name, kOfxImageEffectPropUnmappedFrameRate)) {
    *value = clip_->frame_rate;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageEffectPropFrameRange) || PlumeProp_Is(name, kOfxImageEffectPropUnmappedFrameRange)) {
    // Index 0 is the first element of the range and 1 the second; GetDimension reports the
    // matching count of 2.
    if (index < 0 || index > 1) return kOfxStatErrValue;
    *value = clip_->frame_range[index];
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImagePropPixelAspectRatio) && clip_->connected != nullptr) {
    // The aspect comes from the connected image's extension. A missing extension, or a value that
    // is zero, negative or not a number, falls back to square pixels, 1.0.
    const tQZVIDEOEXTENSION* extension = clip_->connected->extension;
    *value = (extension != nullptr && extension->pixelAspect > 0.0) ? extension->pixelAspect : 1.0;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetClip::GetInt(const char* name, int, int* value) {
  // Flags come first and are readable in both modes, so an instance can still read what was
  // described although it can't change it.
  const uint32_t bit = FlagOf(name);
  if (bit != 0) {
    *value = (clip_->flags & bit) ? 1 : 0;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageClipPropConnected)) {
    *value = clip_->connected != nullptr ? 1 : 0;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImageClipPropContinuousSamples)) {
    *value = 0;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

// A property that would fail in the getter for the current mode or connection also fails here,
// instead of reporting a count of zero.
OfxStatus CPlumePropertySetClip::GetDimension(const char* name, int* count) {
  for (const char* single : {kOfxPropType, kOfxPropName, kOfxPropLabel, kOfxPropShortLabel, kOfxPropLongLabel,
                             kOfxImageClipPropFieldExtraction, kOfxImageClipPropConnected,
                             kOfxImageClipPropContinuousSamples}) {
    if (PlumeProp_Is(name, single)) return PlumeOfxClipPropsAnswer(count, 1);
  }
  if (FlagOf(name) != 0) return PlumeOfxClipPropsAnswer(count, 1);
  // Counts the stored names, so it is 0 before the first one is set and never exceeds
  // kMaxComponents.
  if (PlumeProp_Is(name, kOfxImageEffectPropSupportedComponents)) return PlumeOfxClipPropsAnswer(count, component_count_);
  if (clip_->instance) {
    for (const char* single : {kOfxImageEffectPropComponents, kOfxImageEffectPropPreMultiplication, kOfxImageClipPropFieldOrder,
                               kOfxImageClipPropUnmappedPixelDepth, kOfxImageClipPropUnmappedComponents,
                               kOfxImageEffectPropFrameRate, kOfxImageEffectPropUnmappedFrameRate}) {
      if (PlumeProp_Is(name, single)) return PlumeOfxClipPropsAnswer(count, 1);
    }
    if (PlumeProp_Is(name, kOfxImageEffectPropFrameRange) || PlumeProp_Is(name, kOfxImageEffectPropUnmappedFrameRange)) {
      return PlumeOfxClipPropsAnswer(count, 2);
    }
    if (clip_->connected != nullptr && PlumeProp_Is(name, kOfxImagePropPixelAspectRatio)) return PlumeOfxClipPropsAnswer(count, 1);
  }
  if (clip_->connected != nullptr &&
      (PlumeProp_Is(name, kOfxImageEffectPropPixelDepth) || PlumeProp_Is(name, kOfxImageEffectPropPixelOrder))) {
    return PlumeOfxClipPropsAnswer(count, 1);
  }
  return kOfxStatErrValue;
}

CPlumePropertySetImage::CPlumePropertySetImage(PlumeClipImage* image) : image_(image) {
  // fetch_add returns the value before the increment, so the first set in the process is "0" and
  // the next "1". The identifier belongs to the set, not the image: a second set over the same
  // image gets another one.
  snprintf(identifier_, sizeof(identifier_), "%u", g_image_counter.fetch_add(1));
}

OfxStatus CPlumePropertySetImage::GetPointer(const char* name, int, void** value) {
  if (!PlumeProp_Is(name, kOfxImagePropData)) return kOfxStatErrValue;
  *value = image_->data;
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetImage::GetString(const char* name, int, char** value) {
  if (PlumeProp_Is(name, kOfxPropType)) return Give(value, kOfxTypeImage);
  if (PlumeProp_Is(name, kOfxImageEffectPropPixelDepth)) return Give(value, DepthOf(image_->header));
  if (PlumeProp_Is(name, kOfxImageEffectPropComponents)) return Give(value, kOfxImageComponentRGBA);
  if (PlumeProp_Is(name, kOfxImageEffectPropPreMultiplication)) return Give(value, kOfxImageAlphaPremultiplied);
  if (PlumeProp_Is(name, kOfxImagePropField)) {
    if (image_->field >= 0 && image_->field <= 3) *value = const_cast<char*>(kImageFields[image_->field]);
    return kOfxStatOK;
  }
  // Points into this set, so the caller's pointer dies with it.
  if (PlumeProp_Is(name, kOfxImagePropUniqueIdentifier)) return Give(value, identifier_);
  // As the clip answers it for its connected image.
  if (PlumeProp_Is(name, kOfxImageEffectPropPixelOrder)) {
    return Give(value, image_->bgra_order ? kOfxImagePixelOrderBGRA : kOfxImagePixelOrderRGBA);
  }
  return kOfxStatErrValue;
}

// The index is not looked at: both elements of the render scale are 1.0.
OfxStatus CPlumePropertySetImage::GetDouble(const char* name, int, double* value) {
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderScale)) {
    *value = 1.0;
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxImagePropPixelAspectRatio)) {
    *value = image_->pixel_aspect_ratio;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetImage::GetInt(const char* name, int index, int* value) {
  // Bounds and region of definition are the same rectangle with its origin at zero. A 1920 by 1080
  // image answers 0, 0, 1920, 1080 for indexes 0 to 3.
  if (PlumeProp_Is(name, kOfxImagePropBounds) || PlumeProp_Is(name, kOfxImagePropRegionOfDefinition)) {
    switch (index) {
      case 0:
      case 1: *value = 0; return kOfxStatOK;
      case 2: *value = image_->width; return kOfxStatOK;
      case 3: *value = image_->height; return kOfxStatOK;
      default: return kOfxStatErrValue;
    }
  }
  if (PlumeProp_Is(name, kOfxImagePropRowBytes)) {
    *value = image_->row_bytes;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetImage::GetDimension(const char* name, int* count) {
  for (const char* single : {kOfxPropType, kOfxImagePropData, kOfxImageEffectPropPixelDepth, kOfxImageEffectPropComponents,
                             kOfxImageEffectPropPreMultiplication, kOfxImagePropField, kOfxImagePropUniqueIdentifier,
                             kOfxImagePropPixelAspectRatio, kOfxImagePropRowBytes, kOfxImageEffectPropPixelOrder}) {
    if (PlumeProp_Is(name, single)) return PlumeOfxClipPropsAnswer(count, 1);
  }
  // The counts must fit the indexes the getters take: two for the scale, four for a rectangle.
  if (PlumeProp_Is(name, kOfxImageEffectPropRenderScale)) return PlumeOfxClipPropsAnswer(count, 2);
  if (PlumeProp_Is(name, kOfxImagePropBounds) || PlumeProp_Is(name, kOfxImagePropRegionOfDefinition)) return PlumeOfxClipPropsAnswer(count, 4);
  return kOfxStatErrValue;
}
