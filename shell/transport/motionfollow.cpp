#include "shell/transport/motionfollow.h"

#include "model/core/event.h"
#include "motion/pancropwindow/pancropwindow.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"

void MotionWindows_FollowCursor(int64_t cursor) {
  if (TrackMotionWindow* w = TrackMotionWindow_Get()) TrackMotionWindow_SetCursor(w, cursor);
  EventPanCropWindow* w = EventPanCrop_GetWindow();
  if (!w || !w->event) return;
  const QZEVENT* event = w->event;
  if (cursor < event->start || cursor > event->start + event->length) return;
  EventPanCropWnd_SetCursor(w, cursor - event->start);
}
