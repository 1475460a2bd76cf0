// The host mixer's real-time render to a wave file: the kernel mixer keeps
// what the live output plays of a time range (kernel/mixer/qzrealtimerender.h) and
// a writer thread of the host mixer writes it, in the file format, to a WAV
// file (Wave64 above the WAV size limit) as it is played. Playback started
// for it arms the writer; the stop of playback ends the render with the file
// complete up to the stop; a cancelled render deletes its file.
//
// Prepare, arm and end run on the GUI thread; the writer runs on its own.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;

// The formats and writer for the project's range [start, start + length)
// (length -1: to the stop) to `path`: the file has the project's sample
// format tag and bit depth, two channels, at the clock's rate. E_UNEXPECTED
// without a host mixer or kernel mixer engine, E_INVALIDARG for a null path
// or project (any render in hand ends cancelled first), the busy error while
// a render is prepared, the file's failure when it cannot be created. Any
// failure ends the render as cancelled.
HRESULT HostMixer_PrepareRealTimeRender(QZPROJECT* project, int64_t start, int64_t length, const wchar_t* path);
// Called just before playback starts: the writer begins taking the played
// frames. 1 when no render is prepared.
HRESULT HostMixer_ArmRealTimeRender();
// Ends the render: when cancelled the file is deleted, otherwise it is
// finished with everything played of the range. Waits for the writer.
// 1 when no render is prepared.
HRESULT HostMixer_EndRealTimeRender(BOOL cancelled);
// A render is prepared and not yet ended.
BOOL HostMixer_HasRealTimeRender();
// The frames of the range played so far and the range's frames (-1 without
// an end); 1 when no render is prepared.
HRESULT HostMixer_GetRealTimeRenderProgress(int64_t* played, int64_t* total);
// The writer's result of the last render that ended without cancelling
// (S_OK once its file is complete; 1 before any), and its frames.
HRESULT HostMixer_GetRealTimeRenderResult(int64_t* frames);

// The render can start: a host mixer and transport client exist, the
// timeline and previews stand still, nothing records and the project's
// master bus is stereo.
BOOL TransportClient_CanRenderInRealTime(const QZPROJECT* project);
