// What the render engine's change handling asks of the Video Preview
// (RenderEngine_OnRefresh): whether the window exists, showing the frame at
// the cursor again (at once, or only while nothing plays or prerenders and
// refreshes are not suspended) and laying the window out again. The motion
// windows are not the preview's: a subclass repaints them.
#pragma once

#include "video/buffers/enginechanges.h"

class PreviewEngineViews : public RenderEngineViews {
 public:
  bool PreviewExists() override;
  void ShowFrameAtCursor() override;
  void ShowCurrentFrameWhenIdle() override;
  void RelayoutPreview() override;
  void InvalidateMotionWindows() override {}

 protected:
  ~PreviewEngineViews() = default;
};
