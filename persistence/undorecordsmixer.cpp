// Undo records of the mixer: the project's audio properties with or without
// their bus records ("prm ", "prml"), the video output FX chain ("pvfx"), and
// one bus by type and index: its record ("mxb ", "mxbl", "mxrg", "mxbg",
// "mxbs"), or the whole mixer when a bus is added or removed ("mxb " sub-kinds
// 1 and 2), and the envelopes of its bus track ("mxbe"). Bus records applied
// here wait with the project's pending bus records until the end of the Undo
// or Redo applies them.
#include "framework/memorystream.h"
#include "framework/streampeek.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/storage/envelopestream.h"
#include "model/storage/mixerbusrecord.h"
#include "model/storage/persistbykind.h"
#include "persistence/undobuffer.h"
#include "persistence/undorecords.h"
#include "persistence/undoresults.h"

#include <new>
#include <vector>

namespace {

// The parts word a bus record is loaded with, by tag.
constexpr int kPartsWhole = 0;
constexpr int kValueWordRouting = 1;

QZPROJECT* UndoRecordsMixerProjectOf(UndoStore* store) { return store->project; }

// ---- "prm ", "prml": the audio properties (with the bus records for "prm ") ----

HRESULT WriteProperties(UndoStore* store, IStream* out, BOOL withBuses) {
  QZPROJECT* project = UndoRecordsMixerProjectOf(store);
  if (!project->audioProps) return S_FALSE;
  return Model_PersistObject(nullptr, kModelMixerState, project, out, withBuses, nullptr);
}

HRESULT RestoreProperties(UndoStore* store, IStream* in, uint32_t payloadBytes, BOOL withBuses) {
  if (payloadBytes == 0) return S_OK;
  const HRESULT hr = Model_LoadObject(kModelMixerState, UndoRecordsMixerProjectOf(store), nullptr, 0, in, withBuses, nullptr);
  if (SUCCEEDED(hr) && withBuses) store->wholeMixerRestored = TRUE;
  return hr;
}

HRESULT WriteMixer(UndoStore* store, UndoItemHeader*, IStream* out) { return WriteProperties(store, out, TRUE); }
HRESULT RestoreMixer(UndoStore* store, const UndoItemHeader&, IStream* in, uint32_t bytes) {
  return RestoreProperties(store, in, bytes, TRUE);
}
HRESULT WriteMixerLevels(UndoStore* store, UndoItemHeader*, IStream* out) {
  return WriteProperties(store, out, FALSE);
}
HRESULT RestoreMixerLevels(UndoStore* store, const UndoItemHeader&, IStream* in, uint32_t bytes) {
  return RestoreProperties(store, in, bytes, FALSE);
}

// ---- "pvfx": the video output FX chain ----

HRESULT WriteOutputFx(UndoStore* store, UndoItemHeader*, IStream* out) {
  return Model_PersistObject(UndoRecordsMixerProjectOf(store), kModelEffectChain, nullptr, out, TRUE, nullptr);
}

HRESULT RestoreOutputFx(UndoStore* store, const UndoItemHeader&, IStream* in, uint32_t) {
  QZPROJECT* project = UndoRecordsMixerProjectOf(store);
  return Model_LoadObject(kModelEffectChain, project, project, 0, in, TRUE, nullptr);
}

// ---- bus records ----

// The bus the keys name (key 1 the index, key 2 the type), or null.
MixerChannel* BusOf(UndoStore* store, const UndoItemHeader& item) {
  QZPROJECT* project = UndoRecordsMixerProjectOf(store);
  const int32_t index = static_cast<int32_t>(item.key[0]);
  switch (static_cast<int32_t>(item.key[1])) {
    case kMixerMaster: return Project_GetMasterBus(project);
    case kMixerVideoBus: return Project_GetVideoBus(project);
    default: return Project_GetBusByKind(project, static_cast<int32_t>(item.key[1]), index);
  }
}

bool KnownBusType(uint32_t type) {
  switch (static_cast<int32_t>(type)) {
    case kMixerMaster:
    case kMixerBus:
    case kMixerFxSend:
    case kMixerSoftSynth:
    case kMixerInputBus:
    case kMixerVideoBus: return true;
    default: return false;
  }
}

// The bus's record in its undo form; nothing when the bus does not exist.
HRESULT CaptureBus(UndoStore* store, const UndoItemHeader& item, IStream* out) {
  QZPROJECT* project = UndoRecordsMixerProjectOf(store);
  if (!KnownBusType(item.key[1])) return E_UNEXPECTED;
  MixerChannel* bus = project->audioProps ? BusOf(store, item) : nullptr;
  if (!bus) return S_FALSE;
  MixerBusRecord record;
  record.Init();
  HRESULT hr = record.FromListedBus(project->audioProps, bus);
  if (SUCCEEDED(hr)) hr = Model_PersistObject(&record, kModelMixerBus, project, out, FALSE, nullptr);
  record.Clear();
  return hr;
}

HRESULT LoadBus(UndoStore* store, IStream* in, uint32_t payloadBytes, int parts) {
  if (payloadBytes == 0) return S_OK;
  return Model_LoadObject(kModelMixerBus, UndoRecordsMixerProjectOf(store), nullptr, parts, in, FALSE, nullptr);
}

// "mxb ": the bus (changed), or the whole mixer around an added or removed bus.
HRESULT WriteBus(UndoStore* store, UndoItemHeader* item, IStream* out) {
  if (item->subKind == kUndoChanged) return CaptureBus(store, *item, out);
  return WriteProperties(store, out, TRUE);
}

HRESULT RestoreBus(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t payloadBytes) {
  if (item.subKind == kUndoChanged) return LoadBus(store, in, payloadBytes, kPartsWhole);
  return RestoreProperties(store, in, payloadBytes, TRUE);
}

// "mxbl", "mxrg", "mxbg", "mxbs": one bus only; no added or removed forms.
HRESULT WriteBusPart(UndoStore* store, UndoItemHeader* item, IStream* out) {
  if (item->subKind != kUndoChanged) return E_UNEXPECTED;
  return CaptureBus(store, *item, out);
}

template <int kParts>
HRESULT RestoreBusPart(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t payloadBytes) {
  if (item.subKind != kUndoChanged) return E_UNEXPECTED;
  return LoadBus(store, in, payloadBytes, kParts);
}

// ---- "mxbe": the envelopes of the bus's track row ----

STrackViewBusContext* BusRowOf(UndoStore* store, const UndoItemHeader& item) {
  MixerChannel* bus = KnownBusType(item.key[1]) && UndoRecordsMixerProjectOf(store)->audioProps ? BusOf(store, item) : nullptr;
  if (!bus) return nullptr;
  ChannelComponentFindArgs args{UndoRecordsMixerProjectOf(store), bus, kContextBusTrack, FALSE};
  return static_cast<STrackViewBusContext*>(Channel_FindComponent(&args));
}

HRESULT WriteBusEnvelopes(UndoStore* store, UndoItemHeader* item, IStream* out) {
  STrackViewBusContext* row = BusRowOf(store, *item);
  if (!row) return S_FALSE;
  return Model_PersistObject(&row->envelopes, kModelEnvelopeList, &row->envelopeOwner, out, TRUE, nullptr);
}

HRESULT RestoreBusEnvelopes(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t payloadBytes) {
  if (payloadBytes == 0) return S_OK;
  STrackViewBusContext* row = BusRowOf(store, item);
  if (!row) return E_INVALIDARG;
  return Model_LoadObject(kModelEnvelopeList, UndoRecordsMixerProjectOf(store), &row->envelopeOwner, 0, in, TRUE, nullptr);
}

// ---- "mxch": one part of a mixer channel (key 1 the index, key 2 the kind, key 3 the part) ----

MixerChannel* ChannelOf(UndoStore* store, const UndoItemHeader& item) {
  return Project_FindChannel(UndoRecordsMixerProjectOf(store), static_cast<int32_t>(item.key[1]), static_cast<int32_t>(item.key[0]));
}

HRESULT WriteChannel(UndoStore* store, UndoItemHeader* item, IStream* out) {
  MixerChannel* channel = ChannelOf(store, *item);
  // Nothing when the channel is not there (the inverse of a part whose
  // channel the step's whole mixer brings back).
  if (!channel) return S_FALSE;
  if (item->key[2] == static_cast<uint32_t>(kUndoChannelFxChain))
    return Graph_PersistOptional(out, channel->GetFxChain());
  const QzMixerChannelParams params = channel->GetParams();
  return out->Write(&params, sizeof(params), nullptr);
}

// Takes every plug-in out of the graph, in order; null entries none.
HRESULT EmptyGraph(CQzAudioGraph* graph, std::vector<IQzAudioFilter*>* taken) {
  CQzAudioFilterEnum* walk = nullptr;
  HRESULT hr = graph->EnumFilters(&walk);
  if (FAILED(hr)) return hr;
  IQzAudioFilter* filter = nullptr;
  while (walk->Next(1, &filter, nullptr) == S_OK) {
    try {
      taken->push_back(filter);
    } catch (const std::bad_alloc&) {
      filter->Release();
      hr = E_OUTOFMEMORY;
      break;
    }
  }
  walk->Release();
  for (IQzAudioFilter* f : *taken) graph->RemoveFilter(f);
  return hr;
}

void ReleaseAll(std::vector<IQzAudioFilter*>* filters) {
  for (IQzAudioFilter* f : *filters) f->Release();
  filters->clear();
}

// The stored chain's plug-ins go into the channel's own graph, which the
// engine keeps using.
HRESULT RestoreChannelChain(MixerChannel* channel, IStream* in) {
  void* loaded = nullptr;
  HRESULT hr = Graph_LoadOptional(in, &loaded);
  if (FAILED(hr)) return hr;
  auto* graph = static_cast<CQzAudioGraph*>(channel->GetFxChain());
  auto* stored = static_cast<CQzAudioGraph*>(loaded);
  if (!graph) {
    if (stored) {
      channel->SetFxChain(stored);
      stored->Release();
    }
    return S_OK;
  }
  std::vector<IQzAudioFilter*> present, incoming;
  hr = EmptyGraph(graph, &present);
  ReleaseAll(&present);
  if (SUCCEEDED(hr) && stored) hr = EmptyGraph(stored, &incoming);
  for (IQzAudioFilter* f : incoming)
    if (SUCCEEDED(hr)) hr = graph->AddFilter(f, -1);
  ReleaseAll(&incoming);
  if (stored) stored->Release();
  const HRESULT committed = graph->Commit();
  return FAILED(hr) ? hr : committed;
}

HRESULT ApplyChannelPart(MixerChannel* channel, uint32_t part, IStream* in, uint32_t payloadBytes) {
  if (part == static_cast<uint32_t>(kUndoChannelFxChain)) return RestoreChannelChain(channel, in);
  QzMixerChannelParams params{};
  if (payloadBytes != sizeof(params)) return QZ_E_MALFORMED;
  HRESULT hr = Stream_ReadExact(in, &params, sizeof(params), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  if (params.sendCount < 0 || params.sendCount > kMixerMaxSends) return QZ_E_MALFORMED;
  channel->RestoreParams(params);
  return S_OK;
}

HRESULT RestoreChannel(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t payloadBytes) {
  if (payloadBytes == 0) return S_OK;  // the channel was not there
  MixerChannel* channel = ChannelOf(store, item);
  if (channel) return ApplyChannelPart(channel, item.key[2], in, payloadBytes);
  // A channel the whole mixer restored in this job brings back only at its end.
  if (!store->wholeMixerRestored || !(Undo_ProgramState & kUndoStateJobRunning)) return E_INVALIDARG;
  UndoStore::DeferredChannelPart part{{item.key[0], item.key[1], item.key[2]}, {}};
  try {
    part.bytes.resize(payloadBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  HRESULT hr = Stream_ReadExact(in, part.bytes.data(), payloadBytes, QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  try {
    store->deferredChannelParts.push_back(std::move(part));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

HRESULT UndoRecords_ApplyDeferredChannelParts(UndoStore* store) {
  if (!store) return E_POINTER;
  std::vector<UndoStore::DeferredChannelPart> parts = std::move(store->deferredChannelParts);
  store->deferredChannelParts.clear();
  store->wholeMixerRestored = FALSE;
  HRESULT hr = S_OK;
  for (const UndoStore::DeferredChannelPart& part : parts) {
    MixerChannel* channel = Project_FindChannel(UndoRecordsMixerProjectOf(store), static_cast<int32_t>(part.key[1]),
                                                static_cast<int32_t>(part.key[0]));
    if (!channel) continue;
    IQzMemoryBufferStream* stream = nullptr;
    HRESULT made = QzMemoryBufferStream_Create(&stream);
    if (SUCCEEDED(made)) made = stream->Write(part.bytes.data(), static_cast<ULONG>(part.bytes.size()), nullptr);
    if (SUCCEEDED(made)) {
      const LARGE_INTEGER start{};
      made = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    }
    if (SUCCEEDED(made)) made = ApplyChannelPart(channel, part.key[2], stream, static_cast<uint32_t>(part.bytes.size()));
    if (stream) stream->Release();
    if (FAILED(made) && SUCCEEDED(hr)) hr = made;
  }
  return hr;
}

const UndoRecordTag kUndoMixerRecordKinds[] = {
    {kTagMixerChannel, WriteChannel, RestoreChannel, 0x200, FALSE},
    {kTagMixer, WriteMixer, RestoreMixer, 0x10, FALSE},
    {kTagMixerLevels, WriteMixerLevels, RestoreMixerLevels, 0x10, FALSE},
    {kTagOutputFx, WriteOutputFx, RestoreOutputFx, 0x2, FALSE},
    {kTagBus, WriteBus, RestoreBus, 0x240, TRUE},
    {kTagBusRouting, WriteBusPart, RestoreBusPart<kValueWordRouting>, 0x240, FALSE},
    {kTagBusNotified, WriteBusPart, RestoreBusPart<kPartsWhole>, 0x200, FALSE},
    {kTagBusTexts, WriteBusPart, RestoreBusPart<kBusPartTexts>, 0x240, FALSE},
    {kTagBusDevice, WriteBusPart, RestoreBusPart<kBusPartDevice>, 0x240, FALSE},
    {kTagBusEnvelopes, WriteBusEnvelopes, RestoreBusEnvelopes, 0x240, FALSE},
};
const int kUndoMixerRecordKindCount = sizeof(kUndoMixerRecordKinds) / sizeof(kUndoMixerRecordKinds[0]);
