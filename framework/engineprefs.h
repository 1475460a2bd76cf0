// The audio engine preferences of the preference block that the mixer
// configuration sync sends and the engine reads, with their factory values.
#pragma once

#include <windows.h>

#include <cstdint>

struct AppEnginePrefs {
  int64_t engineTime = 1000000;              // metric 10081: engine property 6, the playback buffering
  int32_t circbufMultiplier = 2;             // "Mixer Circbuf Multiplier"
  int64_t circbufTime = 1000000;             // engine property 7, derived from the two above (time x multiplier / 2)
  int32_t property112 = 1;
  int32_t property113 = 0;
  int32_t closePortsOnFocusLoss = 1;         // "Close Ports on Focus Loss"
  int32_t property96 = 2048;
  int32_t meterPeakSampleSize = 512;         // "Meter Peak Sample size"
  int32_t maxFxPerGraph = 32;                // "Max number of FX per Graph"
  int32_t property144 = 1;
  int64_t property145 = 0;
  int32_t groupFxWithBuses = 0;              // "GroupFxWithBuses"
  int64_t property10 = 20000000;
  int64_t property11 = 500000;
  int32_t try24BitPackedOnPlay = 0;          // "Try 24 bit Packed first on Play"
  int32_t property115 = 0;
  int32_t try24BitPackedOnRecord = 0;        // "Try 24 bit Packed first on Rec "
  int32_t property128 = 0;
  int32_t property129 = 0;
  double defaultPreviewLevel = 1.0;          // "Default Preview Level"
  int32_t dimMixerOutput = 0;                // "Dim Mixer Output"
  int32_t dimAttenuation = 20;               // "Dim Attenuation", dB
  // What the mixer's strips and output menus offer.
  int32_t maxBusIndirection = 5;             // "Max level of Bus indirection": below 2 only the master is a bus target
  int32_t allowBusToBus = 1;                 // "Allow Bus to Bus Assignments"
  int32_t automationControlsEnabled = 1;     // metric 10796: the channel lock and automation mode of a channel's controls
  int32_t masterShowMono = 0;                // "Master Show Mono", metric 10217
  float downmixFrontRatio = 1.0f;            // "5.1->Stereo Downmix front ratio"
  float downmixRearRatio = 0.70710678f;      // "5.1->Stereo Downmix rear ratio"
  float downmixCenterRatio = 0.70710678f;    // "5.1->Stereo Downmix center ratio"
  int32_t normalizeDownmixLevels = 1;        // "Normalize Audio Downmix levels"
  int32_t midiDefaultSoftsynthType = 0;      // "MIDI Default Softsynth Type"
  // The saved MIDI port settings: one enable flag per port of the current driver type.
  uint8_t midiOutEnabled[128] = {};
  uint8_t midiInEnabled[128] = {};
  int32_t preFaderSendsListenToMute = 0;     // "Pre-Fader sends listen to mute"
  int32_t useThreadedReadScheduling = 1;     // "Use threaded read scheduling"
  int32_t trackGraphSwitchOff = 0;           // metric 10681: playing track graphs get processor switch 0
  int32_t trackBasedInputMonitoring = 1;     // "Trk based Record Input Monitoring": bus outputs processed for monitoring
  int32_t legacyTrackSendGain = 0;           // metric 10996: post-fader sends that don't follow the pan skip it
  int32_t mixFormatTag = 3;                  // metric 10110: engine property 16, the mix format tag
  int32_t mixBitDepth = 32;                  // metric 10111: engine property 17, the mix bit depth
  int32_t rmsVuMeterMode = 1;                // "RMS VU Meter Mode"
  int32_t vuMeterType = 0;                   // "VU Meter Type"
  int32_t trackRenderPrebuffer = 32768;      // "Trackrender prebuffer (samples)": rendered ahead at a start
  int32_t trackRenderThreadEnable = 1;       // "Trackrender thread enable"
  int32_t trackRenderThreadDelta = 0;        // "Trackrender thread delta": workers beyond processors + 1
  int32_t boostTrackBufferPriority = 1;      // "Boost track buffer thread priority (requires restart)"
  int32_t setTrackRenderAffinity = 0;        // "Set track render thread affinity": worker i ideally on processor i mod P
  int64_t trackRenderLatency = 2500000;      // "Track Render Buffering/Latency", 100-ns units
  // The recorder's settings, taken at each start of a play or a recording
  // (its write buffers follow "record buffering", `property10`, metric 10188).
  int32_t recordBufferCount = 128;           // "Record Buffer Count": pool buffers per input (at least 3)
  int32_t preRecordEnabled = 1;              // "Enable Pre-Record": keep input while only armed
  int32_t preRecordMs = 0;                   // "Pre-Record Length (ms)": how much of it
  int32_t recordOptionalInputKind = 0;       // "Record Secondary Input Kind": accept input of kind 5
  int64_t recordWavSizeLimit = 2000000000;   // "Record WAV Size Limit (bytes)": above it a take is Wave64
  int32_t recordPeaksWhileRecording = 2;     // "Record Peaks While Recording": 0 never, 1 one track, 2 always
  // The disk reader's, taken when it is made (the engine's start, a mixdown, a monitor run).
  int32_t readerMaxOutstanding = 32;               // "Reader Max Outstanding IO's", at most 64
  int32_t readerBufferBytes = 196608;              // "Reader buffer size (bytes)"
  int32_t readerRenderBufferBytes = 196608;        // "Reader rendering buffer size (bytes)"
  int32_t readerPoolMinBytes = 9437184;            // "Reader pool min  size (bytes)"
  int32_t readerPoolGrowBytes = 3145728;           // "Reader pool grow size (bytes)"
  int32_t readerPoolLimitBytes = 67108864;         // "Reader pool limit (bytes)"
  int32_t readerRenderPoolLimitBytes = 134217728;  // "Reader rendering pool limit (bytes)"
  int32_t readerDisableOverlappedIO = 0;           // "Reader Disable OverlappedIO"
  int32_t readerMultipleReadsPerStream = 0;        // "Allow multiple audio reads per stream"
  // The read-ahead's window around the play position and its pause between passes.
  int32_t readBehindMs = 250;         // "Engine read behind milliseconds"
  int32_t readAheadMs = 1000;         // "Engine read ahead milliseconds"
  int32_t renderReadAheadMs = 4000;   // "Engine rendering read ahead milliseconds"
  int32_t prerollStrobeMs = 100;      // "Audio preroll strobe (mS)"
};

// The engine part of the preference block (`g_appPrefs.engine`).
extern AppEnginePrefs& g_enginePrefs;
