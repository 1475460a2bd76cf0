// The saved mixer stream and the mixer state of a loaded project.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "audio/hostmixerengine.h"
#include "controlsurface/controlsurface.h"
#include "kernel/qzresult.h"
#include "model/audiopropchanges.h"
#include "model/channellist.h"
#include "model/enginesync.h"
#include "model/project.h"
#include "shell/engineprefs.h"

namespace {

// Packs values back to back without padding. The copy by memcpy is needed because fields fall on
// unaligned offsets: in a mixer record, seven 32-bit words put the first double at byte 28. The
// buffer must have room for everything that is put.
class Writer {
 public:
  explicit Writer(uint8_t* buffer) : p_(buffer) {}
  template <typename T>
  void Put(const T& value) {
    std::memcpy(p_, &value, sizeof value);
    p_ += sizeof value;
  }
  void PutBytes(const void* data, size_t size) {
    std::memcpy(p_, data, size);
    p_ += size;
  }

 private:
  uint8_t* p_;
};

// Mirrors Writer: values must be fetched in the order and with the types they were put, as the
// bytes carry no tags.
class Reader {
 public:
  explicit Reader(const uint8_t* buffer) : p_(buffer) {}
  template <typename T>
  void Get(T& value) {
    std::memcpy(&value, p_, sizeof value);
    p_ += sizeof value;
  }
  void GetBytes(void* data, size_t size) {
    std::memcpy(data, p_, size);
    p_ += size;
  }

 private:
  const uint8_t* p_;
};

// The order of these calls is the stream layout, so a change here needs the same change in
// GetControls.
void PutControls(Writer& w, const MixerChannelControls& c) {
  for (const auto& row : c.levels)
    for (double level : row) w.Put(level);
  for (float pan : c.pan) w.Put(pan);
  w.Put(c.panMode);
  w.Put(c.panType);
  w.Put(static_cast<int32_t>(c.muted));
  w.Put(c.fxChainPosition);
  w.Put(c.switches[0]);
  w.Put(c.switches[1]);
}

void GetControls(Reader& r, MixerChannelControls& c) {
  for (auto& row : c.levels)
    for (double& level : row) r.Get(level);
  for (float& pan : c.pan) r.Get(pan);
  r.Get(c.panMode);
  r.Get(c.panType);
  // Read through a 32-bit integer to match PutControls, then reduced to TRUE or FALSE, so a stored
  // 5 becomes TRUE.
  int32_t muted = 0;
  r.Get(muted);
  c.muted = muted ? TRUE : FALSE;
  r.Get(c.fxChainPosition);
  r.Get(c.switches[0]);
  r.Get(c.switches[1]);
}

// MixerBusRecord::Read rejects a record whose kind is not listed here, so a new kind must be added
// before it can be loaded.
bool KnownKind(int32_t kind) {
  return kind == kMixerMaster || kind == kMixerBus || kind == kMixerFxSend || kind == kMixerSoftSynth ||
         kind == kMixerVideoBus || kind == kMixerInputBus;
}

// The mixer's channel of the record, created for the kinds the project adds.
HRESULT ChannelOfRecord(QzMixerEngine* engine, const MixerBusRecord& record, MixerChannel** channel) {
  HRESULT hr = engine->GetChannel(record.kind, record.index, channel);
  // Success and every failure other than "not found" end here; only a missing channel may be
  // created.
  if (hr != QZ_E_NOTFOUND) return hr;
  // A channel is created only when it would be the next of its kind: with two buses present, a
  // record with index 2 creates the third, while index 5 stays not found.
  if (engine->CountChannels(record.kind) != record.index) return hr;  // records come in index order
  switch (record.kind) {
    case kMixerBus: return engine->CreateBus(record.output, channel);
    case kMixerFxSend: return engine->CreateFxSend(record.output, channel);
    case kMixerInputBus: return engine->CreateInputBus(static_cast<int32_t>(record.output), record.inputPort, channel);
    default: return hr;  // soft synths come with their plug-in
  }
}

// Puts the record into the channel.
void ApplyToChannel(const MixerBusRecord& record, MixerChannel* channel) {
  channel->Controls() = record.controls;
  // The masks 3, 12 and 48 are neighbouring pairs of bits (3, 3 << 2 and 3 << 4); only the master
  // has outputs for the second and third pair set.
  channel->SetOutput(record.output, 3);
  if (record.kind == kMixerMaster) {
    channel->SetOutput(record.outputs2[0], 12);
    channel->SetOutput(record.outputs2[1], 48);
  }
  if (record.kind == kMixerBus || record.kind == kMixerInputBus)
    channel->SetInputPort(record.inputPort, record.inputMode);
  // Positions below -1 are raised to -1, so -5 becomes -1 and 3 stays 3.
  if (record.kind != kMixerVideoBus) channel->SetTimelinePosition(std::max(record.timelinePosition, -1));
}

// Stores the record's routing words in the block.
void StoreRouting(const MixerBusRecord& record, QZAUDIOPROPS* block, bool surround) {
  // Reading a record rejects only negative indexes, so the upper bounds are checked here: a bus
  // record with index 40 leaves the 32-entry table untouched.
  const int32_t i = record.index;
  switch (record.kind) {
    case kMixerMaster:
      block->masterOutputs[0] = static_cast<int32_t>(record.output);
      // Outside surround mode the block keeps its earlier words for the two extra pairs.
      if (surround) {
        block->masterOutputs[1] = static_cast<int32_t>(record.outputs2[0]);
        block->masterOutputs[2] = static_cast<int32_t>(record.outputs2[1]);
      }
      break;
    case kMixerBus:
      if (i >= 0 && i < 32) block->busOutputs[i] = record.output;
      break;
    case kMixerFxSend:
      if (i >= 0 && i < 128) block->fxSendOutputs[i] = record.output;
      break;
    case kMixerSoftSynth:
      if (i >= 0 && i < 128) block->softSynthOutputs[i] = record.output;
      break;
    case kMixerVideoBus:
      block->videoBusOutput = static_cast<int32_t>(record.output);
      // This preference is program-wide, so applying a video bus record reaches beyond the block.
      g_enginePrefs.defaultPreviewLevel = record.level;
      break;
    case kMixerInputBus:
      if (i >= 0 && i < 32) {
        block->inputBusOutputs[i] = record.output;
        block->inputBusInputPorts[i] = record.inputPort;
      }
      break;
    default: break;
  }
}

}  // namespace

void MixerBusRecord::FromChannel(const MixerChannel* channel) {
  *this = MixerBusRecord{};
  kind = channel->GetKind();
  // Buses count from 1 in the mixer and from 0 in the record, so bus 1 is stored as 0. Master and
  // video bus always get 0, and the other kinds keep their index.
  index = kind == kMixerBus ? channel->GetIndex() - 1 : kind == kMixerMaster || kind == kMixerVideoBus ? 0
                                                                                                   : channel->GetIndex();
  output = static_cast<uint32_t>(channel->GetOutput(3));
  outputs2[0] = static_cast<uint32_t>(channel->GetOutput(12));
  outputs2[1] = static_cast<uint32_t>(channel->GetOutput(48));
  channel->GetInputPort(&inputPort, &inputMode);
  level = channel->Controls().GetLevel(kMixerLevelMain | 0x3);
  timelinePosition = channel->GetTimelinePosition();
  controls = channel->Controls();
  // The record was zeroed above, so copying at most 63 characters leaves the last one as
  // terminator.
  wcsncpy(name, channel->GetName(), 63);
}

HRESULT MixerBusRecord::Write(IStream* stream) const {
  if (!stream) return E_POINTER;
  // Zeroed so that bytes no field fills are written as 0 and not as stack contents.
  uint8_t buffer[kMixerBusRecordSize] = {};
  Writer w(buffer);
  w.Put(kind);
  w.Put(index);
  w.Put(output);
  w.Put(outputs2[0]);
  w.Put(outputs2[1]);
  w.Put(inputPort);
  w.Put(inputMode);
  w.Put(level);
  w.Put(applyFlags);
  w.Put(timelinePosition);
  PutControls(w, controls);
  w.PutBytes(name, sizeof name);
  ULONG written = 0;
  HRESULT hr = stream->Write(buffer, sizeof buffer, &written);
  // A stream may report success after writing only part of the data; that is turned into a failure
  // here.
  if (SUCCEEDED(hr) && written != sizeof buffer) hr = STG_E_MEDIUMFULL;
  return hr;
}

HRESULT MixerBusRecord::Read(IStream* stream) {
  if (!stream) return E_POINTER;
  uint8_t buffer[kMixerBusRecordSize];
  ULONG got = 0;
  HRESULT hr = stream->Read(buffer, sizeof buffer, &got);
  if (FAILED(hr)) return hr;
  // A stream can return a success code at its end, so the byte count decides: 2,479 bytes are a
  // short record.
  if (got != sizeof buffer) return QZ_E_SHORTRECORD;
  // Filled apart from the object, which therefore keeps its old contents if the record is refused.
  MixerBusRecord record{};
  Reader r(buffer);
  r.Get(record.kind);
  r.Get(record.index);
  r.Get(record.output);
  r.Get(record.outputs2[0]);
  r.Get(record.outputs2[1]);
  r.Get(record.inputPort);
  r.Get(record.inputMode);
  r.Get(record.level);
  r.Get(record.applyFlags);
  r.Get(record.timelinePosition);
  GetControls(r, record.controls);
  r.GetBytes(record.name, sizeof record.name);
  // The stored name need not end in a terminator, so one is forced.
  record.name[63] = 0;
  if (!KnownKind(record.kind) || record.index < 0) return QZ_E_MALFORMED;
  *this = record;
  return S_OK;
}

HRESULT Project_WriteMixerStream(const QZPROJECT* project, IStream* stream) {
  if (!project || !project->audioProps || !stream) return E_POINTER;
  tQZLIST* channels = project->audioProps->channels;
  // Without a channel list a count of 0 is written, which restores as a valid empty stream.
  const int32_t count = channels ? channels->count : 0;
  HRESULT hr = stream->Write(&count, sizeof count, nullptr);
  // Video bus and master first, then the rest in list order (each kind by index).
  for (int32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    MixerBusRecord record;
    record.FromChannel(*QzList_Item<MixerChannel*>(channels, i));
    hr = record.Write(stream);
  }
  return hr;
}

HRESULT Project_RestoreMixerFromStream(QZPROJECT* project, QZAUDIOPROPS* block) {
  if (!project || !block) return E_POINTER;
  IStream* stream = block->savedMixerStream;
  if (!stream) return S_OK;
  LARGE_INTEGER zero{};
  // Reading starts at the beginning wherever the last use left the stream.
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  int32_t count = 0;
  ULONG got = 0;
  if (SUCCEEDED(hr)) hr = stream->Read(&count, sizeof count, &got);
  if (SUCCEEDED(hr) && got != sizeof count) hr = QZ_E_SHORTRECORD;
  // Bounds the allocation below before the count is believed; 4,096 records are about 10 MB of
  // stream data.
  if (SUCCEEDED(hr) && (count < 0 || count > 4096)) hr = QZ_E_MALFORMED;
  // Every record is read before any is applied: a bad stream changes nothing.
  std::vector<MixerBusRecord> records;
  if (SUCCEEDED(hr)) {
    try {
      records.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  for (int32_t i = 0; SUCCEEDED(hr) && i < count; ++i) hr = records[i].Read(stream);
  QzMixerEngine* engine = nullptr;
  if (SUCCEEDED(hr)) hr = HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&engine));
  if (FAILED(hr)) return hr;  // the stream stays with the block
  const bool surround = block->masterBusMode == kMasterModeSurround;
  for (const MixerBusRecord& record : records) {
    MixerChannel* channel = nullptr;
    // A channel that cannot be found or created does not stop the restore or change its result.
    // Its routing words are still stored below, so the block keeps the output of a soft synth that
    // is not there yet.
    if (SUCCEEDED(ChannelOfRecord(engine, record, &channel)) && channel) {
      ApplyToChannel(record, channel);
      channel->Release();
    }
    StoreRouting(record, block, surround);
  }
  engine->Release();
  stream->Release();
  // Cleared once the records are through, so a second call finds no stream and returns S_OK.
  block->savedMixerStream = nullptr;
  return S_OK;
}

HRESULT Project_ApplyLoadedMixerState(QZPROJECT* project) {
  if (!project || !project->audioProps) return E_POINTER;
  QZAUDIOPROPS* props = project->audioProps;
  HRESULT hr = S_OK;
  if (props->pendingRebuildFlags) {
    const uint32_t flags = props->pendingRebuildFlags;
    // Cleared before the sync, so a failed sync is not repeated by the next call.
    props->pendingRebuildFlags = 0;
    hr = Project_SyncAudioEngine(project, flags);
    // Another success code skips the routing fix but still lets the steps below run.
    if (hr == S_OK) {
      Project_FixTrackRouting(props, project, FALSE);
      Project_SetChanged(project, QZCHANGE_BUSES);
    }
  }
  // After a failed sync the order stream stays in place for a later call, whereas the pending
  // records below are discarded either way.
  if (SUCCEEDED(hr) && props->savedBusTrackOrderStream) {
    IStream* order = props->savedBusTrackOrderStream;
    props->savedBusTrackOrderStream = nullptr;
    LARGE_INTEGER zero{};
    order->Seek(zero, STREAM_SEEK_SET, nullptr);
    Project_ApplyBusTrackOrder(project, order);
    order->Release();
  }
  if (props->pendingBusRecords) {
    QzMixerEngine* engine = nullptr;
    bool graphDown = false;
    if (SUCCEEDED(hr) && SUCCEEDED(HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&engine)))) {
      for (int32_t i = 0; i < props->pendingBusRecords->count; ++i) {
        const MixerBusRecord* record = *QzList_Item<MixerBusRecord*>(props->pendingBusRecords, i);
        MixerChannel* channel = nullptr;
        // Unlike the stream restore, this creates no channels, and a record without one is skipped
        // together with its routing words.
        if (!record || FAILED(engine->GetChannel(record->kind, record->index, &channel))) continue;
        // The graph is taken down only when the first record finds its channel, and stays down for
        // the rest. The flag is set only on S_OK, so the graph is brought back up only if this
        // function took it down.
        if (!graphDown) graphDown = HostMixer_SetGraphLive(FALSE, 0, 0) == S_OK;
        ApplyToChannel(*record, channel);
        StoreRouting(*record, props, props->masterBusMode == kMasterModeSurround);
        ControlSurface_NotifyChange(4, 0x200000, 0x433F, channel);
        channel->Release();
      }
      engine->Release();
    }
    if (graphDown) HostMixer_SetGraphLive(TRUE, 0, 0);
    // The list holds pointers to records it owns, so each record is deleted before the list itself
    // is destroyed.
    for (int32_t i = 0; i < props->pendingBusRecords->count; ++i)
      delete *QzList_Item<MixerBusRecord*>(props->pendingBusRecords, i);
    QzList_Destroy(props->pendingBusRecords);
    props->pendingBusRecords = nullptr;
  }
  return hr;
}
