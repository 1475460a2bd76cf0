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
#include "framework/midimetronomeprefs.h"
#include "framework/midisyncprefs.h"
#include "midi/midimetronome.h"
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
// The time code format code of the preferences (1 30, 2 29.97 drop, 3 25,
// 4 24, 5 29.97 fps) as the transport's MTC rate (0 24, 1 25, 2 29.97 drop,
// 3 30; 29.97 fps without drop frames is read as 30).
int32_t TransportClient_MtcRateOf(int32_t format);
// The generators' output settings the preference block holds.
MidiSyncOutputSettings TransportClient_SyncOutputSettings(const AppMidiSyncPrefs& prefs);

// The MIDI metronome's settings the preference block holds.
MidiMetronomeSettings TransportClient_MetronomeSettings(const AppMidiMetronomePrefs& prefs);
// Switches the MIDI metronome and keeps its switch in "Metronome Flags": S_OK;
// QZ_S_SYNC_UNAVAILABLE, left off, without a MIDI engine or without its port.
HRESULT TransportClient_ToggleMidiMetronome();
// Checks the MIDI metronome's item while it is on (an id of 0, or no engine: nothing).
void TransportClient_UpdateMetronomeMenu(HMENU menu, UINT id);

// External sync: kind 1 (MIDI time code) only; 1 for other kinds.
HRESULT TransportClient_CanEnableExternalSync(int32_t kind);
HRESULT TransportClient_EnableExternalSync(BOOL on, int32_t kind);
// Switches listening to the external master on or off: 1 while the timeline
// runs or records, or when the transport cannot follow (no input port).
HRESULT TransportClient_ToggleExternalSync();
BOOL TransportClient_IsExternalSyncListening();
// Switches a listening external sync off as its toggle does: the busy
// operation ends and the time display shows it. S_FALSE: it did not listen.
HRESULT TransportClient_StopExternalSync();
// Hands the MTC input preferences (g_appPrefs.midiSync) and the input port's
// identity to the transport, then has the MIDI engine give its generators
// their output ports and settings.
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
