// A strip whose event area the painting tests draw into a bitmap of their
// own: rows of one height shown from the first track on, the paint made
// afresh each time (the cached item list marked dirty first), and the piece
// of the visible item list that shows an event.
#pragma once

#include "timeline/edit/eventareapaint.h"
#include "timeline/view/tests/paintbitmap.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/paint/visibleitems.h"

namespace strip_test {

class EventAreaPaintTest : public StripTest {
 protected:
  // Rows of `rowPixels` pixels from the first track on.
  void ShowRowsOf(int rowPixels) {
    ctx->verticalPosition = 0;
    ctx->verticalExtent = ctx->height * kRowUnits / rowPixels;
    ctx->firstRow = 0;
  }
  void Paint(PaintBitmap& bitmap) {
    ctx->cacheDirty = 1;
    TrackView_PaintEventArea(ctx, ctx->panes[kPaneEventArea], bitmap.dc(), nullptr);
  }
  // The visible piece of the event (or other subject) after a paint; null when none shows it.
  VisibleItem* Piece(const void* subject) const {
    for (int i = 0; i < ctx->visibleItems->count; ++i)
      if (ctx->visibleItems->items[i].subject == subject) return &ctx->visibleItems->items[i];
    return nullptr;
  }
};

}  // namespace strip_test
