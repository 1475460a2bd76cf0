/*
 * Turns saved mixer records into live kernel channels and routing words, and back. Saving walks
 * the project's channel list. Both loading paths parse a whole stream with ReadRecords first, then
 * find each record's channel, apply the record, copy its routing into the audio property block and
 * set the sends in a second pass. Project_RestoreMixerFromStream may create channels and leaves
 * rebuilding the project's channel lists to its caller. Project_ApplyLoadedMixerState applies
 * records just to channels that GetChannel finds, after the sync for any pending flags.
 */
#include "model/mixersync/channellistrestore.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <new>
#include <vector>

#include "model/services/hostmixer.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/vocabulary/results.h"
#include "framework/streampeek.h"
#include "model/mixersync/audiopropchanges.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/enginesync.h"
#include "model/mixer/mixergraphstream.h"
#include "model/core/project.h"
#include "framework/engineprefs.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/storage/mixerbusrecord.h"
#include "model/storage/recordstreamio.h"

namespace {

// The mixer's channel of the record, created for the kinds the project adds.
HRESULT ChannelOfRecord(QzMixerEngine* engine, const MixerBusRecord& record, MixerChannel** channel) {
  // The master and the video bus are looked up at index 0, whatever index the record holds.
  const int32_t index = record.kind == kMixerMaster || record.kind == kMixerVideoBus ? 0 : record.index;
  HRESULT hr = engine->GetChannel(record.kind, index, channel);
  if (hr != QZ_E_NOTFOUND) return hr;
  // A channel is made only when the present count equals the record's index: with two buses in the
  // mixer, the record with index 2 creates the third, while one with index 3 leaves QZ_E_NOTFOUND
  // standing.
  if (engine->CountChannels(record.kind) != index) return hr;  // records come in index order
  switch (record.kind) {
    case kMixerBus: return engine->CreateBus(record.outputAssignment, channel);
    case kMixerFxSend: return engine->CreateFxSend(record.outputAssignment, channel);
    case kMixerInputBus:
      return engine->CreateInputBus(static_cast<int32_t>(record.outputAssignment), record.inputPortPair[0], channel);
    default: return hr;  // soft synths come with their plug-in
  }
}

// Stores the record's routing words in the block.
void StoreRouting(const MixerBusRecord& record, QZAUDIOPROPS* block, bool surround) {
  const int32_t i = record.index;
  switch (record.kind) {
    case kMixerMaster:
      block->masterOutputs[0] = static_cast<int32_t>(record.outputAssignment);
      // Outside surround mode the second and third master words keep what the block had.
      if (surround) {
        block->masterOutputs[1] = static_cast<int32_t>(record.recordWords[0]);
        block->masterOutputs[2] = static_cast<int32_t>(record.recordWords[1]);
      }
      break;
    case kMixerBus:
      // The index comes from the record, so each array case checks it against the array's size; a
      // word with an index outside it is dropped without an error.
      if (i >= 0 && i < 32) block->busOutputs[i] = record.outputAssignment;
      break;
    case kMixerFxSend:
      if (i >= 0 && i < 128) block->fxSendOutputs[i] = record.outputAssignment;
      break;
    case kMixerSoftSynth:
      if (i >= 0 && i < 128) block->softSynthOutputs[i] = record.outputAssignment;
      break;
    case kMixerVideoBus:
      block->videoBusOutput = static_cast<int32_t>(record.outputAssignment);
      break;
    case kMixerInputBus:
      if (i >= 0 && i < 32) {
        block->inputBusOutputs[i] = record.outputAssignment;
        block->inputBusInputPorts[i] = record.inputPortPair[0];
      }
      break;
    default: break;
  }
}

// The video bus's level is the program's preview level; a damaged one leaves
// the preference and the mixer as they were.
void StorePreviewLevel(const MixerBusRecord& record) {
  const double level = record.levels[0];
  // The range test is negated as a whole so that a NaN level, for which both comparisons are
  // false, is turned away too.
  if (record.kind != kMixerVideoBus || !(level >= 0.0 && level <= kMixerLevelMax)) return;
  g_enginePrefs.defaultPreviewLevel = level;
  HostMixer_SetPreviewLevel(level);
}

// Reads a records stream from its start: a u32 count, then the records.
HRESULT ReadRecords(IStream* stream, std::vector<std::unique_ptr<MixerBusRecord>>* records) {
  // After a failure the vector can hold the records read before it; the callers use it only when
  // the result is a success.
  HRESULT hr = RecordStream_SeekTo(stream, 0);
  uint32_t count = 0;
  if (SUCCEEDED(hr)) hr = RecordStream_ReadExact(stream, &count, sizeof count);
  // The count is read from the stream, so it is bounded before the loop allocates a record per
  // step.
  if (SUCCEEDED(hr) && count > kMixerStreamMaxRecords) hr = QZ_E_MALFORMED;
  for (uint32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    auto record = std::unique_ptr<MixerBusRecord>(new (std::nothrow) MixerBusRecord);
    if (!record) return E_OUTOFMEMORY;
    hr = record->Load(stream, FALSE);
    if (FAILED(hr)) break;
    try {
      records->push_back(std::move(record));
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  return hr;
}

// The list holds a reference of its own, taken only once the insert has succeeded, so a failed
// insert leaves nothing to give back. ReleaseChannels returns these references.
HRESULT AppendChannel(tQZLIST* list, MixerChannel* channel) {
  HRESULT hr = QzList_InsertList(list, -1, &channel, 1);
  if (SUCCEEDED(hr)) channel->AddRef();
  return hr;
}

void ReleaseChannels(tQZLIST* list) {
  // The list is null when the restore could not create it.
  if (!list) return;
  for (int32_t i = 0; i < list->count; ++i)
    if (MixerChannel* channel = *QzList_Item<MixerChannel*>(list, i)) channel->Release();
  QzList_Destroy(list);
}

// Brings every checked soft synth's plug-in to the number of channels it asks for.
void CheckSoftSynths(QzMixerEngine* engine, tQZLIST* checks, QZAUDIOPROPS* block) {
  for (int32_t i = 0; i < checks->count; ++i) {
    MixerChannel* synth = *QzList_Item<MixerChannel*>(checks, i);
    CLSID id{};
    int32_t routed = 0;
    if (!synth || FAILED(engine->GetSoftSynthInfo(synth, &id, &routed, nullptr))) continue;
    const int32_t had = engine->CountSoftSynthsOfClass(id);
    const int32_t wanted = routed + 1;
    if (had == wanted) continue;
    engine->ReattachSoftSynth(synth, wanted);
    // The words follow what the engine made, not what was asked.
    const int32_t grown = engine->CountSoftSynthsOfClass(id) - had;
    // With routed 3 and one channel of the class present, 4 are wanted; if the mixer makes all of
    // them, grown is 3, and a block with 5 soft synth words gets zeros at 5, 6 and 7 and a count
    // of 8. A negative grown adds nothing.
    for (int32_t k = 0; k < grown && block->softSynthCount >= 0 && block->softSynthCount < 128; ++k)
      block->softSynthOutputs[block->softSynthCount++] = 0;
  }
}

}  // namespace

HRESULT Project_WriteMixerStream(const QZPROJECT* project, IStream* stream) {
  if (!project || !project->audioProps || !stream) return E_POINTER;
  tQZLIST* channels = project->audioProps->channels;
  // A project without a channel list still writes a valid stream: the count 0 and no records.
  const uint32_t count = channels ? static_cast<uint32_t>(channels->count) : 0;
  HRESULT hr = RecordStream_PutU32(stream, count);
  // In list order: the video bus and the master first, then each kind by index.
  for (uint32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    MixerChannel* channel = *QzList_Item<MixerChannel*>(channels, static_cast<int>(i));
    MixerBusRecord record;
    hr = record.FromListedBus(project->audioProps, channel);
    // The mixer's own routing: the stream is its snapshot, whatever the words say.
    if (SUCCEEDED(hr)) record.outputAssignment = static_cast<uint32_t>(channel->GetOutput(3));
    if (SUCCEEDED(hr)) hr = record.Persist(stream, FALSE, nullptr);
  }
  return hr;
}

HRESULT Project_RestoreMixerFromStream(QZPROJECT* project, QZAUDIOPROPS* block) {
  if (!project || !block) return E_POINTER;
  IStream* stream = block->savedMixerStream;
  if (!stream) return S_OK;
  // Every record is read before any is applied: a bad stream changes nothing.
  std::vector<std::unique_ptr<MixerBusRecord>> records;
  HRESULT hr = ReadRecords(stream, &records);
  if (FAILED(hr)) return hr;  // the stream stays with the block
  // The lists are made with room for every record: adding to them cannot fail midway.
  tQZLIST* checks = nullptr;
  hr = QzList_CreateEx(&checks, sizeof(void*), 16, 16, QZLIST_F_ZEROED);
  if (SUCCEEDED(hr)) hr = QzList_GrowAllocated(checks, static_cast<int32_t>(records.size()) + 1);
  QzMixerEngine* engine = nullptr;
  if (SUCCEEDED(hr)) hr = HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&engine));
  if (FAILED(hr)) {
    // No record has been applied yet and the stream is still in the block, so the call can be
    // repeated.
    ReleaseChannels(checks);
    return hr;
  }
  const bool surround = block->masterBusMode == kMasterModeSurround;
  HRESULT result = S_OK;
  // Keeps the reference to each found channel until the second loop has set its sends; null marks
  // a record that got no channel.
  std::vector<MixerChannel*> applied(records.size(), nullptr);
  for (size_t i = 0; i < records.size(); ++i) {
    const MixerBusRecord& record = *records[i];
    MixerChannel* channel = nullptr;
    HRESULT found = ChannelOfRecord(engine, record, &channel);
    // A record without a channel, such as a soft synth whose plug-in is not there yet, is no
    // failure: S_FALSE leaves the result alone.
    if (found == QZ_E_NOTFOUND) found = S_FALSE;
    if (FAILED(found) && SUCCEEDED(result)) result = found;
    if (channel) {
      HRESULT done = record.ApplyToChannel(project, engine, channel, FALSE);
      if (SUCCEEDED(done) && record.kind == kMixerSoftSynth) done = AppendChannel(checks, channel);
      // The first failure is reported, but the loop goes on, so one refused record does not keep
      // the later ones from being applied.
      if (FAILED(done) && SUCCEEDED(result)) result = done;
      applied[i] = channel;
    }
    // Stored even when no channel was found, so the block keeps the routing for a channel that is
    // made later.
    StoreRouting(record, block, surround);
    StorePreviewLevel(record);
  }
  // Sends go to buses that may come later in the stream: they follow once every bus is there.
  for (size_t i = 0; i < records.size(); ++i) {
    if (!applied[i]) continue;
    records[i]->ApplyPartsTo(applied[i], nullptr, kBusPartOwnRoutes);
    applied[i]->Release();
  }
  // The stream is given up even when a record failed; a second call then finds none and returns
  // S_OK.
  stream->Release();
  block->savedMixerStream = nullptr;
  // The references taken above are gone by now; the ones in the check list keep the soft synths
  // alive through this step.
  CheckSoftSynths(engine, checks, block);
  ReleaseChannels(checks);
  engine->Release();
  return result;
}

HRESULT Project_ApplyLoadedMixerState(QZPROJECT* project) {
  if (!project || !project->audioProps) return E_POINTER;
  QZAUDIOPROPS* props = project->audioProps;
  HRESULT hr = S_OK;
  if (props->pendingRebuildFlags) {
    const uint32_t flags = props->pendingRebuildFlags;
    // Cleared before the sync runs, so a sync that fails is not repeated by the next call.
    props->pendingRebuildFlags = 0;
    hr = Project_SyncAudioEngine(project, flags);
    if (hr == S_OK) {
      Project_FixTrackRouting(props, project, FALSE);
      Project_SetChanged(project, QZCHANGE_BUSES);
    }
  }
  // If the sync failed, the order stream stays in the block; the pending records below are
  // detached either way.
  if (SUCCEEDED(hr) && props->savedBusTrackOrderStream) {
    IStream* order = props->savedBusTrackOrderStream;
    props->savedBusTrackOrderStream = nullptr;
    LARGE_INTEGER zero{};
    order->Seek(zero, STREAM_SEEK_SET, nullptr);
    Project_ApplyBusTrackOrder(project, order);
    order->Release();
  }
  if (IStream* pending = props->pendingBusRecords) {
    props->pendingBusRecords = nullptr;
    std::vector<std::unique_ptr<MixerBusRecord>> records;
    // After an earlier failure the records are not even read, yet their stream is still released
    // at the end.
    HRESULT read = SUCCEEDED(hr) ? ReadRecords(pending, &records) : S_OK;
    if (FAILED(read)) hr = read;
    QzMixerEngine* engine = nullptr;
    bool graphDown = false;
    if (SUCCEEDED(hr) && !records.empty() &&
        SUCCEEDED(HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&engine)))) {
      for (const auto& record : records) {
        MixerChannel* channel = nullptr;
        const int32_t index = record->kind == kMixerMaster || record->kind == kMixerVideoBus ? 0 : record->index;
        if (FAILED(engine->GetChannel(record->kind, index, &channel))) continue;
        // The graph goes down once, at the first record that has a channel. The flag is set only
        // if this call returned S_OK, so the end brings back only what was taken down here.
        if (!graphDown) graphDown = HostMixer_SetGraphLive(FALSE, 0, 0) == S_OK;
        const HRESULT applied = record->ApplyToChannel(project, engine, channel, FALSE);
        StoreRouting(*record, props, props->masterBusMode == kMasterModeSurround);
        ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeFxChain, kChangeMaskWholeChannel, channel);
        channel->Release();
        if (FAILED(applied)) {
          hr = applied;  // the first failure ends the loop
          break;
        }
      }
      // Sends once every bus has its record.
      for (const auto& record : records) {
        // The first loop released its channels, so they are looked up again. This pass runs even
        // when that loop ended early.
        MixerChannel* channel = nullptr;
        const int32_t index = record->kind == kMixerMaster || record->kind == kMixerVideoBus ? 0 : record->index;
        if (FAILED(engine->GetChannel(record->kind, index, &channel))) continue;
        record->ApplyPartsTo(channel, props->channels, kBusPartOwnRoutes);
        channel->Release();
      }
      engine->Release();
    }
    if (graphDown) HostMixer_SetGraphLive(TRUE, 0, 0);
    pending->Release();
  }
  return hr;
}
