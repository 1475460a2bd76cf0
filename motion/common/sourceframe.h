// The source frame the motion windows show: the frame of a media's video
// stream that plays at a time of the media, drawn into a 32-bit bottom-up DIB
// of the window's size (black where the picture does not reach).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "video/sources/streamthumbnail.h"

constexpr double kMotionSourceTicksPerSecond = 1e7;

// The frame index at a media time (100 ns units), within the stream's frames.
inline int64_t MotionSource_FrameAt(const MediaStream* stream, int64_t mediaTime) {
  const double rate = stream->frameRate > 0 ? stream->frameRate : 0;
  int64_t position = rate > 0 ? static_cast<int64_t>(std::floor(double(mediaTime) * rate / kMotionSourceTicksPerSecond + 1e-6)) : 0;
  if (stream->endFrame > 0) position = std::min<int64_t>(position, stream->endFrame - 1);
  return position;
}

// The frame drawn into `pixels` (width x height 32-bit pixels, rotated as the
// stream says, at the given pixel aspect). QZ_E_NOFRAME when the stream has
// no video reader; the reader's failures come back as they are.
inline HRESULT MotionSource_DrawFrame(MediaStream* stream, int64_t position, int width, int height, void* pixels,
                                      double pixelAspect) {
  IQzReadVideoStream* video = nullptr;
  HRESULT hr = MediaStream_GetVideoStream(stream, &video);
  if (FAILED(hr)) return hr;
  if (!video) return QZ_E_NOFRAME;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(width) * height * 4;
  static const BYTE kBlack[4] = {0, 0, 0, 255};
  hr = VideoStream_DrawToDib(video, position, &header, pixels, 0, 3, (stream->rotation / 90) & 3, nullptr, kBlack,
                             nullptr, 1, &stream->videoExtension, pixelAspect);
  video->Release();
  return hr;
}
