// What the project model asks of the video FX window: opening it on an effect
// of a chain and pointing an open window at another effect.
#pragma once

#include <windows.h>
#include <cstdint>

// Target kinds of the model's chains.
enum : int32_t {
  kVideoFxTrackChain = 2,
  kVideoFxCompositorChain = 9,
  kVideoFxParentCompositorChain = 11,
};

struct VideoFxTarget {
  int32_t kind;
  void* owner;               // the track
  int32_t chainIndex;        // the effect's index in the chain
};

// Opens the window on the target at the time; E_NOTIMPL until the window installs itself.
typedef HRESULT (*VideoFxWindowOpen)(const VideoFxTarget* target, int64_t time);
void VideoFxWindow_SetOpenHook(VideoFxWindowOpen hook);
HRESULT VideoFxWindow_OpenTarget(const VideoFxTarget* target, int64_t time);

// The open window of the target's kind records its target here (null: closed).
void VideoFxWindow_SetOpen(int32_t kind, const VideoFxTarget* target);
// The target of the open window of the kind; FALSE when none is open.
BOOL VideoFxWindow_GetOpenTarget(int32_t kind, VideoFxTarget* target);
// Points the open window of the target's kind at the target; S_FALSE when none is open.
HRESULT VideoFxWindow_SetOpenTarget(const VideoFxTarget* target);
