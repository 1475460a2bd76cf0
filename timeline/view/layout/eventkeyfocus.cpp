/*
 * Holds one key focus for the whole process, so setting it for one view takes it from another. The
 * event is remembered by identity and looked up again on every query, so no pointer is kept that
 * could outlive the event.
 */
#include "timeline/view/layout/eventkeyfocus.h"

#include <cstdint>

#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"

namespace {

// The edge of one event that holds the key focus, kept by the event's identity.
struct KeyFocus {
  const TrackViewContext* ctx;
  uint32_t low, high;
  int edge;  // -1 start, +1 end, 0 none
};
KeyFocus g_focus = {};

QZEVENT* FocusEvent(const TrackViewContext* ctx) {
  if (g_focus.ctx != ctx || g_focus.edge == 0 || !ctx->project) return nullptr;
  return Project_FindEventById(ctx->project, nullptr, g_focus.low, g_focus.high);
}

}  // namespace

int TrackView_GetFocusEvent(TrackViewContext* ctx, QZEVENT** event) {
  QZEVENT* found = FocusEvent(ctx);
  if (event) *event = found;
  // If the event can no longer be found, the answer is 0 although the record still holds an edge.
  return found ? g_focus.edge : 0;
}

void TrackView_SetKeyFocus(const TrackViewContext* ctx, const QZEVENT* event, int edge) {
  g_focus.ctx = ctx;
  g_focus.low = static_cast<uint32_t>(event->identity);
  // The lookup takes the identity in two halves: 0x0000000500000007 becomes low 7 and high 5.
  g_focus.high = static_cast<uint32_t>(static_cast<uint64_t>(event->identity) >> 32);
  g_focus.edge = edge;
}

void TrackView_ClearKeyFocus(TrackViewContext* ctx) {
  // A view can only clear its own focus.
  if (g_focus.ctx == ctx) g_focus = KeyFocus{};
}

SavedKeyFocus TrackView_SaveKeyFocus(TrackViewContext* ctx) {
  QZEVENT* event = nullptr;
  SavedKeyFocus saved;
  saved.edge = TrackView_GetFocusEvent(ctx, &event);
  if (event) saved.identity = event->identity;
  return saved;
}

void TrackView_RestoreKeyFocus(TrackViewContext* ctx, const SavedKeyFocus& saved) {
  if (!ctx || saved.edge == 0 || !ctx->project) return;
  const uint32_t low = static_cast<uint32_t>(saved.identity);
  const uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(saved.identity) >> 32);
  // When the saved event is gone, the current focus stays as it is.
  if (QZEVENT* event = Project_FindEventById(ctx->project, nullptr, low, high)) TrackView_SetKeyFocus(ctx, event, saved.edge);
}
