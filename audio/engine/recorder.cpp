#include "audio/engine/recorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "audio/engine/engine.h"
#include "audio/engine/signal/inputmeters.h"
#include "audio/engine/recording/recordfile.h"
#include "audio/engine/graph/recordmonitor.h"
#include "audio/engine/recording/recordpeak.h"
#include "kernel/audio/qzaudioinput.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/text/qzlang.h"
#include "kernel/transport/qztransportclock.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzservice.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/recordmedia.h"
#include "model/core/event.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/core/tracksettings.h"
#include "model/edit/eventedit.h"
#include "framework/appprefs.h"
#include "framework/appstate.h"
#include "framework/engineprefs.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/eventsplit.h"
#include "model/edit/takeedit.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

constexpr int64_t kHalfGranule = 12288;
constexpr int64_t kGrowingEventLength = 1000000;  // 0.1 s: a record event's first length
constexpr uint32_t kEventCreatedByRecording = 0x100;
constexpr uint32_t kEventRecordTarget = 0x8;
constexpr uint32_t kEventOpenLength = 0x10;
// First flag word: an event that is never made a record target.
constexpr uint32_t kEventNotRecordTarget = 0x8;
constexpr int kUndoOpRecord = 24;  // the record events of a take
constexpr int kKindSlots = 4;
constexpr int kSlotDevices = 64;  // devices counted for the pre-record window
constexpr HRESULT kInputNotTaken = 1;
constexpr int32_t kChannelModeAsInput = 0;
constexpr int32_t kChannelModeMix = 3;
constexpr UINT kRegionNameString = 17141;  // "Take %d": the region of a take in its file
constexpr UINT kRecordingTakeString = 17248;  // "Recording": the name of a take being recorded

struct Lock {
  explicit Lock(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
  ~Lock() { LeaveCriticalSection(&section_); }
  CRITICAL_SECTION& section_;
};

// The recorder's reference on a take's peaks (the record media's stream holds its own).
struct PeakRelease {
  void operator()(RecordPeak* peak) const {
    if (peak) peak->Release();
  }
};
using RecordPeakRef = std::unique_ptr<RecordPeak, PeakRelease>;

// One queued input block.
struct RecordBuffer {
  int32_t device = -1;
  int32_t kind = kRecordInputKindDevice;
  WAVEFORMATEX format = {};
  int64_t position = -1;
  uint32_t frames = 0;
  std::vector<uint8_t> data;
};

// A track's take in hand.
struct TrackRecord {
  QZTRACK* track = nullptr;
  std::wstring path;
  HANDLE file = INVALID_HANDLE_VALUE;
  int32_t device = -1;
  int32_t channelMode = kChannelModeAsInput;
  WAVEFORMATEX inputFormat = {};
  WAVEFORMATEX fileFormat = {};
  std::vector<uint8_t> half;
  size_t fill = 0;
  std::vector<uint8_t> scratch;
  int64_t bytesWritten = 0;  // file bytes after the header
  int64_t firstSample = -1;
  int64_t recordStart = 0;
  int64_t recordLength = -1;
  // The event that receives the take, and over a loop the loop's passes:
  // the pre-roll is how far the record start lies before the loop start.
  int64_t eventStart = 0;
  int64_t eventLength = -1;
  bool loopRecord = false;
  bool punch = false;
  int64_t preroll = 0;
  int64_t loopStart = 0;
  int64_t loopLength = 0;
  QZEVENT* event = nullptr;
  // Selected events under the record range that receive the take instead of a new event.
  std::vector<QZEVENT*> targets;
  bool failed = false;
  bool recorded = false;
  bool taking = false;  // a take runs on the track
  bool monitoring = false;  // the track's input feeds the record monitor
  int32_t inputKind = 0;
  RecordPeakRef peak;
  // While the take runs: the record media in the project's list and the
  // takes of it the receiving events show.
  QZMEDIA* recordMedia = nullptr;
  struct RecordTake {
    QZEVENT* event;
    QZTAKE* take;
    int previousActive;  // the event's active take before, -1 none
  };
  std::vector<RecordTake> recordTakes;
  int64_t drawnFrames = 0;  // the take's frames when the timeline last repainted it
};

// The track word's bit for input monitoring.
constexpr uint32_t kTrackMonitorInputOn = 0x2;

QzService<IRecordFileWriter> g_writer;  // none: WriteFile
volatile HWND g_notify = nullptr;

BOOL WriteRecordBytes(HANDLE file, const void* data, DWORD size, DWORD* written) {
  return g_writer ? g_writer->Write(file, data, size, written) : WriteFile(file, data, size, written, nullptr);
}

// The pool slot of an input kind, or -1 for a kind the recorder does not take.
int KindSlot(int32_t kind, BOOL optionalKind) {
  switch (kind) {
    case kRecordInputKindDevice: return 0;
    case kRecordInputKindDrained: return 1;
    case kRecordInputKindSecondary: return 2;
    case kRecordInputKindOptional: return optionalKind ? 3 : -1;
    default: return -1;
  }
}

// Kinds whose input is written to tracks.
bool IsWrittenKind(int32_t kind, BOOL optionalKind) {
  return kind != kRecordInputKindDrained && KindSlot(kind, optionalKind) >= 0;
}

bool IsRecordingTrack(const QZTRACK* track, BOOL optionalKind) {
  return track && track->type == QZTRACK_AUDIO && (track->flags & QZTRACK_F_ARMED) &&
         IsWrittenKind(Track_GetRecordInputKind(track), optionalKind);
}

// The transport's loop, when it is on.
bool TransportLoop(int64_t* start, int64_t* length) {
  IQzInternalTransport* transport = nullptr;
  if (FAILED(Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport))) ||
      !transport)
    return false;
  QzTransportLoop loop = QZT_NO_LOOP;
  if (FAILED(transport->GetLoop(&loop)) || !QzTransportLoop_IsOn(loop)) return false;
  *start = loop.loopStart;
  *length = loop.loopLength;
  return true;
}

std::wstring FileTitle(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  return name;
}

// A track name made safe for a file name.
std::wstring SafeName(const wchar_t* name) {
  std::wstring out = name && *name ? name : L"Track";
  for (wchar_t& c : out)
    if (c < 32 || std::wcschr(L"\\/:*?\"<>|", c)) c = L'_';
  return out;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

class CRecordInstance {
 public:
  explicit CRecordInstance(const RecorderSettings& settings) : settings_(settings) {
    InitializeCriticalSection(&instanceLock_);
    InitializeCriticalSection(&queueLock_);
    PublishLiveSettings();
  }
  ~CRecordInstance() {
    StopWriter();
    for (int32_t device : mixerMonitored_) RecordMonitor_UnregisterInput(device);
    for (auto& entry : tracks_) CloseFile(*entry.second, true);
    DeleteCriticalSection(&queueLock_);
    DeleteCriticalSection(&instanceLock_);
  }

  HRESULT StartWriter() {
    dataEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!dataEvent_) return QZ_E_SYSOBJECT;
    running_ = 1;
    writer_ = CreateThread(nullptr, 0, &CRecordInstance::WriterProc, this, 0, nullptr);
    if (!writer_) {
      running_ = 0;
      return QZ_E_SYSOBJECT;
    }
    return S_OK;
  }

  void StopWriter() {
    if (writer_) {
      InterlockedExchange(&running_, 0);
      SetEvent(dataEvent_);
      WaitForSingleObject(writer_, INFINITE);
      CloseHandle(writer_);
      writer_ = nullptr;
    }
    if (dataEvent_) CloseHandle(dataEvent_);
    dataEvent_ = nullptr;
  }

  HRESULT PrepareTrack(QZPROJECT* project, QZTRACK* track) {
    if (!project || !track || track->type != QZTRACK_AUDIO) return E_UNEXPECTED;
    const int32_t device = Track_GetRecordDevice(track);
    QzAudioInputInfo info;
    if (FAILED(QzAudioInput_GetInfo(device, &info))) return E_UNEXPECTED;
    Lock lock(instanceLock_);
    auto& slot = tracks_[track];
    if (!slot) slot = std::make_unique<TrackRecord>();
    TrackRecord& state = *slot;
    CloseFile(state, true);
    RemoveRecordTakes(project, state);
    state = TrackRecord{};
    state.track = track;
    state.device = device;
    state.channelMode = Track_GetRecordChannelMode(track);
    state.inputFormat = info.format;
    state.fileFormat = info.format;
    if (state.channelMode != kChannelModeAsInput) {
      state.fileFormat.nChannels = 1;
      state.fileFormat.nBlockAlign = static_cast<WORD>(state.fileFormat.wBitsPerSample / 8);
      state.fileFormat.nAvgBytesPerSec = state.fileFormat.nSamplesPerSec * state.fileFormat.nBlockAlign;
    }
    // Half of the write buffer: a granule multiple near an eighth of the buffer time's bytes.
    int64_t halfBytes = (settings_.bufferTime / 10000 * state.fileFormat.nAvgBytesPerSec / 1000) / 8 + kHalfGranule;
    halfBytes -= halfBytes % kHalfGranule;
    halfBytes -= halfBytes % state.fileFormat.nBlockAlign;
    try {
      state.half.assign(size_t(halfBytes), 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(Project_GetFolderPath(folder, MAX_PATH, project, TRUE, QZFOLDER_RECORD)) || !folder[0])
      return QZ_E_FILEMISSING;
    std::wstring base = folder;
    if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
    const std::wstring name = SafeName(Track_GetDisplayName(track));
    for (int n = 1;; ++n) {
      const std::wstring wav = base + name + L" - " + std::to_wstring(n) + L".wav";
      const std::wstring w64 = base + name + L" - " + std::to_wstring(n) + L".w64";
      if (!FileExists(wav) && !FileExists(w64)) {
        state.path = wav;
        break;
      }
    }
    state.file = CreateFileW(state.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (state.file == INVALID_HANDLE_VALUE) return QZ_E_FILEMISSING;
    int64_t empty = 0;
    const HRESULT hr = RecordFile_WriteWaveHeader(state.file, HeaderInfo(state), &empty);
    if (FAILED(hr)) {
      CloseFile(state, true);
      return QZ_E_FILEMISSING;
    }
    FlushFileBuffers(state.file);
    state.peak.reset(new (std::nothrow) RecordPeak());
    if (state.peak && FAILED(state.peak->Init(&state.fileFormat))) state.peak.reset();
    state.inputKind = Track_GetRecordInputKind(track);
    if (g_appPrefs.enableRecordInputMonitoring && (track->audio.monitorPhase & kTrackMonitorInputOn))
      StartMonitor(state, info.format);
    return S_OK;
  }

  // The record monitor hears the input from the first track that monitors it
  // until the last one closes its file.
  void StartMonitor(TrackRecord& state, const WAVEFORMATEX& format) {
    const auto key = std::make_pair(state.device, state.inputKind);
    Lock queue(queueLock_);
    int& users = monitorUsers_[key];
    if (users == 0 && FAILED(RecordMonitor_RegisterInput(state.device, state.inputKind, &format, QZTRANSPORT_BLOCK))) {
      monitorUsers_.erase(key);
      return;
    }
    ++users;
    state.monitoring = true;
  }
  void StopMonitor(TrackRecord& state) {
    if (!state.monitoring) return;
    state.monitoring = false;
    Lock queue(queueLock_);
    auto it = monitorUsers_.find(std::make_pair(state.device, state.inputKind));
    if (it == monitorUsers_.end() || --it->second > 0) return;
    monitorUsers_.erase(it);
    RecordMonitor_UnregisterInput(state.device);
  }

  void SetTrackMonitor(QZTRACK* track, bool on) {
    Lock lock(instanceLock_);
    auto it = tracks_.find(track);
    if (it == tracks_.end()) return;
    TrackRecord& state = *it->second;
    if (!on) {
      StopMonitor(state);
    } else if (state.file != INVALID_HANDLE_VALUE && !state.monitoring && g_appPrefs.enableRecordInputMonitoring) {
      StartMonitor(state, state.inputFormat);
    }
  }

  HRESULT PrepareArmed(QZPROJECT* project) {
    if (!project || !project->tracks) return S_FALSE;
    HRESULT result = S_FALSE;
    for (int32_t i = 0; i < project->tracks->count; ++i) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
      if (!IsRecordingTrack(track, settings_.optionalKindRecording)) continue;
      {
        Lock lock(instanceLock_);
        auto it = tracks_.find(track);
        if (it != tracks_.end() && it->second->file != INVALID_HANDLE_VALUE) continue;
      }
      const HRESULT hr = PrepareTrack(project, track);
      if (FAILED(hr)) return hr;
      result = S_OK;
    }
    return result;
  }

  HRESULT ClosePending(QZTRACK* track) {
    Lock lock(instanceLock_);
    auto it = tracks_.find(track);
    if (it == tracks_.end()) return S_FALSE;
    CloseFile(*it->second, true);
    if (track->project) RemoveRecordTakes(track->project, *it->second);
    tracks_.erase(it);
    return S_OK;
  }

  HRESULT Begin(QZPROJECT* project, int64_t start, int64_t end, BOOL loop) {
    if (!project) return QZ_E_NOPROJECT;
    int64_t length = end < 0 || end == QZT_NO_END ? -1 : end - start;
    // Over a loop the take runs until it is stopped and the event covers the
    // loop, or with a start inside it the part from there to the loop end.
    int64_t loopStart = 0, loopLength = 0;
    const bool looping = loop && TransportLoop(&loopStart, &loopLength) && start <= loopStart + loopLength;
    int64_t eventStart = start < 0 ? 0 : start, eventLength = length, preroll = 0;
    bool punch = false;
    if (looping) {
      const int64_t loopEnd = loopStart + loopLength;
      if (start == loopEnd) start = loopStart;
      if (start < 0) start = 0;
      punch = loopStart + 1 <= start && start < loopEnd - 1;
      preroll = start < loopStart ? loopStart - start : 0;
      eventStart = punch ? start : loopStart;
      eventLength = loopEnd - eventStart;
      length = -1;
    }
    // Called on the clock's thread: the record events are made on the GUI thread (CreateEvents).
    Lock lock(instanceLock_);
    int32_t open = 0;
    for (auto& entry : tracks_) {
      TrackRecord& state = *entry.second;
      if (state.file == INVALID_HANDLE_VALUE || !IsRecordingTrack(state.track, settings_.optionalKindRecording) ||
          state.track->project != project)
        continue;
      state.recordStart = start;
      state.recordLength = length;
      state.eventStart = eventStart;
      state.eventLength = eventLength;
      state.loopRecord = looping;
      state.punch = punch;
      state.preroll = preroll;
      state.loopStart = loopStart;
      state.loopLength = loopLength;
      state.firstSample = -1;
      state.failed = false;
      state.recorded = false;
      state.event = nullptr;
      state.targets.clear();
      state.taking = true;
      ++open;
    }
    if (!open) return QZ_E_FILEMISSING;
    drawPeaks_ = settings_.peaksWhileRecording == 2 || (settings_.peaksWhileRecording == 1 && open == 1);
    const int64_t loopFrames =
        looping ? Transport_TimeToSamples(loopStart + loopLength) - Transport_TimeToSamples(loopStart) : 0;
    for (auto& entry : tracks_)
      if (RecordPeak* peak = entry.second->peak.get()) {
        peak->SetDrawn(drawPeaks_);
        peak->SetLoop(looping ? Transport_TimeToSamples(preroll) : 0, loopFrames);
      }
    recordStartSample_ = Transport_TimeToSamples(start < 0 ? 0 : start);
    stopSample_ = length < 0 ? INT64_MAX : Transport_TimeToSamples(end);
    loopFrames_ = loopFrames;
    expected_.clear();
    loopOffset_.clear();
    failure_ = S_OK;
    failurePath_.clear();
    // Input kept while armed stays queued: what lies after the start is the
    // take's beginning, the rest is dropped as the queue is drained.
    const HRESULT hr = EnsurePool();
    if (FAILED(hr)) return hr;
    InterlockedExchange(&recording_, 1);
    return S_OK;
  }

  HRESULT EnsurePool() {
    Lock queue(queueLock_);
    if (!pool_.empty()) return S_OK;
    try {
      pool_.resize(size_t(std::max(settings_.bufferCount, 3)));
      free_.reserve(pool_.size());
    } catch (const std::bad_alloc&) {
      pool_.clear();
      return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < pool_.size(); ++i) free_.push_back(&pool_[i]);
    return S_OK;
  }

  // New settings between takes: S_FALSE (nothing changed) while a take
  // records or ends. The pool is made again for a new buffer count only when
  // no buffer is queued; the write buffers follow the buffer time from the
  // next track prepared.
  HRESULT ApplySettings(const RecorderSettings& settings) {
    Lock lock(instanceLock_);
    if (InterlockedCompareExchange(&recording_, 0, 0) || InterlockedCompareExchange(&ending_, 0, 0)) return S_FALSE;
    {
      Lock queue(queueLock_);
      if (settings.bufferCount != settings_.bufferCount && queue_.empty() && free_.size() == pool_.size()) {
        free_.clear();
        pool_.clear();
      }
      settings_ = settings;
      PublishLiveSettings();
    }
    // Armed with a window to keep now: the pool is there for it.
    if (InterlockedCompareExchange(&armed_, 0, 0) && settings_.preRecord && settings_.preRecordMs > 0) return EnsurePool();
    return S_OK;
  }

  // The transport runs without writing: from now on the last pre-record
  // window of input is kept (the armed state lasts for the recorder's life).
  HRESULT SetArmed() {
    // The pool is made once, and only when there is a window to keep.
    const HRESULT hr = settings_.preRecord && settings_.preRecordMs > 0 ? EnsurePool() : S_OK;
    if (FAILED(hr)) return hr;
    InterlockedExchange(&armed_, 1);
    return S_OK;
  }

  // The pre-record window at a rate, in frames.
  int64_t WindowFrames(uint32_t rate) const {
    const LONG ms = InterlockedCompareExchange(const_cast<volatile LONG*>(&liveWindowMs_), 0, 0);
    if (ms <= 0) return 0;
    return int64_t(double(ms) * 10000.0 * 1e-7 * rate + 0.5);
  }

  // A take that starts with the input: `startInput` switches the input on and
  // answers the time of its first frame. Under the instance lock no block is
  // routed before the take knows where it starts.
  HRESULT BeginAtInput(QZPROJECT* project, int64_t end, int64_t (*startInput)(void*), void* context, int64_t* start) {
    Lock lock(instanceLock_);
    HRESULT hr = Begin(project, 0, end, FALSE);
    if (FAILED(hr)) return hr;
    const int64_t at = startInput ? startInput(context) : -1;
    if (at < 0) {
      InterlockedExchange(&recording_, 0);
      for (auto& entry : tracks_) entry.second->taking = false;
      return E_UNEXPECTED;
    }
    recordStartSample_ = Transport_TimeToSamples(at);
    for (auto& entry : tracks_) {
      TrackRecord& state = *entry.second;
      if (!state.taking) continue;
      state.recordStart = at;
      state.recordLength = end < 0 || end == QZT_NO_END ? -1 : std::max<int64_t>(0, end - at);
      state.eventStart = at;
      state.eventLength = state.recordLength;
    }
    if (start) *start = at;
    return S_OK;
  }

  // GUI thread, in one undo step: the events that receive the take on every
  // track that records. When an armed track has a selected event, the
  // selected events under the record range receive it (cut at the range's
  // edges); a track without such an event gets a new event.
  void CreateEvents(QZPROJECT* project) {
    ProjectLockGuard projectLock(project, QZLOCK_MODIFY);
    Lock lock(instanceLock_);
    bool anySelected = false;
    for (auto& entry : tracks_) {
      const TrackRecord& state = *entry.second;
      if (state.taking && state.track->project == project && HasSelectedEvent(state.track)) anySelected = true;
    }
    const bool step = SUCCEEDED(UndoBegin(project, kUndoOpRecord, nullptr));
    for (auto& entry : tracks_) {
      TrackRecord& state = *entry.second;
      if (!state.taking || state.event || !state.targets.empty() || state.track->project != project) continue;
      UndoRecordTrack(project, state.track, kUndoKindEventList, 0);
      if (anySelected) MakeRecordTargets(project, state);
      if (state.targets.empty()) MakeRecordEvent(project, state);
      AddRecordTakes(project, state);
    }
    if (step) {
      UndoMarkModified(project);
      UndoEnd(project, FALSE);
    }
    Project_UpdateLength(project, FALSE, FALSE);
  }

  static bool HasSelectedEvent(const QZTRACK* track) {
    for (int32_t i = 0; track->events && i < track->events->count; ++i)
      if ((*QzList_Item<QZEVENT*>(track->events, i))->flags & QZEVENT_F_SELECTED) return true;
    return false;
  }

  // The selected events of the track under the record range (not those that
  // refuse to be record targets) are cut at the range's start and end, and
  // the parts inside it play at rate 1 without a pitch shift until they get
  // the take.
  void MakeRecordTargets(QZPROJECT* project, TrackRecord& state) {
    const int64_t from = state.eventStart < 0 ? 0 : state.eventStart;
    const int64_t to = state.eventLength < 0 ? INT64_MAX : from + state.eventLength;
    std::vector<QZEVENT*> candidates;
    for (int32_t i = 0; state.track->events && i < state.track->events->count; ++i) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(state.track->events, i);
      if ((event->flags & QZEVENT_F_SELECTED) && !(event->flags & kEventNotRecordTarget) &&
          event->start < to && event->start + event->length > from)
        candidates.push_back(event);
    }
    for (QZEVENT* event : candidates) {
      QZEVENT* inside = event;
      QZEVENT* right = nullptr;
      if (event->start < from && SUCCEEDED(Event_SplitAt(project, event, from, 0, FALSE, &right, 0, 0)) && right)
        inside = right;
      if (to != INT64_MAX && inside->start + inside->length > to)
        Event_SplitAt(project, inside, to, 0, FALSE, &right, 0, 0);
      inside->rate = 1.0;
      if (inside->type == QZTRACK_AUDIO) inside->audio.pitch = 0.0;  // audio events share the track type
      inside->flags |= QZEVENT_F_SELECTED;
      inside->flags2 |= kEventRecordTarget;
      state.targets.push_back(inside);
    }
  }

  // Clock thread: copy the block into free buffers and wake the writer.
  // Answers kInputNotTaken for input that is neither recorded nor kept for a pre-record.
  HRESULT OnInput(int32_t device, int32_t kind, const WAVEFORMATEX* format, const void* data, uint32_t frames,
                  int64_t position) {
    if (device < 0 || !format || !data || !format->nBlockAlign) return kInputNotTaken;
    const int slot = KindSlot(kind, OptionalKind());
    if (slot < 0) return kInputNotTaken;
    {
      Lock queue(queueLock_);
      for (const auto& [key, users] : monitorUsers_)
        if (key.first == device && key.second == kind) RecordMonitor_WriteInput(device, key.second, data, frames);
    }
    const bool recording = InterlockedCompareExchange(&recording_, 0, 0) != 0;
    if (!recording && !(InterlockedCompareExchange(&armed_, 0, 0) && WindowFrames(format->nSamplesPerSec) > 0))
      return kInputNotTaken;
    {
      Lock queue(queueLock_);
      if (free_.empty()) return S_OK;  // the block is lost; the writer fills the gap with silence
      RecordBuffer* buffer = free_.back();
      free_.pop_back();
      buffer->device = device;
      buffer->kind = kind;
      buffer->format = *format;
      buffer->position = position;
      buffer->frames = frames;
      const size_t bytes = size_t(frames) * format->nBlockAlign;
      if (buffer->data.size() < bytes) buffer->data.resize(bytes);  // grows once, on the first blocks
      std::memcpy(buffer->data.data(), data, bytes);
      queue_.push_back(buffer);
      if (int64_t* queued = QueuedFrames(*buffer)) *queued += frames;
    }
    SetEvent(dataEvent_);
    return S_OK;
  }

  // With the queue lock: the frames queued for the buffer's device and kind (null: not counted).
  int64_t* QueuedFrames(const RecordBuffer& buffer) {
    const int slot = KindSlot(buffer.kind, TRUE);
    if (slot < 0 || buffer.device < 0 || buffer.device >= kSlotDevices) return nullptr;
    return &queued_[slot][buffer.device];
  }
  // With the queue lock: the buffer back to the free list.
  void ReleaseBuffer(RecordBuffer* buffer) {
    if (int64_t* queued = QueuedFrames(*buffer)) *queued -= buffer->frames;
    free_.push_back(buffer);
  }

  // Armed only: every device keeps its last pre-record window of input
  // (whole blocks, at least the window); drained kinds keep nothing.
  void TrimToWindow() {
    Lock queue(queueLock_);
    while (!queue_.empty()) {
      RecordBuffer* head = queue_.front();
      const int64_t* queued = QueuedFrames(*head);
      const bool drop = head->kind == kRecordInputKindDrained || !queued ||
                        *queued - int64_t(head->frames) >= WindowFrames(head->format.nSamplesPerSec);
      if (!drop) break;
      queue_.pop_front();
      ReleaseBuffer(head);
    }
  }

  // Input of a device and kind closed: its queued blocks are dropped.
  void ResetInput(int32_t kind) {
    Lock queue(queueLock_);
    for (auto it = queue_.begin(); it != queue_.end();) {
      if ((*it)->kind != kind) {
        ++it;
        continue;
      }
      ReleaseBuffer(*it);
      it = queue_.erase(it);
    }
  }

  // Input stopped: what is queued is written and the tracks on it flushed.
  // Answers kInputNotTaken when no track had data to flush.
  HRESULT FlushInput(int32_t device, int32_t kind) {
    Lock lock(instanceLock_);
    if (InterlockedCompareExchange(&recording_, 0, 0)) Drain();
    HRESULT result = kInputNotTaken;
    for (auto& entry : tracks_) {
      TrackRecord& state = *entry.second;
      if (state.device != device || state.inputKind != kind || state.file == INVALID_HANDLE_VALUE || state.failed ||
          (!state.fill && state.bytesWritten <= 0))
        continue;
      FlushPartial(state);
      result = state.failed ? failure_ : S_OK;
    }
    return result;
  }

  static bool MonitoringOn() {
    return g_appPrefs.enableRecordInputMonitoring && g_enginePrefs.trackBasedInputMonitoring;
  }

  // The mixer monitors an input: its record-monitor buffer, for a source that
  // names itself and a kind that is recorded. kInputNotTaken when not started.
  HRESULT StartMonitorInput(const RecordInputPacket& packet) {
    if (!packet.sender[2] || packet.device < 0 || !MonitoringOn() ||
        !IsWrittenKind(packet.kind, OptionalKind()) || !packet.format.nBlockAlign)
      return kInputNotTaken;
    Lock queue(queueLock_);
    if (mixerMonitored_.count(packet.device)) return S_OK;
    WAVEFORMATEX format = packet.format;
    format.cbSize = 0;
    if (FAILED(RecordMonitor_RegisterInput(packet.device, packet.kind, &format,
                                           packet.blockFrames ? packet.blockFrames : packet.frames)))
      return kInputNotTaken;
    mixerMonitored_.insert(packet.device);
    return S_OK;
  }
  void StopMonitorInput(int32_t device) {
    Lock queue(queueLock_);
    if (mixerMonitored_.erase(device)) RecordMonitor_UnregisterInput(device);
  }

  // The mixer's notifications.
  HRESULT OnNotify(const RecordInputPacket& packet, uint32_t code, QZPROJECT* project) {
    switch (code) {
      case kRecordNotifyInputClosed:
        ResetInput(packet.kind);
        return S_OK;
      case kRecordNotifyInputStopped:
        return FlushInput(packet.device, packet.kind);
      case kRecordNotifyInputFormat:
        // Pool buffers size themselves to the blocks they take; the format
        // only needs to come from a source that names itself.
        return S_OK;
      case kRecordNotifyIgnoredA:
      case kRecordNotifyIgnoredB:
        return S_OK;
      case kRecordNotifyInputData:
        if (!project) return kInputNotTaken;
        return OnInput(packet.device, packet.kind, &packet.format, packet.data, packet.frames, packet.position);
      case kRecordNotifyMonitorStart:
        return StartMonitorInput(packet);
      case kRecordNotifyMonitorStop:
        StopMonitorInput(packet.device);
        return S_OK;
      case kRecordNotifyMonitorData:
        if (!MonitoringOn()) return kInputNotTaken;
        if (packet.device >= 0 && packet.data && packet.frames)
          RecordMonitor_WriteInput(packet.device, packet.kind, packet.data, packet.frames);
        return S_OK;
      default:
        return kInputNotTaken;
    }
  }

  // A position (not negative) ends the take there: input queued past it is left out.
  // A punch-out (`punchOut`) writes no peak file.
  HRESULT End(QZPROJECT* project, BOOL reprepare, int64_t position, bool punchOut) {
    // Input queued for the take is the take's until it is drained: the
    // writer does not cut it to the pre-record window meanwhile.
    InterlockedExchange(&ending_, 1);
    if (!InterlockedExchange(&recording_, 0)) {
      InterlockedExchange(&ending_, 0);
      return S_FALSE;
    }
    HRESULT result = S_OK;
    std::vector<QZTRACK*> finished;
    std::vector<RecordedSessionFile> session;
    {
      // The timeline holds back edits of the track list until the takes are in.
      App_SetAddingRecordedTakes(TRUE);
      struct TakesAdded {
        ~TakesAdded() { App_SetAddingRecordedTakes(FALSE); }
      } takesAdded;
      ProjectLockGuard projectLock(project, QZLOCK_MODIFY);
      Lock lock(instanceLock_);
      if (position >= 0 && loopFrames_ <= 0) stopSample_ = std::min(stopSample_, Transport_TimeToSamples(position));
      Drain();
      InterlockedExchange(&ending_, 0);
      // Over a loop the stop position is on the loop's timeline: it ends the
      // stream in the pass the input had reached.
      loopStopFrames_ = -1;
      if (position >= 0 && loopFrames_ > 0) {
        int64_t reached = recordStartSample_, offset = 0;
        for (const auto& [key, next] : expected_) reached = std::max(reached, next);
        for (const auto& [key, loops] : loopOffset_) offset = std::max(offset, loops);
        int64_t stop = Transport_TimeToSamples(position) + offset;
        while (stop + loopFrames_ <= reached) stop += loopFrames_;
        loopStopFrames_ = std::max<int64_t>(0, std::min(stop, reached) - recordStartSample_);
      }
      for (auto& entry : tracks_) {
        TrackRecord& state = *entry.second;
        if (state.file == INVALID_HANDLE_VALUE || state.track->project != project) continue;
        if (!state.failed) FlushPartial(state);
        QZMEDIA* kept = nullptr;
        const HRESULT hr = FinishTake(project, state, !punchOut, &kept);
        if (FAILED(hr)) result = hr;
        if (kept) session.push_back(RecordedSessionFile{kept, state.path, state.track});
        finished.push_back(state.track);
      }
      Project_UpdateLength(project, FALSE, FALSE);
      // In the order of the project's tracks.
      auto place = [project](const QZTRACK* track) {
        for (int32_t i = 0; project->tracks && i < project->tracks->count; ++i)
          if (*QzList_Item<QZTRACK*>(project->tracks, i) == track) return i;
        return INT32_MAX;
      };
      std::stable_sort(session.begin(), session.end(), [&](const RecordedSessionFile& a, const RecordedSessionFile& b) {
        return place(a.track) < place(b.track);
      });
      lastSession_ = std::move(session);
    }
    if (reprepare)
      for (QZTRACK* track : finished)
        if (IsRecordingTrack(track, settings_.optionalKindRecording)) PrepareTrack(project, track);
    return FAILED(failure_) ? failure_ : result;
  }

  // GUI thread: open events grow with their takes (and their record takes
  // with them). True when a take whose peaks are drawn received input since
  // the last call: the timeline repaints the events.
  bool UpdateGrowing(QZPROJECT* project) {
    if (!InterlockedCompareExchange(&recording_, 0, 0) || !project) return false;
    ProjectLockGuard projectLock(project, QZLOCK_MODIFY);
    Lock lock(instanceLock_);
    bool grew = false;
    for (auto& entry : tracks_) {
      TrackRecord& state = *entry.second;
      if (!state.recordTakes.empty() && state.peak && drawPeaks_) {
        const int64_t received = state.peak->FramesReceived();
        if (received != state.drawnFrames) grew = true;
        state.drawnFrames = received;
      }
      if (!state.event || state.recordLength >= 0 || state.loopRecord || !state.fileFormat.nBlockAlign) continue;
      const int64_t frames = (state.bytesWritten + int64_t(state.fill)) / state.fileFormat.nBlockAlign;
      const int64_t length = Transport_SamplesToTime(frames);
      if (length <= state.event->length) continue;
      state.event->length = length;
      for (const TrackRecord::RecordTake& record : state.recordTakes)
        if (record.event == state.event) record.take->length = length;
    }
    return grew;
  }

  BOOL IsRecording() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&recording_), 0, 0); }

  HRESULT Failure(wchar_t* path, int capacity) {
    Lock lock(instanceLock_);
    if (path && capacity > 0) {
      wcsncpy(path, failurePath_.c_str(), size_t(capacity) - 1);
      path[capacity - 1] = 0;
    }
    return failure_;
  }

  int64_t BytesWritten(const QZTRACK* track) {
    Lock lock(instanceLock_);
    auto it = tracks_.find(const_cast<QZTRACK*>(track));
    return it == tracks_.end() ? -1 : it->second->bytesWritten;
  }
  HRESULT Path(const QZTRACK* track, wchar_t* path, int capacity) {
    if (!path || capacity <= 0) return E_POINTER;
    Lock lock(instanceLock_);
    auto it = tracks_.find(const_cast<QZTRACK*>(track));
    if (it == tracks_.end() || it->second->path.empty()) return S_FALSE;
    if (it->second->path.size() + 1 > size_t(capacity)) return E_INVALIDARG;
    wcscpy(path, it->second->path.c_str());
    return S_OK;
  }
  std::vector<RecordedSessionFile> LastSession() {
    Lock lock(instanceLock_);
    return lastSession_;
  }

  RecordPeak* Peaks(const QZTRACK* track) {
    Lock lock(instanceLock_);
    auto it = tracks_.find(const_cast<QZTRACK*>(track));
    return it == tracks_.end() ? nullptr : it->second->peak.get();
  }

 private:
  static DWORD WINAPI WriterProc(void* self) {
    static_cast<CRecordInstance*>(self)->WriterLoop();
    return 0;
  }

  void WriterLoop() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (;;) {
      WaitForSingleObject(dataEvent_, INFINITE);
      if (!InterlockedCompareExchange(&running_, 0, 0)) break;
      Lock lock(instanceLock_);
      if (InterlockedCompareExchange(&recording_, 0, 0))
        Drain();
      else if (!InterlockedCompareExchange(&ending_, 0, 0))
        TrimToWindow();
    }
    CoUninitialize();
  }

  // With the instance lock: routes every queued buffer, in order.
  void Drain() {
    for (;;) {
      RecordBuffer* buffer = nullptr;
      {
        Lock queue(queueLock_);
        if (queue_.empty()) return;
        buffer = queue_.front();
        queue_.pop_front();
      }
      if (IsWrittenKind(buffer->kind, OptionalKind())) Route(*buffer);
      Lock queue(queueLock_);
      ReleaseBuffer(buffer);
    }
  }

  // Keeps the device's stream gap-free: overlaps are cut, gaps filled with silence.
  // Over a loop the input's positions go back to the loop start on every
  // pass; a block a whole loop or more behind the stream continues it.
  void Route(const RecordBuffer& buffer) {
    const auto key = std::make_pair(buffer.kind, buffer.device);
    auto found = expected_.find(key);
    int64_t& next = found == expected_.end() ? (expected_[key] = recordStartSample_) : found->second;
    int64_t position = buffer.position;
    if (loopFrames_ > 0) {
      int64_t& offset = loopOffset_[key];
      position += offset;
      while (position + loopFrames_ <= next) {
        position += loopFrames_;
        offset += loopFrames_;
      }
    }
    const int64_t end = std::min(position + int64_t(buffer.frames), stopSample_);
    if (end <= next) return;
    const QzSampleType type = QzAudio_GetSampleType(&buffer.format);
    if (position > next) {
      const int64_t gapEnd = std::min(position, end);
      std::vector<uint8_t> silence(size_t(gapEnd - next) * buffer.format.nBlockAlign);
      QzAudio_FillSilence(silence.data(), type, uint32_t(gapEnd - next), buffer.format.nChannels);
      ToTracks(buffer.device, buffer.kind, buffer.format, silence.data(), uint32_t(gapEnd - next), next);
      next = gapEnd;
      if (next >= end) return;
    }
    const int64_t skip = next - position;
    ToTracks(buffer.device, buffer.kind, buffer.format, buffer.data.data() + size_t(skip) * buffer.format.nBlockAlign,
             uint32_t(end - next), next);
    next = end;
  }

  void ToTracks(int32_t device, int32_t kind, const WAVEFORMATEX& format, const uint8_t* data, uint32_t frames,
                int64_t position) {
    for (auto& entry : tracks_) {
      TrackRecord& state = *entry.second;
      if (state.device != device || state.inputKind != kind || state.file == INVALID_HANDLE_VALUE || state.failed)
        continue;
      if (state.firstSample < 0) state.firstSample = recordStartSample_;
      const uint8_t* samples = data;
      if (state.channelMode != kChannelModeAsInput) {
        state.scratch.resize(size_t(frames) * state.fileFormat.nBlockAlign);
        const QzSampleType type = QzAudio_GetSampleType(&format);
        if (state.channelMode == kChannelModeMix)
          QzAudio_ChannelChangeAvg(state.scratch.data(), data, type, frames, format.nChannels);
        else
          QzAudio_ExtractChannel(state.scratch.data(), data, type, frames, format.nChannels,
                                 state.channelMode == 2 ? 1 : 0);
        samples = state.scratch.data();
      }
      if (state.peak) state.peak->AddSamples(samples, frames, position - recordStartSample_);
      Append(state, samples, size_t(frames) * state.fileFormat.nBlockAlign);
    }
  }

  void Append(TrackRecord& state, const uint8_t* bytes, size_t size) {
    while (size && !state.failed) {
      const size_t room = state.half.size() - state.fill;
      const size_t n = std::min(room, size);
      std::memcpy(state.half.data() + state.fill, bytes, n);
      state.fill += n;
      bytes += n;
      size -= n;
      if (state.fill == state.half.size()) WriteHalf(state);
    }
  }

  // Writes the filled part of the half, then the header for the data so far, and flushes.
  void WriteHalf(TrackRecord& state) {
    if (!state.fill) return;
    LARGE_INTEGER at;
    at.QuadPart = kRecordHeaderBytes + state.bytesWritten;
    DWORD written = 0;
    const BOOL ok = SetFilePointerEx(state.file, at, nullptr, FILE_BEGIN) &&
                    WriteRecordBytes(state.file, state.half.data(), DWORD(state.fill), &written) &&
                    written == state.fill;
    state.bytesWritten += written;
    state.fill = 0;
    state.recorded = true;
    if (!ok) {
      Fail(state, HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT));
      return;
    }
    int64_t size = WholeFrames(state);
    if (size > settings_.wavSizeLimit)
      RecordFile_WriteWave64Header(state.file, HeaderInfo(state), &size);
    else
      RecordFile_WriteWaveHeader(state.file, HeaderInfo(state), &size);
    FlushFileBuffers(state.file);
  }

  void FlushPartial(TrackRecord& state) { WriteHalf(state); }

  // A write failed: the track writes no more (a later write would leave a
  // hole in the file's timing) and the first failure of the take is kept for
  // the error box. The engine host tells the main frame, whose answer stops
  // everything the transport plays; a recorder without an engine stops the
  // recording itself.
  void Fail(TrackRecord& state, HRESULT hr) {
    state.failed = true;
    if (FAILED(failure_)) return;
    failure_ = hr;
    failurePath_ = state.path;
    if (AudioEngine_ReportError(kRecordWriteFailed)) return;
    IQzInternalTransport* transport = nullptr;
    if (SUCCEEDED(Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport))))
      transport->RecordStop(QZTS_RECORD | QZTS_MIDI, -1);
  }

  int64_t WholeFrames(const TrackRecord& state) const {
    const int64_t align = state.fileFormat.nBlockAlign ? state.fileFormat.nBlockAlign : 1;
    return state.bytesWritten - state.bytesWritten % align;
  }

  RecordHeaderInfo HeaderInfo(const TrackRecord& state) const {
    return RecordHeaderInfo{&state.fileFormat, state.firstSample, settings_.broadcastWave};
  }

  void CloseFile(TrackRecord& state, bool deleteEmpty) {
    StopMonitor(state);
    if (state.file == INVALID_HANDLE_VALUE) return;
    CloseHandle(state.file);
    state.file = INVALID_HANDLE_VALUE;
    if (deleteEmpty && !state.recorded) DeleteFileW(state.path.c_str());
  }

  void MakeRecordEvent(QZPROJECT* project, TrackRecord& state) {
    QZEVENT* event = nullptr;
    const int64_t start = state.eventStart < 0 ? 0 : state.eventStart;
    if (SUCCEEDED(Track_AddEvent(&event, project, state.track, start,
                                 state.eventLength > 0 ? state.eventLength : kGrowingEventLength))) {
      event->flags2 |= kEventCreatedByRecording | kEventRecordTarget | (state.eventLength < 0 ? kEventOpenLength : 0);
      state.event = event;
    }
  }

  // GUI thread, with the project and instance locks: the record media enters
  // the project's list and every event that receives the take shows a take
  // of it (named as being recorded, the active one) while the take runs, so
  // that the timeline draws the take's peaks as they come.
  void AddRecordTakes(QZPROJECT* project, TrackRecord& state) {
    if (!state.peak || state.recordMedia || (!state.event && state.targets.empty())) return;
    QZMEDIA* media = Media_CreateBeingRecorded(state.path.c_str(), &state.fileFormat, state.peak.get());
    if (!media) return;
    if (FAILED(project->mediaList.Add(media)) || project->mediaList.GetRefCount(media) < 0) {
      Media_Destroy(media);  // another record holds the path: the take is drawn when it ends
      return;
    }
    state.recordMedia = media;
    std::vector<QZEVENT*> receiving = state.targets;
    if (state.event) receiving.push_back(state.event);
    const int64_t recordStart = state.recordStart < 0 ? 0 : state.recordStart;
    const wchar_t* name = QzGetString(nullptr, kRecordingTakeString);
    for (QZEVENT* event : receiving) {
      QZTAKE pattern{};
      pattern.offset = std::max<int64_t>(0, event->start - recordStart);
      pattern.length = event->length;
      const int previous = Event_GetActiveTakeIndex(event);
      if (FAILED(Event_AddTake(project, event, media, &pattern, TRUE, TRUE))) continue;
      QZTAKE* take = Event_GetTake(event, Event_GetTakeCount(event) - 1);
      if (!take) continue;
      if (name && *name) Take_SetName(take, name);
      state.recordTakes.push_back(TrackRecord::RecordTake{event, take, previous});
    }
    if (state.recordTakes.empty()) RemoveRecordMedia(project, state);
  }

  // The takes of the record media go again (each event shows what it showed
  // before), and so does the record media: the file is opened as media once
  // it is complete.
  void RemoveRecordTakes(QZPROJECT* project, TrackRecord& state) {
    for (const TrackRecord::RecordTake& record : state.recordTakes) {
      Event_DeleteTake(project, record.event, record.take);
      if (!record.event->activeTake && record.previousActive >= 0 &&
          record.previousActive < Event_GetTakeCount(record.event))
        Event_SetActiveTake(project, record.event, record.previousActive);
    }
    state.recordTakes.clear();
    RemoveRecordMedia(project, state);
  }
  static void RemoveRecordMedia(QZPROJECT* project, TrackRecord& state) {
    if (!state.recordMedia) return;
    const std::wstring path = state.recordMedia->path;
    state.recordMedia = nullptr;
    project->mediaList.RemoveByPath(path.c_str());
  }

  // With the project and instance locks: the file finalised, the event given its take.
  HRESULT FinishTake(QZPROJECT* project, TrackRecord& state, bool writePeaks, QZMEDIA** kept) {
    *kept = nullptr;
    RemoveRecordTakes(project, state);
    int64_t data = WholeFrames(state);
    if (state.recordLength >= 0) {
      const int64_t limit = Transport_TimeToSamples(state.recordLength) * state.fileFormat.nBlockAlign;
      data = std::min(data, limit);
    }
    if (state.loopRecord && loopStopFrames_ >= 0) data = std::min(data, loopStopFrames_ * state.fileFormat.nBlockAlign);
    CloseHandle(state.file);
    state.file = INVALID_HANDLE_VALUE;
    state.taking = false;
    const bool targets = !state.targets.empty();
    // A take that ended before its start was shown.
    if (data > 0 && !state.event && !targets) MakeRecordEvent(project, state);
    if (data <= 0) {
      DeleteFileW(state.path.c_str());
      if (state.event) Track_DeleteEvent(project, state.event, 0);
      for (QZEVENT* target : state.targets) target->flags2 &= ~kEventRecordTarget;
      state.event = nullptr;
      state.targets.clear();
      return S_OK;
    }
    bool wave64 = false;
    HRESULT hr = RecordFile_Finalize(state.path.c_str(), HeaderInfo(state), data, settings_.wavSizeLimit, &wave64);
    if (SUCCEEDED(hr) && wave64) {
      std::wstring renamed = state.path.substr(0, state.path.size() - 2) + L"64";
      if (MoveFileW(state.path.c_str(), renamed.c_str())) state.path = renamed;
    }
    const int64_t frames = data / state.fileFormat.nBlockAlign;
    const int64_t length = Transport_SamplesToTime(frames);
    // The takes each receiving event gets of the file: one per loop pass, or
    // the part of the file under the event.
    std::vector<std::pair<QZEVENT*, std::vector<LoopPass>>> takes;
    if (targets) {
      for (QZEVENT* target : state.targets) {
        std::vector<LoopPass> passes =
            state.loopRecord ? LoopPasses(state, length, target->start, target->length) : std::vector<LoopPass>{};
        const int64_t offset = target->start - state.recordStart;
        if (!state.loopRecord && offset >= 0 && offset < length)
          passes.push_back(LoopPass{0, offset, std::min(target->length, length - offset)});
        takes.emplace_back(target, std::move(passes));
      }
    } else if (state.event && state.loopRecord) {
      takes.emplace_back(state.event, LoopPasses(state, length, state.eventStart, state.eventLength));
    }
    const std::vector<LoopPass> passes = takes.empty() ? std::vector<LoopPass>{} : takes.front().second;
    // Each take the file gives is a region of it (a WAV file only).
    if (!wave64 && (state.event || targets)) {
      std::vector<RecordRegion> regions;
      for (const auto& [event, eventPasses] : takes)
        for (const LoopPass& pass : eventPasses) regions.push_back(RecordRegion{pass.offset, pass.length, L""});
      if (takes.empty()) regions.push_back(RecordRegion{0, length, L""});
      for (size_t i = 0; i < regions.size(); ++i) regions[i].name = RegionName(int(i + 1));
      RecordFile_AppendRegions(state.path.c_str(), state.fileFormat.nSamplesPerSec, regions);
    }
    QZMEDIA* media = nullptr;
    int added = 0;
    HRESULT mediaResult = project->mediaList.FindOrCreate(state.path.c_str(), nullptr, &media, 0, &added, 0);
    if (SUCCEEDED(mediaResult) && media && targets) {
      for (const auto& [event, eventPasses] : takes) {
        event->flags2 &= ~(kEventOpenLength | kEventRecordTarget);
        const HRESULT hr = AddTakes(project, event, media, eventPasses, FileTitle(state.path), state.loopRecord);
        if (FAILED(hr)) mediaResult = hr;
      }
    } else if (SUCCEEDED(mediaResult) && media && state.event && state.loopRecord) {
      mediaResult = AddLoopTakes(project, state, media, passes);
    } else if (SUCCEEDED(mediaResult) && media && state.event) {
      state.event->length = length;
      state.event->flags2 &= ~(kEventOpenLength | kEventRecordTarget | kEventCreatedByRecording);
      QZTAKE pattern{};
      pattern.offset = 0;
      pattern.length = length;
      mediaResult = Event_AddTake(project, state.event, media, &pattern, TRUE, TRUE);
      if (SUCCEEDED(mediaResult)) {
        QZTAKE* take = Event_GetTake(state.event, Event_GetTakeCount(state.event) - 1);
        if (take) Take_SetName(take, FileTitle(state.path).c_str());
      }
    }
    if (FAILED(mediaResult)) hr = mediaResult;
    else if (media) *kept = media;
    if (state.peak && writePeaks) state.peak->WritePeakFile(state.path.c_str(), frames);
    if (HWND notify = g_notify) {
      auto* copy = new (std::nothrow) wchar_t[state.path.size() + 1];
      if (copy) {
        wcscpy(copy, state.path.c_str());
        if (!PostMessageW(notify, WM_RECORDER_NEW_MEDIA, 0, reinterpret_cast<LPARAM>(copy))) delete[] copy;
      }
    }
    state.event = nullptr;
    state.targets.clear();
    return hr;
  }

  // One take per loop pass that holds recorded data: pass k begins in the
  // file k loops after the event's first pass, and plays the event's range
  // (less at the end of the data).
  struct LoopPass {
    int64_t k;
    int64_t offset;
    int64_t length;
  };
  // The passes of an event from `start` for `eventLength` (the record
  // event's own, or a record target's).
  static std::vector<LoopPass> LoopPasses(const TrackRecord& state, int64_t recorded, int64_t start,
                                          int64_t eventLength) {
    std::vector<LoopPass> out;
    const int64_t loop = state.loopLength;
    if (loop <= 0) return out;
    const int64_t punchOffset = state.punch ? state.eventStart - state.loopStart : 0;
    const int64_t first = start + state.preroll - punchOffset - state.loopStart;
    const int64_t passes = (loop - state.preroll + recorded - 1) / loop;
    for (int64_t k = 0; k <= passes; ++k) {
      const int64_t offset = first + k * loop;
      if (offset < 0 || offset >= recorded) continue;
      out.push_back(LoopPass{k, offset, std::min(eventLength, recorded - offset)});
    }
    return out;
  }

  // A record target's takes of the file, named by the file (and the pass
  // over a loop); the first is active and the event selected.
  static HRESULT AddTakes(QZPROJECT* project, QZEVENT* event, QZMEDIA* media, const std::vector<LoopPass>& passes,
                          const std::wstring& title, bool loop) {
    HRESULT hr = S_OK;
    int first = -1;
    for (const LoopPass& pass : passes) {
      QZTAKE pattern{};
      pattern.offset = pass.offset;
      pattern.length = pass.length;
      hr = Event_AddTake(project, event, media, &pattern, TRUE, first < 0);
      if (FAILED(hr)) break;
      const int index = Event_GetTakeCount(event) - 1;
      if (first < 0) first = index;
      if (QZTAKE* take = Event_GetTake(event, index)) {
        wchar_t name[MAX_PATH + 32];
        if (!loop) swprintf(name, sizeof name / sizeof *name, L"%ls", title.c_str());
        else if (title.empty()) swprintf(name, sizeof name / sizeof *name, L"Take %d", int(pass.k + 1));
        else swprintf(name, sizeof name / sizeof *name, L"%ls Take %d", title.c_str(), int(pass.k + 1));
        Take_SetName(take, name);
      }
    }
    if (first >= 0) Event_SetActiveTake(project, event, first);
    event->flags |= QZEVENT_F_SELECTED;
    return hr;
  }

  // The region of the n-th take of a file (string 17141).
  static std::wstring RegionName(int n) {
    const wchar_t* format = QzGetString(nullptr, kRegionNameString);
    wchar_t name[64];
    swprintf(name, 64, format && *format ? format : L"Take %d", n);
    return name;
  }

  // The passes' takes; the first is active.
  HRESULT AddLoopTakes(QZPROJECT* project, TrackRecord& state, QZMEDIA* media, const std::vector<LoopPass>& passes) {
    QZEVENT* event = state.event;
    event->flags2 &= ~(kEventOpenLength | kEventRecordTarget | kEventCreatedByRecording);
    const std::wstring title = FileTitle(state.path);
    HRESULT hr = S_OK;
    int added = 0;
    for (const LoopPass& pass : passes) {
      QZTAKE pattern{};
      pattern.offset = pass.offset;
      pattern.length = pass.length;
      hr = Event_AddTake(project, event, media, &pattern, TRUE, added == 0);
      if (FAILED(hr)) break;
      ++added;
      if (QZTAKE* take = Event_GetTake(event, Event_GetTakeCount(event) - 1)) {
        wchar_t name[MAX_PATH + 32];
        if (title.empty())
          swprintf(name, sizeof name / sizeof *name, L"Take %d", int(pass.k + 1));
        else
          swprintf(name, sizeof name / sizeof *name, L"%ls Take %d", title.c_str(), int(pass.k + 1));
        Take_SetName(take, name);
      }
    }
    if (added) {
      Event_SetActiveTake(project, event, 0);
    } else {
      Track_DeleteEvent(project, event, 0);  // no pass holds data
      state.event = nullptr;
    }
    return hr;
  }

  // What the clock's and the writer's threads read of the settings, kept
  // apart so that new settings reach them whole while armed.
  void PublishLiveSettings() {
    InterlockedExchange(&liveWindowMs_, settings_.preRecord ? std::max<LONG>(settings_.preRecordMs, 0) : 0);
    InterlockedExchange(&liveOptionalKind_, settings_.optionalKindRecording ? 1 : 0);
  }
  BOOL OptionalKind() const {
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&liveOptionalKind_), 0, 0) != 0;
  }

  RecorderSettings settings_;  // written under both locks, between takes
  volatile LONG liveWindowMs_ = 0;      // the pre-record window in ms, 0 with pre-record off
  volatile LONG liveOptionalKind_ = 0;  // settings_.optionalKindRecording
  CRITICAL_SECTION instanceLock_;
  CRITICAL_SECTION queueLock_;
  HANDLE writer_ = nullptr;
  HANDLE dataEvent_ = nullptr;
  volatile LONG running_ = 0;
  volatile LONG recording_ = 0;
  volatile LONG armed_ = 0;  // input is kept for a pre-record
  volatile LONG ending_ = 0;  // a take ends: its queued input waits for the drain
  int64_t loopFrames_ = 0;   // loop recording: the loop's length in frames
  int64_t loopStopFrames_ = -1;  // loop recording stopped at a position: the frames the take keeps
  std::map<std::pair<int32_t, int32_t>, int64_t> loopOffset_;  // (kind, device): whole loops added to positions
  int64_t queued_[kKindSlots][kSlotDevices] = {};  // frames queued per kind and device; queue lock
  bool drawPeaks_ = true;
  int64_t recordStartSample_ = 0;
  int64_t stopSample_ = INT64_MAX;
  std::map<std::pair<int32_t, int32_t>, int> monitorUsers_;  // (device, kind) -> monitoring tracks; queue lock  // input at and after this sample is not part of the take
  std::map<QZTRACK*, std::unique_ptr<TrackRecord>> tracks_;
  std::map<std::pair<int32_t, int32_t>, int64_t> expected_;  // (kind, device): next frame of the stream
  std::vector<RecordBuffer> pool_;
  std::vector<RecordBuffer*> free_;
  std::deque<RecordBuffer*> queue_;
  HRESULT failure_ = S_OK;
  std::wstring failurePath_;
  std::vector<RecordedSessionFile> lastSession_;  // what the last session that ended kept
  std::set<int32_t> mixerMonitored_;  // devices the mixer's notifications monitor; queue lock
};

namespace {
CRecordInstance* volatile g_recorder = nullptr;
QzService<IRecordedFilesOffer> g_offer;
QzService<IRecordedFolderNotice> g_folderNotice;

// The folders that hold the session's files are told, each once.
void TellRecordedFolders(const std::vector<RecordedSessionFile>& files) {
  if (!g_folderNotice) return;
  std::vector<std::wstring> told;
  for (const RecordedSessionFile& file : files) {
    const size_t slash = file.path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) continue;
    std::wstring folder = file.path.substr(0, slash);
    bool seen = false;
    for (const std::wstring& t : told) seen = seen || _wcsicmp(t.c_str(), folder.c_str()) == 0;
    if (seen) continue;
    g_folderNotice->FolderWritten(folder.c_str());
    told.push_back(std::move(folder));
  }
}
}  // namespace

void Recorder_InstallRecordedFilesOffer(IRecordedFilesOffer* offer) { g_offer.Install(offer); }
void Recorder_InstallRecordedFolderNotice(IRecordedFolderNotice* notice) { g_folderNotice.Install(notice); }
std::vector<RecordedSessionFile> Recorder_GetLastSessionFiles() {
  return g_recorder ? g_recorder->LastSession() : std::vector<RecordedSessionFile>{};
}

RecorderSettings RecorderSettings_Default() {
  return RecorderSettings{20000000, 128, kDefaultWavSizeLimit, TRUE, 2, TRUE, 0, FALSE};
}

RecorderSettings RecorderSettings_FromPrefs(const AppPrefs& prefs) {
  const AppEnginePrefs& e = prefs.engine;
  return RecorderSettings{e.property10,          e.recordBufferCount,   e.recordWavSizeLimit,
                          prefs.recordBroadcastWave ? TRUE : FALSE,    e.recordPeaksWhileRecording,
                          e.preRecordEnabled ? TRUE : FALSE,           e.preRecordMs,
                          e.recordOptionalInputKind ? TRUE : FALSE};
}

HRESULT Recorder_ApplySettings(const RecorderSettings& settings) {
  return g_recorder ? g_recorder->ApplySettings(settings) : S_FALSE;
}

HRESULT Recorder_Create(const RecorderSettings& settings, CRecordInstance** recorder) {
  if (!recorder) return E_POINTER;
  *recorder = nullptr;
  auto* instance = new (std::nothrow) CRecordInstance(settings);
  if (!instance) return E_OUTOFMEMORY;
  const HRESULT hr = instance->StartWriter();
  if (FAILED(hr)) {
    delete instance;
    return hr;
  }
  *recorder = instance;
  return S_OK;
}

HRESULT Recorder_Destroy(CRecordInstance* recorder) {
  if (g_recorder == recorder) g_recorder = nullptr;
  delete recorder;
  return S_OK;
}

void Recorder_SetCurrent(CRecordInstance* recorder) { g_recorder = recorder; }
CRecordInstance* Recorder_Current() { return g_recorder; }
void Recorder_SetNotifyWindow(HWND window) { g_notify = window; }
void Recorder_InstallWriter(IRecordFileWriter* writer) { g_writer.Install(writer); }

HRESULT Recorder_PrepareTrack(QZPROJECT* project, QZTRACK* track) {
  return g_recorder ? g_recorder->PrepareTrack(project, track) : E_UNEXPECTED;
}
HRESULT Recorder_PrepareArmedTracks(QZPROJECT* project) {
  return g_recorder ? g_recorder->PrepareArmed(project) : E_UNEXPECTED;
}
HRESULT Recorder_ClosePendingFile(QZTRACK* track) { return g_recorder ? g_recorder->ClosePending(track) : E_UNEXPECTED; }
HRESULT Recorder_SetArmedStart(QZPROJECT* /*project*/, int64_t /*time*/) {
  return g_recorder ? g_recorder->SetArmed() : S_OK;
}
HRESULT Recorder_BeginRecording(QZPROJECT* project, int64_t start, int64_t end, BOOL loop) {
  return g_recorder ? g_recorder->Begin(project, start, end, loop) : E_UNEXPECTED;
}
HRESULT Recorder_InputCallback(const RecordInputPacket* packet, uint32_t code, QZPROJECT* project) {
  if (!g_recorder) return kInputNotTaken;
  if (!packet) return E_POINTER;
  return g_recorder->OnNotify(*packet, code, project);
}
HRESULT Recorder_SourceCallback(const RecordSourceRecord* record) {
  CRecordInstance* recorder = g_recorder;
  if (!recorder) return S_OK;
  if (!record || !record->format || !record->fill) return E_POINTER;
  RecordInputPacket packet{};
  packet.size = sizeof packet;
  packet.device = -1;
  int64_t time = 0;
  record->fill(record->source, &packet, &time);
  packet.format = *record->format;
  packet.format.cbSize = 0;
  packet.frames = record->frames;
  packet.data = record->data;
  packet.blockFrames = record->blockFrames;
  packet.position = int64_t(std::floor(double(time) * 1e-7 * record->format->nSamplesPerSec + 0.5));
  return recorder->OnNotify(packet, record->code, record->project);
}
HRESULT Recorder_StopRecordingAt(QZPROJECT* project, BOOL /*flag*/, int64_t position) {
  CRecordInstance* recorder = g_recorder;
  if (!recorder || !project) return S_OK;
  const HRESULT hr = recorder->End(project, TRUE, position, true);
  if (hr != S_FALSE) TellRecordedFolders(recorder->LastSession());
  return hr;
}
HRESULT Recorder_BeginRecordingAtInput(QZPROJECT* project, int64_t end, int64_t (*startInput)(void*), void* context,
                                       int64_t* start) {
  return g_recorder ? g_recorder->BeginAtInput(project, end, startInput, context, start) : E_UNEXPECTED;
}
void Recorder_CreateRecordEvents(QZPROJECT* project) {
  if (g_recorder && project) g_recorder->CreateEvents(project);
}
void Recorder_SetTrackMonitor(QZTRACK* track, BOOL on) {
  if (g_recorder && track) g_recorder->SetTrackMonitor(track, on != FALSE);
}
void Recorder_InputHook(void* /*context*/, int32_t device, const WAVEFORMATEX* format, const void* data,
                        uint32_t frames, int64_t position) {
  // The input meters read every block the transport reads, recorded or only monitored.
  InputMeters_PostBlock(device, format, data, frames, position);
  if (CRecordInstance* recorder = g_recorder)
    recorder->OnInput(device, kRecordInputKindDevice, format, data, frames, position);
}
HRESULT Recorder_EndRecording(QZPROJECT* project, BOOL reprepare, BOOL statusFlag, int64_t position) {
  CRecordInstance* recorder = g_recorder;
  if (!recorder || !project) return S_OK;
  const HRESULT hr = recorder->End(project, reprepare, position, false);
  if (hr == S_FALSE) return hr;
  const std::vector<RecordedSessionFile> files = recorder->LastSession();
  if (!statusFlag && g_offer && !files.empty()) g_offer->Offer(project, files);
  TellRecordedFolders(files);
  return hr;
}
BOOL Recorder_IsRecording() { return g_recorder ? g_recorder->IsRecording() : FALSE; }
HRESULT Recorder_GetWriteFailure(wchar_t* path, int capacity) {
  return g_recorder ? g_recorder->Failure(path, capacity) : S_OK;
}
BOOL Recorder_UpdateGrowingEvents(QZPROJECT* project) {
  return g_recorder && g_recorder->UpdateGrowing(project) ? TRUE : FALSE;
}
int64_t Recorder_GetBytesWritten(const QZTRACK* track) { return g_recorder ? g_recorder->BytesWritten(track) : -1; }
HRESULT Recorder_GetFilePath(const QZTRACK* track, wchar_t* path, int capacity) {
  return g_recorder ? g_recorder->Path(track, path, capacity) : E_UNEXPECTED;
}
RecordPeak* Recorder_GetPeaks(const QZTRACK* track) { return g_recorder ? g_recorder->Peaks(track) : nullptr; }
