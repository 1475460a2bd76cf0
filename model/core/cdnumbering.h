// How a disc numbers the entries of a project's CD list: which entries start
// tracks and which add index points, and the numbers each one gets. Kept
// apart from the CD layout's frame and sector arithmetic (cdlayout.h) so that
// views numbering the list take only this.
#pragma once

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "model/core/markers.h"

// Whether the entry is an index marker (its CD data says so); every other
// entry starts a track.
bool CdLayout_IsIndexMarker(const _qzmarker* entry);

// Numbers an entry of the list: its track number (the first track is
// `firstTrack`, 1 when 0 or 1) and its index number (1 for a track start).
// An index marker off its track's frames, on its start or end frame, on the
// frame of the point marker before it or before every track gets -1 for
// both; a number above 99 is -1. With a null or absent entry: the number of
// tracks and the index count of the last one.
void CdLayout_Number(const tQZLIST* list, int32_t firstTrack, const _qzmarker* entry, int* track, int* index);
