// Audio CD burning: Tools > Burn > Disc-at-Once Audio CD hands the drive
// library the project's CD layout (track regions and index markers, moved
// so that the first track starts 2 s into the disc) and a reader of the
// project's mix, and the library's dialog burns it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "model/core/markers.h"

struct QZPROJECT;

// The disc's track list from the project's CD list: copies of the entries
// that number as tracks or valid index points (no comment; the name is the
// project's entry's text, valid while the project's list is unchanged), each
// moved by the first track's pregap shortfall and one 100-ns unit, so that
// their conversion to samples lands on their sector. `shortfall` out.
std::vector<_qzmarker> AudioCd_DiscTrackList(QZPROJECT* project, int64_t* shortfall);

// S_OK once the library's dialog ran (the library shows a failed burn's
// cause itself; `burnResult` gets the burn's outcome), QZ_S_NOTRUN for a
// project without CD tracks, or the reader's failure.
HRESULT AudioCd_BurnDiscAtOnce(HWND owner, QZPROJECT* project, HRESULT* burnResult = nullptr);
// Tools > Burn > Track-at-Once Audio CD: the project's mix, or its loop
// region, as one track. Results as above.
HRESULT AudioCd_BurnTrackAtOnce(HWND owner, QZPROJECT* project, HRESULT* burnResult = nullptr);
