// The render engine's reaction to the change masks the idle refresh hands to
// every view: a video format change rescales every video track's motion to
// the new frame size and re-expresses its track motion in the project's new
// display aspect (a box keeps its place in the frame); the preview shows the current frame again (or only
// while the transport is idle) and relays itself out; the motion windows
// are repainted after a format or track change; a media record whose
// content changed and that has video clears every cached frame.
//
// What the engine asks of windows goes through RenderEngineViews, which the
// shell implements over its preview and tool windows (a null views object:
// only the model and the cache are touched).
//
// The program calls it from the frame's refresh (shell/frame/videoenginerefresh.h)
// with the masks in their order: the user interface's word first, the
// project's third.
#pragma once

#include <windows.h>

#include <cstdint>

class CImageBufferPool;
struct QZPROJECT;

// Bits of the four change words the engine acts on.
constexpr uint32_t kEngineShowFrame = 0x40000;          // word 0: show the current frame again
constexpr uint32_t kEngineShowFrameWhenIdle = 0x1000000;  // word 0: the same while the transport is idle
constexpr uint32_t kEngineRelayoutPreview = 0x20000;    // word 0
constexpr uint32_t kEngineMediaChanged = 0x20;          // word 0
constexpr uint32_t kEngineVideoFormatChanged = 0x40000;  // word 2
constexpr uint32_t kEngineMotionWindowsChanged = 0x600000;  // word 2

struct RenderEngineViews {
  virtual bool PreviewExists() = 0;
  // Shows the frame at the cursor again (forced).
  virtual void ShowFrameAtCursor() = 0;
  // The same only while the transport is idle and the preview not suspended.
  virtual void ShowCurrentFrameWhenIdle() = 0;
  virtual void RelayoutPreview() = 0;
  // Repaints the motion tool windows that exist.
  virtual void InvalidateMotionWindows() = 0;

 protected:
  ~RenderEngineViews() = default;
};

// What one call did, for callers that log it.
struct RenderEngineRefreshResult {
  int32_t tracksRescaled;
  BOOL cacheCleared;
};

// The handler for the four words. `project` may be null (nothing to rescale
// or walk), `pool` null (no cache), `views` null.
HRESULT RenderEngine_OnRefresh(const uint32_t words[4], QZPROJECT* project, CImageBufferPool* pool,
                               RenderEngineViews* views, RenderEngineRefreshResult* result);
