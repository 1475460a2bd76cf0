// Tools > Preview in Player: the time selection (else the whole project) is
// rendered to a numbered preview file in the prerender folder and opened with
// the program that opens files of its type. Old preview files are deleted
// before each preview and at start-up.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;

// Deletes in the folder (the temporary folder when null) every file whose
// name begins with the prefix (any case) or ends in ".class"; read-only
// files are made writable first. The number deleted.
int PreviewFiles_Delete(const wchar_t* prefix, const wchar_t* folder);

// "<folder>\<prefix><nnnn>.<extension>" for the first n from *counter (or 0)
// up to 9,999 that no file "<folder>\<prefix><nnnn>.*" has taken; *counter
// becomes n + 1. QZ_E_RENDERNAMEEXISTS, and an empty path, when all are.
HRESULT Render_MakeNumberedFileName(wchar_t* path, const wchar_t* folder, const wchar_t* prefix,
                                    const wchar_t* extension, unsigned* counter);

// Renders [start, start + length) in the project's settings (AVI when the
// project has a video track, else wave) and opens the file through the shell
// launcher (shell/app/shelllauncher.h); its path in
// `path` (MAX_PATH, may be null). QZ_S_NOTRUN for an empty range,
// QZ_E_RENDERNOPLAYER when nothing opens the file.
HRESULT Render_PreviewInPlayer(QZPROJECT* project, int64_t start, int64_t length, wchar_t* path);
// The command: the format dialog (209) over `owner` chooses the format and
// template first (1 when cancelled); "loop region only" unchecked renders
// the whole project.
HRESULT Render_PreviewInPlayerAsked(HWND owner, QZPROJECT* project, int64_t start, int64_t length, wchar_t* path);

// At start-up: the preview files of the prerender folder are deleted.
void PreviewFiles_CleanUp(QZPROJECT* project);
