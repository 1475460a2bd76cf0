// The Project Media window of a running program as a journey finds it, and
// the save a user makes with Ctrl+S.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

struct ProjectSeen;  // shell/tests/journeys/harness/projectcontents.h

// The shown list of the Project Media window (docked or floating), or null
// while it is not open.
HWND PoolList(const RunningProgram& program);
// The Project Media window that holds `list` (it takes the media menu's commands), or null.
HWND PoolWindowOf(HWND list);
// Where the user sees an item of a list: the middle of its label, client
// coordinates of `list`, when that lies in the list's client area; false while
// it does not (a small pane scrolled to its last item shows the first one cut
// off or not at all, and a click aimed at it lands on the window above).
bool ShownItemPoint(const RunningProgram& program, HWND list, int item, POINT* at);

// A command of the media menu as a user gives it: the item at `item` (client
// coordinates of `list`) right-clicked until its menu shows, then the item's
// `key`, again while `opened` (the window the command opens, or null) finds
// nothing; that window, or null when a few tries open none.
HWND OpenFromMediaMenu(RunningProgram& program, HWND list, POINT item, WORD key, const std::function<HWND()>& opened);

// The last write time of a file, 0 when it does not exist.
ULONGLONG WriteTime(const std::wstring& path);
// Whether a reader can open the file now: a project being saved takes its
// name while the save still holds it, shared with nobody.
bool Readable(const std::wstring& path);
// Ctrl+S until the project file is written again (an edit typed just before
// may still be on its way) and the save has let go of it; false when it never
// is.
bool SaveWithKeys(RunningProgram& program, const std::wstring& saved);
// SaveWithKeys, then the project as that save wrote it (`opened` a failure
// when the file was not written again or cannot be read).
ProjectSeen SavedWithKeys(RunningProgram& program, const std::wstring& saved);

// A file's bytes (empty when it cannot be read): the ffmpeg references the
// media script made beside the journeys' media.
std::vector<uint8_t> FileBytes(const std::wstring& path);

// The PSNR of a thumbnail box's pixels as read from the pool (0x00RRGGBB,
// the box less its one-pixel edge) against a reference of RGB bytes of the
// whole box; 0 when the sizes do not fit.
double ThumbnailBoxPsnr(const std::vector<uint32_t>& seen, const std::vector<uint8_t>& rgb);

}  // namespace journey
