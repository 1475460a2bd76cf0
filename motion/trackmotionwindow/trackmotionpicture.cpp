// The picture the model views put on the box's front face: the frame of the
// track's event under the edit cursor, read through the stream thumbnail
// path at the event's media time (no effects, no compositing of the track's
// children), fitted into a picture of the project frame's aspect as the
// render fits a source into the frame. The Position row's views show it; the
// shadow and glow rows' boxes keep plain faces. Read again only when the event, its
// take or the frame under the cursor changes; no event there (or a frame
// that cannot be read) takes the picture away.
#include "motion/trackmotionwindow/trackmotionpicture.h"

#include <algorithm>
#include <cmath>

#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "motion/common/sourceframe.h"
#include "motion/modelview/modelview.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"
#include "motion/trackmotionwindow/trackmotionwindowparts.h"
#include "video/sources/streamthumbnail.h"

namespace {

constexpr int kPictureWidth = 320;   // the long side of the picture the views are given
constexpr int64_t kLastFrameGap = 60;  // a cursor at the event's very end reads the frame before it

void Clear(TrackMotionWindow* w) {
  w->picture.clear();
  w->pictureEvent = nullptr;
  w->picturePosition = -1;
  TrackMotionWindow_ShowPicture(w);
}

}  // namespace

void TrackMotionWindow_UpdatePicture(TrackMotionWindow* w) {
  if (!w) return;
  QZEVENT* event = w->track ? Track_FindEventAtTime(w->track, w->cursor) : nullptr;
  QZTAKE* take = event ? event->activeTake : nullptr;
  MediaStream* stream = take && take->media ? take->media->FindStream(kMediaStreamVideo) : nullptr;
  if (!stream) return Clear(w);
  const int64_t time = std::clamp<int64_t>(w->cursor - event->start, 0, std::max<int64_t>(0, event->length - kLastFrameGap));
  const int64_t position = MotionSource_EventFrame(event, time);
  if (event == w->pictureEvent && take == w->pictureTake && position == w->picturePosition && !w->picture.empty())
    return TrackMotionWindow_ShowPicture(w);
  const double aspect = TrackMotion_ProjectAspect(tmwindow::ProjectOf(w));
  int width = kPictureWidth, height = std::max(1, static_cast<int>(std::lround(kPictureWidth / (aspect > 0.01 ? aspect : 1.0))));
  if (height > kPictureWidth) width = std::max(1, static_cast<int>(std::lround(double(kPictureWidth) * width / height))), height = kPictureWidth;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFF000000u);
  if (FAILED(MotionSource_DrawFrame(stream, position, width, height, pixels.data(), 1.0))) return Clear(w);
  w->picture = std::move(pixels);
  w->pictureEvent = event, w->pictureTake = take, w->picturePosition = position;
  w->pictureWidth = width, w->pictureHeight = height;
  w->pictureShown = false;
  TrackMotionWindow_ShowPicture(w);
}

void TrackMotionWindow_ShowPicture(TrackMotionWindow* w) {
  if (!w) return;
  // The shadow and glow boxes are no picture of the track: their views show plain faces.
  const bool shown = !w->picture.empty() && w->row == kTrackMotionRowPosition;
  if (shown == w->pictureShown && (shown || !w->pictureOnViews)) return;
  w->pictureShown = shown;
  w->pictureOnViews = shown;
  // The DIB is bottom-up: its last row is the picture's top.
  const uint32_t* top = shown ? w->picture.data() + static_cast<size_t>(w->pictureHeight - 1) * w->pictureWidth : nullptr;
  for (HWND v : w->views)
    if (v) ModelView_SetPicture(v, top, w->pictureWidth, w->pictureHeight, -w->pictureWidth * 4);
}
