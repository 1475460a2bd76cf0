#include "kernel/transport/qztransportclock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "kernel/audio/qzaudioinput.h"
#include "kernel/audio/qzaudiooutput.h"
#include "kernel/audio/qzaudiosilentoutput.h"
#include "kernel/base/qzsectionlock.h"
#include "kernel/midi/qzmidiloopback.h"
#include "kernel/mixer/qzmixerhost.h"
#include "kernel/mixer/qzmixernodegraph.h"
#include "kernel/mixer/qzrealtimerender.h"
#include "kernel/transport/qzexternalsync.h"
#include "kernel/transport/qztransport.h"

const IID IID_IQzInternalTransport = {0x26014346, 0xD5D1, 0x11D0, {0x96, 0xDB, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};

namespace {

using TransportClockLock = QzSectionLock;

constexpr uint32_t kExternalStartStatus = 0xAC000000u;
// How far back a punch-in that came while a block was being planned reads
// the input the block left out (more than that, the take starts at the block).
constexpr int64_t kPunchCatchUpFrames = int64_t(QZTRANSPORT_BLOCK) * 16;

// What a block must report, gathered while it plans and sent after.
struct BlockEvents {
  bool openRecord = false, started = false, stopped = false, stoppedBySync = false, externalStart = false;
  uint32_t startStatus = 0, stopStatus = 0;
  int64_t startTime = 0, stopTime = 0;
  int64_t startSample = 0, stopSample = 0;
  QzMixerNodeLayout layout;  // the nodes of a run that starts or is cued
  // A cue: the start is cued (or the running play relocated) at `cueSample`.
  bool cued = false;
  int64_t cueSample = 0;
  QzTransportLoop loop = QZT_NO_LOOP;  // the loop the block went round
  int64_t latency = 0;                 // the output's (100-ns) and its buffer count
  int32_t bufferCount = 0;
};

// What one block plays: the sinks, the timeline and stream samples, the
// count-in's frames, the speed, the recorded device (and where a punch-in
// that came late reads back from) and the monitored inputs.
struct BlockPlan {
  int32_t device = -1;
  int64_t catchUpFrom = -1;
  IQzTransportRenderSink* render = nullptr;
  IQzTransportInputSink* input = nullptr;
  int64_t blockStart = 0, stream = 0, counting = 0;
  uint32_t played = 0;
  double blockSpeed = 1.0;
  int64_t stopsAt = -1;  // the timeline sample a run reached its end at inside the block (-1: none)
  IQzTransportMonitorSink* monitor = nullptr;
  int64_t monitorSample = 0;
  int32_t monitorDevices[QZTRANSPORT_MONITOR_INPUTS];
  uint32_t monitorDeviceCount = 0;
};

// The client's callback with its context, replaced as one.
struct ClientRecord {
  QzTransportCallback callback;
  void* context;
};

// What the transport's calls asked of the clock since a block last took it
// up (times in 100-ns, so that a change of the clock's rate keeps them).
struct Requests {
  bool start = false, startCued = false, startBySync = false;
  uint32_t startStatus = 0;
  int64_t startPosition = 0;
  QzMixerNodeLayout startLayout;
  bool stop = false, stopBySync = false;
  uint32_t stopStatus = 0;
  bool recordStop = false;
  // The timeline moved (a cue of the running play, a position, the master's jump).
  bool move = false, moveCued = false;
  int64_t moveTime = 0;
  bool takeOver = false;  // the move hands the running play to the master
  QzMixerNodeLayout cueLayout;
  bool previewStart = false, previewStop = false, previewRange = false;
  uint32_t previewStartStatus = 0, previewStopStatus = 0;
  int64_t previewStartPosition = 0, previewFirst = 0, previewEnd = QZT_NO_END;
};

// The clock's state has two owners. What the transport's calls ask for is
// kept under `lock_` (Requests and the loop, end and monitor settings) and
// taken up by the output device's thread only with a try-lock at the start of
// a block: the block never waits for it, and a block that finds it held plays
// on from the clock's own state with the settings it last took, leaving the
// requests to the next block. The run itself (running, status, timeline,
// count-in, preview position, the sync master's drive) belongs to the
// device's thread alone, which publishes it in atomics after each step for
// the other threads to read. Scalars the block reads as they stand (rate,
// scrub, record device and switch, punch-in, the sinks, the client) are
// atomics written by the calls.
class TransportClock final : public IQzInternalTransport, public IQzMidiInputListener {
 public:
  TransportClock(QzTransportCallback callback, void* context) {
    InitializeCriticalSection(&lock_);
    SetClient(callback, context);
  }
  ~TransportClock() { DeleteCriticalSection(&lock_); }

  // The client's callback and context, replaced by Transport_SetClientContext
  // (each record is kept until the clock goes, so a block that read the one
  // before still calls a whole pair); every event is sent outside the lock.
  void SetClient(QzTransportCallback callback, void* context) {
    std::unique_ptr<ClientRecord> record(new (std::nothrow) ClientRecord{callback, context});
    if (!record) return;
    TransportClockLock lock(lock_);
    client_.store(record.get());
    clientRecords_.push_back(std::move(record));
  }
  HRESULT Call(uint32_t code, uint32_t* status, int64_t* position, LONG_PTR extra) {
    const ClientRecord* client = client_.load();
    return client->callback(this, code, status, client->context, position, extra);
  }

  // The system output (the silent one when it fails), or the silent one alone
  // holding `silentQueue` blocks; its latency is kept for the playback graph.
  HRESULT Open(bool silentOnly, uint32_t silentQueue) {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    format.nChannels = QZTRANSPORT_CHANNELS;
    format.nSamplesPerSec = Transport_GetSampleRate();
    format.wBitsPerSample = 32;
    format.nBlockAlign = format.nChannels * 4;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    HRESULT hr;
    if (silentOnly) {
      systemResult_ = E_FAIL;
      output_ = QzAudioOutput_NewSilent(silentQueue);
      hr = output_ ? output_->Open(&format, QZTRANSPORT_BLOCK, &TransportClock::OnBlock, this) : E_OUTOFMEMORY;
    } else {
      HRESULT system = E_FAIL;
      hr = QzAudioOutput_OpenWithFallback(&format, QZTRANSPORT_BLOCK, &TransportClock::OnBlock, this, &output_,
                                          &system);
      systemResult_ = system;
    }
    if (SUCCEEDED(hr)) {
      const uint32_t blocks = output_->GetQueuedBlocks();
      outputLatency_.store(Transport_SamplesToTime(int64_t(output_->GetBlockFrames()) * blocks));
      outputBuffers_.store(int32_t(blocks));
    }
    if (SUCCEEDED(hr)) hr = output_->Start();
    if (FAILED(hr)) Close();
    return hr;
  }

  // The clock's devices run at `rate` from now on: the output is opened
  // again at it, and the positions kept in samples keep their times. Not
  // while the timeline runs or a preview plays (S_FALSE: the rate stays). A
  // system output that cannot run at the rate is opened again at the old one
  // and its failure returned.
  HRESULT SetSampleRate(uint32_t rate, bool silentOnly, uint32_t silentQueue) {
    if (rate < QZCLOCKRATE_MIN || rate > QZCLOCKRATE_MAX) return E_INVALIDARG;
    const uint32_t old = Transport_GetSampleRate();
    if (rate == old) return S_OK;
    {
      TransportClockLock lock(lock_);
      if (RunsLocked() || asked_.previewStart || previewStarting_.load() || publishedPreview_.load() >= 0)
        return S_FALSE;
    }
    const bool hadSystem = output_ && SUCCEEDED(systemResult_);
    Close();
    Rescale(old, rate);
    HRESULT hr = Open(silentOnly, silentQueue);
    if (SUCCEEDED(hr) && (!hadSystem || silentOnly || SUCCEEDED(systemResult_))) return S_OK;
    const HRESULT refused = FAILED(hr) ? hr : systemResult_;
    Close();
    Rescale(rate, old);
    hr = Open(silentOnly, silentQueue);
    return FAILED(hr) ? hr : refused;
  }

  // Once the output has stopped, no block runs: the run's state is the
  // caller's until the next Open.
  void Close() {
    if (!output_) return;
    output_->Stop();
    output_->Close();
    delete output_;
    output_ = nullptr;
    clockThread_.store(0);
  }

  HRESULT Start(uint32_t status, int64_t position, uint32_t /*format*/) override {
    // The mixer's nodes as they stand when the run is asked for.
    const QzMixerNodeLayout layout = QzMixerNodeLayout_OfActiveMixer();
    TransportClockLock lock(lock_);
    asked_.startLayout = lastLayout_ = layout;
    asked_.start = true;
    asked_.startCued = false;
    asked_.startStatus = status;
    asked_.startPosition = position < 0 ? NextTimeLocked() : position;
    startAsked_.store(true);
    return S_OK;
  }

  HRESULT Stop(uint32_t status) override {
    TransportClockLock lock(lock_);
    const bool runs = RunsOrStarts();
    if (!runs && !asked_.start) return S_FALSE;
    if (asked_.start && !runs) {
      asked_.start = false;
      asked_.startBySync = false;
      startAsked_.store(false);
      return S_OK;
    }
    asked_.stop = true;
    asked_.stopStatus = status;
    return S_OK;
  }

  HRESULT Cue(uint32_t status, int64_t start, int64_t end, uint32_t /*format*/, const QzTransportLoop* loop) override {
    const QzMixerNodeLayout layout = QzMixerNodeLayout_OfActiveMixer();
    TransportClockLock lock(lock_);
    if (end >= 0) end_ = end;
    if (loop) loop_ = *loop;
    if (start >= 0) {
      if (RunsOrStarts()) {
        // The play goes on from the new place: the block that takes it up
        // tells the graph of the cue (its tracks' readers reset there).
        asked_.move = true;
        asked_.moveCued = true;
        asked_.moveTime = start;
        asked_.cueLayout = layout;
      } else {
        asked_.startLayout = lastLayout_ = layout;
        asked_.start = true;
        asked_.startCued = true;
        asked_.startStatus = status | QZTS_AUDIO | QZTS_PLAYBACK;
        asked_.startPosition = start;
        startAsked_.store(true);
      }
    }
    return S_OK;
  }

  HRESULT RecordStop(uint32_t status, int64_t /*position*/) override {
    TransportClockLock lock(lock_);
    if (!RunsOrStarts()) return S_FALSE;
    asked_.recordStop = true;
    if (!(status & QZTS_PLAYBACK)) {
      asked_.stop = true;
      asked_.stopStatus = status | QZTS_PLAYBACK;
    }
    return S_OK;
  }

  HRESULT SetRate(double rate) override {
    if (!std::isfinite(rate)) return E_INVALIDARG;
    rate_.store(rate);
    return S_OK;
  }
  HRESULT GetRate(double* rate) override {
    if (!rate) return E_POINTER;
    *rate = rate_.load();
    return S_OK;
  }
  // The speed the timeline moves at per output frame: the scrub speed while
  // scrubbing, else the rate; 1 while recording.
  double PlaySpeed() {
    const bool recording = (OnClockThread() ? RecordingNow() : publishedRecording_.load()) || punchRecord_.load();
    return recording ? 1.0 : scrub_.load() ? scrubSpeed_.load() : rate_.load();
  }
  HRESULT SetEnd(int64_t end) override {
    TransportClockLock lock(lock_);
    end_ = end < 0 ? QZT_NO_END : end;
    return S_OK;
  }
  HRESULT SetLoop(const QzTransportLoop* loop) override {
    if (!loop) return E_POINTER;
    TransportClockLock lock(lock_);
    loop_ = *loop;
    return S_OK;
  }
  HRESULT GetLoop(QzTransportLoop* loop) override {
    if (!loop) return E_POINTER;
    TransportClockLock lock(lock_);
    *loop = loop_;
    return S_OK;
  }
  HRESULT GetPosition(uint32_t* format, int64_t* position) override {
    if (!position) return E_POINTER;
    if (format) *format = QZTF_TIME;
    if (OnClockThread()) {
      *position = Transport_SamplesToTime(timeline_);
      return S_OK;
    }
    TransportClockLock lock(lock_);
    *position = NextTimeLocked();
    return S_OK;
  }
  HRESULT SetPosition(int64_t position) override {
    TransportClockLock lock(lock_);
    if (RunsOrStarts()) return S_FALSE;
    asked_.move = true;
    asked_.moveCued = false;
    asked_.moveTime = position < 0 ? 0 : position;
    return S_OK;
  }
  HRESULT SetScrub(BOOL on) override {
    TransportClockLock lock(lock_);
    scrubSpeed_.store(0);
    scrub_.store(on != FALSE);
    return S_OK;
  }
  HRESULT SetScrubSpeed(uint32_t direction, double speed) override {
    if (!std::isfinite(speed)) return E_INVALIDARG;
    scrubSpeed_.store(direction ? -speed : speed);
    return S_OK;
  }

  HRESULT PreviewStart(uint32_t status, int64_t position) override {
    TransportClockLock lock(lock_);
    asked_.previewStart = true;
    asked_.previewStop = false;
    asked_.previewStartStatus = status;
    asked_.previewStartPosition = position < 0 ? 0 : position;
    return S_OK;
  }
  HRESULT PreviewStop(uint32_t status) override {
    TransportClockLock lock(lock_);
    if (publishedPreview_.load() < 0 && !previewStarting_.load() && !asked_.previewStart) return S_FALSE;
    // A start not yet taken up is still reported, then stopped at once: every
    // start request ends in a start and a stop event.
    asked_.previewStop = true;
    asked_.previewStopStatus = status;
    return S_OK;
  }
  HRESULT PreviewUpdateRange(int64_t start, int64_t end, const QzTransportLoop* loop) override {
    TransportClockLock lock(lock_);
    if (loop) previewLoop_ = *loop;
    previewEnd_ = end < 0 ? QZT_NO_END : end;
    asked_.previewRange = true;
    asked_.previewFirst = start < 0 ? 0 : start;
    asked_.previewEnd = previewEnd_;
    return S_OK;
  }
  HRESULT SetPreviewEnd(int64_t end) override {
    TransportClockLock lock(lock_);
    previewEnd_ = end < 0 ? QZT_NO_END : end;
    return S_OK;
  }
  HRESULT SetPreviewLoop(const QzTransportLoop* loop) override {
    if (!loop) return E_POINTER;
    TransportClockLock lock(lock_);
    previewLoop_ = *loop;
    return S_OK;
  }
  HRESULT SetPreviewRate(double rate) override {
    if (!std::isfinite(rate)) return E_INVALIDARG;
    previewRate_.store(rate);
    return S_OK;
  }
  HRESULT GetPreviewPosition(int64_t* position) override {
    if (!position) return E_POINTER;
    const int64_t sample = OnClockThread() ? (previewRunning_ ? previewSample_ : -1) : publishedPreview_.load();
    *position = sample >= 0 ? Transport_SamplesToTime(sample) : -1;
    return S_OK;
  }

  // The timeline runs or its start is on its way to a block.
  bool Runs() {
    const bool asked = startAsked_.load();
    return asked || RunsOrStarts();
  }

  uint32_t Status() {
    const uint32_t status = OnClockThread() ? (running_ ? status_ : 0) : publishedStatus_.load();
    return status | syncBits_.load();
  }

  HRESULT CanEnableSync(uint32_t kind) {
    TransportClockLock lock(lock_);
    if (kind != QZT_SYNC_TIMECODE || IsEqualGUID(syncSettings_.inputPort, GUID{})) return QZ_S_SYNC_UNAVAILABLE;
    return S_OK;
  }
  HRESULT EnableSync(BOOL on) {
    TransportClockLock lock(lock_);
    if (on && IsEqualGUID(syncSettings_.inputPort, GUID{})) return QZ_S_SYNC_UNAVAILABLE;
    follower_.Listen(on != FALSE);
    SyncChangedLocked();
    asked_.startBySync = false;
    if (!on && publishedSyncDriven_.load() && publishedRunning_.load()) {
      asked_.stop = true;
      asked_.stopStatus = publishedStatus_.load();
    }
    return S_OK;
  }
  HRESULT GetSyncSettings(QzSyncSettings* settings) {
    if (!settings) return E_POINTER;
    TransportClockLock lock(lock_);
    *settings = syncSettings_;
    return S_OK;
  }
  HRESULT SetSyncSettings(const QzSyncSettings* settings, const GUID* port) {
    if (!settings) return E_POINTER;
    TransportClockLock lock(lock_);
    syncSettings_ = *settings;
    syncSettings_.interfaceWord = 0;
    if (port) syncSettings_.inputPort = *port;
    follower_.Configure(syncSettings_);
    SyncChangedLocked();
    return S_OK;
  }
  void SetSyncTicksToTime(IQzSyncTicksToTime* convert) {
    TransportClockLock lock(lock_);
    follower_.SetTicksToTime(convert);
  }
  // After a stop the master caused: wait for it afresh, unless it already
  // started the transport again (or is about to).
  HRESULT ResumeListenForSync() {
    TransportClockLock lock(lock_);
    if (!follower_.Listening()) return S_FALSE;
    const bool driven = publishedRunning_.load() && publishedSyncDriven_.load();
    if (!driven && !asked_.startBySync && !starting_.load()) follower_.Relisten();
    SyncChangedLocked();
    return S_OK;
  }
  HRESULT IncomingTimeCode(QzSmpteRecord* code) {
    TransportClockLock lock(lock_);
    return follower_.LastTimeCode(code) ? S_OK : S_FALSE;
  }

  // A MIDI message at an input: the one from the sync port goes to the
  // follower, and the clock does what it decides.
  void MidiInput(const GUID& port, const BYTE* data, DWORD size) override { SyncInput(port, data, size); }
  void SyncInput(const GUID& port, const BYTE* data, DWORD size) {
    TransportClockLock lock(lock_);
    if (!follower_.Listening() || !IsEqualGUID(port, syncSettings_.inputPort)) return;
    const bool running = publishedRunning_.load();
    // The master's start is the master's from the moment it is asked for: a
    // busy machine's clock may take it up blocks later, and what the master
    // says meanwhile (it moved on, it stopped) is followed as for the run it
    // asked for. A start not yet taken moves or goes with the master; one on
    // its way to its first block is moved or stopped by the block after.
    const bool syncStartAsked = asked_.start && asked_.startBySync;
    const bool syncStartUnderway = !running && starting_.load() && startTakenBySync_.load();
    const bool driven = (running && publishedSyncDriven_.load()) || syncStartAsked || syncStartUnderway;
    // With "MTC Input Always Listen" the master is heard while the transport
    // plays by itself too (at the normal rate, not while it records or
    // scrubs): the follower decides as for a stopped transport, and its start
    // takes the play over where it says.
    const bool mayTakeOver = running && !driven && syncSettings_.alwaysListen && !publishedRecording_.load() &&
                             !punchRecord_.load() && !scrub_.load() && rate_.load() == 1.0 && !asked_.stop;
    const QzSyncDecision d = follower_.OnMessage(data, size, driven,
                                                 syncStartAsked ? asked_.startPosition : NextTimeLocked(),
                                                 Transport_SamplesToTime(publishedClock_.load()));
    SyncChangedLocked();
    switch (d.kind) {
      case QzSyncDecision::kStart:
        if (mayTakeOver) {
          asked_.move = true;
          asked_.moveCued = false;
          asked_.moveTime = d.time;
          asked_.takeOver = true;
          break;
        }
        if (running || starting_.load() || asked_.start) break;
        asked_.start = true;
        asked_.startCued = false;
        asked_.startStatus = kExternalStartStatus;
        asked_.startPosition = d.time;
        asked_.startLayout = lastLayout_;  // the nodes of the last start asked for
        asked_.startBySync = true;
        startAsked_.store(true);
        break;
      case QzSyncDecision::kMove:
        if (syncStartAsked) {
          asked_.startPosition = d.time;
          break;
        }
        asked_.move = true;
        asked_.moveCued = false;
        asked_.moveTime = d.time;
        break;
      case QzSyncDecision::kStop:
        if (!driven) break;
        if (syncStartAsked) {
          // The master stopped before its start was taken up: nothing plays.
          asked_.start = asked_.startBySync = false;
          startAsked_.store(false);
          break;
        }
        asked_.stop = true;
        asked_.stopStatus = publishedStatus_.load();
        asked_.stopBySync = true;
        break;
      case QzSyncDecision::kNone:
        break;
    }
  }

  int64_t TimelineSample() {
    if (OnClockThread()) return timeline_;
    TransportClockLock lock(lock_);
    return asked_.move ? Transport_TimeToSamples(asked_.moveTime) : publishedTimeline_.load();
  }
  int64_t Blocks() const { return InterlockedCompareExchange64(const_cast<volatile LONG64*>(&blocks_), 0, 0); }

  // A sink installed here is called from the next block on; one a block in
  // hand already read may still be called by that block.
  void SetRenderSink(IQzTransportRenderSink* sink) { render_.store(sink); }
  void SetSyncSink(IQzTransportSyncSink* sink) { sync_.store(sink); }
  void SetPreviewSink(IQzTransportPreviewSink* sink) { preview_.store(sink); }
  void SetMonitorSink(IQzTransportMonitorSink* sink) { monitor_.store(sink); }
  void SetMonitorInputs(const int32_t* devices, uint32_t count) {
    TransportClockLock lock(lock_);
    monitorDeviceCount_ = 0;
    for (uint32_t i = 0; devices && i < count && monitorDeviceCount_ < QZTRANSPORT_MONITOR_INPUTS; ++i) {
      const int32_t device = devices[i];
      int32_t* const end = monitorDevices_ + monitorDeviceCount_;
      if (device >= 0 && std::find(monitorDevices_, end, device) == end) monitorDevices_[monitorDeviceCount_++] = device;
    }
  }
  void SetInputSink(IQzTransportInputSink* sink) { input_.store(sink); }
  void SetRecordInput(int32_t device) { recordDevice_.store(device); }
  void SetRecordSwitch(BOOL on) { recordSwitch_.store(on != FALSE); }
  BOOL RecordSwitch() { return recordSwitch_.load() ? TRUE : FALSE; }
  void SetCountIn(int64_t time) {
    TransportClockLock lock(lock_);
    countIn_ = time;
  }
  int64_t CountInSamples() { return OnClockThread() ? countInTotal_ : publishedCountIn_.load(); }
  // The punch-in reads the input from the returned time: the next block's
  // first frame as the clock last published it. A block planned meanwhile
  // without it leaves that much out, and the block that takes the punch up
  // reads it back first.
  int64_t SetPunchRecord(BOOL on) {
    TransportClockLock lock(lock_);
    const int64_t from = OnClockThread() ? timeline_ : Transport_TimeToSamples(NextTimeLocked());
    punchFrom_.store(from);
    punchRecord_.store(on != FALSE);
    return Transport_SamplesToTime(from);
  }
  bool PunchRecord(int64_t* from) const {
    // The place is stored before the switch: a switch seen on has its place.
    const bool on = punchRecord_.load();
    if (from) *from = punchFrom_.load();
    return on;
  }
  // Tests: `work` runs holding the lock the transport's calls take.
  void RunUnderLock(void (*work)(void*), void* context) {
    TransportClockLock lock(lock_);
    work(context);
  }

 private:
  bool OnClockThread() const {
    const DWORD clock = clockThread_.load();
    return clock != 0 && clock == GetCurrentThreadId();
  }
  // The status records (not only monitors) and the record path was not ended.
  bool RecordingNow() const { return (status_ & QZTS_RECORD) && !(status_ & QZTS_MONITOR_ONLY) && !recordStopped_; }
  // The timeline time the next block starts at, as the calls see it (under the lock).
  int64_t NextTimeLocked() const {
    return asked_.move ? asked_.moveTime : Transport_SamplesToTime(publishedTimeline_.load());
  }
  // The timeline runs, or a start is asked for or on its way (under the lock).
  bool RunsLocked() const { return asked_.start || RunsOrStarts(); }
  // A start the clock took is running or on its way to it (the flag it sets
  // first is read first, so that the start is seen in one or the other).
  bool RunsOrStarts() const {
    const bool starting = starting_.load();
    return starting || publishedRunning_.load();
  }
  void SyncChangedLocked() { syncBits_.store(follower_.StatusBits()); }

  // The run's state as the other threads read it (the device's thread, or the
  // caller while no block runs, after each step).
  void Publish() {
    publishedTimeline_.store(timeline_);
    publishedStatus_.store(running_ ? status_ : 0);
    publishedRecording_.store(RecordingNow());
    publishedSyncDriven_.store(syncDriven_);
    publishedCountIn_.store(countInTotal_);
    publishedClock_.store(clockSamples_);
    publishedPreview_.store(previewRunning_ ? previewSample_ : -1);
    publishedRunning_.store(running_);
  }

  // The clock's rate becomes `to`: what it keeps in samples of `from` is
  // taken to the same times (called while the output is closed).
  void Rescale(uint32_t from, uint32_t to) {
    TransportClockLock lock(lock_);
    const auto at = [&](int64_t samples) { return std::llround(double(samples) * to / from); };
    timeline_ = at(timeline_);
    previewSample_ = at(previewSample_);
    clockSamples_ = at(clockSamples_);
    fraction_ = 0;
    previewFraction_ = 0;
    punchFrom_.store(at(punchFrom_.load()));
    QzClockRate_Set(to);
    Publish();
  }

  static void OnBlock(void* self, void* buffer, uint32_t frames, int64_t /*position*/) {
    static_cast<TransportClock*>(self)->Block(static_cast<float*>(buffer), frames);
  }

  void Send(uint32_t code, uint32_t status, int64_t position, LONG_PTR extra) { Call(code, &status, &position, extra); }

  // The active mixer's host hears whether the engine plays, with the status word.
  static void TellHostPlayState(uint32_t status, bool running) {
    uint32_t value = running ? kQzPlayStateRunning : 0;
    QzMixerHost_SetProperty(QZPROP_PLAY_STATE, status, 0, kQzPlayStateSize, &value);
  }

  // Where a forward run stops, in samples (-1: nowhere): its own end or the
  // transport length, whichever comes first; a run that started at or past
  // the length goes on to its own end.
  int64_t PlayEndSample() const {
    int64_t end = liveEnd_ == QZT_NO_END ? -1 : Transport_TimeToSamples(liveEnd_);
    const int64_t length = Transport_GetLength();
    if (length < QZT_UNBOUNDED_LENGTH) {
      const int64_t bound = Transport_TimeToSamples(length);
      if (timeline_ < bound && (end < 0 || bound < end)) end = bound;
    }
    return end;
  }

  // The loop end in samples, or -1 when the loop is off.
  int64_t LoopEndSample(int64_t* loopStart) const {
    if (!QzTransportLoop_IsOn(liveLoop_)) return -1;
    *loopStart = Transport_TimeToSamples(liveLoop_.loopStart);
    return Transport_TimeToSamples(liveLoop_.loopStart + liveLoop_.loopLength);
  }

  void Block(float* buffer, uint32_t frames) {
    clockThread_.store(GetCurrentThreadId());
    InterlockedIncrement64(&blocks_);
    Requests taken;
    bool masterLost = false;
    if (TakeRequests(&taken, frames, &masterLost)) ApplyMoves(taken);
    TakeCarried(&taken);
    BlockEvents events;
    TakeStart(taken, &events);
    const bool runs = OpenRecordAndRun(&events);
    if (taken.start) {
      Publish();
      starting_.store(false);
    }
    if (!runs) {
      // The preview's requests wait for the next block, as the timeline's do.
      carried_.previewStart = taken.previewStart;
      carried_.previewStartStatus = taken.previewStartStatus;
      carried_.previewStartPosition = taken.previewStartPosition;
      carried_.previewStop = taken.previewStop;
      carried_.previewStopStatus = taken.previewStopStatus;
      Publish();
      return;
    }
    BlockPlan plan;
    plan.monitorSample = clockSamples_;
    clockSamples_ += frames;
    TakeStop(taken, masterLost, &events);
    PlanBlock(&frames, &events, &plan);
    Publish();
    PlayBlock(buffer, frames, events, plan, taken);
    previewStarting_.store(false);
    Publish();
  }

  // Preview requests a block that could not start left: a start taken since
  // replaces them (as a start asked for clears a stop asked before it).
  void TakeCarried(Requests* taken) {
    if (!carried_.previewStart && !carried_.previewStop) return;
    if (!taken->previewStart) {
      taken->previewStart = carried_.previewStart;
      taken->previewStartStatus = carried_.previewStartStatus;
      taken->previewStartPosition = carried_.previewStartPosition;
      if (!taken->previewStop) {
        taken->previewStop = carried_.previewStop;
        taken->previewStopStatus = carried_.previewStopStatus;
      }
    }
    carried_ = Requests{};
  }

  // The block's one look at what the calls asked for, only when no other
  // thread holds the lock: the requests move to `taken`, the settings the
  // block plays by are copied, and the sync master's silence is checked
  // (`masterLost`). False when the lock was held: nothing is taken.
  bool TakeRequests(Requests* taken, uint32_t frames, bool* masterLost) {
    if (!TryEnterCriticalSection(&lock_)) return false;
    *taken = asked_;
    asked_ = Requests{};
    // Taken before the asked flag clears, so that a start is always seen somewhere.
    if (taken->previewStart) previewStarting_.store(true);
    if (taken->start) {
      startTakenBySync_.store(taken->startBySync);
      starting_.store(true);
      takenCountIn_ = countIn_;
      countIn_ = 0;
    }
    startAsked_.store(false);
    liveEnd_ = end_;
    liveLoop_ = loop_;
    livePreviewEnd_ = previewEnd_;
    livePreviewLoop_ = previewLoop_;
    liveMonitorCount_ = monitorDeviceCount_;
    std::copy(monitorDevices_, monitorDevices_ + monitorDeviceCount_, liveMonitorDevices_);
    bool runs = taken->start || running_;
    if (taken->stop) runs = false;
    const bool driven = runs && (taken->start ? taken->startBySync : syncDriven_ || taken->takeOver);
    *masterLost = follower_.OnBlock(driven, Transport_SamplesToTime(clockSamples_ + frames)).kind ==
                  QzSyncDecision::kStop;
    SyncChangedLocked();
    LeaveCriticalSection(&lock_);
    return true;
  }

  // Moves of the timeline and the preview asked for before the block.
  void ApplyMoves(const Requests& r) {
    if (r.recordStop && running_) recordStopped_ = true;
    if (r.move) {
      if (r.takeOver && running_) syncDriven_ = true;  // the master's silence stops it from now on
      timeline_ = Transport_TimeToSamples(r.moveTime);
      fraction_ = 0;
      if (r.moveCued && running_) {
        cuePending_ = true;
        cueLayout_ = r.cueLayout;
      }
    }
    if (r.previewRange && previewRunning_) {
      const int64_t first = Transport_TimeToSamples(r.previewFirst);
      const int64_t last = r.previewEnd == QZT_NO_END ? -1 : Transport_TimeToSamples(r.previewEnd);
      if (previewSample_ < first || (last >= 0 && previewSample_ >= last)) {
        previewSample_ = first;
        previewFraction_ = 0;
      }
    }
  }

  // A start taken up by this block: the run's state from its position, the
  // count-in, and what the block tells of the start.
  void TakeStart(const Requests& r, BlockEvents* e) {
    if (!r.start) return;
    running_ = false;
    status_ = r.startStatus;
    timeline_ = Transport_TimeToSamples(r.startPosition);
    fraction_ = 0;
    stream_ = 0;
    // The count-in runs before the start; the timeline waits at the start meanwhile.
    countInLeft_ = takenCountIn_ > 0 ? Transport_TimeToSamples(takenCountIn_) : 0;
    countInTotal_ = countInLeft_;
    takenCountIn_ = 0;
    recordStopped_ = false;
    syncDriven_ = r.startBySync;
    e->externalStart = r.startBySync;
    e->openRecord = true;
    e->startStatus = status_;
    e->startTime = r.startPosition;
    e->startSample = timeline_;
    e->layout = r.startLayout;
    e->cued = r.startCued;
    cuePending_ = false;  // a cue of the run before: the start replaces it
  }

  // The master's start is told first; record media open (or the armed start
  // is set) before the clock runs. False: the recording could not start, and
  // the block plays nothing.
  bool OpenRecordAndRun(BlockEvents* e) {
    if (e->externalStart) {
      // The master starts the transport: the client learns of it before the start itself.
      uint32_t status = e->startStatus;
      int64_t position = e->startTime;
      Call(QZTE_EXTERNAL_START, &status, &position, 0);
    }
    if (e->openRecord) {
      // Record media open (or the armed start is set) before the clock runs.
      uint32_t status = e->startStatus;
      int64_t position = e->startTime;
      const HRESULT hr = Call(QZTE_OPEN_RECORD_MEDIA, &status, &position, 0);
      if (FAILED(hr) && (e->startStatus & QZTS_RECORD) && !(e->startStatus & QZTS_MONITOR_ONLY)) {
        // The recording could not start: the engine reports a stop carrying the failure.
        Send(QZTE_STOPPED, e->startStatus, e->startTime, hr);
        return false;
      }
      running_ = true;
      e->started = true;
    }
    return true;
  }

  // A stop asked for, or the sync master's silence past free-wheeling; the
  // loop, latency and cue the block carries to the mixer.
  void TakeStop(const Requests& r, bool masterLost, BlockEvents* e) {
    if (r.stop && running_) {
      running_ = false;
      e->stopped = true;
      e->stoppedBySync = r.stopBySync;
      e->stopStatus = r.stopStatus;
      e->stopTime = Transport_SamplesToTime(timeline_);
      e->stopSample = timeline_;
    }
    if (masterLost && running_ && syncDriven_) {
      // The master fell silent for longer than free-wheeling allows: stop and listen for it again.
      running_ = false;
      e->stopped = e->stoppedBySync = true;
      e->stopStatus = status_;
      e->stopTime = Transport_SamplesToTime(timeline_);
      e->stopSample = timeline_;
    }
    e->loop = liveLoop_;
    e->latency = outputLatency_.load();
    e->bufferCount = outputBuffers_.load();
    if (running_ && cuePending_) {
      cuePending_ = false;
      e->cued = true;
      e->cueSample = timeline_;
      e->layout = cueLayout_;
    }
  }

  // What a running block plays (the count-in first), where the timeline
  // moves (round the loop, or stopping at the end or the start), and which
  // sinks and monitored inputs the block reaches; an idle block may still
  // monitor. `frames` is left as the block's frames past the count-in.
  void PlanBlock(uint32_t* frames, BlockEvents* e, BlockPlan* plan) {
    // A punch-in is taken up once per switch-on; its first block reads back
    // to where it was asked from when a block planned meanwhile missed it.
    const bool punch = punchRecord_.load();
    const int64_t punchFrom = punchFrom_.load();
    const bool punchBegins = punch && !punchSeen_;
    punchSeen_ = punch;
    IQzTransportMonitorSink* const monitor = monitor_.load();
    if (running_) {
      plan->blockStart = timeline_;
      plan->stream = stream_;
      plan->played = *frames;
      // Frames of the count-in come first; the sink sees them at the samples
      // before the start, and the timeline moves only by the rest.
      plan->counting = std::min<int64_t>(countInLeft_, *frames);
      countInLeft_ -= plan->counting;
      plan->blockStart -= countInLeft_ + plan->counting;
      *frames -= uint32_t(plan->counting);
      const double speed = scrub_.load() ? scrubSpeed_.load() : rate_.load();
      plan->blockSpeed = speed;
      const bool recording = RecordingNow() || punch;
      // Monitoring runs read the input too; only recording keeps it.
      const bool readsInput = ((status_ & QZTS_RECORD) && !recordStopped_) || punch;
      if (readsInput && recordSwitch_.load()) plan->device = recordDevice_.load();
      if (punchBegins && !((status_ & QZTS_RECORD) && !recordStopped_) && punchFrom < timeline_ &&
          punchFrom >= 0 && timeline_ - punchFrom <= kPunchCatchUpFrames && countInLeft_ == 0 && plan->counting == 0)
        plan->catchUpFrom = punchFrom;
      // Recording always runs at rate 1: every input frame has its own timeline sample.
      const double step = recording ? 1.0 : speed;
      fraction_ += step * *frames;
      const int64_t whole = static_cast<int64_t>(std::floor(fraction_));
      fraction_ -= double(whole);
      int64_t next = timeline_ + whole;
      int64_t loopStart = 0;
      const int64_t loopEnd = LoopEndSample(&loopStart);
      const int64_t end = PlayEndSample();
      if (loopEnd > loopStart && whole > 0 && timeline_ < loopEnd && next >= loopEnd) {
        next = loopStart + (next - loopEnd) % (loopEnd - loopStart);
      } else if (end >= 0 && whole > 0 && next >= end) {
        next = end;
        plan->stopsAt = end;
        running_ = false;
      } else if (next < 0) {
        next = 0;
        running_ = false;
      }
      timeline_ = next;
      stream_ += plan->played;
      if (!running_) {
        e->stopped = true;
        e->stopStatus = status_;
        e->stopTime = Transport_SamplesToTime(timeline_);
        e->stopSample = timeline_;
      }
      plan->render = render_.load();
      plan->input = input_.load();
      // Monitored inputs are read for the played block as well.
      if (monitor) {
        plan->monitor = monitor;
        plan->monitorDeviceCount = liveMonitorCount_;
        std::copy(liveMonitorDevices_, liveMonitorDevices_ + liveMonitorCount_, plan->monitorDevices);
      }
    } else if (monitor && !e->stopped) {
      plan->monitor = monitor;
      plan->monitorDeviceCount = liveMonitorCount_;
      std::copy(liveMonitorDevices_, liveMonitorDevices_ + liveMonitorCount_, plan->monitorDevices);
    }
  }

  // The start is told, the render sink or the mixer graph plays the block,
  // the input is kept, then monitoring, a stop, the sync outputs and the preview.
  void PlayBlock(float* buffer, uint32_t frames, const BlockEvents& events, BlockPlan& plan, const Requests& taken) {
    if (events.started) {
      Send(QZTE_STARTED, events.startStatus, events.startTime, 0);
      TellHostPlayState(events.startStatus, true);
    }
    // A render sink plays the blocks itself; otherwise the mixer graph asks
    // the program for its nodes. The graph hears of the output's latency,
    // then of a start or a cue, or else of the loop as it stands (a change
    // while the run plays), before the block.
    // The live input of the block's timeline frames reaches monitoring
    // before the block is mixed, so that a monitored track plays it now.
    QzTransportMonitorInput playInputs[QZTRANSPORT_MONITOR_INPUTS];
    const uint32_t liveFrames = plan.played > plan.counting ? uint32_t(plan.played - plan.counting) : 0;
    const bool readsPlayInput = plan.played && plan.monitor && liveFrames > 0;
    if (readsPlayInput)
      PlayInputBlock(plan.monitor, liveFrames, plan.blockStart + plan.counting, plan.stream + plan.counting,
                     plan.monitorDevices, plan.monitorDeviceCount, playInputs);
    QzMixerNodeGraph* graph = Mixer_GetPlaybackGraph();
    if (!plan.render) {
      graph->SetLatency(events.latency, events.bufferCount);
      if (events.started && events.cued)
        graph->Cue(events.layout, events.startSample, plan.blockSpeed, events.loop);
      else if (events.started)
        graph->Start(events.layout, events.startSample, plan.blockSpeed, events.loop);
      else if (events.cued)
        graph->Cue(events.layout, events.cueSample, plan.blockSpeed, events.loop);
      else if (plan.played)
        graph->SetLoop(events.loop, plan.blockStart + plan.counting);
    }
    if (plan.played) {
      if (plan.render) {
        plan.render->RenderBlock(buffer, plan.played, QZTRANSPORT_CHANNELS, plan.blockStart, plan.stream);
      } else {
        QzMixerNodeBlock block;
        block.buffer = buffer;
        block.frames = plan.played;
        block.channels = QZTRANSPORT_CHANNELS;
        block.rate = Transport_GetSampleRate();
        block.timeline = plan.blockStart;
        block.stream = plan.stream;
        block.countIn = uint32_t(plan.counting);
        block.speed = plan.blockSpeed;
        graph->Pass(block);
      }
      // A real-time render keeps what is played of its range.
      QzRealTimeRender_OnBlock(buffer, plan.played, QZTRANSPORT_CHANNELS, plan.blockStart);
      // The count-in's frames have no input to keep.
      // A recorded device read for monitoring is not read again.
      if (plan.device >= 0 && plan.input && plan.played > plan.counting) {
        // A punch-in's frames a block planned before it left out come first.
        for (int64_t at = plan.catchUpFrom; at >= 0 && at < plan.blockStart;) {
          const uint32_t n = uint32_t(std::min<int64_t>(QZTRANSPORT_BLOCK, plan.blockStart - at));
          ReadInput(plan.device, plan.input, n, at);
          at += n;
        }
        const QzTransportMonitorInput* read = nullptr;
        for (uint32_t i = 0; readsPlayInput && i < plan.monitorDeviceCount; ++i)
          if (playInputs[i].device == plan.device && playInputs[i].data) read = &playInputs[i];
        if (read)
          plan.input->InputBlock(plan.device, read->format, read->data, liveFrames, plan.blockStart + plan.counting);
        else ReadInput(plan.device, plan.input, liveFrames, plan.blockStart + plan.counting);
      }
    }
    if (plan.monitor && !plan.played)
      MonitorBlock(plan.monitor, buffer, frames, plan.monitorSample, plan.monitorDevices, plan.monitorDeviceCount);
    if (events.stopped) {
      graph->Stop(events.stopSample);
      Send(events.stoppedBySync ? QZTE_STOPPED_BY_SYNC : QZTE_STOPPED, events.stopStatus, events.stopTime, 0);
      TellHostPlayState(events.stopStatus, false);
    }
    SyncBlock(plan.played, plan.counting, plan.blockStart, frames + uint32_t(plan.counting), plan.stopsAt);
    PreviewBlock(buffer, frames + uint32_t(plan.counting), taken);
  }

  // The sync outputs hear of the block: the timeline part of a running one, or where an idle transport stands.
  // A run at normal speed that reached its end inside the block ran only up
  // to that end: the outputs hear no clock or time code for the block's rest.
  void SyncBlock(uint32_t played, int64_t counting, int64_t blockStart, uint32_t frames, int64_t stopsAt) {
    IQzTransportSyncSink* const sink = sync_.load();
    if (!sink) return;
    const int64_t idleAt = timeline_;
    const double speed = scrub_.load() ? scrubSpeed_.load() : rate_.load();
    if (counting > 0) sink->CountInBlock(blockStart, uint32_t(counting));
    const int64_t runStart = blockStart + counting;
    int64_t running = played > counting ? int64_t(played) - counting : 0;
    if (stopsAt >= 0 && speed == 1.0) running = std::clamp<int64_t>(stopsAt - runStart, 0, running);
    if (running > 0) sink->SyncBlock(runStart, uint32_t(running), TRUE, speed);
    else if (counting == 0) sink->SyncBlock(idleAt, frames, FALSE, speed);
  }

  // The preview's frames limited by its loop end or its range end, from `sample`
  // (plus `fraction`) moving by `rate`; `wraps` says the limit is the loop end.
  uint32_t PreviewSegment(int64_t sample, double fraction, double rate, uint32_t frames, bool* wraps,
                          bool* ends) const {
    *wraps = *ends = false;
    if (!(rate > 0)) return frames;
    int64_t loopStart = 0, limit = -1;
    const bool looping = livePreviewLoop_.active && livePreviewLoop_.loopStart >= 0 && livePreviewLoop_.loopLength > 0;
    if (looping) {
      loopStart = Transport_TimeToSamples(livePreviewLoop_.loopStart);
      limit = Transport_TimeToSamples(livePreviewLoop_.loopStart + livePreviewLoop_.loopLength);
      if (sample >= limit || limit <= loopStart) limit = -1;
    }
    const int64_t end = livePreviewEnd_ == QZT_NO_END ? -1 : Transport_TimeToSamples(livePreviewEnd_);
    bool atLoop = limit >= 0;
    if (end >= 0 && (limit < 0 || end < limit)) limit = end, atLoop = false;
    if (limit < 0) return frames;
    const double left = double(limit - sample) - fraction;
    const double needed = std::ceil(left / rate);
    // A limit reached exactly at the block's end still wraps (or ends) with this block.
    if (needed > frames) return frames;
    (atLoop ? *wraps : *ends) = true;
    return needed > 0 ? uint32_t(needed) : 0;
  }

  // The media preview's part of the block, after the timeline's.
  void PreviewBlock(float* buffer, uint32_t frames, const Requests& r) {
    bool started = false, stopped = false;
    uint32_t startStatus = 0, stopStatus = 0;
    int64_t startTime = 0;
    struct Part {
      uint32_t first, count;
      int64_t sample;
    } parts[4];
    int partCount = 0;
    double speed = 1.0;
    IQzTransportPreviewSink* sink = nullptr;
    {
      if (r.previewStart) {
        previewRunning_ = true;
        previewStatus_ = r.previewStartStatus;
        previewSample_ = Transport_TimeToSamples(r.previewStartPosition);
        previewFraction_ = 0;
        started = true;
        startStatus = previewStatus_;
        startTime = r.previewStartPosition;
      }
      if (r.previewStop && previewRunning_) {
        previewRunning_ = false;
        stopped = true;
        stopStatus = r.previewStopStatus;
      }
      if (previewRunning_) {
        speed = previewRate_.load();
        sink = preview_.load();
        uint32_t done = 0;
        while (done < frames && partCount < 4) {
          bool wraps = false, ends = false;
          const uint32_t n = PreviewSegment(previewSample_, previewFraction_, speed, frames - done, &wraps, &ends);
          if (n) parts[partCount++] = {done, n, previewSample_};
          previewFraction_ += speed * n;
          const int64_t whole = int64_t(std::floor(previewFraction_));
          previewFraction_ -= double(whole);
          previewSample_ += whole;
          done += n;
          if (wraps) {
            previewSample_ = Transport_TimeToSamples(livePreviewLoop_.loopStart);
            previewFraction_ = 0;
          } else if (ends || previewSample_ < 0) {
            if (previewSample_ < 0) previewSample_ = 0;
            previewRunning_ = false;
            stopped = true;
            stopStatus = previewStatus_;
            break;
          }
        }
      }
    }
    if (started) Send(QZTE_PREVIEW_STARTED, startStatus, startTime, 0);
    if (sink)
      for (int i = 0; i < partCount; ++i)
        sink->PreviewBlock(buffer + size_t(parts[i].first) * QZTRANSPORT_CHANNELS, parts[i].count,
                           QZTRANSPORT_CHANNELS, parts[i].sample, speed);
    if (stopped) Send(QZTE_PREVIEW_STOPPED, stopStatus, Transport_SamplesToTime(previewSample_), 0);
  }

  // An idle block while monitoring: each monitored input read once at the
  // clock's count goes to the sink with the block.
  void MonitorBlock(IQzTransportMonitorSink* sink, float* buffer, uint32_t frames, int64_t sample,
                    const int32_t* devices, uint32_t count) {
    QzTransportMonitorInput inputs[QZTRANSPORT_MONITOR_INPUTS];
    ReadMonitorInputs(frames, sample, devices, count, inputs);
    sink->MonitorBlock(buffer, frames, QZTRANSPORT_CHANNELS, sample, inputs, count);
  }

  // Each monitored input read once at `position`; an input that cannot be
  // opened or read goes without data, and the others are read all the same.
  void ReadMonitorInputs(uint32_t frames, int64_t position, const int32_t* devices, uint32_t count,
                         QzTransportMonitorInput* inputs) {
    for (uint32_t i = 0; i < count; ++i) {
      inputs[i] = {devices[i], nullptr, nullptr};
      QzAudioInputInfo info;
      if (FAILED(QzAudioInput_GetInfo(devices[i], &info)) || !info.format.nBlockAlign) continue;
      std::vector<uint8_t>& data = monitorBuffers_[i];
      // Grows on the first blocks only: the block size does not change.
      if (data.size() < size_t(frames) * info.format.nBlockAlign) data.resize(size_t(frames) * info.format.nBlockAlign);
      if (FAILED(QzAudioInput_Read(devices[i], position, frames, data.data()))) continue;
      monitorFormats_[i] = info.format;
      inputs[i].format = &monitorFormats_[i];
      inputs[i].data = data.data();
    }
  }

  // A played block's monitored inputs, each read once from timeline frame
  // `position` into `inputs` (the data stays the clock thread's until the
  // next block), handed to the sink before the block is mixed.
  void PlayInputBlock(IQzTransportMonitorSink* sink, uint32_t frames, int64_t position, int64_t stream,
                      const int32_t* devices, uint32_t count, QzTransportMonitorInput* inputs) {
    ReadMonitorInputs(frames, position, devices, count, inputs);
    sink->PlayInputBlock(frames, position, stream, inputs, count);
  }

  void ReadInput(int32_t device, IQzTransportInputSink* input, uint32_t frames, int64_t position) {
    QzAudioInputInfo info;
    if (FAILED(QzAudioInput_GetInfo(device, &info))) return;
    inputBuffer_.resize(size_t(frames) * info.format.nBlockAlign);
    if (FAILED(QzAudioInput_Read(device, position, frames, inputBuffer_.data()))) return;
    input->InputBlock(device, &info.format, inputBuffer_.data(), frames, position);
  }

  // Written under the lock (the records live until the clock goes), read by the blocks as they stand.
  std::atomic<const ClientRecord*> client_{nullptr};
  std::vector<std::unique_ptr<ClientRecord>> clientRecords_;
  IQzAudioOutput* output_ = nullptr;
  CRITICAL_SECTION lock_;
  std::atomic<DWORD> clockThread_{0};  // the thread of the block in hand (0 while the output is closed)

  // Asked for by the calls, under the lock; taken up by a block that holds it.
  Requests asked_;
  QzMixerNodeLayout lastLayout_;  // the nodes of the last start asked for
  int64_t countIn_ = 0;  // 100-ns, for the next start
  int64_t end_ = QZT_NO_END;
  QzTransportLoop loop_ = QZT_NO_LOOP;
  int32_t monitorDevices_[QZTRANSPORT_MONITOR_INPUTS] = {};
  uint32_t monitorDeviceCount_ = 0;
  int64_t previewEnd_ = QZT_NO_END;
  QzTransportLoop previewLoop_ = QZT_NO_LOOP;
  QzSyncSettings syncSettings_ = {};
  QzExternalSync follower_;  // also on the MIDI input's thread, always under the lock
  HRESULT systemResult_ = E_FAIL;  // the system output's open, the last time the clock opened one

  // Read by the blocks as they stand.
  std::atomic<double> rate_{1.0};
  std::atomic<bool> scrub_{false};
  std::atomic<double> scrubSpeed_{0};
  std::atomic<IQzTransportRenderSink*> render_{nullptr};
  std::atomic<IQzTransportInputSink*> input_{nullptr};
  std::atomic<IQzTransportMonitorSink*> monitor_{nullptr};
  std::atomic<IQzTransportPreviewSink*> preview_{nullptr};
  std::atomic<IQzTransportSyncSink*> sync_{nullptr};
  std::atomic<int32_t> recordDevice_{-1};
  std::atomic<bool> recordSwitch_{false};
  std::atomic<bool> punchRecord_{false};  // a punch-in reads the input while playback runs
  std::atomic<int64_t> punchFrom_{0};     // from this timeline sample (stored before the switch)
  std::atomic<double> previewRate_{1.0};
  std::atomic<int64_t> outputLatency_{0};  // the output's latency (100-ns) and buffer count
  std::atomic<int32_t> outputBuffers_{0};

  // Between the calls and the blocks: a start asked for and not yet taken, a
  // start taken and not yet running (or refused), a preview start taken and
  // not yet played, and the sync follower's status bits.
  std::atomic<bool> startAsked_{false};
  std::atomic<bool> starting_{false};
  std::atomic<bool> startTakenBySync_{false};  // the start on its way is the sync master's
  std::atomic<bool> previewStarting_{false};
  std::atomic<uint32_t> syncBits_{0};

  // The run: the device's thread's own (or the caller's while the output is closed).
  bool running_ = false, recordStopped_ = false;
  bool cuePending_ = false;      // the running play was cued to another place
  QzMixerNodeLayout cueLayout_;  // the nodes as they stood at that cue
  uint32_t status_ = 0;
  int64_t timeline_ = 0, stream_ = 0;
  int64_t takenCountIn_ = 0;    // 100-ns, of the start taken up
  int64_t countInLeft_ = 0;     // samples of the running start's count-in still to play
  int64_t countInTotal_ = 0;    // and its whole length
  double fraction_ = 0;
  bool punchSeen_ = false;      // the punch-in's switch as the last block saw it
  bool syncDriven_ = false;     // the running transport follows the master
  int64_t clockSamples_ = 0;    // samples the clock has run, the time silence is measured in
  Requests carried_;            // preview requests a block that could not start left for the next
  // The settings the block plays by, as last taken up.
  int64_t liveEnd_ = QZT_NO_END;
  QzTransportLoop liveLoop_ = QZT_NO_LOOP;
  int64_t livePreviewEnd_ = QZT_NO_END;
  QzTransportLoop livePreviewLoop_ = QZT_NO_LOOP;
  int32_t liveMonitorDevices_[QZTRANSPORT_MONITOR_INPUTS] = {};
  uint32_t liveMonitorCount_ = 0;
  std::vector<uint8_t> inputBuffer_;
  // The inputs of a monitoring block, one per device slot.
  std::vector<uint8_t> monitorBuffers_[QZTRANSPORT_MONITOR_INPUTS];
  WAVEFORMATEX monitorFormats_[QZTRANSPORT_MONITOR_INPUTS] = {};
  volatile LONG64 blocks_ = 0;
  // The media preview.
  bool previewRunning_ = false;
  uint32_t previewStatus_ = 0;
  int64_t previewSample_ = 0;
  double previewFraction_ = 0;

  // The run as published for the other threads.
  std::atomic<bool> publishedRunning_{false};
  std::atomic<bool> publishedRecording_{false};
  std::atomic<bool> publishedSyncDriven_{false};
  std::atomic<uint32_t> publishedStatus_{0};
  std::atomic<int64_t> publishedTimeline_{0};
  std::atomic<int64_t> publishedCountIn_{0};
  std::atomic<int64_t> publishedClock_{0};
  std::atomic<int64_t> publishedPreview_{-1};  // the preview's sample, -1 when none runs
};

TransportClock* g_clock = nullptr;
volatile LONG g_guiThread = 0;
volatile LONG g_silentOnly = 0;
volatile LONG g_silentQueue = LONG(QZAUDIOOUTPUT_SILENT_QUEUE);

HRESULT OpenClockOutput(TransportClock* clock) {
  return clock->Open(InterlockedCompareExchange(&g_silentOnly, 0, 0) != 0,
                     uint32_t(InterlockedCompareExchange(&g_silentQueue, 0, 0)));
}
uint32_t g_mixerFlags = 0;

}  // namespace

HRESULT Transport_Init(QzTransportCallback callback, void* context, uint32_t /*transportFlags*/, uint32_t mixerFlags,
                       HANDLE /*settings*/, IUnknown* /*progress*/) {
  if (!callback) return E_POINTER;
  if (g_clock) return E_UNEXPECTED;
  auto* clock = new (std::nothrow) TransportClock(callback, context);
  if (!clock) return E_OUTOFMEMORY;
  g_clock = clock;
  const HRESULT hr = OpenClockOutput(clock);
  if (FAILED(hr)) {
    g_clock = nullptr;
    delete clock;
    return hr;
  }
  g_mixerFlags = mixerFlags;
  QzMidiInput_InstallListener(clock);
  return S_OK;
}

HRESULT Transport_Cleanup() {
  if (!g_clock) return S_FALSE;
  QzMidiInput_InstallListener(nullptr);
  const int64_t at = g_clock->TimelineSample();
  g_clock->Close();
  // A run cut short by the cleanup ends for the program too.
  Mixer_GetPlaybackGraph()->Stop(at);
  delete g_clock;
  g_clock = nullptr;
  return S_OK;
}

HRESULT Transport_QueryInternalInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!g_clock) return E_UNEXPECTED;
  if (!IsEqualIID(iid, IID_IQzInternalTransport)) return E_NOINTERFACE;
  *out = static_cast<IQzInternalTransport*>(g_clock);
  return S_OK;
}

void Transport_SetAppGUIThreadID(DWORD thread) { InterlockedExchange(&g_guiThread, static_cast<LONG>(thread)); }
DWORD Transport_GetAppGUIThreadID() { return static_cast<DWORD>(InterlockedCompareExchange(&g_guiThread, 0, 0)); }
uint32_t Transport_GetStatus() { return g_clock ? g_clock->Status() : 0; }
BOOL Transport_IsRunning() { return g_clock && g_clock->Runs() ? TRUE : FALSE; }
HRESULT Transport_SetRate(double rate) { return g_clock ? g_clock->SetRate(rate) : E_UNEXPECTED; }
double Transport_GetRate() {
  double rate = 1.0;
  if (g_clock) g_clock->GetRate(&rate);
  return rate;
}
double Transport_GetPlaySpeed() { return g_clock ? g_clock->PlaySpeed() : 1.0; }
uint32_t Transport_GetMixerFlags() { return g_mixerFlags; }
HRESULT Transport_SetClientContext(QzTransportCallback callback, void* context) {
  if (!callback) return E_POINTER;
  if (!g_clock) return E_UNEXPECTED;
  g_clock->SetClient(callback, context);
  return S_OK;
}
HRESULT Transport_SuspendForDeviceChange() {
  if (!g_clock) return E_UNEXPECTED;
  uint32_t status = 0;
  int64_t position = -1;
  return g_clock->Call(QZTE_SUSPEND, &status, &position, 0);
}
HRESULT Transport_RestoreAfterDeviceChange(BOOL failed) {
  if (!g_clock) return E_UNEXPECTED;
  uint32_t status = failed ? 1u : 0u;
  int64_t position = -1;
  return g_clock->Call(QZTE_RESTORE, &status, &position, 0);
}
void Transport_SetSilentOutputOnly(BOOL on) { InterlockedExchange(&g_silentOnly, on ? 1 : 0); }
void Transport_SetSilentOutputQueue(uint32_t blocks) {
  const uint32_t held = blocks < 1 ? 1 : blocks > QZAUDIOOUTPUT_MAX_QUEUE ? QZAUDIOOUTPUT_MAX_QUEUE : blocks;
  InterlockedExchange(&g_silentQueue, LONG(held));
}
HRESULT Transport_SetSampleRate(uint32_t rate) {
  if (!g_clock) {
    if (rate < QZCLOCKRATE_MIN || rate > QZCLOCKRATE_MAX) return E_INVALIDARG;
    QzClockRate_Set(rate);
    return S_OK;
  }
  return g_clock->SetSampleRate(rate, InterlockedCompareExchange(&g_silentOnly, 0, 0) != 0,
                                uint32_t(InterlockedCompareExchange(&g_silentQueue, 0, 0)));
}
HRESULT Transport_ReopenOutput() {
  if (!g_clock) return S_FALSE;
  g_clock->Close();
  return OpenClockOutput(g_clock);
}
void Transport_InstallRenderSink(IQzTransportRenderSink* sink) {
  if (g_clock) g_clock->SetRenderSink(sink);
}
HRESULT Transport_CanEnableExternalSync(uint32_t kind) {
  return g_clock ? g_clock->CanEnableSync(kind) : E_UNEXPECTED;
}
HRESULT Transport_EnableExternalSync(BOOL on, uint32_t kind) {
  if (!g_clock) return E_UNEXPECTED;
  if (kind != QZT_SYNC_TIMECODE) return QZ_S_SYNC_UNAVAILABLE;
  return g_clock->EnableSync(on);
}
HRESULT Transport_ResumeListenForSync() { return g_clock ? g_clock->ResumeListenForSync() : E_UNEXPECTED; }
HRESULT Transport_GetSyncSettings(QzSyncSettings* settings) {
  return g_clock ? g_clock->GetSyncSettings(settings) : E_UNEXPECTED;
}
HRESULT Transport_SetSyncSettings(const QzSyncSettings* settings, const GUID* inputPort) {
  return g_clock ? g_clock->SetSyncSettings(settings, inputPort) : E_UNEXPECTED;
}
void Transport_InstallSyncTicksToTime(IQzSyncTicksToTime* convert) {
  if (g_clock) g_clock->SetSyncTicksToTime(convert);
}
HRESULT Transport_GetSMPTE_MTC(int32_t which, QzSmpteRecord* code) {
  if (which != QZT_SMPTE_INCOMING) return E_INVALIDARG;
  if (!code) return E_POINTER;
  if (!g_clock) return E_UNEXPECTED;
  return g_clock->IncomingTimeCode(code);
}
void Transport_InstallSyncSink(IQzTransportSyncSink* sink) {
  if (g_clock) g_clock->SetSyncSink(sink);
}
void Transport_InstallPreviewSink(IQzTransportPreviewSink* sink) {
  if (g_clock) g_clock->SetPreviewSink(sink);
}
int64_t Transport_GetPreviewPos() {
  int64_t position = -1;
  if (g_clock) g_clock->GetPreviewPosition(&position);
  return position;
}
void Transport_InstallMonitorSink(IQzTransportMonitorSink* sink) {
  if (g_clock) g_clock->SetMonitorSink(sink);
}
void Transport_SetMonitorInputs(const int32_t* devices, uint32_t count) {
  if (g_clock) g_clock->SetMonitorInputs(devices, count);
}
void Transport_InstallInputSink(IQzTransportInputSink* sink) {
  if (g_clock) g_clock->SetInputSink(sink);
}
void Transport_SetRecordInput(int32_t device) {
  if (g_clock) g_clock->SetRecordInput(device);
}
BOOL Transport_IsRecordInputOn() { return g_clock ? g_clock->RecordSwitch() : FALSE; }
void Transport_SetRecordInputSwitch(BOOL on) {
  if (g_clock) g_clock->SetRecordSwitch(on);
}
int64_t Transport_BeginPunchRecord() { return g_clock ? g_clock->SetPunchRecord(TRUE) : -1; }
void Transport_EndPunchRecord() {
  if (g_clock) g_clock->SetPunchRecord(FALSE);
}
BOOL Transport_GetPunchRecord(int64_t* from) {
  if (from) *from = 0;
  return g_clock && g_clock->PunchRecord(from) ? TRUE : FALSE;
}
void Transport_SetCountIn(int64_t time) {
  if (g_clock) g_clock->SetCountIn(time);
}
int64_t Transport_GetCountInSamples() { return g_clock ? g_clock->CountInSamples() : 0; }
int64_t Transport_GetClockBlocks() { return g_clock ? g_clock->Blocks() : 0; }
int64_t Transport_GetTimelineSample() { return g_clock ? g_clock->TimelineSample() : 0; }

void Transport_RunUnderClockLock(void (*work)(void*), void* context) {
  if (g_clock) g_clock->RunUnderLock(work, context);
}
