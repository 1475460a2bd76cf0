// The transport's MIDI sync outputs: querying, switching and showing the MIDI
// time code and MIDI clock generators of the MIDI engine (midi/midisync.h),
// which follow the transport's clock while they are on. All on the GUI thread.
//
// Results follow the transport operations: 0 done, 1 nothing to do in this
// state, QZ_S_SYNC_UNAVAILABLE no MIDI engine or no such generator.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"
#include "midi/midisync.h"

struct QZPROJECT;

constexpr HRESULT kTransportNoMidiEngine = QZ_S_SYNC_UNAVAILABLE;
// Status word bits of the sending generators.
constexpr uint32_t kStatusTimeCodeSending = 0x00100000u;
constexpr uint32_t kStatusClockSending = 0x00400000u;
constexpr uint32_t kStatusExternalSyncBits = 0x00070000u;

// 0 while the kind is active: kind 1 with the flag the time code generator
// sends, without it external sync listens; kind 2 with the flag the clock
// sends. 1 otherwise, and without a MIDI engine.
HRESULT TransportClient_QuerySync(int32_t kind, BOOL flag);
HRESULT TransportClient_IsSyncOutputAvailable(int32_t kind);
// Starts or stops the generator of the kind.
HRESULT TransportClient_SetSyncOutput(BOOL on, int32_t kind);
// Stops both generators (a stop-everything that resets the outputs).
void TransportClient_StopSyncOutputs();
// While the timeline is stopped and nothing records: switches the generator
// and moves the transport to the edit cursor (1 otherwise; QZ_S_SYNC_UNAVAILABLE,
// the generator left off, without a MIDI engine or without its port).
HRESULT TransportClient_ToggleMTCOutput();
// The same for the clock, which first takes the project's tempo.
HRESULT TransportClient_ToggleMIDIClockOutput();
HRESULT TransportClient_SetTempoFromProject(const QZPROJECT* project);
// The engine status word with the generators' bits.
uint32_t TransportClient_GetSyncStatus();
// The MIDI sync preferences (with their defaults): the MTC input handed to
// the transport, and the output ports the MIDI engine gives its generators.
struct TransportSyncPrefs {
  wchar_t inputDeviceName[260] = {};  // "MTC Input Device Name"
  int32_t smpteFormat = 3;            // "MTC Input SMPTE Format": 0 24, 1 25, 2 29.97 drop, 3 30
  int64_t frameOffset = 20000000;     // "MTC Input FrameOffSet" (100 ns): the synchronisation delay
  int32_t freeWheel = 1;              // "MTC Input FreeWheel": keep playing a while when the code is lost
  int64_t freeWheelTime = 20000000;   // "MTC Input FreeWheel Time" (100 ns): that while
  int64_t offset = 0;                 // "MTC Input Offset" (100 ns): the master's time at the timeline's start
  int64_t freeWheelSlack = 2000000;   // "MTC Input FreeWheel Slack" (100 ns): silence that is not yet a loss
  int32_t useAsMasterClock = 0;       // "MTC Input Use as Mst Clk": follow MIDI clock instead of time code
  int32_t chase = 1;                  // "MTC Input Chase": follow the master's jumps (0: it only starts the transport)
  int32_t alwaysListen = 0;           // "MTC Input Always Listen"
  int32_t ignoreFullFrames = 0;       // "MTC Input Ignore FF Msgs"
  int32_t quarterFrameAdjust = 0;     // "MTC Input QuarterFrame adjust"
  int32_t quarterFramesToLock = 8;    // "MTC Input QuarterFrame to Lock"
  wchar_t timeCodeOutputDeviceName[260] = {};  // "MTC Output Device Name": the time code generator's port
  wchar_t clockOutputDeviceName[260] = {};     // "MCLK Output Device Name": the clock generator's port
  MidiSyncOutputSettings outputs;  // the "MTC Output ..." and "MCLK Output ..." settings of the generators
};
extern TransportSyncPrefs g_transportSyncPrefs;
struct AppMidiSyncPrefs;
// Takes the stored preferences of the sync outputs (their ports by name and
// how each sends) into the sync preferences; TransportClient_ApplySyncSettings
// hands them on.
void TransportClient_TakeSyncOutputPrefs(const AppMidiSyncPrefs& prefs);

// External sync: kind 1 (MIDI time code) only; 1 for other kinds.
HRESULT TransportClient_CanEnableExternalSync(int32_t kind);
HRESULT TransportClient_EnableExternalSync(BOOL on, int32_t kind);
// Switches listening to the external master on or off: 1 while the timeline
// runs or records, or when the transport cannot follow (no input port).
HRESULT TransportClient_ToggleExternalSync();
BOOL TransportClient_IsExternalSyncListening();
// Hands the MTC input preferences and the input port's identity to the
// transport, then has the MIDI engine give its generators their output ports.
HRESULT TransportClient_ApplySyncSettings();
// Greys and checks the frame menu's sync items (ids of 0 are absent).
void TransportClient_UpdateSyncMenu(HMENU menu, UINT mtcId, UINT clockId, UINT syncId);
// The toolbar state (TBSTATE_ENABLED 4, TBSTATE_CHECKED 1) of a sync button:
// kind 1 the time code output, 2 the clock output, kSyncButtonExternal the
// external sync; the same rules as the menu's items.
constexpr int32_t kSyncButtonExternal = 0;
BYTE TransportClient_GetSyncButtonState(int32_t kind);
// Sets the three buttons of a toolbar (ids of 0, or buttons it does not hold,
// are left alone), keeping each one's pressed bit.
void TransportClient_UpdateSyncButtons(HWND toolbar, UINT mtcId, UINT clockId, UINT syncId);
