// The metronome's preferences the MIDI engine and the count-in read: the
// metronome flags (the MIDI metronome switch, the count-in switches and the
// count-in's snap), the count-in's bars, and the MIDI clicks' channel, key
// and velocities, and the MIDI output port they go to, by name; and the
// sounds of the audio metronome's clicks.
#pragma once

#include <cstdint>

struct AppMidiMetronomePrefs {
  uint32_t flags = 0x2300;           // "Metronome Flags", metric 11320: 0x3 MIDI metronome, 0x8 count-in,
                                     // 0x100/0x200 count-in before playback/recording, 0x1000-0x4000 snap
  int32_t countInBars = 2;           // "Metronome Count-in bars", metric 11321
  int32_t channel = 9;               // "Metronome MIDI Channel", metric 11322: 0-15 (9 is channel 10)
  int32_t note = 77;                 // "Metronome MIDI Note", metric 11323
  int32_t accentVelocity = 127;      // "Metronome Accent Velocity", metric 11324: a bar's first beat
  int32_t halfBarVelocity = 64;      // "Metronome Half-bar Velocity", metric 11325: the middle of a bar
  int32_t beatVelocity = 48;         // "Metronome Beat Velocity", metric 11326: every other beat
  wchar_t portName[260] = {};        // "Metronome MIDI Output Device Name", metric 11327: empty for none
};

// The audio metronome's two clicks: the built-in sounds, or two sound files.
struct AppMetronomeClickPrefs {
  int32_t useDefaultTicks = 1;       // "Use default ticks", metric 11328: 0 the two files below
  wchar_t tickFile[260] = {};        // "Metronome Normal Tick", metric 11329: the normal click
  wchar_t accentFile[260] = {};      // "Metronome Accent Tick", metric 11330: a bar's first beat
};
