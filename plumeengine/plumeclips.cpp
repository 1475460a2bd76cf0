#include "plumeengine/plumeclips.h"

#include <cwchar>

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
  clip->instance = true;
  return clip;
}

void PlumeClip_Destroy(PlumeClip* clip) {
  if (clip == nullptr) return;
  delete clip->property_set;
  for (wchar_t** text : {&clip->name, &clip->label, &clip->short_label, &clip->long_label}) PlumeHeap_FreeString(text);
  delete clip;
}

bool PlumeClip_IsInput(const PlumeClip* clip) {
  const wchar_t* name = clip != nullptr && clip->name != nullptr ? clip->name : L"";
  return wcsncmp(name, L"Source", 6) == 0 || wcscmp(name, L"Foreground") == 0 || wcscmp(name, L"Background") == 0;
}

PlumeClipImage* PlumeClipImage_Create(const BITMAPINFOHEADER* header, void* pixels, int32_t row_bytes) {
  auto* image = new (std::nothrow) PlumeClipImage();
  if (image == nullptr) return nullptr;
  image->header = header;
  image->data = pixels;
  image->row_bytes = row_bytes;
  image->width = header->biWidth;
  image->height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  image->field = kPlumeImageFieldBoth;
  image->property_set = new (std::nothrow) CPlumePropertySetImage(image);
  if (image->property_set == nullptr) {
    delete image;
    return nullptr;
  }
  return image;
}

void PlumeClipImage_Destroy(PlumeClipImage* image) {
  if (image == nullptr) return;
  delete image->property_set;
  delete image;
}
