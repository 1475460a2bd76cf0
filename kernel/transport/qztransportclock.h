// The kernel transport: the clock that playback and recording run on. It
// keeps an audio output open from Transport_Init to Transport_Cleanup (the
// system output, or the silent output clocked by the performance counter) and
// on every output block applies the start and stop requests made since the
// last block, moves the timeline position by the rate (or the scrub speed),
// wraps it into the loop, stops at the end, hands the block to the render
// sink and, while recording, the armed input's samples to the input sink.
// Starts, stops and record-media requests are reported through the engine
// callback on the clock's thread.
// The output device's thread never waits for the lock the transport's calls
// take: each block takes up what was asked only when the lock is free, and a
// block that finds it held plays on (the timeline moves, the input is
// recorded, the sync outputs hear of it) from the clock's own state, leaving
// what was asked to the next block. The calls read the run as the clock last
// published it.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <unknwn.h>

#include <cstddef>
#include <cstdint>

#include "kernel/vocabulary/results.h"
#include "kernel/mixer/qzplayformat.h"

// Engine status bits.
constexpr uint32_t QZTS_AUDIO = 0x80000000u;
constexpr uint32_t QZTS_PLAYBACK = 0x20000000u;
constexpr uint32_t QZTS_RECORD = 0x10000000u;
constexpr uint32_t QZTS_MIDI = 0x0C000000u;
constexpr uint32_t QZTS_MONITOR_ONLY = 0x00800000u;

// Engine event codes.
constexpr uint32_t QZTE_OPEN_RECORD_MEDIA = 0;
constexpr uint32_t QZTE_STARTED = 1;
constexpr uint32_t QZTE_STOPPED = 7;
constexpr uint32_t QZTE_START_IDLE = 11;
constexpr uint32_t QZTE_END_IDLE = 13;
constexpr uint32_t QZTE_PREVIEW_STARTED = 0x8001;
constexpr uint32_t QZTE_PREVIEW_STOPPED = 0x8007;
// The client is asked to stop what runs before the engine changes its
// devices, and to start it again after (the status word tells a failed change).
constexpr uint32_t QZTE_SUSPEND = 0x600;
constexpr uint32_t QZTE_RESTORE = 0x700;

// External sync: its engine events, the state bits of the status word, the
// kind (MIDI time code) and the answer when it cannot be had.
constexpr uint32_t QZTE_EXTERNAL_START = 0x2000;
constexpr uint32_t QZTE_STOPPED_BY_SYNC = 0x4007;
constexpr uint32_t QZTS_SYNC_WAITING = 0x00010000u;
constexpr uint32_t QZTS_SYNC_WRONG_FORMAT = 0x00020000u;
constexpr uint32_t QZTS_SYNC_LOCKED = 0x00040000u;
constexpr uint32_t QZTS_SYNC_BITS = 0x00070000u;
constexpr uint32_t QZT_SYNC_TIMECODE = 1;

// A time code record: format first (0 24, 1 25, 2 29.97 drop, 3 30 fps).
struct QzSmpteRecord {
  int32_t format;
  int32_t hours, minutes, seconds, frames;
  int32_t subframes;
};
static_assert(sizeof(QzSmpteRecord) == 24, "time code record is 24 bytes");

// The sync settings exchanged with the transport (696 bytes).
struct QzSyncSettings {
  uint32_t interfaceWord;          // 0: the kernel's interface slot, returned empty here
  wchar_t inputDeviceName[260];    // 4: "MTC Input Device Name"
  GUID inputPort;                  // 524: that input port's identity, zero for none
  int32_t smpteFormat;             // 540: "MTC Input SMPTE Format"
  uint8_t kernel544[20];
  QzSmpteRecord frameOffset;       // 564: "MTC Input FrameOffSet"
  int32_t smpteFormatAgain;        // 588
  int32_t freeWheel;               // 592: "MTC Input FreeWheel"
  uint32_t kernel596;
  int64_t freeWheelTime;           // 600: "MTC Input FreeWheel Time" (100 ns)
  QzSmpteRecord offset;            // 608: "MTC Input Offset"
  int64_t freeWheelSlack;          // 632: "MTC Input FreeWheel Slack" (100 ns)
  QzSmpteRecord freeWheelSlackCode;  // 640
  int32_t useAsMasterClock;        // 664
  int32_t chase;                   // 668
  int32_t alwaysListen;            // 672
  int32_t ignoreFullFrames;        // 676: "MTC Input Ignore FF Msgs"
  int32_t zero680;                 // 680
  int32_t quarterFrameAdjust;      // 684
  int32_t quarterFramesToLock;     // 688: "MTC Input QuarterFrame to Lock"
  uint32_t kernel692;
};
static_assert(sizeof(QzSyncSettings) == 696, "sync settings record is 696 bytes");
static_assert(offsetof(QzSyncSettings, inputPort) == 524 && offsetof(QzSyncSettings, frameOffset) == 564 &&
                  offsetof(QzSyncSettings, freeWheelTime) == 600 && offsetof(QzSyncSettings, offset) == 608 &&
                  offsetof(QzSyncSettings, useAsMasterClock) == 664 && offsetof(QzSyncSettings, quarterFramesToLock) == 688,
              "sync settings layout");

// The position formats, the clock's rate and block and the loop record:
// kernel/mixer/qzplayformat.h.

constexpr int64_t QZT_NO_END = 0x7FFFFFFFFFFFFFFF;

// (transport, code, status (may be null), context, position (may be null), extra).
using QzTransportCallback = HRESULT (*)(void* transport, uint32_t code, uint32_t* status, void* context,
                                        int64_t* position, LONG_PTR extra);
// The running clock's sinks. Each is kept by the clock (installing one before
// Transport_Init or after the clock's cleanup does nothing; cleanup drops
// them), read without a lock at each block and called on its thread (a
// block already in hand may still call the sink an install replaced).
// Without one the clock does without: no render sink, the playback graph
// plays; no preview, sync or input sink, nothing hears of those blocks; no
// monitor sink, a standing timeline reads no inputs.
//
// One output block of interleaved float frames, already silent; `timeline` is the
// timeline sample of its first frame, `stream` the samples rendered since the start.
class IQzTransportRenderSink {
 public:
  virtual void RenderBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t timeline, int64_t stream) = 0;

 protected:
  ~IQzTransportRenderSink() = default;
};
// The media preview's share of an output block: adds `frames` frames of the
// preview into `buffer`; `position` is the previewed media's sample (at the
// clock's rate) under the first frame, `speed` the preview's rate.
class IQzTransportPreviewSink {
 public:
  virtual void PreviewBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t position, double speed) = 0;

 protected:
  ~IQzTransportPreviewSink() = default;
};
// Every output block, for the MIDI sync outputs: the timeline sample of the
// block's first timeline frame and its frames, whether the transport runs
// (FALSE for an idle block; `timeline` is then where it stands) and its speed.
class IQzTransportSyncSink {
 public:
  virtual void SyncBlock(int64_t timeline, uint32_t frames, BOOL running, double speed) = 0;
  // The count-in's frames of a running block, at the samples before the start
  // they lead to (heard before the block's timeline part).
  virtual void CountInBlock(int64_t /*timeline*/, uint32_t /*frames*/) {}

 protected:
  ~IQzTransportSyncSink() = default;
};
// Recorded input: frames of the device's format whose first frame belongs at timeline sample `position`.
class IQzTransportInputSink {
 public:
  virtual void InputBlock(int32_t device, const WAVEFORMATEX* format, const void* data, uint32_t frames,
                          int64_t position) = 0;

 protected:
  ~IQzTransportInputSink() = default;
};
// One monitored input of a monitoring block: the device and `frames` frames
// of its format read at the block's count (format and data null when the
// device cannot be opened or read).
struct QzTransportMonitorInput {
  int32_t device;
  const WAVEFORMATEX* format;
  const void* data;
};
// The most input devices a monitoring block reads.
constexpr uint32_t QZTRANSPORT_MONITOR_INPUTS = 16;
// A block while the timeline stands and record monitoring runs: `buffer` is
// the silent output block, `sample` the clock's sample count at its first
// frame (the monitoring's own position); `inputs` holds one entry per
// monitored input device (`inputCount` of them, each device read once).
// While the timeline runs, PlayInputBlock comes before each block is played
// instead: the same devices read once for the block's timeline frames (from
// `position`, the place a recording keeps them at; a count-in's frames are
// not read), `stream` the frames the play mixed before them, so that what
// monitors the input can play it in this very block.
class IQzTransportMonitorSink {
 public:
  virtual void MonitorBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t sample,
                            const QzTransportMonitorInput* inputs, uint32_t inputCount) = 0;
  virtual void PlayInputBlock(uint32_t /*frames*/, int64_t /*position*/, int64_t /*stream*/,
                              const QzTransportMonitorInput* /*inputs*/, uint32_t /*inputCount*/) {}

 protected:
  ~IQzTransportMonitorSink() = default;
};

class IQzInternalTransport {
 public:
  // Starts at the position (format 1 time); the start is reported through the callback.
  virtual HRESULT Start(uint32_t status, int64_t position, uint32_t format) = 0;
  // Stops; S_FALSE when nothing runs. The stop is reported through the callback.
  virtual HRESULT Stop(uint32_t status) = 0;
  // A cued start: a running transport goes on from the new start at once (a
  // relocate), a stopped one starts there; negative: where it is (only the
  // end and the loop change). The playback graph hears of it as a cue
  // (kernel/mixer/qzmixernodegraph.h) rather than a start or a reposition.
  virtual HRESULT Cue(uint32_t status, int64_t start, int64_t end, uint32_t format, const QzTransportLoop* loop) = 0;
  // Ends the record path; without QZTS_PLAYBACK in the status the clock stops too.
  virtual HRESULT RecordStop(uint32_t status, int64_t position) = 0;
  virtual HRESULT SetRate(double rate) = 0;
  virtual HRESULT GetRate(double* rate) = 0;
  virtual HRESULT SetEnd(int64_t end) = 0;
  virtual HRESULT SetLoop(const QzTransportLoop* loop) = 0;
  virtual HRESULT GetLoop(QzTransportLoop* loop) = 0;
  // The position in time (format 1); `format` (may be null) gets 1.
  virtual HRESULT GetPosition(uint32_t* format, int64_t* position) = 0;
  // Moves a stopped transport's position.
  virtual HRESULT SetPosition(int64_t position) = 0;
  virtual HRESULT SetScrub(BOOL on) = 0;
  // Direction 0 forward, nonzero backward; the speed is in play-speed units.
  virtual HRESULT SetScrubSpeed(uint32_t direction, double speed) = 0;
  // The media preview runs beside the timeline on its own position (the
  // previewed media's time), rate, end and loop. Its start and stop are
  // reported through the callback (QZTE_PREVIEW_STARTED / _STOPPED).
  virtual HRESULT PreviewStart(uint32_t status, int64_t position) = 0;
  // S_FALSE when no preview runs.
  virtual HRESULT PreviewStop(uint32_t status) = 0;
  // New range and loop of a running preview; a position outside the range goes to its start.
  virtual HRESULT PreviewUpdateRange(int64_t start, int64_t end, const QzTransportLoop* loop) = 0;
  virtual HRESULT SetPreviewEnd(int64_t end) = 0;
  virtual HRESULT SetPreviewLoop(const QzTransportLoop* loop) = 0;
  virtual HRESULT SetPreviewRate(double rate) = 0;
  virtual HRESULT GetPreviewPosition(int64_t* position) = 0;

 protected:
  ~IQzInternalTransport() = default;
};

// {26014346-D5D1-11D0-96DB-08002BE5D609}
extern const IID IID_IQzInternalTransport;

HRESULT Transport_Init(QzTransportCallback callback, void* context, uint32_t transportFlags, uint32_t mixerFlags,
                       HANDLE settings, IUnknown* progress);
// Stops the clock and closes the output; S_FALSE when not started.
HRESULT Transport_Cleanup();
// E_NOINTERFACE for another id, E_UNEXPECTED before Transport_Init. The interface lives until Cleanup.
HRESULT Transport_QueryInternalInterface(REFIID iid, void** out);
void Transport_SetAppGUIThreadID(DWORD thread);
DWORD Transport_GetAppGUIThreadID();
// The running status word (0 while stopped).
uint32_t Transport_GetStatus();
// Whether the timeline runs, counting a start the clock takes up at its next block.
BOOL Transport_IsRunning();
HRESULT Transport_SetRate(double rate);
double Transport_GetRate();
// The speed the running play's timeline moves at per output frame (the scrub
// speed while scrubbing, else the rate; 1 while recording).
double Transport_GetPlaySpeed();
// The mixer and transport flags handed to Transport_Init.
uint32_t Transport_GetMixerFlags();
// Registers the client's callback again with another context; the events
// from then on reach it. E_POINTER without a callback, E_UNEXPECTED before Transport_Init.
HRESULT Transport_SetClientContext(QzTransportCallback callback, void* context);
// Around a change of the engine's devices: the client's answer to the suspend
// request (QZTE_SUSPEND), and to the restore request after the change
// (QZTE_RESTORE with status 1 when the change failed, else 0). Sent on the
// caller's thread. E_UNEXPECTED before Transport_Init.
HRESULT Transport_SuspendForDeviceChange();
HRESULT Transport_RestoreAfterDeviceChange(BOOL failed);

// Uses the silent output even when a system output exists (tests; set before Transport_Init).
void Transport_SetSilentOutputOnly(BOOL on);
// The blocks the silent output holds ahead of what is heard (1 to 64; 1
// unless set), taken whenever the clock opens it (tests: its latency).
void Transport_SetSilentOutputQueue(uint32_t blocks);
// A device change while the transport lives: the clock's output is closed
// and opened again as at Transport_Init, and the transport goes on where it
// stood. A run that plays hears of the new output's latency when it differs
// (the playback graph's latency change). Not from the clock's own thread.
// S_FALSE before Transport_Init, or the failure to open (no output then).
HRESULT Transport_ReopenOutput();
// The rate the clock's devices run at from now on (the rate of the project
// that plays; kernel/audio/qzclockrate.h): the output is opened again at it
// and the timeline and preview stay where they stood in time. S_FALSE while
// the timeline runs or a preview plays (the rate stays); E_INVALIDARG
// outside the clock's rates; the system output's failure when it cannot run
// at the rate (it runs on at the old one). Before Transport_Init it sets the
// rate the clock opens at. Not from the clock's own thread.
HRESULT Transport_SetSampleRate(uint32_t rate);
void Transport_InstallRenderSink(IQzTransportRenderSink* sink);
void Transport_InstallPreviewSink(IQzTransportPreviewSink* sink);
// While a monitor sink is installed, every block the timeline stands reads the
// monitored input devices and hands the block with them to the sink (null
// ends it); a running timeline plays through the render sink or the playback
// graph instead.
void Transport_InstallMonitorSink(IQzTransportMonitorSink* sink);
// The devices a monitoring block reads, from the next block that takes up
// what the calls asked (the one after, when the lock was held): `count` of
// them (none with 0), negative ones and repeats left out, at most
// QZTRANSPORT_MONITOR_INPUTS (those beyond are not read).
void Transport_SetMonitorInputs(const int32_t* devices, uint32_t count);
// The running preview's position (time), -1 when none runs.
int64_t Transport_GetPreviewPos();
// External sync listens to MIDI time code (or, with "Use as Mst Clk", MIDI
// clock) arriving at the settings' input port: the transport waits
// (QZTS_SYNC_WAITING), starts at the master's time less the offset once a
// whole time code arrived or the clock master started (QZTS_SYNC_LOCKED;
// QZTE_EXTERNAL_START, then QZTE_STARTED), moves to it when the master jumps
// (with chase on), and stops (QZTE_STOPPED_BY_SYNC) when the master stops or
// stays silent past the slack and the free-wheel time, waiting again
// (kernel/transport/qzexternalsync.h).
HRESULT Transport_CanEnableExternalSync(uint32_t kind);
HRESULT Transport_EnableExternalSync(BOOL on, uint32_t kind);
// After a stop by the master the transport listens for it afresh: the time
// code pieces and clock state heard before are forgotten (unless the master
// already started it again). S_FALSE while external sync is off,
// E_UNEXPECTED before Transport_Init.
HRESULT Transport_ResumeListenForSync();
HRESULT Transport_GetSyncSettings(QzSyncSettings* settings);
HRESULT Transport_SetSyncSettings(const QzSyncSettings* settings, const GUID* inputPort);
// Ticks (24,576 per quarter note) to timeline time, for a MIDI clock master
// ("MTC Input Use as Mst Clk"); called on the MIDI input's thread. Without
// one the clock master's ticks count at the transport's tempo
// (Transport_SetTempo, kernel/transport/qztransport.h). Kept by the running clock like
// its sinks.
class IQzSyncTicksToTime {
 public:
  virtual int64_t TicksToTime(int64_t ticks) = 0;

 protected:
  ~IQzSyncTicksToTime() = default;
};
void Transport_InstallSyncTicksToTime(IQzSyncTicksToTime* convert);
// The incoming MIDI time code. `which` QZT_SMPTE_INCOMING: the last whole code
// heard at the sync input since listening began (its format and h:m:s:f);
// S_FALSE with the input's set format and zero fields while none was heard.
// E_INVALIDARG for another `which`, E_POINTER without a record, E_UNEXPECTED
// before Transport_Init.
constexpr int32_t QZT_SMPTE_INCOMING = 1;
HRESULT Transport_GetSMPTE_MTC(int32_t which, QzSmpteRecord* code);
void Transport_InstallSyncSink(IQzTransportSyncSink* sink);
void Transport_InstallInputSink(IQzTransportInputSink* sink);
// Which input device the record path reads (-1 none). The input is read while
// the running status carries QZTS_RECORD (a recording or a monitoring run) or
// a punch-in runs.
void Transport_SetRecordInput(int32_t device);
BOOL Transport_IsRecordInputOn();
void Transport_SetRecordInputSwitch(BOOL on);
// A punch-in take: the input is read during playback as well, from the
// returned time (the next block's first frame; -1 without a clock) on, until
// Transport_EndPunchRecord.
int64_t Transport_BeginPunchRecord();
void Transport_EndPunchRecord();
// Whether a punch-in runs, and the timeline sample it reads the input from
// (into `from`, when given); FALSE without one. From any thread, lock-free.
BOOL Transport_GetPunchRecord(int64_t* from);
// The kernel mixer's count-in (100-ns) for the next start: the clock first
// plays that long without moving the timeline, handing the render sink the
// samples before the start (the sink plays the count-in's clicks there), and
// reads no input meanwhile. 0 for none; each start uses it up.
void Transport_SetCountIn(int64_t time);
// The running start's count-in in samples (0 without): the render sink's
// frames whose stream sample lies below it are the count-in.
int64_t Transport_GetCountInSamples();
// Output blocks the clock has run since Transport_Init, and timeline samples of the running transport.
int64_t Transport_GetClockBlocks();
int64_t Transport_GetTimelineSample();
// Runs `work` holding the lock the transport's calls take, as a call from the
// GUI thread holds it (tests: the output device's thread must not wait).
void Transport_RunUnderClockLock(void (*work)(void*), void* context);
