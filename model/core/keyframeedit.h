// Editing the keyframe times of a track-motion record.
#pragma once

#include <windows.h>
#include <cstdint>

// Moves the keyframes at or after `from` of the record's rows by `amount`.
// Mode 3 leaves keyframes with the ripple mark where they are when
// `keepMarked` is set; other modes are E_INVALIDARG. A record without
// keyframes (or none) does nothing.
HRESULT KeyframeList_EditTimes(void* motion, int64_t from, int64_t amount, int mode, BOOL keepMarked);
