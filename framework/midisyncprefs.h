// The MIDI sync preferences: the time code input the transport chases (its
// port by name, its frame rate and how it follows) and the MIDI engine's two
// sync outputs (the time code and clock generators): the port each sends
// to, by name, and how it sends. Frame rates are time code format codes:
// 1 30, 2 29.97 drop, 3 25, 4 24, 5 29.97 fps.
#pragma once

#include <cstdint>

struct AppMidiSyncPrefs {
  wchar_t timeCodeInputName[260] = {};  // "MTC Input Device Name", metric 10316: empty for none
  int32_t timeCodeInputIndex = -1;     // "MTC Input Device", metric 10676: its number on the MIDI page, -1 none
  int32_t timeCodeInputFormat = 1;     // "MTC Input SMPTE Format", metric 10317
  int64_t timeCodeInputOffset = 0;     // "MTC Input Offset" (100 ns, metric 11375 of ours): the master's time at the timeline's start
  int64_t syncDelay = 20000000;        // "MTC Input FrameOffSet", metric 10319 (100 ns): the synchronisation delay
  int32_t freeWheel = 1;               // "MTC Input FreeWheel", metric 10320: keep playing a while when the code is lost
  int64_t freeWheelTime = 20000000;    // "MTC Input FreeWheel Time", metric 10321 (100 ns): that while
  int64_t freeWheelSlack = 2000000;    // "MTC Input FreeWheel Slack", metric 10322 (100 ns): silence that is not yet a loss
  int32_t useAsMasterClock = 0;        // "MTC Input Use as Mst Clk", metric 10323: follow MIDI clock instead of time code
  int32_t chase = 1;                   // "MTC Input Chase", metric 10324: follow the master's jumps (0: only start)
  int32_t alwaysListen = 0;            // "MTC Input Always Listen", metric 10325
  int32_t ignoreFullFrames = 0;        // "MTC Input Ignore FF Msgs" (metric 11376 of ours)
  int32_t quarterFrameAdjust = 0;      // "MTC Input QuarterFrame adjust", metric 10561: -16 to 16
  int32_t quarterFramesToLock = 8;     // "MTC Input QuarterFrame to Lock" (metric 11377 of ours)
  wchar_t timeCodePortName[260] = {};  // "MTC Output Device Name", metric 10327: empty for none
  int32_t timeCodePortIndex = -1;      // "MTC Output Device", metric 10677: its number on the MIDI page, -1 none
  int32_t timeCodeFormat = 1;          // "MTC Output SMPTE Format", metric 10328: 1 30, 2 29.97 drop, 3 25, 4 24, 5 29.97 fps
  int64_t timeCodeOffset = 0;          // "MTC Output Offset", metric 10329 (100 ns)
  int32_t timeCodeFullFrames = 1;      // "MTC Output Send FF Msgs", metric 10331
  int32_t timeCodeAlwaysOpen = 0;      // "MTC Output Always Open", metric 10333
  wchar_t clockPortName[260] = {};     // "MCLK Output Device Name", metric 10336: empty for none
  int32_t clockPortIndex = -1;         // "MCLK Output Device", metric 10678: its number on the MIDI page, -1 none
  int32_t clockStartMessage = 0xFB;    // "MCLK Output Start Msg", metric 10338: 0xFA start, 0xFB continue
  int32_t clockStartSongPosition = 0xF2;  // "MCLK Output Start SPP", metric 10339: nonzero, a song position at start and stop
  int32_t clockSendSongPosition = 0;   // "MCLK Output Send SPP", metric 10340: a song position at every cursor change
  // The generators' timer settings: kept and put back by All to default only.
  // The generators run on their own pacing by the wall clock, which none of
  // these changes.
  int32_t timeCodeInternalTimer = 0;   // "MTC Output Use Internal Timer", metric 10330
  int32_t timeCodeOnRecord = 1;        // "MTC Output Gen on Rec", metric 10332
  int32_t timeCodeTimerResolution = 2; // "MTC Output TimerRes", metric 10334
  int32_t timeCodeTimerPeriod = 4;     // "MTC Output TimerPer", metric 10335
  int32_t clockTempo = 120;            // "MCLK Output Tempo", metric 10337
  int32_t clockAlwaysOpen = 0;         // "MCLK Output Always Open", metric 10341
  int32_t clockInternalTimer = 0;      // "MCLK Output Use Internal Timer", metric 10342
  int32_t clockTimerResolution = 2;    // "MCLK Output TimerRes", metric 10343
  int32_t clockTimerPeriod = 4;        // "MCLK Output TimerPer", metric 10344
};
