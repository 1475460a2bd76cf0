// The frame while the program changes between active and inactive: when
// another program becomes active the media the projects no longer use are
// dropped and, with the preference "Close media files when not the active
// application", the project's media let go of their files; when the program
// becomes active again the files are checked and opened again.
#pragma once

#include <windows.h>

struct FrameContext;

// WM_ACTIVATEAPP: `active` the new state, `otherThread` the thread of the
// program that is activated or deactivated.
void Frame_OnActivateApp(FrameContext* context, BOOL active, DWORD otherThread);
// FRAME_MSG_ACTIVATED (non-zero wParam): the follow-up of an activation,
// once the busy overlay is gone and the frame is not minimised.
void Frame_OnActivationFollowUp(FrameContext* context, WPARAM wParam);
// FRAME_MSG_PENDING_FILES: the files the capture program left pending.
void Frame_OnPendingFiles(FrameContext* context);
// After a purge: repaints the frame and lets the project check its media
// again; nothing while it already runs or a project is being read.
void Frame_RefreshAfterPurge(FrameContext* context);
