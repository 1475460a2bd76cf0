/*
 * Draws an event's picture through a chain of fallbacks: refused arguments return before the DIB
 * is touched, and after that the pixels come either from the take's stream or from one flat
 * colour. The fill helpers share FillEventPicture, which wants blue first, while the preferences
 * and the event keep red first.
 */
#include "video/sources/eventpicture.h"

#include <cstring>

#include "framework/appprefs.h"
#include "kernel/dib/qzdibops.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "model/core/event.h"
#include "model/core/eventsubrecords.h"
#include "model/core/take.h"
#include "video/sources/streamthumbnail.h"

namespace {

constexpr int kEventPictureQuarterTurn = 90;
constexpr BYTE kEventPictureBackground[4] = {0, 0, 0, 255};
constexpr int kEventColourFloats = 4;  // the event's colour of kind 2: the first four of its colour words

HRESULT FillEventPicture(const BITMAPINFOHEADER* header, void* pixels, const float bgra[4]) {
  const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  // A top-down DIB has a negative height, so the sign is dropped to make the rectangle span every
  // row.
  const RECT all{0, 0, header->biWidth, height};
  return QzDibFillRect(header, pixels, &all, 0, bgra, 0);
}

// The error colour of the preferences (red, green and blue), alpha 0.
HRESULT FillErrorColour(const BITMAPINFOHEADER* header, void* pixels) {
  const float* c = g_appPrefs.video.errorColour;
  const float bgra[4] = {c[2], c[1], c[0], 0.0f};
  FillEventPicture(header, pixels, bgra);
  // S_FALSE marks the substitute picture, whatever the fill returned.
  return S_FALSE;
}

// The event's colour is kept red, green, blue, alpha.
HRESULT FillEventColour(const QZEVENT* event, const BITMAPINFOHEADER* header, void* pixels) {
  float rgba[kEventColourFloats];
  std::memcpy(rgba, &event->video.colors[0], sizeof(rgba));
  const float bgra[4] = {rgba[2], rgba[1], rgba[0], rgba[3]};
  const HRESULT hr = FillEventPicture(header, pixels, bgra);
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

HRESULT VideoEvent_DrawFrame(QZPROJECT*, QZEVENT* event, int64_t position, const BITMAPINFOHEADER* header,
                             void* pixels, void*, const EventPictureScale* scale, int32_t mode, int32_t quality,
                             int32_t flags) {
  if (mode != kEventPictureModeDefault || flags != kEventPictureFlagsNone) return E_NOTIMPL;
  if (!event || !header) return E_POINTER;
  // Adding 1 steps over one BITMAPINFOHEADER (40 bytes), so no masks or colour table may lie
  // between header and pixels.
  if (!pixels) pixels = const_cast<BITMAPINFOHEADER*>(header) + 1;
  if (position < 0) return FillErrorColour(header, pixels);
  QZTAKE* take = event->activeTake;
  if (!take) return FillEventColour(event, header, pixels);
  MediaStream* stream = Take_GetMediaStream(take);
  IQzReadVideoStream* video = nullptr;
  if (!stream || FAILED(MediaStream_GetVideoStream(stream, &video)) || !video) return FillErrorColour(header, pixels);
  const double aspect = scale ? scale->factor : 1.0;
  // Degrees become quarter turns modulo 4: 270 gives 3, 450 gives 5 & 3 = 1, and -90 gives -1 & 3
  // = 3.
  const HRESULT hr =
      VideoStream_DrawToDib(video, position, header, pixels, 0, quality, (stream->rotation / kEventPictureQuarterTurn) & 3,
                            nullptr, kEventPictureBackground, nullptr, 1, &stream->videoExtension, aspect);
  video->Release();
  // S_FALSE from the draw counts as a failure, so the error colour covers whatever is in the DIB
  // by then.
  if (FAILED(hr) || hr == S_FALSE) return FillErrorColour(header, pixels);
  return hr;
}
