// The CD track properties dialog (dialog 255 of the program's resources):
// one CD track's or index's name, position, ISRC, length, pre-emphasis and
// copy protection, edited in a record the CD marker bar fills and applies.
#pragma once

#include <windows.h>

#include "timeline/rulers/markerbardialogs.h"

constexpr UINT IDD_CD_TRACK_PROPERTIES = 255;

// Runs the dialog until it is hidden or destroyed: it is handed over hidden,
// and the loop shows it once its owner takes no input. The program installs
// its own modal loop (the dialog as the main loop's modeless dialog). Without
// one the dialog shows itself and runs a plain message loop of its own.
struct ICdTrackPropertiesLoop {
  virtual void Run(HWND dialog, HWND owner) = 0;

 protected:
  ~ICdTrackPropertiesLoop() = default;
};
void CdTrackProperties_InstallLoop(ICdTrackPropertiesLoop* loop);

// Shows the dialog for `record` (modeless, centred on the owner, in the modal
// loop). S_OK after OK with the record read back; QZ_E_CANCELLED after Cancel
// (the record's fields are read back too, the caller applies nothing) or when
// a dialog was already open (that one is closed with Cancel first);
// QZ_E_NOWINDOW when the dialog cannot be made.
HRESULT CdTrackProperties_Edit(HWND owner, CdTrackPropertiesRecord* record);
// The open dialog, or null.
HWND CdTrackProperties_Window();

// An ISRC as typed: empty, or twelve characters once hyphens and spaces are
// left out, the country and registrant code (five letters or digits) then
// the year and designation code (seven digits), as the cue sheet and the
// cdrdao table of contents take it. True with the code upper-cased into
// `out` (room for 13 characters); false for anything else.
bool CdTrackProperties_ParseIsrc(const wchar_t* text, wchar_t* out, size_t capacity);
// The text OK shows when the ISRC does not parse.
constexpr UINT IDS_CD_ISRC_INVALID = 16288;
