#include "plumeengine/plumeclipfetch.h"

#include <cmath>
#include <cstring>
#include <new>

#include "plumeengine/fxframesource.h"
#include "plumeengine/plumeclipdepths.h"
#include "plumeengine/plumeclipfields.h"
#include "plumeengine/plumeclips.h"
#include "plumeengine/plumeofxactions.h"
#include "plumeengine/plumeofxclipprops.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"

namespace {

// The frame set's index of the clip: its place among the plug-in's input clips.
int32_t InputIndexOf(const PlumeClip* clip) {
  const CPlumePlugIn* owner = clip->owner;
  int32_t index = 0;
  if (owner == nullptr) return index;
  for (const PlumeClip* other : owner->clips) {
    if (other == clip) return index;
    if (PlumeClip_IsInput(other)) ++index;
  }
  return 0;
}

// The rows of a locked surface copied bottom line first (as OpenFX counts
// them) into a new image of the image's own; null when out of memory.
PlumeClipImage* CopySurface(IQzFrameSurface* surface) {
  RECT bounds{};
  uint32_t format = 0;
  if (FAILED(surface->GetBounds(&bounds)) || FAILED(surface->GetNativeFormat(&format))) return nullptr;
  BYTE* top = nullptr;
  int32_t stride = 0, rows = 0;
  if (FAILED(surface->LockRead(&top, &stride, &rows)) || top == nullptr) return nullptr;
  const int32_t width = bounds.right - bounds.left;
  const int32_t bits = format == kSurfaceFormatFloat ? kPlumeFloatPixelBits : kPlumeBytePixelBits;
  const size_t row = static_cast<size_t>(width) * static_cast<size_t>(bits / 8);
  auto* pixels = width > 0 && rows > 0 ? new (std::nothrow) unsigned char[row * static_cast<size_t>(rows)] : nullptr;
  if (pixels != nullptr) {
    for (int32_t y = 0; y < rows; ++y) {
      memcpy(pixels + row * static_cast<size_t>(y), top + static_cast<ptrdiff_t>(rows - 1 - y) * stride, row);
    }
  }
  surface->UnlockRead();
  if (pixels == nullptr) return nullptr;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = rows;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bits);
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(row * static_cast<size_t>(rows));
  PlumeClipImage* image = PlumeClipImage_Create(&header, pixels, static_cast<int32_t>(row));
  if (image == nullptr) {
    delete[] pixels;
    return nullptr;
  }
  image->own_pixels = pixels;
  image->own_header = header;
  image->header = &image->own_header;
  return image;
}

// A frame of another size in one dimension only is cut to the current
// image's size around its centre.
void CropToCurrent(PlumeClipImage* image, const PlumeClipImage* current) {
  const bool narrower = image->height == current->height && image->width > current->width;
  const bool lower = image->width == current->width && image->height > current->height;
  if (!narrower && !lower) return;
  const int32_t pixel_bytes = image->header->biBitCount / 8;
  auto* data = static_cast<unsigned char*>(image->data);
  data += static_cast<ptrdiff_t>((image->width - current->width) / 2) * pixel_bytes +
          static_cast<ptrdiff_t>((image->height - current->height) / 2) * image->row_bytes;
  image->data = data;
  image->width = current->width;
  image->height = current->height;
  image->own_header.biWidth = current->width;
  image->own_header.biHeight = current->height;
}

// A time whose frame position lies this far into its frame, exclusive, is on
// the frame's second field.
constexpr double kSecondFieldFrom = 0.4;
constexpr double kSecondFieldTo = 0.6;

// The field of a frame that a time falls on, in a frame whose first field is
// `first` (kPlumeImageFieldUpper or kPlumeImageFieldLower).
int32_t FieldAtTime(double frame_time, int32_t first) {
  const double into = frame_time - std::floor(frame_time);
  const bool second = into > kSecondFieldFrom && into < kSecondFieldTo;
  if (!second) return first;
  return first == kPlumeImageFieldUpper ? kPlumeImageFieldLower : kPlumeImageFieldUpper;
}

// While the render hands the clip one field of its frame, a frame fetched at
// another time is handed the same way: the field its time falls on, as the
// clip's extraction presents it. A doubled field whose copy cannot be had
// leaves the whole frame (reported as both fields).
void PresentFieldAtTime(PlumeClipImage* image, const PlumeClip* clip, const PlumeClipImage* current) {
  if (current->field != kPlumeImageFieldUpper && current->field != kPlumeImageFieldLower) return;
  if (current->field_order != kPlumeImageFieldUpper && current->field_order != kPlumeImageFieldLower) return;
  PlumeClipImage_PresentField(image, clip->field_extraction, FieldAtTime(image->frame_time, current->field_order), true);
}

}  // namespace

OfxStatus PlumeClip_FetchImage(PlumeClip* clip, double frame_time, int view, PlumeClipImage** out) {
  if (out != nullptr) *out = nullptr;
  if (clip == nullptr || out == nullptr) return kOfxStatErrBadHandle;
  CPlumePlugIn* owner = clip->owner;
  if (owner == nullptr || owner->frame_source == nullptr) return kOfxStatFailed;
  IQzFrameSetRead* frames = nullptr;
  if (FAILED(owner->frame_source->QueryInterface(IID_IQzFrameSetRead, reinterpret_cast<void**>(&frames))) || !frames)
    return kOfxStatFailed;
  const PlumeClipImage* current = clip->connected;
  const double rate = owner->frame_rate > 0.0 ? owner->frame_rate : kPlumeDefaultFrameRate;
  // The set serves effect times (the render action's, in 100 ns), truncated.
  const auto at = static_cast<int64_t>(frame_time * kPlumeTimeUnitsPerSecond / rate);
  IQzFrameSurface* surface = nullptr;
  const HRESULT hr = frames->GetFrame(InputIndexOf(clip), at, &surface);
  frames->Release();
  if (FAILED(hr) || surface == nullptr) {
    if (surface != nullptr) surface->Release();
    return kOfxStatFailed;
  }
  PlumeClipImage* image = CopySurface(surface);
  surface->Release();
  if (image == nullptr) return kOfxStatFailed;
  image->property_set->log = clip->property_set->log;
  image->frame_time = frame_time;
  image->field = kPlumeImageFieldNone;
  if (current != nullptr) {
    image->extension = current->extension;
    image->pixel_aspect_ratio = current->pixel_aspect_ratio;
    image->field = current->field == kPlumeImageFieldNone ? kPlumeImageFieldNone : kPlumeImageFieldBoth;
    image->field_order = current->field_order;
    PresentFieldAtTime(image, clip, current);
    if (view == owner->rendering_view) CropToCurrent(image, current);
  }
  // In the depth and colour order the plug-in gets its current image in.
  const int32_t bits = current != nullptr ? current->header->biBitCount : image->header->biBitCount;
  const bool blue_first = current != nullptr && current->bgra_order;
  bool ok = bits == image->header->biBitCount || PlumeClipImage_PresentDepth(image, bits, blue_first, true);
  if (ok && !blue_first) ok = PlumeClipImage_PresentRedFirst(image, image->depth_copy == nullptr);
  if (!ok) {
    PlumeClipImage_Destroy(image);
    return kOfxStatFailed;
  }
  image->swapped_in_place = false;  // the pixels are the image's own
  image->fetched_by = clip;
  image->next_fetched = clip->fetched;
  clip->fetched = image;
  *out = image;
  return kOfxStatOK;
}

bool PlumeClip_ReleaseFetched(PlumeClip* clip, PlumeClipImage* image) {
  if (clip == nullptr || image == nullptr) return false;
  for (PlumeClipImage** link = &clip->fetched; *link != nullptr; link = &(*link)->next_fetched) {
    if (*link != image) continue;
    *link = image->next_fetched;
    PlumeClipImage_Destroy(image);
    return true;
  }
  return false;
}

void PlumeClip_FreeFetched(PlumeClip* clip) {
  if (clip == nullptr) return;
  while (PlumeClipImage* image = clip->fetched) {
    clip->fetched = image->next_fetched;
    PlumeClipImage_Destroy(image);
  }
}
