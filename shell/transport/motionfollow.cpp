/*
 * Passes one timeline time to the keyframe windows that exist, as long as the sync setting is on.
 */
#include "shell/transport/motionfollow.h"

#include <algorithm>

#include "effectsui/videofx/videofxwindow.h"
#include "framework/appprefs.h"
#include "model/core/event.h"
#include "motion/pancropwindow/pancropwindow.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"

void MotionWindows_FollowCursor(int64_t cursor) {
  if (!g_appPrefs.keyframeSyncMode) return;
  if (TrackMotionWindow* w = TrackMotionWindow_Get()) TrackMotionWindow_SetCursor(w, cursor);
  EventPanCropWindow* w = EventPanCrop_GetWindow();
  if (!w || !w->event) return;
  const QZEVENT* event = w->event;
  // With an event at 500 of length 200, cursor 450 gives 0 and 900 gives 200.
  EventPanCropWnd_SetCursor(w, std::clamp<int64_t>(cursor - event->start, 0, event->length));
}

void KeyframeWindows_FollowPlayPosition(int64_t position) {
  if (!g_appPrefs.keyframeSyncMode) return;
  // Sent, not posted: the message carries the address of a local parameter.
  if (HWND window = VideoFxView_Window())
    SendMessageW(window, kMsgVideoFxCursorMoved, 0, reinterpret_cast<LPARAM>(&position));
  MotionWindows_FollowCursor(position);
}
