// The MIDI engine's two sync outputs: the MIDI time code generator (quarter
// frames of the time less its offset; full-frame messages at starts and stops,
// and at every cursor change when it is always open) and the MIDI clock
// generator (24 clocks per quarter note on the project's tempo map; a song
// position and the start or continue message at every start, a song position
// at every jump, stop and, when asked, cursor change; stop when the transport
// stops). Each sends to its output while it is switched on; the transport's
// clock hands them every block (MidiSync_OnTransportBlock), running or idle,
// and each message goes out stamped with the timeline time it belongs to. On
// a device port a run goes on by the wall clock between the blocks that
// start, move and stop it (a run stopped ahead of it goes on to where the
// transport ended before it closes).
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/tempomap.h"

struct IMIDIOut;

enum : int32_t {
  kMidiSyncTimeCode = 1,
  kMidiSyncClock = 2,
};

// Time code formats: frames per second and drop-frame numbering. 29.97
// frames per second without drop-frame numbering is sent as 30 fps code.
enum : int32_t {
  kMidiTimeCode24 = 0,
  kMidiTimeCode25 = 1,
  kMidiTimeCode2997Drop = 2,
  kMidiTimeCode30 = 3,
  kMidiTimeCode2997 = 4,
};

// MIDI system messages the generators send.
constexpr uint8_t kMidiQuarterFrame = 0xF1;
constexpr uint8_t kMidiSongPosition = 0xF2;
constexpr uint8_t kMidiClockTick = 0xF8;
constexpr uint8_t kMidiStart = 0xFA;
constexpr uint8_t kMidiContinue = 0xFB;
constexpr uint8_t kMidiStop = 0xFC;
constexpr int32_t kMidiClocksPerQuarter = 24;
constexpr int32_t kMidiFullFrameBytes = 10;

// The generator's output (a reference is held; null: none, the generator is unavailable).
HRESULT MidiSync_SetOutput(int32_t kind, IMIDIOut* output);
// The same with a device port under it, whose messages the pacing thread
// sends when their times come (midi/midisyncpacer.h): S_OK, or its failure
// (the generator is then left without an output).
HRESULT MidiSync_SetPacedOutput(int32_t kind, IMIDIOut* device);
// The same over a pacer the caller made (tests make one without a thread and
// turn it themselves).
class MidiSyncPacer;
HRESULT MidiSync_UsePacer(int32_t kind, MidiSyncPacer* pacer);
// S_OK when the generator has an output, QZ_S_SYNC_UNAVAILABLE when not,
// E_INVALIDARG for another kind.
HRESULT MidiSync_IsAvailable(int32_t kind);
// Switches the generator on or off; on, it sends from the transport's next
// running block. Without an output it stays off: QZ_S_SYNC_UNAVAILABLE.
HRESULT MidiSync_Start(int32_t kind);
HRESULT MidiSync_Stop(int32_t kind);
BOOL MidiSync_IsSending(int32_t kind);
// Where the sending generator's output stands (100 ns): the time code's
// code time (the offset setting taken off), the clock's timeline time; the
// end of the last running block, or the idle transport's place. 0 while it
// does not send.
int64_t MidiSync_GetPosition(int32_t kind);
void MidiSync_SetTimeCodeFormat(int32_t format);
int32_t MidiSync_GetTimeCodeFormat();
// The clock generator's (and the MIDI metronome's) tempo: one tempo and meter
// throughout (beats per minute, not positive or not finite is refused; the
// meter as denominator << 16 | numerator), or a copy of a tempo map (null:
// 120 in 4/4), whose changes the clocks follow.
HRESULT MidiSync_SetTempo(double tempo, uint32_t meter = kMeter44);
void MidiSync_SetTempoMap(const QZTEMPOMAP* map);
// The generators' output settings, as the preferences hold them.
struct MidiSyncOutputSettings {
  int32_t timeCodeFormat = 1;         // "MTC Output SMPTE Format": 1 30, 2 29.97 drop, 3 25, 4 24, 5 29.97 fps
  int64_t timeCodeOffset = 0;         // "MTC Output Offset" (100 ns): taken off the time before it becomes code
  BOOL timeCodeFullFrames = TRUE;     // "MTC Output Send FF Msgs": a full frame at every start and stop
  BOOL timeCodeAlwaysOpen = FALSE;    // "MTC Output Always Open": a full frame at every cursor change too
  int32_t clockStartMessage = kMidiContinue;  // "MCLK Output Start Msg": start (0xFA) or continue (0xFB)
  int32_t clockStartSongPosition = kMidiSongPosition;  // "MCLK Output Start SPP": nonzero, a song position at start and stop
  BOOL clockSendSongPosition = FALSE;  // "MCLK Output Send SPP": a song position at every cursor change too
};
// The generator format of a preference's time code format (30 fps for an unknown one).
int32_t MidiSync_TimeCodeFormatOf(int32_t preference);
// Takes the settings (a running generator begins a new run with them).
void MidiSync_LoadSettings(const MidiSyncOutputSettings& settings);
// Both generators off, their outputs released and the settings back at their defaults.
void MidiSync_Reset();

// The transport clock's sync hook.
void MidiSync_OnTransportBlock(void* context, int64_t timeline, uint32_t frames, BOOL running, double speed);

// The time code of a 100-ns time in a format: hours, minutes, seconds, frames.
struct MidiTimeCode {
  int32_t hours, minutes, seconds, frames;
};
MidiTimeCode MidiSync_TimeToCode(int64_t time, int32_t format);
