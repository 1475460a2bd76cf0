// The snapshot buttons of the preview's and the Trimmer's toolbars as a
// user clicks them, and the snapshot files they write as ffmpeg decodes them.
#pragma once

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {

// A click on the toolbar button, Shift held down through it when asked;
// false when the toolbar shows no such button.
bool ClickSnapshotButton(RunningProgram& program, HWND toolbar, int command, bool shift);

// What a snapshot file is to be: ffprobe's codec name and the frame's size.
struct SnapshotFileKind {
  const char* codec;
  int width, height;
};

// The saved snapshot as ffmpeg decodes it, in cells: empty until it is there
// and decodes as `kind` (what ffprobe says of it in `said`).
PictureCells SnapshotFileCells(const std::wstring& file, const SnapshotFileKind& kind, const std::wstring& work,
                               std::string* said);

}  // namespace journey
