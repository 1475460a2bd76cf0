// The Video Preview window in the frame: the tool window of kind 4 holds it,
// the View command opens and closes it, the frame's refresh reaches it and
// the main timeline answers its cursor and transport questions.
#pragma once

#include <windows.h>

struct CommandCall;
struct IPreviewProgram;
struct IPreviewTimeline;

// The main timeline's answers to the preview window's questions and the
// program's dialogs it opens; start-up installs both (programservices.cpp).
IPreviewTimeline* VideoPreviewPane_TimelineAnswers();
IPreviewProgram* VideoPreviewPane_ProgramDialogs();
// Start-up step after the frame: the window classes and the refresh
// receiver; a tool window of the kind restored with the layout gets its
// content. The stop step takes both back.
HRESULT VideoPreviewPane_Start();
void VideoPreviewPane_Stop();
// Puts the preview window into an open tool window of the kind; true when it holds it.
bool VideoPreviewPane_Attach();
HRESULT VideoPreviewPane_Toggle(CommandCall* call);
// A snapshot saved to a file goes into the project media (not onto the
// timeline) and the Project Media window is shown (the preview window's
// snapshot answer); a file the media list does not take changes nothing
// but the error box, which names it.
void VideoPreviewPane_SnapshotToMedia(const wchar_t* path);
