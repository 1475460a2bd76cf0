// How the model reaches the video FX window: opening it on a target goes to
// the installed opener (tests install their own) or, without one, to the
// window itself; the window records what it shows by chain kind.
#pragma once

#include <windows.h>
#include <cstdint>

#include "model/services/fxwindows.h"

// Opens the window on the target at the time.
struct IVideoFxWindowOpener {
  virtual HRESULT Open(const VideoFxTarget* target, int64_t time) = 0;

 protected:
  ~IVideoFxWindowOpener() = default;
};
// Installs the opener (null takes it back) and returns the one it replaces;
// without one opening goes to the video FX window.
IVideoFxWindowOpener* VideoFxWindow_InstallOpener(IVideoFxWindowOpener* opener);
HRESULT VideoFxWindow_Open(const VideoFxTarget* target, int64_t time);

// The open window of the target's kind records its target here (null: closed).
void VideoFxWindow_SetOpen(int32_t kind, const VideoFxTarget* target);
// The target of the open window of the kind; FALSE when none is open.
BOOL VideoFxWindow_FindOpen(int32_t kind, VideoFxTarget* target);
// Points the open window of the target's kind at the target; S_FALSE when none is open.
HRESULT VideoFxWindow_Retarget(const VideoFxTarget* target);
