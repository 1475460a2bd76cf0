// What the painting benchmarks paint into and with: a 32-bit top-down DIB
// section selected into a memory DC, and a strip context whose event area of
// that size shows a project through the default pane handlers.
#pragma once

#include <windows.h>

#include "model/core/project.h"
#include "timeline/view/trackviewwindow.h"
#include "kernel/dib/qzdib.h"

namespace bench {

class PaintTarget {
 public:
  PaintTarget(int width, int height) {
    BITMAPINFO info = QzDib_TopDownInfo(width, height);
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = dc_ ? CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (bitmap_) old_ = SelectObject(dc_, bitmap_);
  }
  ~PaintTarget() {
    if (bitmap_) {
      SelectObject(dc_, old_);
      DeleteObject(bitmap_);
    }
    if (dc_) DeleteDC(dc_);
  }
  PaintTarget(const PaintTarget&) = delete;
  PaintTarget& operator=(const PaintTarget&) = delete;

  bool Made() const { return bitmap_ != nullptr; }
  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A context over the project whose event area is the whole width x height;
// null when it cannot be made. TrackView_FreeContext gives it back.
inline TrackViewContext* EventAreaContext(QZPROJECT* project, int width, int height) {
  TrackViewContext* ctx = nullptr;
  if (FAILED(TrackView_AllocContext(&ctx))) return nullptr;
  TrackView_InitContext(ctx, nullptr);
  TrackViewPane& area = *ctx->panes[kPaneEventArea];
  area.handlers = TrackView_DefaultPaneHandlers();
  area.rect = {0, 0, width, height};
  area.width = width;
  area.height = height;
  ctx->width = width;
  ctx->height = height;
  ctx->project = project;
  return ctx;
}

}  // namespace bench
