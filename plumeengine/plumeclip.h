// The records of OpenFX clips and clip images as their property sets see
// them: a clip's names, flags, component support, frame rate and range and
// the image bound to it for a render; an image's pixel header, data, row
// bytes, aspect ratio and field. The clip objects of the image-effect suite
// (defining, copying and fetching clips and images) build on these records.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/dib/qzvideoextension.h"

class CPlumePlugIn;
class CPlumePropertySetClip;
class CPlumePropertySetImage;
struct PlumeClip;

// Clip flag bits.
enum : uint32_t {
  kPlumeClipTemporalAccess = 0x1,
  kPlumeClipOptional = 0x2,
  kPlumeClipIsMask = 0x4,
  kPlumeClipSupportsTiles = 0x8,
};

// Supported-component bits of a clip.
enum : uint32_t {
  kPlumeComponentNone = 0x1,
  kPlumeComponentRGBA = 0x2,
  kPlumeComponentAlpha = 0x4,
};

enum PlumeFieldExtraction : int32_t { kPlumeExtractBoth = 0, kPlumeExtractSingle = 1, kPlumeExtractDoubled = 2 };
// The field word of a frame's video extension.
enum PlumeFieldWord : int32_t { kPlumeFieldWordProgressive = 0, kPlumeFieldWordUpperFirst = 1, kPlumeFieldWordLowerFirst = 2 };
enum PlumeImageField : int32_t { kPlumeImageFieldNone = 0, kPlumeImageFieldBoth = 1, kPlumeImageFieldUpper = 2, kPlumeImageFieldLower = 3 };

struct PlumeClipImage {
  const BITMAPINFOHEADER* header = nullptr;
  bool bgra_order = true;
  const tQZVIDEOEXTENSION* extension = nullptr;  // null: none
  void* data = nullptr;
  int32_t row_bytes = 0;
  double pixel_aspect_ratio = 1.0;
  int32_t field = kPlumeImageFieldNone;
  // The order of the fields in the frame the image comes from (kPlumeImageFieldNone,
  // kPlumeImageFieldUpper or kPlumeImageFieldLower: the field that comes first).
  int32_t field_order = kPlumeImageFieldNone;
  int32_t width = 0;
  int32_t height = 0;
  // The time the plug-in knows the image by (frames, as its render action is told).
  double frame_time = 0.0;
  // Red and blue were swapped in the caller's pixels and are swapped back when
  // the image is destroyed.
  bool swapped_in_place = false;
  // A copy of the caller's pixels in red-first order (the image's data), or null.
  unsigned char* private_copy = nullptr;
  // A doubled field: the line-doubled copy the image shows (its data), the
  // frame's first row and stride, the field's rows (0 the even rows, 1 the
  // odd) and whether the copy goes back into those rows (an output).
  unsigned char* field_copy = nullptr;
  unsigned char* frame_rows = nullptr;
  int32_t frame_row_bytes = 0;
  int32_t field_parity = 0;
  bool write_back = false;
  // A copy in another pixel depth (the image's data and header then), the
  // rows it was made from with their stride and order, and whether it goes
  // back into them (an output).
  BITMAPINFOHEADER depth_header = {};
  const BITMAPINFOHEADER* depth_source = nullptr;
  unsigned char* depth_copy = nullptr;
  unsigned char* depth_rows = nullptr;
  int32_t depth_row_bytes = 0;
  bool depth_bgra = true;
  bool write_back_depth = false;
  CPlumePropertySetImage* property_set = nullptr;
  // A frame of another time the clip fetched: the image's own copy of the
  // pixels with its header, and the next image the clip fetched.
  unsigned char* own_pixels = nullptr;
  BITMAPINFOHEADER own_header = {};
  PlumeClipImage* next_fetched = nullptr;
  PlumeClip* fetched_by = nullptr;  // null: an image of the render itself
};

struct PlumeClip {
  wchar_t* name = nullptr;
  wchar_t* label = nullptr;
  wchar_t* short_label = nullptr;
  wchar_t* long_label = nullptr;
  int32_t field_extraction = kPlumeExtractDoubled;  // the standard's default
  bool instance = false;  // the clip belongs to an instance
  PlumeClipImage* connected = nullptr;
  double frame_rate = 0.0;
  double frame_range[2] = {};
  uint32_t flags = 0;
  uint32_t component_mask = 0;
  CPlumePropertySetClip* property_set = nullptr;
  CPlumePlugIn* owner = nullptr;
  // The images of other times fetched and not yet released, newest first.
  PlumeClipImage* fetched = nullptr;
};
