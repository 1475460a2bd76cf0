// The bytes every video cursor of the process holds in decoded pictures it
// keeps for steps back and scrubs (the decoder's own samples, or copies of
// the pictures of a decoder that reuses its samples), within one limit
// for all of them: the video engine sets it from the preview's RAM budget and
// counts what the cursors hold against that budget, so the pictures a scrub
// keeps and the frame cache share the memory the preferences give.
#pragma once

#include <cstdint>

// The limit when none is set (no preview size reserved): a group of pictures
// of 25 at 1920x1080 in NV12 (3.1 MB each).
constexpr int64_t kQzKeptPicturesDefaultLimit = int64_t(80) << 20;

// Sets the limit (negative: the default). Pictures held over a lowered limit
// give way as their cursors next read.
void QzKeptPictures_SetLimit(int64_t bytes);
int64_t QzKeptPictures_Limit();
// The bytes the cursors hold now.
int64_t QzKeptPictures_Bytes();
// Counts `bytes` more held when they fit under the limit; false, nothing
// counted, when they do not.
bool QzKeptPictures_TryCharge(int64_t bytes);
void QzKeptPictures_Release(int64_t bytes);
// Whether the cursors hold more than the limit (after it was lowered).
bool QzKeptPictures_Over();
