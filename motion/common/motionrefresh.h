// What motion edits tell the rest of the program through RefreshFlags, in the
// project's change word: the picture changed (the video preview shows the
// frame at its cursor again, the same bit a video format change sets) and,
// for keyframe changes, the keyframe views repaint.
#pragma once

#include <cstdint>

#include "kernel/vocabulary/refreshflags.h"

constexpr int kMotionRefreshWord = REFRESH_WORD_PROJECT;
constexpr uint32_t kMotionRefreshPicture = QZCHANGE_VIDEO_FORMAT;
constexpr uint32_t kMotionRefreshKeyframes = 0x800;
