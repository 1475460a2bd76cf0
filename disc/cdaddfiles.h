// Adding media files to the audio-CD layout (the media pool's "Add as CD
// Track"): each file's audio goes on the timeline at the insertion point,
// after the CD tracks before it and the gap between tracks (Preferences >
// Editing, in CD frames), and becomes a CD track region of its own length.
// Time opens for it on every track, so the later CD tracks move on. All the
// files are one undo step.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct QZPROJECT;
struct TrackViewContext;

constexpr int kUndoOpAddCdTracks = 1144;

// One file to add, with an optional sub-range of its audio.
struct CdLayoutFile {
  const wchar_t* path = nullptr;
  bool ranged = false;
  int64_t offset = 0;
  int64_t length = 0;
};

// Where added files go for a cursor time: the end of the last CD track whose
// middle lies before the cursor (with a gap before), else the disc's start
// (no gap before; `firstAtZero` when the first track starts at 0). An empty
// layout, or a cursor more than 2 s past the project's end, gives the cursor.
int64_t CDLayout_FindInsertPoint(const QZPROJECT* project, int64_t cursor, bool* gapBefore, bool* firstAtZero);

// Adds one file at `time` inside an open undo step; `*length` the time it
// took on the disc (its audio and the gap before). S_FALSE for a file without
// audio, which changes nothing.
HRESULT CDLayout_AddFile(TrackViewContext* ctx, const CdLayoutFile& file, int64_t time, int64_t* length, bool gapBefore,
                         bool gapAfter);

// The command: the files in order at the main timeline's insertion point.
// 1 without a main timeline; a file that fails ends the step there, the files
// before it kept.
HRESULT CD_AddFilesToCDLayout(const std::vector<CdLayoutFile>& files);
