// The transport client's connection to the kernel transport: the client
// record made at start-up, the play context the engine callback works on, the
// engine callback with its event table, the frame messages by which events
// that arrive off the GUI thread are replayed on it, and the idle update that
// moves the play cursor while the transport runs.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/transport/qztransportclock.h"

struct QZPROJECT;

// Private messages posted to the main frame.
enum : UINT {
  WM_TRANSPORT_STOP_REQUEST = 1849,
  WM_TRANSPORT_STARTED = 1850,
  WM_TRANSPORT_STOPPED = 1851,
  WM_PREVIEW_STARTED = 1852,
  WM_PREVIEW_STOPPED = 1853,
  WM_TRANSPORT_SET_LENGTH = 1854,
  WM_TRANSPORT_LENGTH_CHANGED = 1855,
};

// Further state bits beside those of audio/transportclient.h.
enum : uint32_t {
  kTransportMonitorRun = 0x8,
  kTransportMidiPreview = 0x10,
  kTransportFastForward = 0x80,
  kTransportRewind = 0x100,
  kTransportWindStopsAtEnd = 0x200,
  kTransportWindRestarts = 0x400,
  kTransportScrub = 0x800,
  kTransportShuttle = 0x1000,
};

// Queries of the state word beside those of audio/transportclient.h.
BOOL TransportClient_IsStopped();          // the timeline transport does not run
BOOL TransportClient_IsMIDIOnlyPreview();  // a MIDI preview plays without an audio preview
BOOL TransportClient_IsFastForwarding();
BOOL TransportClient_IsRewinding();
BOOL TransportClient_IsScrubbing();
BOOL TransportClient_IsShuttling();

// Composed engine status words.
constexpr uint32_t kStatusPlay = 0xAC000000u;
constexpr uint32_t kStatusRecord = 0xBC000000u;
constexpr uint32_t kStatusStopMonitorRun = 0xBC800000u;

struct TransportClient {
  IQzInternalTransport* transport;
  uint32_t transportFlags;
  uint32_t mixerFlags;
  HANDLE settings;
  float fastForwardRate;
  float rewindRate;
  int64_t countInAnchor;
  double countInTempo;
  uint32_t countInMeter;
  int64_t countInTime;   // the count-in length of the last tick-format start (0: none)
  int64_t countInTicks;
};

struct TransportPlayContext {
  QZPROJECT* project;
  void* mainView;
  void* previewOwner;
  uint32_t previewStatus;
  int64_t recordStart;
  int64_t recordEnd;
  uint32_t rangeFormat;
  uint32_t recordLoop;
  uint32_t punchFlags;
  volatile LONG stopPending;
  // The user stopped a recording whose stop has not reached the GUI yet.
  volatile LONG recordStopAsked;
};

// The transport's preferences read here.
struct TransportSettings {
  uint32_t transportCreationFlags;  // default 0xF0000000
  uint32_t mixerCreationFlags;      // the three mixer preferences OR'd (defaults 0x10000, 0x3, 0x1300)
  uint32_t meterRefreshMs;          // default 33
  BOOL playWhileRecording;          // default 0
  BOOL silentOutputOnly;            // clock the transport by the silent output (tests)
};
TransportSettings TransportSettings_Default();

// Creates the client record, starts the kernel transport with the engine
// callback and connects the recorder (made here when there is none) to its input.
HRESULT TransportHost_Create(const TransportSettings& settings);
HRESULT TransportHost_Destroy();
TransportClient* TransportClient_Get();
TransportPlayContext* TransportClient_GetPlayContext();
// The window that receives the posted engine events (the main frame).
void TransportClient_SetFrameWindow(HWND frame);
HWND TransportClient_GetFrameWindow();

HRESULT TransportClient_EngineCallback(void* transport, uint32_t code, uint32_t* status, void* context,
                                       int64_t* position, LONG_PTR extra);
HRESULT TransportClient_OnEngineEvent(uint32_t code, uint32_t* status, int64_t* position, LONG_PTR extra);

// The frame's handlers of the messages above; TRUE when the message was one of them.
BOOL TransportClient_HandleFrameMessage(UINT message, WPARAM wParam, LPARAM lParam);
// The engine stopped playing while the timeline transport plays: the GUI
// thread stops the timeline where it is (nothing when it stopped meanwhile).
// Any thread.
void TransportClient_SetStopEvent();
// A recording the user stopped has ended on the GUI thread, its takes in the
// project, before a step that must see them (a save): the stop's GUI part,
// which the engine posts, runs here, within `timeoutMs`; a stop already
// posted runs at once. GUI thread.
void TransportClient_FinishRecordStop(DWORD timeoutMs);
// A play stop asked of the engine has been taken up by it (the engine runs
// on until its next block) and its GUI part has run, within `timeoutMs`:
// what follows (a sheet that changes the preferences under the engines)
// meets a stopped transport. GUI thread.
void TransportClient_FinishPlayStop(DWORD timeoutMs);
// A media preview asked to stop (or played to its end) has been taken up by
// the engine and its GUI part has run, within `timeoutMs`: a new preview can
// start. Returns at once when no preview is in the transport; a preview that
// plays on is waited for until the time is out, so callers ask only after a
// stop. GUI thread.
void TransportClient_FinishPreviewStop(DWORD timeoutMs);
void TransportClient_HandleStartedMessage(uint32_t status);
void TransportClient_HandleStoppedMessage(uint32_t status, LONG_PTR extra);

// The GUI idle step while the transport runs: moves the play cursor; 0 when it removed itself.
int TransportClient_IdleUpdate(void* context);
BOOL TransportClient_IsIdleUpdateInstalled();
void TransportClient_InstallIdleUpdate();
void TransportClient_RemoveIdleUpdate();

// The play cursor the idle update moves (time), and the edit cursor a stop leaves.
int64_t TransportClient_GetPlayCursor();
int64_t TransportClient_GetCursor();
void TransportClient_SetCursor(int64_t time);

// Shows engine errors in boxes; off for programs without a user interface.
void TransportClient_SetShowErrors(BOOL show);
// The transport's error box on the frame (an exclamation icon, the operation's
// text, the code's reason and the subject); nothing while errors are not shown.
void TransportClient_ShowError(UINT operation, HRESULT code, const wchar_t* subject);
