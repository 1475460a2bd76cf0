// The configuration of a frame renderer and the request for one frame.
// RendererSettings is copied from a video context and compared as one block
// of bytes when a cached renderer is lent again, so it has no padding and is
// always zeroed before it is filled.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/videoprefs.h"
#include "kernel/dib/qzvideoextension.h"
#include "video/layers/subframelist.h"  // field order codes, the field quality

struct QZPROJECT;
struct QZVIDEOCONTEXTSETTINGS;

struct RendererSettings {
  int32_t pixelType;        // rendered into: 27, 28/29, 32
  int32_t width;            // output size (exchanged for a quarter-turn rotation)
  int32_t height;
  int32_t scaleX;           // preview divisors; 1 = full size
  int32_t scaleY;
  int32_t quality;          // effective quality
  int32_t outputPixelType;  // 0 keeps the render type; else the finished frame's type
  int32_t reserved;         // 0 (keeps the block free of padding)
  double outputGamma;
  int32_t compositorValues[2];  // handed to the compositor unchanged
  tQZVIDEOEXTENSION extension;  // field order, frame rate, pixel aspect, gamma
  int32_t rotation;             // 0 none, 1 90 degrees, 2 180 degrees, 3 270 degrees
  int32_t stereoMode;           // 0 off, 1 to 14
  QZSTEREOSETTINGS stereo;      // the parameters of that mode
  int32_t reservedTail;         // 0
};
static_assert(sizeof(RendererSettings) == 136, "settings are compared as bytes: no padding");

// Fills the settings from a context's settings block (zeroing them first).
// outputPixelType 0 keeps the render pixel type.
void RendererSettings_FromVideoContext(const QZVIDEOCONTEXTSETTINGS* context, int32_t outputPixelType,
                                       double outputGamma, RendererSettings* settings);
inline int32_t RendererSettings_FieldOrder(const RendererSettings& s) { return s.extension.fieldWord; }
inline double RendererSettings_Gamma(const RendererSettings& s) { return s.extension.reserved3; }

// The caller's {project, video context index} pair.
struct VideoFrameContextRef {
  QZPROJECT* project;
  int32_t contextIndex;
};

// A device's native-format request: two 32-bit words, then the 184 bytes
// that are mixed into the frame key.
constexpr uint32_t kNativeFormatKeyOffset = 8;
constexpr uint32_t kNativeFormatKeyBytes = 184;
constexpr uint32_t kNativeFormatRequestBytes = kNativeFormatKeyOffset + kNativeFormatKeyBytes;

struct VideoFrameRequest {
  const void* nativeFormat;  // null, or a native-format request (served only by pass-through)
  int32_t secondPass;        // 1: the split view (bypass selection)
  float split[4];            // x, y, width, height as fractions of the frame
  int32_t viewIndex;         // 0 the left (or only) view, 1 the right view
  int32_t viewCount;         // 1, or 2 for stereoscopic output
  VideoFrameContextRef* context;
  int64_t frameNumber;       // at the context's frame rate
};
