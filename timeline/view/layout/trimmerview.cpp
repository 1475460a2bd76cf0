/*
 * Keeps the trimmer's registered strip, its play rate and its frame rate choice in file-level
 * variables that other panes read through the getters; the pointers are only stored, never freed
 * here.
 */
#include "timeline/view/layout/trimmerview.h"

#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"

namespace {
TrackViewContext* g_trimmerView = nullptr;  // GUI thread only
double g_playRate = 0.0;
const TrimmerFrameRateChoice* g_frameRateChoice = nullptr;  // GUI thread only
}  // namespace

TrackViewContext* Trimmer_GetView() { return g_trimmerView; }

void Trimmer_SetView(TrackViewContext* view) {
  g_trimmerView = view;
  // A newly registered strip starts with no preview playing, so a rate has to be set after the
  // strip, not before it.
  g_playRate = 0.0;
}

void Trimmer_SetViewFrameRateChoice(const TrimmerFrameRateChoice* choice) { g_frameRateChoice = choice; }
const TrimmerFrameRateChoice* Trimmer_ViewFrameRateChoice() { return g_frameRateChoice; }

void Trimmer_SetViewPlayRate(double rate) { g_playRate = rate; }
double Trimmer_ViewPlayRate() { return g_playRate; }

void Trimmer_SelectAll(TrackViewContext* view, bool all) {
  if (!view) return;
  // The trimmer's timeline is its media.
  if (all) TrackView_SetCursorAndSelection(view, 0, TrackView_GetTimelineLengthOf(view), 0);
  else TrackView_SetCursorAndSelection(view, view->cursor, 0, 0);
}
