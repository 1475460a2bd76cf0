/*
 * Ties each motion window to the departing project through the track it shows, then reopens Track
 * Motion later or closes Event Pan/Crop.
 */
#include "motion/motionwindowsproject.h"

#include "model/core/event.h"
#include "model/core/track.h"
#include "motion/pancropwindow/pancropwindow.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"

void MotionWindows_ProjectGoes(const QZPROJECT* project) {
  if (!project) return;
  TrackMotionWindow* motion = TrackMotionWindow_Get();
  if (motion && motion->track && motion->track->project == project) TrackMotionWindow_ReopenLater(motion);
  const EventPanCropWindow* panCrop = EventPanCrop_GetWindow();
  // A shown event decides through its own track; without one the window's track counts.
  const QZTRACK* track = panCrop ? (panCrop->event ? panCrop->event->track : panCrop->track) : nullptr;
  if (track && track->project == project) EventPanCrop_Close();
}
