// What the open video FX window shows, by chain kind: the model asks for it
// to point the window elsewhere or to let go of an owner that goes away.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/services/fxwindows.h"

// Records the target the window of the kind shows (null: none).
void VideoFxShown_Set(int32_t kind, const VideoFxTarget* target);
// The target shown for the kind; FALSE when none.
BOOL VideoFxShown_Find(int32_t kind, VideoFxTarget* target);
