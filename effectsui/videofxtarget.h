// Stand-in until the video FX window is built: opening it goes to the hook the
// window installs, and an open window only records its target.
#pragma once

#include <windows.h>
#include <cstdint>

#include "model/services/fxwindows.h"

// Opens the window on the target at the time; E_NOTIMPL until the window installs itself.
typedef HRESULT (*VideoFxWindowOpen)(const VideoFxTarget* target, int64_t time);
void VideoFxWindow_SetOpenHook(VideoFxWindowOpen hook);
HRESULT VideoFxWindow_Open(const VideoFxTarget* target, int64_t time);

// The open window of the target's kind records its target here (null: closed).
void VideoFxWindow_SetOpen(int32_t kind, const VideoFxTarget* target);
// The target of the open window of the kind; FALSE when none is open.
BOOL VideoFxWindow_FindOpen(int32_t kind, VideoFxTarget* target);
// Points the open window of the target's kind at the target; S_FALSE when none is open.
HRESULT VideoFxWindow_Retarget(const VideoFxTarget* target);
