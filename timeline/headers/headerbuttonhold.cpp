/*
 * Marks a header part as pressed for the lifetime of a scoped object and clears the mark when it
 * ends. The header is looked up from the track both times instead of being kept.
 */
#include "timeline/headers/headerbuttonhold.h"

#include <windows.h>

#include "model/core/track.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

HeaderLayout* HeaderOf(TrackViewContext* ctx, const QZTRACK* track) {
  if (!ctx || !ctx->project || !track) return nullptr;
  return TrackList_HeaderAt(ctx, Project_FindTrackIndex(ctx->project, const_cast<QZTRACK*>(track)));
}

}  // namespace

HeaderButtonHold::HeaderButtonHold(TrackViewContext* ctx, const QZTRACK* track, uint32_t part)
    : ctx_(ctx), track_(track), part_(part) {
  HeaderLayout* header = HeaderOf(ctx_, track_);
  if (!header) return;
  held_ = true;
  header->pressed = part_;
  if (ctx_->window) {
    InvalidateRect(ctx_->window, &header->body, FALSE);
    // Paints now instead of waiting for the message loop.
    UpdateWindow(ctx_->window);
  }
}

HeaderButtonHold::~HeaderButtonHold() {
  if (!held_) return;
  HeaderLayout* header = HeaderOf(ctx_, track_);
  if (!header) return;
  // Another part pressed meanwhile keeps its mark.
  if (header->pressed == part_) header->pressed = 0;
  if (ctx_->window) InvalidateRect(ctx_->window, &header->body, FALSE);
}
