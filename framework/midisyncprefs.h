// The preferences of the MIDI engine's two sync outputs (the time code and
// clock generators): the port each sends to, by name, and how it sends.
#pragma once

#include <cstdint>

struct AppMidiSyncPrefs {
  wchar_t timeCodePortName[260] = {};  // "MTC Output Device Name", metric 10327: empty for none
  int32_t timeCodeFormat = 1;          // "MTC Output SMPTE Format", metric 10328: 1 30, 2 29.97 drop, 3 25, 4 24, 5 29.97 fps
  int64_t timeCodeOffset = 0;          // "MTC Output Offset", metric 10329 (100 ns)
  int32_t timeCodeFullFrames = 1;      // "MTC Output Send FF Msgs", metric 10331
  int32_t timeCodeAlwaysOpen = 0;      // "MTC Output Always Open", metric 10333
  wchar_t clockPortName[260] = {};     // "MCLK Output Device Name", metric 10336: empty for none
  int32_t clockStartMessage = 0xFB;    // "MCLK Output Start Msg", metric 10338: 0xFA start, 0xFB continue
  int32_t clockStartSongPosition = 0xF2;  // "MCLK Output Start SPP", metric 10339: nonzero, a song position at start and stop
  int32_t clockSendSongPosition = 0;   // "MCLK Output Send SPP", metric 10340: a song position at every cursor change
};
