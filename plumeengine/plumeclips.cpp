/*
 * Makes, copies and destroys clips and their images, and turns blue-first pixels red first. A clip
 * or image owns its property set, which is built on a pointer back to the record. An image gathers
 * layers after creation (field, depth, channel order), and destroying it undoes them from the
 * outermost inwards, so that an output's pixels travel back to the caller's frame.
 */
#include "plumeengine/plumeclips.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <utility>

#include "plumeengine/plumeclipdepths.h"
#include "plumeengine/plumeclipfetch.h"
#include "plumeengine/plumeclipfields.h"
#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeofxclipprops.h"

PlumeClip* PlumeClip_Create(const wchar_t* name) {
  auto* clip = new (std::nothrow) PlumeClip();
  if (clip == nullptr) return nullptr;
  clip->name = PlumeHeap_DuplicateString(name);
  clip->property_set = new (std::nothrow) CPlumePropertySetClip(clip);
  if (clip->name == nullptr || clip->property_set == nullptr) {
    PlumeClip_Destroy(clip);
    return nullptr;
  }
  return clip;
}

PlumeClip* PlumeClip_Copy(const PlumeClip* source) {
  PlumeClip* clip = PlumeClip_Create(source->name);
  if (clip == nullptr) return nullptr;
  PlumeHeap_ReplaceString(&clip->label, source->label);
  PlumeHeap_ReplaceString(&clip->short_label, source->short_label);
  PlumeHeap_ReplaceString(&clip->long_label, source->long_label);
  clip->field_extraction = source->field_extraction;
  clip->flags = source->flags;
  clip->component_mask = source->component_mask;
  clip->frame_rate = source->frame_rate;
  clip->frame_range[0] = source->frame_range[0];
  clip->frame_range[1] = source->frame_range[1];
  // The copy gets no owner, connected image or fetched images; until an owner is set,
  // PlumeClip_FetchImage fails for it.
  clip->instance = true;
  clip->property_set->log = source->property_set->log;  // a logged plug-in's instance logs too
  return clip;
}

void PlumeClip_Destroy(PlumeClip* clip) {
  if (clip == nullptr) return;
  // Only fetched images belong to the clip; the connected one is left alone.
  PlumeClip_FreeFetched(clip);
  delete clip->property_set;
  for (wchar_t** text : {&clip->name, &clip->label, &clip->short_label, &clip->long_label}) PlumeHeap_FreeString(text);
  delete clip;
}

bool PlumeClip_IsInput(const PlumeClip* clip) {
  const wchar_t* name = clip != nullptr && clip->name != nullptr ? clip->name : L"";
  // "Source" is a prefix test, so "Source2" counts, while the other two names must match exactly.
  // The fetch code numbers input clips by this test, so changing it shifts the frame set's
  // indexes.
  return wcsncmp(name, L"Source", 6) == 0 || wcscmp(name, L"Foreground") == 0 || wcscmp(name, L"Background") == 0;
}

PlumeClipImage* PlumeClipImage_Create(const BITMAPINFOHEADER* header, void* pixels, int32_t row_bytes) {
  auto* image = new (std::nothrow) PlumeClipImage();
  if (image == nullptr) return nullptr;
  // Header and pixels are borrowed and must outlive the image, unless the caller later hands it
  // ownership through own_pixels and own_header.
  image->header = header;
  image->data = pixels;
  image->row_bytes = row_bytes;
  image->width = header->biWidth;
  // A height of -1080 becomes 1080, but the rows are not reordered.
  image->height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  image->field = kPlumeImageFieldBoth;
  image->property_set = new (std::nothrow) CPlumePropertySetImage(image);
  if (image->property_set == nullptr) {
    delete image;
    return nullptr;
  }
  return image;
}

void PlumeClipImage_SwapRedBlue(void* first_row, int32_t stride, int32_t width, int32_t rows, int32_t bits_per_pixel) {
  auto* row = static_cast<unsigned char*>(first_row);
  for (int32_t y = 0; y < rows; ++y, row += stride) {
    if (bits_per_pixel == 128) {
      float* pixel = reinterpret_cast<float*>(row);
      for (int32_t x = 0; x < width; ++x, pixel += 4) std::swap(pixel[0], pixel[2]);
    } else {
      unsigned char* pixel = row;
      for (int32_t x = 0; x < width; ++x, pixel += 4) std::swap(pixel[0], pixel[2]);
    }
  }
}

bool PlumeClipImage_PresentRedFirst(PlumeClipImage* image, bool in_place) {
  // An image already red first, or without a header, counts as success unchanged; only a null
  // image fails here.
  if (image == nullptr || image->header == nullptr || !image->bgra_order) return image != nullptr;
  const int32_t bits = image->header->biBitCount;
  if (in_place) {
    PlumeClipImage_SwapRedBlue(image->data, image->row_bytes, image->width, image->height, bits);
    image->swapped_in_place = true;
  } else {
    const size_t row = static_cast<size_t>(image->width) * static_cast<size_t>(bits / 8);
    // Nothing copies this buffer back, so anything written to it never reaches the caller's
    // pixels.
    image->private_copy = new (std::nothrow) unsigned char[row * static_cast<size_t>(image->height)];
    if (image->private_copy == nullptr) return false;
    const auto* from = static_cast<const unsigned char*>(image->data);
    for (int32_t y = 0; y < image->height; ++y) {
      memcpy(image->private_copy + row * static_cast<size_t>(y), from + static_cast<ptrdiff_t>(y) * image->row_bytes, row);
    }
    image->data = image->private_copy;
    image->row_bytes = static_cast<int32_t>(row);
    PlumeClipImage_SwapRedBlue(image->data, image->row_bytes, image->width, image->height, bits);
  }
  image->bgra_order = false;
  return true;
}

void PlumeClipImage_Destroy(PlumeClipImage* image) {
  if (image == nullptr) return;
  // Swapping twice restores the order. It comes first, while data and stride still describe the
  // swapped pixels, so a doubled output field is blue first again before it is written back.
  if (image->swapped_in_place) {
    PlumeClipImage_SwapRedBlue(image->data, image->row_bytes, image->width, image->height, image->header->biBitCount);
  }
  // Depth goes before field because its source rows may be the field's copy: the reverse order
  // would free those rows before they are written, and would measure them in the wrong depth.
  PlumeClipImage_ReleaseDepth(image);
  PlumeClipImage_ReleaseField(image);
  delete[] image->private_copy;
  // Freed through own_pixels because cropping may have moved data into the middle of the buffer.
  delete[] image->own_pixels;
  delete image->property_set;
  delete image;
}
