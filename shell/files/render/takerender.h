// Take render: the active take of an audio event rendered, through a chosen
// effect graph or as it is, into a new wave file that becomes the event's
// new active take ("Tools.Audio.ApplyEventFX", "Tools.Audio.OpenCopyInAudioEditor").
// The samples come from the event's own chain in the audio engine over the
// event's part of its media (its rate, pitch and channel choice applied;
// fades, envelopes and the mix are not), through the effect graph with its
// tail after the event's end; the file is written by a writer of the
// file-I/O manager as a job with its progress window; one undo step adds the
// take.
#pragma once

#include <windows.h>

#include <cstdint>

#include "render/rendercore.h"

struct QZPROJECT;
struct QZEVENT;
struct Job;
class CQzAudioGraph;

// After a successful take render, on the GUI thread: the job, the event and
// the new take's file.
typedef HRESULT (*TakeRenderFinished)(QZEVENT* event, const wchar_t* path);

// Checks, names and queues the render of the event's active take: E_FAIL for
// an event without an active take of online media with a stream, or a
// locked one; the folder's failure (reported with the error box). With
// `ask` the Render As dialog chooses the format and the file; else a wave
// file in the project's recording format (or the media's, with "Use media
// format on Copy External" and no graph). `graph` (may be null) is
// referenced by the job.
HRESULT TakeRender_Start(HWND owner, QZPROJECT* project, QZEVENT* event, CQzAudioGraph* graph, BOOL ask,
                         TakeRenderFinished finished);
// "folder\base Take n.wav" for the first n from 2 to 1001 not on disk and
// not a media file of the project used more than once ("folder\ Take n.wav"
// when that would pass 259 characters): S_OK, S_FALSE when all are taken,
// QZ_E_FOLDERREADONLY for a folder that takes no file.
HRESULT TakeRender_MakeTakeName(QZPROJECT* project, const wchar_t* source, const wchar_t* folder, wchar_t* result);

// The commands of the timeline's event menu, over the event (and every
// other selected audio event with Apply Event FX).
HRESULT TakeRender_ApplyEventFx(HWND owner, QZPROJECT* project, QZEVENT* event);
HRESULT TakeRender_OpenCopyInAudioEditor(HWND owner, QZPROJECT* project, QZEVENT* event);
// Installs the commands' handler in the timeline (start-up; false takes it back).
void TakeRender_InstallCommands(bool install);

// Take renders running (any thread).
LONG TakeRender_RunningCount();
// The progress window of the running take render, or null.
HWND TakeRender_ProgressWindow();
