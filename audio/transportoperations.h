// The operations through which the program drives the transport: play,
// relocate, stop, pause, record and stop recording, stop everything, rate,
// scrub, fast forward and rewind, locate and the position queries. They run
// on the GUI thread; starts and stops take effect when the engine reports
// them (audio/transportengine.h).
//
// Results: S_OK done; 1 nothing to do in this state; QZ_S_NOTRUN refused while
// recording; E_UNEXPECTED without the transport client.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/transport/qztransportclock.h"
#include "kernel/vocabulary/results.h"

struct QZPROJECT;

constexpr HRESULT kTransportNotDone = 1;
constexpr HRESULT kTransportRefusedWhileRecording = QZ_S_NOTRUN;
constexpr HRESULT kTransportNoProject = QZ_E_NOPROJECT;
constexpr double kScrubSpeedMin = 0.1;
constexpr double kScrubSpeedMax = 4.0;

// Fills the loop record (format 1 values copied; loop active as asked).
HRESULT TransportClient_BuildLoopRecord(int64_t start, int64_t loopStart, int64_t loopLength, uint32_t format,
                                        BOOL loopOn, QzTransportLoop* record);

HRESULT TransportClient_Play(QZPROJECT* project, int64_t start, int64_t end, int64_t loopStart, int64_t loopLength,
                             uint32_t format, BOOL loopOn, double rate, void* loopData);
// Playback from the edit cursor to the end (the cursor is where the last stop or locate left it).
HRESULT TransportClient_PlayFromCursor(QZPROJECT* project, double rate);
HRESULT TransportClient_Relocate(QZPROJECT* project, int64_t start, int64_t end, int64_t loopStart,
                                 int64_t loopLength, uint32_t format, BOOL loopOn, void* loopData);
// Stops; a position that is not negative places the edit cursor there.
HRESULT TransportClient_Stop(QZPROJECT* project, int64_t position, uint32_t format);
// Playing: stops and leaves the edit cursor where playback stood. Stopped: plays from the cursor.
HRESULT TransportClient_Pause(QZPROJECT* project);
HRESULT TransportClient_Record(QZPROJECT* project, int64_t start, int64_t end, int64_t loopStart, int64_t loopLength,
                               uint32_t format, BOOL loopOn, uint32_t recordOption);
HRESULT TransportClient_StopRecording(QZPROJECT* project, BOOL flagA, BOOL flagB);
// Starts a take on the armed tracks at the playing position while playback
// runs on; `punchEnd` (negative: open) ends it. 1 when not playing or already
// recording.
HRESULT TransportClient_PunchIn(QZPROJECT* project, int64_t punchEnd, BOOL recordLoop);
// Ends a punch-in take at the playing position; playback runs on. Without a
// punch-in it stops the recording.
HRESULT TransportClient_PunchOut(QZPROJECT* project, uint32_t option);
BOOL TransportClient_IsPunchedIn();
HRESULT TransportClient_StopAll(BOOL resetOutputs, BOOL stopMonitoring, BOOL refreshView);
HRESULT TransportClient_SetRate(double rate);
double TransportClient_GetRate();
HRESULT TransportClient_Scrub(QZPROJECT* project, void* source, int64_t position, uint32_t format);
HRESULT TransportClient_SetScrubSpeed(QZPROJECT* project, uint32_t direction, double speed);
HRESULT TransportClient_EndScrub(QZPROJECT* project, int64_t position);
HRESULT TransportClient_FastForward(QZPROJECT* project, int64_t position, int64_t end, int64_t loopStart,
                                    int64_t loopLength, uint32_t format, BOOL loopOn);
HRESULT TransportClient_Rewind(QZPROJECT* project, int64_t position, int64_t end, int64_t loopStart,
                               int64_t loopLength, uint32_t format, BOOL loopOn);
// Moves the edit cursor; a running transport continues from there.
HRESULT TransportClient_Locate(int64_t position, uint32_t format);
// The position in time; `format` in/out (1 always comes back).
int64_t TransportClient_GetPositionAs(uint32_t* format);
// The engine status word with the MIDI sync generators' bits (0x00400000 the
// clock sends, 0x00100000 the time code sends); 0 without the client or the
// MIDI engine.
uint32_t TransportClient_GetStatus();

// Record monitoring is live: the host mixer's input graph, or a monitoring run of the transport.
BOOL TransportClient_IsMonitoringLive();
// Where scrub, shuttle and the winds end: the project's length with "Play
// past end of project", at least "Min project display length".
int64_t TransportClient_GetRangeEnd(const QZPROJECT* project);
// Shuttle: playback whose speed the timeline drives through
// TransportClient_SetRate. Stopped: plays from the position at rate 0 to the
// range end; playing: the running playback becomes the shuttle (1); a scrub
// becomes it at rate 0. 1 while recording or monitoring.
HRESULT TransportClient_Shuttle(QZPROJECT* project, int64_t position, uint32_t format);
// Ends the shuttle and stops with the cursor at the position; 1 when not shuttling.
HRESULT TransportClient_EndShuttle(QZPROJECT* project, int64_t position);
// Stops the timeline at the position (time); without a timeline run, the media preview.
HRESULT TransportClient_StopOrStopPreview(QZPROJECT* project, int64_t position);
// Stops everything (recording, playback, preview, monitoring, the sync
// outputs, external sync), then resets the live mixer graph and starts it afresh.
HRESULT TransportClient_Panic();
// The control surfaces hear of the transport: a start, stop or rate change,
// and a position change (the position's low and high words follow the
// object word; -1 none).
void TransportClient_NotifyTransportChange();
void TransportClient_NotifyPositionChange(int64_t position);

// Removes one suspension level of the kernel transport without the host
// mixer's level (it pairs with a plain Transport_SuspendEx of another
// subsystem; the held form is in audio/transporthold.h).
HRESULT TransportClient_Resume(uint32_t failed);
// Hands the program's time offset to the kernel transport and, negated, to
// the MIDI engine; 1 without a project.
HRESULT TransportClient_SetOffsetFromProject(const QZPROJECT* project);
