// Tools commands that render a range of the timeline through the render job:
// Render to New Track (the mix of the range as a file of the format chosen
// in the Render As dialog, a wave file proposed, laid on a new
// audio track at the range's start in one undo step) and Prerender Video
// (the range's pictures as a file of the project's format that the video
// engine then serves the range from until an edit changes it).
#pragma once

#include <windows.h>

#include <cstdint>

#include "interchange/open/openlist.h"

struct QZPROJECT;
struct QZTRACK;

// Undo step of Render to New Track: the rendered file is opened onto the
// timeline, so the step is named as opening files is ("Add Files").
constexpr int kUndoOpRenderToNewTrack = kUndoOpOpenList;
// The folder kind of the files Render to New Track makes.
constexpr int kFolderMixToNewTrack = 13;

// The folder of the kind (Project_GetFolderPath) when it is there, else the
// temporary folder; MAX_PATH characters, no closing backslash.
void RenderFolder_For(QZPROJECT* project, int kind, wchar_t* folder);

// The command: renders [start, start + length) of the project's mix into a
// file of the format, template and path chosen in the Render As dialog's
// new-track run over `owner` (a new wave file of the mix-to-new-track folder
// proposed: the project's folder, else the temporary one) and adds an audio
// track playing it; the file's path in `path` (MAX_PATH, may be null), the
// track in *track (may be null). S_FALSE when cancelled,
// QZ_E_RENDERTARGETISMEDIA for a file the project uses, the render's result
// when it failed; QZ_S_NOTRUN when the range is empty.
HRESULT RenderToNewTrack_RunAsked(HWND owner, QZPROJECT* project, int64_t start, int64_t length, wchar_t* path,
                                  QZTRACK** track);

// Renders the range's video into a new file of the prerender folder and
// makes it a prerendered segment of the project (AVI in the project's settings).
HRESULT PrerenderVideo_Run(QZPROJECT* project, int64_t start, int64_t length, wchar_t* path);
// The command: the format dialog (209) over `owner` chooses the format and
// template first (1 when cancelled).
HRESULT PrerenderVideo_RunAsked(HWND owner, QZPROJECT* project, int64_t start, int64_t length, wchar_t* path);
