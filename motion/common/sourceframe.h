// The source frame the motion windows show: the frame of an event's media
// that plays at a time of the event, drawn into a 32-bit bottom-up DIB
// of the window's size (black where the picture does not reach).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "model/core/event.h"
#include "model/core/timemapping.h"
#include "model/core/track.h"
#include "video/sources/streamthumbnail.h"

// The frame of the event's active take that plays at an event-relative time,
// as the render maps it: the take's offset, the event's playback rate and
// velocity envelope, its loop and its undersampling.
inline int64_t MotionSource_EventFrame(const QZEVENT* event, int64_t time) {
  QZPROJECT* project = event && event->track ? event->track->project : nullptr;
  const int64_t frame = Event_MapTimeToMedia(project, event, -1, time, nullptr, nullptr, nullptr, nullptr, nullptr);
  return frame > 0 ? frame : 0;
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
