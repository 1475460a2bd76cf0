// What the preview objects ask of the preview window that owns them: whether
// their output is the one shown, whether a file render runs, whether the
// frame cache has room for more prerendered frames. The preview window
// installs its answers; without them every output counts as shown, no render
// runs and there is room. Called from the workers.
#pragma once

#include <cstdint>
#include <string>

struct IPreviewHost {
  // The output of this owner context is shown (the window's active output,
  // or the trimmer shows its own display).
  virtual int32_t IsOutputShown(void* owner) = 0;
  virtual int32_t IsFileRenderRunning() = 0;
  virtual int32_t HasRoomForFrames() = 0;
  // The width of the project frame behind this owner context (0 unknown).
  virtual int32_t ProjectFrameWidth(void* owner) = 0;
  // The caption text in effect at this time of the owner's timeline on a
  // caption channel (empty: none); false when the host keeps no captions.
  virtual bool CaptionTextAt(void* owner, int32_t channel, int64_t time, std::wstring* text) {
    (void)owner, (void)channel, (void)time, (void)text;
    return false;
  }

 protected:
  ~IPreviewHost() = default;
};

void PreviewHost_Install(IPreviewHost* host);
IPreviewHost* PreviewHost_Get();
