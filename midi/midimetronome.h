// The MIDI metronome: one note-on a beat on a MIDI output port, accented on
// the first beat of each bar and, in meters of more than three beats, on the
// middle of the bar. Before a start the transport may run a count-in of
// whole bars at a fixed tempo and meter; while it lasts the clicks follow the
// count-in's grid, after it the project's tempo map (midi/miditempo.h). The
// transport's clock hands over every block (MidiMetronome_OnTransportBlock,
// MidiMetronome_OnCountInBlock); each click goes out stamped with its
// timeline time. Ticks are at 24,576 per quarter note, times in 100-ns units.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"

struct IMIDIOut;

// Bits of "Metronome Flags".
constexpr uint32_t kMetronomeMidiOn = 0x3;  // the MIDI metronome (both bits set and cleared together)
constexpr uint32_t kMetronomeCountInOn = 0x8;
constexpr uint32_t kMetronomeCountInPlayback = 0x100;
constexpr uint32_t kMetronomeCountInRecording = 0x200;
constexpr uint32_t kMetronomeSnapNearest = 0x1000;
constexpr uint32_t kMetronomeSnapDown = 0x2000;
constexpr uint32_t kMetronomeSnapUp = 0x4000;

constexpr int32_t kMetronomeDefaultChannel = 9;  // channel 10
constexpr uint8_t kMidiNoteOn = 0x90;
constexpr uint8_t kMidiControlChange = 0xB0;
constexpr uint8_t kMidiVolumeController = 7;

// The metronome's preferences.
struct MidiMetronomeSettings {
  uint32_t flags = 0x2300;  // "Metronome Flags"
  int32_t channel = kMetronomeDefaultChannel;  // "Metronome MIDI Channel": 0-15
  int32_t note = 77;        // the key of the clicks
  int32_t accent = 127;     // the velocity of a bar's first beat
  int32_t halfBar = 64;     // of the middle of a bar
  int32_t beat = 48;        // of every other beat
};

// A count-in as the transport prepares it.
struct MidiCountIn {
  int64_t base = 0;    // where the count-in leads to (ticks)
  int64_t ticks = 0;   // its length in ticks
  int64_t origin = 0;  // the time it ends at: the start
  int64_t time = 0;    // its length in time (0: none)
  double tempo = 0;    // beats per minute
  uint32_t meter = 0;  // denominator << 16 | numerator
};

// Takes the settings; a channel outside 0-15 becomes channel 10, a note or
// velocity outside 0-127 its default.
void MidiMetronome_LoadSettings(const MidiMetronomeSettings& settings);
// The settings in force, the on bits as switched.
MidiMetronomeSettings MidiMetronome_Settings();
// The port the clicks go to (a reference is held; null: none).
HRESULT MidiMetronome_SetOutput(IMIDIOut* output);
// The same with a device port under it, paced by the pacing thread
// (midi/midisyncpacer.h): S_OK, or its failure (no port then).
HRESULT MidiMetronome_SetPacedOutput(IMIDIOut* device);
// The same over a pacer the caller made (tests turn one without a thread themselves).
class MidiSyncPacer;
HRESULT MidiMetronome_UsePacer(MidiSyncPacer* pacer);
// S_OK with a port, S_FALSE without.
HRESULT MidiMetronome_IsAvailable();
// Switches the MIDI metronome (the on bits of the flags); S_OK.
HRESULT MidiMetronome_Enable(BOOL on);
BOOL MidiMetronome_IsOn();
// Arms a count-in (its remaining length starts full); S_OK.
HRESULT MidiMetronome_SetCountIn(const MidiCountIn& countIn);
// A count-in is enabled and allowed by the flags, has a meter and tempo, and has time left.
BOOL MidiMetronome_IsCountInActive();
// The next block's first click is preceded by the metronome's volume (controller 7).
void MidiMetronome_SendVolumeNext();

// The click step of one block [start, start + length) of timeline time: the
// note-ons due in it into `sink`, each stamped with its time; the volume goes
// out at `start` first when asked for and no count-in runs. A block that
// reaches past the count-in's end is split there and its rest clicks on the
// tempo map. QZ_S_MIDINOCLICKS or QZ_S_MIDICLICKSSENT.
HRESULT MidiMetronome_ClickBlock(IMIDIOut* sink, int64_t start, int64_t length);

// The transport clock's blocks: a running block at normal speed clicks on the
// tempo map (or the count-in's remainder); the count-in's frames before the
// start click on the count-in grid.
void MidiMetronome_OnTransportBlock(int64_t timeline, uint32_t frames, BOOL running, double speed);
void MidiMetronome_OnCountInBlock(int64_t timeline, uint32_t frames);

// Off, without a port or count-in, the settings at their defaults.
void MidiMetronome_Reset();
