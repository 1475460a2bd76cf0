// The saved mixer stream and the mixer state of a loaded project.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "model/services/hostmixer.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/qzresult.h"
#include "framework/streampeek.h"
#include "model/mixer/audiopropchanges.h"
#include "model/mixer/channellist.h"
#include "model/mixer/enginesync.h"
#include "model/mixer/mixergraphstream.h"
#include "model/core/project.h"
#include "framework/engineprefs.h"
#include "model/services/controlsurfacechanges.h"

namespace {

// Packs values one after another without padding, so the stored layout depends on the order and
// the types of the Put calls and not on struct alignment. It keeps no count of the space left; the
// caller provides a buffer large enough for everything it puts.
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

// Counterpart of Writer. Each Get must name the same type in the same order as the Put that stored
// the value, since nothing in the bytes tells them apart. Copying with memcpy also allows values
// at unaligned addresses.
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

// The order here is the stored format. GetControls must change with it, and so must the record
// size when a field is added.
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
  // The mute state travels as a 32-bit integer, and any nonzero value comes back as TRUE, so later
  // comparisons with TRUE hold.
  int32_t muted = 0;
  r.Get(muted);
  c.muted = muted ? TRUE : FALSE;
  r.Get(c.fxChainPosition);
  r.Get(c.switches[0]);
  r.Get(c.switches[1]);
}

// Kinds a stored record may have. Ports are not among them, since they come from the device and
// not from the project.
bool KnownKind(int32_t kind) {
  return kind == kMixerMaster || kind == kMixerBus || kind == kMixerFxSend || kind == kMixerSoftSynth ||
         kind == kMixerVideoBus || kind == kMixerInputBus;
}

// The mixer's channel of the record, created for the kinds the project adds.
HRESULT ChannelOfRecord(QzMixerEngine* engine, const MixerChannelRecord& record, MixerChannel** channel) {
  HRESULT hr = engine->GetChannel(record.kind, record.index, channel);
  if (hr != QZ_E_NOTFOUND) return hr;
  // A channel is created only when the record names the very next index of its kind. With buses 0
  // and 1 present, a record for bus 2 makes one, while a record for bus 4 stays not found, because
  // a new bus would get the wrong index.
  if (engine->CountChannels(record.kind) != record.index) return hr;  // records come in index order
  switch (record.kind) {
    case kMixerBus: return engine->CreateBus(record.output, channel);
    case kMixerFxSend: return engine->CreateFxSend(record.output, channel);
    case kMixerInputBus: return engine->CreateInputBus(static_cast<int32_t>(record.output), record.inputPort, channel);
    default: return hr;  // soft synths come with their plug-in
  }
}

// Puts the record into the channel.
void ApplyToChannel(const MixerChannelRecord& record, MixerChannel* channel) {
  // Replaces all controls at once; outputs, input port and timeline position lie outside them and
  // are set separately below. The graphs are not touched here, so callers apply those themselves.
  channel->Controls() = record.controls;
  channel->SetOutput(record.output, 3);
  if (record.kind == kMixerMaster) {
    // The masks 12 and 48 name the master's second and third output pairs, the same ones
    // FromChannel reads into `outputs2`.
    channel->SetOutput(record.outputs2[0], 12);
    channel->SetOutput(record.outputs2[1], 48);
  }
  if (record.kind == kMixerBus || record.kind == kMixerInputBus)
    channel->SetInputPort(record.inputPort, record.inputMode);
  // Any stored position below -1 is brought up to -1. The video bus is left out because the naming
  // pass sets its position to -1 itself.
  if (record.kind != kMixerVideoBus) channel->SetTimelinePosition(std::max(record.timelinePosition, -1));
}

// Stores the record's routing words in the block.
void StoreRouting(const MixerChannelRecord& record, QZAUDIOPROPS* block, bool surround) {
  // The index comes from a stored record and was merely checked not to be negative, so each array
  // write below has its own upper bound. An index outside the array stores nothing.
  const int32_t i = record.index;
  switch (record.kind) {
    case kMixerMaster:
      block->masterOutputs[0] = static_cast<int32_t>(record.output);
      // Outside surround mode the block keeps its other two master outputs as they are, even
      // though the record carries values for them.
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
      // A damaged level leaves the preference and the mixer as they were.
      if (record.level >= 0.0 && record.level <= kMixerLevelMax) {
        // A level that is not a number fails both comparisons and is therefore left out as well.
        g_enginePrefs.defaultPreviewLevel = record.level;
        HostMixer_SetPreviewLevel(record.level);
      }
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

// Copies `size` bytes of `from` into a new memory stream.
HRESULT ReadGraphBytes(IStream* from, uint32_t size, IStream** out) {
  *out = nullptr;
  // A size of 0 means that the channel has no such graph; the result is success with a null
  // stream, which callers test for.
  if (!size) return S_OK;
  IStream* made = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &made);
  if (FAILED(hr)) return hr;
  ULARGE_INTEGER want{}, read{}, written{};
  want.QuadPart = size;
  hr = from->CopyTo(made, want, &read, &written);
  // CopyTo succeeds even when the source ends early, so the byte counts are what reveals a
  // truncated graph.
  if (SUCCEEDED(hr) && (read.QuadPart != size || written.QuadPart != size)) hr = QZ_E_SHORTRECORD;
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  *out = made;
  return S_OK;
}

// Appends the first `size` bytes of a graph stream.
HRESULT WriteGraphBytes(IStream* graph, uint32_t size, IStream* to) {
  if (!size) return S_OK;
  // A nonzero size without a stream is refused, because the size has already gone out in the
  // record's fixed part and a reader would take the following bytes for the graph.
  if (!graph) return E_UNEXPECTED;
  LARGE_INTEGER zero{};
  // Rewinds first, since a graph stream filled by copying is left positioned at its end. This
  // moves the position of the record's own stream, even though Write is const.
  HRESULT hr = graph->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULARGE_INTEGER want{}, read{}, written{};
  want.QuadPart = size;
  if (SUCCEEDED(hr)) hr = graph->CopyTo(to, want, &read, &written);
  if (SUCCEEDED(hr) && (read.QuadPart != size || written.QuadPart != size)) hr = STG_E_MEDIUMFULL;
  return hr;
}

// The list owns a reference of its own, taken once the insert has succeeded; the caller keeps its
// reference and still has to release it.
HRESULT AppendChannel(tQZLIST* list, MixerChannel* channel) {
  HRESULT hr = QzList_InsertList(list, -1, &channel, 1);
  if (SUCCEEDED(hr)) channel->AddRef();
  return hr;
}

// Accepts null, so the cleanup path can call it for a list that was never made.
void ReleaseChannels(tQZLIST* list) {
  if (!list) return;
  for (int32_t i = 0; i < list->count; ++i)
    if (MixerChannel* channel = *QzList_Item<MixerChannel*>(list, i)) channel->Release();
  QzList_Destroy(list);
}

// Takes over the streams behind `stream` and `secondStream` on success and nulls the caller's
// pointers, so that each reference has one owner. On failure nothing has moved and the caller
// still owns them. The channel gets an additional reference in either kind of entry.
HRESULT AddGraphEntry(tQZLIST* entries, MixerChannel* channel, int32_t index, uint32_t size, IStream** stream,
                      uint32_t secondSize, IStream** secondStream) {
  auto* entry = new (std::nothrow) MixerGraphEntry{channel, index, size, stream ? *stream : nullptr, secondSize,
                                                   secondStream ? *secondStream : nullptr};
  if (!entry) return E_OUTOFMEMORY;
  HRESULT hr = QzList_InsertList(entries, -1, &entry, 1);
  if (FAILED(hr)) {
    delete entry;
    return hr;
  }
  channel->AddRef();
  if (stream) *stream = nullptr;  // the entry holds it now
  if (secondStream) *secondStream = nullptr;
  return S_OK;
}

// Removes the soft synths of the removal list and closes their gaps in the block.
void RemoveSoftSynths(QzMixerEngine* engine, tQZLIST* removals, QZAUDIOPROPS* block) {
  for (int32_t i = 0; i < removals->count; ++i) {
    MixerChannel* synth = *QzList_Item<MixerChannel*>(removals, i);
    if (!synth || synth->GetKind() != kMixerSoftSynth) continue;
    // The index is read before the removal, while it still tells which routing word belongs to
    // this synth.
    const int32_t n = synth->GetIndex();
    if (FAILED(engine->RemoveChannel(synth))) continue;
    if (block->softSynthCount > 0) --block->softSynthCount;
    if (n < 0 || n >= 128) continue;
    // Moves the later words down by one: for n = 2, words 3 to 127 go to 2 to 126, and the last
    // word is cleared. For n = 127 nothing moves and the word is just cleared.
    std::memmove(&block->softSynthOutputs[n], &block->softSynthOutputs[n + 1], (127 - n) * sizeof(uint32_t));
    block->softSynthOutputs[127] = 0;
  }
}

// Brings every checked soft synth's plug-in to the number of channels it asks for.
void CheckSoftSynths(QzMixerEngine* engine, tQZLIST* checks, QZAUDIOPROPS* block) {
  for (int32_t i = 0; i < checks->count; ++i) {
    MixerChannel* synth = *QzList_Item<MixerChannel*>(checks, i);
    CLSID id{};
    int32_t routed = 0;
    if (!synth || FAILED(engine->GetSoftSynthInfo(synth, &id, &routed, nullptr))) continue;
    const int32_t had = engine->CountSoftSynthsOfClass(id);
    // One channel more than the routed number is asked for: with 2 routed and 1 present, 3 are
    // wanted. If the engine then makes 2 more, two zero words are appended to the block; if it
    // makes none, the block stays as it is.
    const int32_t wanted = routed + 1;
    if (had == wanted) continue;
    engine->ReattachSoftSynth(synth, wanted);
    // The words follow what the engine made, not what was asked.
    const int32_t grown = engine->CountSoftSynthsOfClass(id) - had;
    for (int32_t k = 0; k < grown && block->softSynthCount >= 0 && block->softSynthCount < 128; ++k)
      block->softSynthOutputs[block->softSynthCount++] = 0;
  }
}

}  // namespace

// Moves the graph streams instead of sharing them. Graphs held so far are released first, which is
// why assignment to itself has to return early.
MixerChannelRecord& MixerChannelRecord::operator=(MixerChannelRecord&& other) noexcept {
  if (this == &other) return *this;
  ReleaseGraphs();
  kind = other.kind;
  index = other.index;
  output = other.output;
  outputs2[0] = other.outputs2[0];
  outputs2[1] = other.outputs2[1];
  inputPort = other.inputPort;
  inputMode = other.inputMode;
  level = other.level;
  applyFlags = other.applyFlags;
  timelinePosition = other.timelinePosition;
  controls = other.controls;
  std::memcpy(name, other.name, sizeof name);
  namingFlags = other.namingFlags;
  fxGraphSize = other.fxGraphSize;
  fxGraph = other.fxGraph;
  secondGraphSize = other.secondGraphSize;
  secondGraph = other.secondGraph;
  // The source gives up its pointers along with the sizes, so each stream is released once.
  other.fxGraph = other.secondGraph = nullptr;
  other.fxGraphSize = other.secondGraphSize = 0;
  return *this;
}

// May be called repeatedly. Sizes are cleared together with the pointers, since Write trusts the
// size to tell whether a graph follows.
void MixerChannelRecord::ReleaseGraphs() {
  if (fxGraph) fxGraph->Release();
  if (secondGraph) secondGraph->Release();
  fxGraph = secondGraph = nullptr;
  fxGraphSize = secondGraphSize = 0;
}

HRESULT MixerChannelRecord::FromChannel(const MixerChannel* channel) {
  *this = MixerChannelRecord{};
  kind = channel->GetKind();
  // Records count each kind from 0 while bus channels are indexed from 1, so the bus with index 1
  // is stored as 0. Master and video bus exist once and are stored as 0; the video bus channel
  // itself carries -1.
  index = kind == kMixerBus ? channel->GetIndex() - 1 : kind == kMixerMaster || kind == kMixerVideoBus ? 0
                                                                                                   : channel->GetIndex();
  output = static_cast<uint32_t>(channel->GetOutput(3));
  outputs2[0] = static_cast<uint32_t>(channel->GetOutput(12));
  outputs2[1] = static_cast<uint32_t>(channel->GetOutput(48));
  channel->GetInputPort(&inputPort, &inputMode);
  // The main level is stored beside the full controls because StoreRouting takes the video bus's
  // preview level from it.
  level = channel->Controls().GetLevel(kMixerLevelMain | 0x3);
  timelinePosition = channel->GetTimelinePosition();
  controls = channel->Controls();
  // Copies at most 63 characters; the last one stays zero from the reset above, so a long name is
  // cut but still terminated.
  wcsncpy(name, channel->GetName(), 63);
  // Marks soft synths so that a restore compares their plug-in's channel count with what it asks
  // for.
  if (kind == kMixerSoftSynth) namingFlags = kMixerRecordCheckSynth;
  HRESULT hr = MixerGraph_SaveToStream(channel->GetFxChain(), &fxGraph, &fxGraphSize);
  if (SUCCEEDED(hr)) hr = MixerGraph_SaveToStream(channel->GetSecondGraph(), &secondGraph, &secondGraphSize);
  if (FAILED(hr)) ReleaseGraphs();
  return hr;
}

HRESULT MixerChannelRecord::Write(IStream* stream) const {
  if (!stream) return E_POINTER;
  // The buffer is zeroed and written at its full size, so bytes behind the last field are zero and
  // not leftovers from the stack.
  uint8_t buffer[kMixerChannelRecordSize] = {};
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
  w.Put(namingFlags);
  w.Put(fxGraphSize);
  w.Put(secondGraphSize);
  ULONG written = 0;
  HRESULT hr = stream->Write(buffer, sizeof buffer, &written);
  if (SUCCEEDED(hr) && written != sizeof buffer) hr = STG_E_MEDIUMFULL;
  // The graphs follow the fixed part directly, FX chain first, with no marker between them. Their
  // sizes in the fixed part are all a reader has to find the next record.
  if (SUCCEEDED(hr)) hr = WriteGraphBytes(fxGraph, fxGraphSize, stream);
  if (SUCCEEDED(hr)) hr = WriteGraphBytes(secondGraph, secondGraphSize, stream);
  return hr;
}

HRESULT MixerChannelRecord::Read(IStream* stream) {
  if (!stream) return E_POINTER;
  uint8_t buffer[kMixerChannelRecordSize];
  ULONG got = 0;
  HRESULT hr = stream->Read(buffer, sizeof buffer, &got);
  if (FAILED(hr)) return hr;
  if (got != sizeof buffer) return QZ_E_SHORTRECORD;
  // Everything is read into a local record and moved into this one at the end, so a failed read
  // leaves the object unchanged. The stream, however, has moved on by then.
  MixerChannelRecord record{};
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
  // A stored name need not be terminated, so the last character is forced to zero.
  record.name[63] = 0;
  // The sizes stay in locals until their bytes have been read; the record then never claims a
  // graph it does not hold.
  uint32_t fxSize = 0, secondSize = 0;
  r.Get(record.namingFlags);
  r.Get(fxSize);
  r.Get(secondSize);
  if (!KnownKind(record.kind) || record.index < 0) return QZ_E_MALFORMED;
  // The size limit is checked before any copying, so a damaged size cannot ask for a huge memory
  // stream.
  if (fxSize > kMixerRecordMaxGraph || secondSize > kMixerRecordMaxGraph) return QZ_E_MALFORMED;
  hr = ReadGraphBytes(stream, fxSize, &record.fxGraph);
  if (SUCCEEDED(hr)) record.fxGraphSize = fxSize;
  if (SUCCEEDED(hr)) hr = ReadGraphBytes(stream, secondSize, &record.secondGraph);
  if (SUCCEEDED(hr)) record.secondGraphSize = secondSize;
  if (FAILED(hr)) return hr;
  *this = static_cast<MixerChannelRecord&&>(record);
  return S_OK;
}

// Makes one record take effect on the mixer, apart from its graphs. `out` receives a referenced
// channel when the record was applied. It stays null for a removal, which is merely put on
// `removals`, and for S_FALSE, when the channel does not exist and cannot be made, such as a soft
// synth whose plug-in is absent.
HRESULT MixerChannelRecord::ApplyToProject(QZPROJECT* /*project*/, QzMixerEngine* engine, tQZLIST* removals,
                                       tQZLIST* checks, MixerChannel** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!engine || !removals || !checks) return E_POINTER;
  MixerChannel* channel = nullptr;
  HRESULT hr;
  if (namingFlags & kMixerRecordRemove) {
    // Only a channel that is there can go; none is made for it.
    hr = engine->GetChannel(kind, index, &channel);
    if (hr == QZ_E_NOTFOUND) return S_FALSE;
    if (SUCCEEDED(hr)) hr = AppendChannel(removals, channel);
    channel->Release();
    return hr;
  }
  hr = ChannelOfRecord(engine, *this, &channel);
  if (hr == QZ_E_NOTFOUND) return S_FALSE;
  if (FAILED(hr) || !channel) return hr;
  // The synth is noted for the check before the record is applied, so a failure here leaves its
  // channel untouched.
  if (kind == kMixerSoftSynth && (namingFlags & kMixerRecordCheckSynth)) {
    hr = AppendChannel(checks, channel);
    if (FAILED(hr)) {
      channel->Release();
      return hr;
    }
  }
  ApplyToChannel(*this, channel);
  *out = channel;
  return S_OK;
}

HRESULT Project_WriteMixerStream(const QZPROJECT* project, IStream* stream) {
  if (!project || !project->audioProps || !stream) return E_POINTER;
  tQZLIST* channels = project->audioProps->channels;
  const int32_t count = channels ? channels->count : 0;
  // The count comes first, and a project without a channel list writes 0, which a restore reads as
  // a valid stream with no records.
  HRESULT hr = stream->Write(&count, sizeof count, nullptr);
  // Video bus and master first, then the rest in list order (each kind by index).
  for (int32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    MixerChannelRecord record;
    hr = record.FromChannel(*QzList_Item<MixerChannel*>(channels, i));
    if (SUCCEEDED(hr)) hr = record.Write(stream);
  }
  return hr;
}

// Works in two phases: all records are read and the lists prepared, then the records are applied.
// A failure in the first phase changes nothing and keeps the stream in the block. In the second
// phase the work goes on past a failure, and the first one is returned at the end.
HRESULT Project_RestoreMixerFromStream(QZPROJECT* project, QZAUDIOPROPS* block) {
  if (!project || !block) return E_POINTER;
  IStream* stream = block->savedMixerStream;
  if (!stream) return S_OK;
  LARGE_INTEGER zero{};
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  int32_t count = 0;
  ULONG got = 0;
  if (SUCCEEDED(hr)) hr = stream->Read(&count, sizeof count, &got);
  if (SUCCEEDED(hr) && got != sizeof count) hr = QZ_E_SHORTRECORD;
  if (SUCCEEDED(hr) && (count < 0 || count > 4096)) hr = QZ_E_MALFORMED;
  // Every record is read before any is applied: a bad stream changes nothing.
  std::vector<MixerChannelRecord> records;
  if (SUCCEEDED(hr)) {
    try {
      // The vector reports lack of memory by throwing, which is turned into a result here so that
      // no exception leaves the function.
      records.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  for (int32_t i = 0; SUCCEEDED(hr) && i < count; ++i) hr = records[i].Read(stream);
  if (FAILED(hr)) return hr;  // the stream stays with the block
  // The lists are made with room for every record: adding to them cannot fail midway.
  tQZLIST* lists[3] = {};
  for (tQZLIST*& list : lists) {
    if (SUCCEEDED(hr)) hr = QzList_CreateEx(&list, sizeof(void*), 16, 16, QZLIST_F_ZEROED);
    // A record can add two entries to the graph list, one per graph, hence twice the count: 10
    // records reserve 21 slots. The extra slot keeps the request above zero for an empty stream.
    if (SUCCEEDED(hr)) hr = QzList_GrowAllocated(list, 2 * count + 1);
  }
  tQZLIST* removals = lists[0];
  tQZLIST* checks = lists[1];
  tQZLIST* entries = lists[2];
  QzMixerEngine* engine = nullptr;
  if (SUCCEEDED(hr)) hr = HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&engine));
  if (FAILED(hr)) {
    ReleaseChannels(removals);
    ReleaseChannels(checks);
    // No entry has been added at this point, so destroying the list is enough.
    if (entries) QzList_Destroy(entries);
    return hr;
  }
  const bool surround = block->masterBusMode == kMasterModeSurround;
  HRESULT result = S_OK;
  for (MixerChannelRecord& record : records) {
    MixerChannel* channel = nullptr;
    HRESULT applied = record.ApplyToProject(project, engine, removals, checks, &channel);
    if (FAILED(applied) && SUCCEEDED(result)) result = applied;
    if (channel) {
      HRESULT added = S_OK;
      // Graphs are queued and not applied at once, because the synth removals and checks below may
      // still change the set of channels. The two graphs get separate entries, as the second one
      // also notes the channel's engine handle.
      if (record.fxGraph)
        added = AddGraphEntry(entries, channel, -1, record.fxGraphSize, &record.fxGraph, 0, nullptr);
      if (SUCCEEDED(added) && record.secondGraph)
        added = AddGraphEntry(entries, channel, channel->GetEngineHandle(), 0, nullptr, record.secondGraphSize,
                              &record.secondGraph);
      if (FAILED(added) && SUCCEEDED(result)) result = added;
      channel->Release();
    }
    // Routing words are stored even when no channel was found for the record, so the block still
    // describes the saved project. Removal records leave the block alone.
    if (!(record.namingFlags & kMixerRecordRemove)) StoreRouting(record, block, surround);
  }
  // From here the saved state counts as used, even if single records failed, so a later call does
  // not apply it again.
  stream->Release();
  block->savedMixerStream = nullptr;
  // Removals wait until all records are through, since the records address soft synths by their
  // saved index and StoreRouting has filled the words by that index. The gaps are closed first,
  // then the check appends words at the new end, and the graphs come last.
  RemoveSoftSynths(engine, removals, block);
  CheckSoftSynths(engine, checks, block);
  HRESULT graphs = Project_ApplyPendingFxGraphs(entries, project);
  if (FAILED(graphs) && SUCCEEDED(result)) result = graphs;
  ReleaseChannels(removals);
  ReleaseChannels(checks);
  QzList_Destroy(entries);
  engine->Release();
  return result;
}

// Finishes a project load in three steps: the engine rebuild, the bus-track order and the pending
// channel records. Each step consumes its saved data, so a second call has nothing left to repeat.
// A failed rebuild holds back the order, which stays stored, while the pending records are freed
// unapplied.
HRESULT Project_ApplyLoadedMixerState(QZPROJECT* project) {
  if (!project || !project->audioProps) return E_POINTER;
  QZAUDIOPROPS* props = project->audioProps;
  HRESULT hr = S_OK;
  if (props->pendingRebuildFlags) {
    const uint32_t flags = props->pendingRebuildFlags;
    // Cleared before the sync runs, so a call made from within it does not start the same rebuild
    // again.
    props->pendingRebuildFlags = 0;
    hr = Project_SyncAudioEngine(project, flags);
    // Any other success code skips the track routing and the change mark but still lets the later
    // steps run.
    if (hr == S_OK) {
      Project_FixTrackRouting(props, project, FALSE);
      Project_SetChanged(project, QZCHANGE_BUSES);
    }
  }
  if (SUCCEEDED(hr) && props->savedBusTrackOrderStream) {
    IStream* order = props->savedBusTrackOrderStream;
    props->savedBusTrackOrderStream = nullptr;
    LARGE_INTEGER zero{};
    order->Seek(zero, STREAM_SEEK_SET, nullptr);
    // The result is not passed on: a damaged order leaves the tracks where they are and does not
    // fail the load.
    Project_ApplyBusTrackOrder(project, order);
    order->Release();
  }
  if (props->pendingBusRecords) {
    QzMixerEngine* engine = nullptr;
    bool graphDown = false;
    if (SUCCEEDED(hr) && SUCCEEDED(HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&engine)))) {
      for (int32_t i = 0; i < props->pendingBusRecords->count; ++i) {
        const MixerChannelRecord* record = *QzList_Item<MixerChannelRecord*>(props->pendingBusRecords, i);
        MixerChannel* channel = nullptr;
        // Records here adjust existing channels and never create one; a record whose channel is
        // missing is skipped.
        if (!record || FAILED(engine->GetChannel(record->kind, record->index, &channel))) continue;
        // The graph is taken down at the first record that has a channel, so a list without
        // matches does not interrupt it. The flag is set on S_OK alone, so the graph is brought
        // back below only if this call took it down.
        if (!graphDown) graphDown = HostMixer_SetGraphLive(FALSE, 0, 0) == S_OK;
        ApplyToChannel(*record, channel);
        StoreRouting(*record, props, props->masterBusMode == kMasterModeSurround);
        if (record->fxGraph)
          MixerChannel_ApplyFxGraphStream(channel, nullptr, engine, -1, record->fxGraph, record->fxGraphSize);
        if (record->secondGraph)
          MixerChannel_ApplyMixerGraphStream(engine, record->secondGraph, channel->GetEngineHandle(),
                                             record->secondGraphSize);
        ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeFxChain, kChangeMaskWholeChannel, channel);
        channel->Release();
      }
      engine->Release();
    }
    if (graphDown) HostMixer_SetGraphLive(TRUE, 0, 0);
    // The records are owned by the list and are deleted whether or not they could be applied.
    for (int32_t i = 0; i < props->pendingBusRecords->count; ++i)
      delete *QzList_Item<MixerChannelRecord*>(props->pendingBusRecords, i);
    QzList_Destroy(props->pendingBusRecords);
    props->pendingBusRecords = nullptr;
  }
  return hr;
}
