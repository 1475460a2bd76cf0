// Replacing a media file of the project by another: every take that plays it
// plays the new file (the same stream), its bins hold the new file, and the
// old record leaves the project, all in one undo step.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZMEDIA;

// Asks for the new file in the open dialog (the old path preselected), then
// replaces. QZ_E_CANCELLED when the user cancelled the dialog; the new
// media's id in *newId when asked.
HRESULT MediaPool_ReplaceMedia(QZPROJECT* project, HWND owner, QZMEDIA* media, uint32_t* newId);

// The replacement itself by the file at path. A take whose stream the new
// file lacks is deleted (an event left without takes goes with it). S_FALSE
// when path is the media's own file; a failure rolls the step back.
HRESULT Media_ReplaceByFile(QZPROJECT* project, HWND owner, QZMEDIA* media, const wchar_t* path, uint32_t* newId);
