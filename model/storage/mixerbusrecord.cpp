/*
 * Copies a mixer channel's state into a record, streams the record both ways and applies it to a
 * channel again. Capture runs through FromBus, which resets the record, takes the plain words and
 * then gathers routes, plug-in states, graphs and components as memory streams the record owns
 * until Clear. Persist writes a header whose counts describe the tail behind it; Load takes that
 * header first and then the tail through TailReader, whose byte budget and remembered failure the
 * reading steps share. Applying finds the channel by kind and index and sets the plain parts,
 * then, for a full apply, the graphs, track sends and components.
 */
#include "model/storage/mixerbusrecord.h"

#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/storage/recordstreamio.h"

#include <cstring>
#include <new>

#include "framework/memorystream.h"
#include "framework/streampeek.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/mixergraphstream.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/hostmixer.h"
#include "model/mixer/audiographstream.h"
#include "model/automation/pan.h"
#include "model/mixer/fxenvelopes.h"

namespace {

// The strip channel of each stored level: channel bits 1, 2, 16, 32, 4, 8.
constexpr int kLevelSpeakers[6] = {0, 1, 4, 5, 2, 3};
// Tested as a bit, so a word with the top bit set counts as unassigned whatever its lower bits
// hold.
constexpr uint32_t kOutputUnassigned = 0x80000000u;
constexpr int32_t kNoInputPort = -2;
// Highest bus number that may stand under the unassigned bit in a loaded FX send or soft synth.
// TakeHeader masks that bit off first: 0xFFFFFFFF leaves 0x7FFFFFFF, above 32, and becomes 0,
// while 0x80000003 leaves 3 and is kept as it is.
constexpr uint32_t kHighestBusId = 32;
constexpr uint32_t kStoredPanTypeLast = 5;  // the pan types are 0 to 5 (film the last); another word reads as 0
constexpr int32_t kNoInputMode = 3;
constexpr uint32_t kMaxTextBytes = kMixerBusTextChars * sizeof(wchar_t);
// Bounds the header length a record may declare, since that length decides how many bytes
// ReadBusHeader skips.
constexpr uint32_t kMaxHeaderSize = 65536;
// A stored count above one of these three limits makes Load fail as malformed before the entries
// are read.
constexpr uint32_t kMaxComponents = 8;
constexpr uint32_t kMaxPluginStates = 4096;
constexpr uint32_t kMaxRoutes = 4096;
constexpr uint32_t kMaskLevelChanged = 0x808;
constexpr uint32_t kMaskPanChanged = 0x810;
constexpr ULONG kCopyChunk = 65536;
constexpr uint64_t kMaxGraphBytes = 64u << 20;

// Output ports are mixer channels too, but they are not recorded, so their kind is refused here.
bool KnownKind(int32_t kind) {
  return kind == kMixerMaster || kind == kMixerBus || kind == kMixerFxSend || kind == kMixerSoftSynth ||
         kind == kMixerVideoBus || kind == kMixerInputBus;
}

// Takes the pointer by reference and nulls it, so releasing twice does nothing the second time.
void Release(IStream*& stream) {
  if (stream) stream->Release();
  stream = nullptr;
}

HRESULT Put(IStream* s, const void* data, ULONG size) { return RecordStream_Put(s, data, size); }

HRESULT PutU32(IStream* s, uint32_t value) { return Put(s, &value, sizeof value); }

HRESULT ReadExact(IStream* s, void* data, ULONG size) { return RecordStream_ReadExact(s, data, size); }

// Byte count of a stored text with its terminator, or 0 for an empty one, which then takes no
// bytes in the tail. "Main" gives (4 + 1) * 2 = 10.
uint32_t MixerBusRecordTextBytes(const wchar_t* text) {
  return text[0] ? static_cast<uint32_t>((wcslen(text) + 1) * sizeof(wchar_t)) : 0;
}

// Seeks to the end for the length and back to the start. Callers count on that rewind, because
// their copy or read begins at the stream's current place.
HRESULT StreamLength(IStream* stream, uint64_t* length) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_END, &end);
  if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  *length = end.QuadPart;
  return hr;
}

// A stream block: a u64 byte count and the stream's bytes (absent: 0).
HRESULT PutStreamBlock(IStream* s, IStream* block) {
  uint64_t length = 0;
  HRESULT hr = block ? StreamLength(block, &length) : S_OK;
  if (SUCCEEDED(hr)) hr = Put(s, &length, sizeof length);
  if (SUCCEEDED(hr) && length) {
    ULARGE_INTEGER want{}, read{}, written{};
    want.QuadPart = length;
    hr = block->CopyTo(s, want, &read, &written);
    // CopyTo may succeed having copied less. The length is already written, so a short copy would
    // shift whatever follows the block.
    if (SUCCEEDED(hr) && written.QuadPart != length) hr = STG_E_MEDIUMFULL;
  }
  return hr;
}

// A graph's presence word and its stream block (0 and an empty block without one).
HRESULT PutGraphBlock(IStream* s, int32_t presence, IStream* graph) {
  // Word and block agree: without a stream the word is 0, and with a presence of 0 the block is
  // empty even when a stream exists. Both parts are written in either case, so the reader needs no
  // special path.
  HRESULT hr = PutU32(s, static_cast<uint32_t>(graph ? presence : 0));
  if (SUCCEEDED(hr)) hr = PutStreamBlock(s, presence ? graph : nullptr);
  return hr;
}

// The kind word a context's stream begins with; 0 when it cannot be read.
int32_t ComponentKind(IStream* component) {
  int32_t kind = 0;
  if (!component) return 0;
  LARGE_INTEGER zero{};
  ULONG read = 0;
  if (FAILED(component->Seek(zero, STREAM_SEEK_SET, nullptr)) ||
      FAILED(component->Read(&kind, sizeof kind, &read)) || read != sizeof kind)
    kind = 0;
  // Rewinds so that a later copy or load starts at the kind word again.
  component->Seek(zero, STREAM_SEEK_SET, nullptr);
  return kind;
}

HRESULT NewMemoryStream(IStream** out) {
  IQzMemoryBufferStream* made = nullptr;
  HRESULT hr = QzMemoryBufferStream_Create(&made);
  *out = made;
  return hr;
}

// Reads the tail while its byte count lasts: an item that does not fit ends
// the reading without error (older, shorter records), a read that fails ends
// it with the failure.
class TailReader {
 public:
  // The budget is the tail's stored byte count. It is compared before each read or skip, which
  // keeps a wrong length inside the tail from carrying the reading into whatever follows the
  // record.
  TailReader(IStream* stream, uint64_t budget) : s_(stream), left_(budget) {}
  // Both endings stop further reads, but Result reports only a failure: a tail that merely runs
  // out leaves S_OK, so shorter records still load.
  bool Ended() const { return ended_ || FAILED(hr_); }
  HRESULT Result() const { return hr_; }
  uint64_t Left() const { return left_; }

  bool Get(void* data, uint64_t size) {
    if (Ended()) return false;
    // Tested before reading, so an item that the tail's end cuts off is not read in part.
    if (size > left_) return End();
    hr_ = ReadExact(s_, data, static_cast<ULONG>(size));
    if (SUCCEEDED(hr_)) left_ -= size;
    return SUCCEEDED(hr_);
  }
  template <typename T>
  bool GetValue(T& value) {
    return Get(&value, sizeof value);
  }
  // A UTF-16 text of `bytes` bytes into a 260-character buffer, cut and terminated.
  bool GetText(wchar_t* text, uint32_t bytes) {
    text[0] = 0;
    if (!bytes) return true;
    // At most 520 bytes go into the buffer. Ten bytes ("Main" and its terminator) fill five
    // characters, and text[4] is set to 0 again in case the stored terminator was something else.
    // 600 bytes read 520, set text[259] to 0 and skip 80. Eleven bytes read 10 and skip 1.
    const uint32_t kept = bytes < kMaxTextBytes ? bytes : kMaxTextBytes;
    if (!Get(text, kept & ~1u)) return false;
    text[kMixerBusTextChars - 1] = 0;
    if (kept / 2 < static_cast<uint32_t>(kMixerBusTextChars)) text[kept / 2 ? kept / 2 - 1 : 0] = 0;
    // The cut part and an odd last byte are still consumed, or the next item would begin in the
    // middle of this one.
    return Skip(bytes - (kept & ~1u));
  }
  // A stream block into a new memory stream (null for an empty block).
  bool GetStreamBlock(IStream** out) {
    *out = nullptr;
    uint64_t length = 0;
    if (!GetValue(length)) return false;
    // Compared before allocating, so a damaged length cannot ask for a copy larger than the tail.
    if (length > left_) return End();
    // An empty block succeeds with a null stream, so callers tell it from an ended tail by the
    // return value, not by the pointer.
    if (!length) return true;
    HRESULT hr = NewMemoryStream(out);
    uint8_t* chunk = SUCCEEDED(hr) ? new (std::nothrow) uint8_t[kCopyChunk] : nullptr;
    if (SUCCEEDED(hr) && !chunk) hr = E_OUTOFMEMORY;
    // Copies in pieces so that one small buffer serves blocks of any size: 150000 bytes go as
    // 65536, 65536 and 18928.
    for (uint64_t done = 0; SUCCEEDED(hr) && done < length;) {
      const ULONG piece = static_cast<ULONG>(length - done < kCopyChunk ? length - done : kCopyChunk);
      if (!Get(chunk, piece)) hr = FAILED(hr_) ? hr_ : QZ_E_SHORTRECORD;
      if (SUCCEEDED(hr)) hr = Put(*out, chunk, piece);
      done += piece;
    }
    delete[] chunk;
    if (FAILED(hr)) {
      Release(*out);
      // A failed allocation or write is noted in hr_ as well, so callers that ignore the return
      // value still see it through Ended and Result.
      if (SUCCEEDED(hr_)) hr_ = hr;
      return false;
    }
    return true;
  }
  // True when the next 32-bit word is `tag` (nothing is consumed).
  bool AtTag(uint32_t tag) {
    if (Ended() || left_ < sizeof(uint32_t)) return false;
    uint32_t word = 0;
    ULONG got = 0;
    if (FAILED(s_->Read(&word, sizeof word, &got))) return false;
    LARGE_INTEGER back;
    // Steps back by the bytes really read, also after a partial read, so the place in the stream
    // and left_ still agree.
    back.QuadPart = -static_cast<LONGLONG>(got);
    s_->Seek(back, STREAM_SEEK_CUR, nullptr);
    return got == sizeof word && word == tag;
  }
  bool Skip(uint64_t size) {
    if (!size) return true;
    if (size > left_) return End();
    LARGE_INTEGER by;
    by.QuadPart = static_cast<LONGLONG>(size);
    hr_ = s_->Seek(by, STREAM_SEEK_CUR, nullptr);
    if (SUCCEEDED(hr_)) left_ -= size;
    return SUCCEEDED(hr_);
  }

 private:
  bool End() {
    // hr_ stays S_OK because running out is not a failure. The false lets a caller end the reading
    // and leave in one statement.
    ended_ = true;
    return false;
  }
  IStream* s_;
  uint64_t left_;
  bool ended_ = false;
  HRESULT hr_ = S_OK;
};

// Route entries of a channel's sends, or of other channels' sends to it.
HRESULT WriteRoute(IStream* s, int32_t kind, int32_t index, const QzMixerSend& send) {
  // The entry size is written twice, in front of the form and inside it; ApplyRoutes compares the
  // two to recognise a damaged entry.
  MixerRouteForm form{kMixerRouteEntrySize, kind, index, static_cast<float>(send.level), send.preVolume ? 1u : 0u,
                      send.value, {send.words[0], send.words[1]}};
  HRESULT hr = PutU32(s, kMixerRouteEntrySize);
  if (SUCCEEDED(hr)) hr = Put(s, &form, sizeof form);
  return hr;
}

HRESULT OwnRoutes(const MixerChannel* bus, IStream** out, uint32_t* count) {
  *count = 0;
  const QzMixerChannelParams params = bus->GetParams();
  // Without sends the stream stays null, which Persist writes as an empty block.
  if (params.sendCount <= 0) return S_OK;
  HRESULT hr = NewMemoryStream(out);
  for (int32_t i = 0; SUCCEEDED(hr) && i < params.sendCount; ++i) {
    const QzMixerSend& send = params.sends[i];
    hr = WriteRoute(*out, send.targetKind, send.targetIndex, send);
    // Raised only after a successful write, so the count matches the entries in the stream.
    if (SUCCEEDED(hr)) ++*count;
  }
  return hr;
}

// Collects what other channels send to this bus by asking each channel of the mixer for a send to
// the bus's kind and index. The entry names the sending channel, not the target: a send from FX
// send 3 is stored with that channel's kind and index 3.
HRESULT RoutesIn(const MixerChannel* bus, IStream** out, uint32_t* count) {
  *count = 0;
  QzMixer* mixer = bus->GetMixer();
  if (!mixer) return S_OK;
  HRESULT hr = S_OK;
  for (int32_t i = 0; SUCCEEDED(hr) && i < mixer->GetObjectCount(); ++i) {
    const MixerChannel* from = mixer->GetObject(i);
    QzMixerSend send{};
    // The bus itself is passed over because its own sends are the business of OwnRoutes.
    if (!from || from == bus || !from->GetSend(bus->GetKind(), bus->GetIndex(), &send)) continue;
    if (!*out) hr = NewMemoryStream(out);
    if (SUCCEEDED(hr)) hr = WriteRoute(*out, from->GetKind(), from->GetIndex(), send);
    if (SUCCEEDED(hr)) ++*count;
  }
  return hr;
}

// Applies route entries in order; a damaged entry or a missing channel ends it.
void ApplyRoutes(IStream* routes, uint32_t count, MixerChannel* bus, bool incoming) {
  // For own routes the entry names the target, and the send is set on the bus. For incoming routes
  // the roles turn: the entry names the sender, which is looked up in the mixer, and the bus's
  // kind and index become the target. Entries applied before the loop ends early stay applied.
  if (!routes) return;
  LARGE_INTEGER zero{};
  if (FAILED(routes->Seek(zero, STREAM_SEEK_SET, nullptr))) return;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t size = 0;
    MixerRouteForm form{};
    ULONG got = 0;
    if (FAILED(routes->Read(&size, sizeof size, &got)) || got != sizeof size) return;
    if (FAILED(routes->Read(&form, sizeof form, &got)) || got != sizeof form || size != form.size) return;
    MixerChannel* target = bus;
    int32_t kind = form.routeKind, index = form.routeIndex;
    if (incoming) {
      target = bus->GetMixer() ? bus->GetMixer()->FindChannel(form.routeKind, form.routeIndex) : nullptr;
      if (!target) return;
      kind = bus->GetKind();
      index = bus->GetIndex();
    }
    if (FAILED(target->SetSendLevel(kind, index, form.level))) return;
    if (FAILED(target->SetSendValue(kind, index, form.value, form.words[0], form.words[1]))) return;
    if (FAILED(target->SetSendPreVolume(kind, index, form.preVolume != 0 ? TRUE : FALSE))) return;
  }
}

// Each plug-in of the chain saves itself into its own memory stream.
HRESULT SavePluginStates(void* chain, std::vector<IStream*>* states) {
  // The n-th stream belongs to the n-th filter that is not a position filter. LoadPluginStates
  // counts the same way, so a filter without IPersistStream still gets a stream, an empty one, to
  // keep the later ones in step.
  if (!chain) return S_OK;
  CQzAudioFilterEnum* filters = nullptr;
  HRESULT hr = static_cast<CQzAudioGraph*>(chain)->EnumFilters(&filters);
  if (FAILED(hr) || !filters) return hr;
  IQzAudioFilter* filter = nullptr;
  ULONG fetched = 0;
  while (SUCCEEDED(hr) && filters->Next(1, &filter, &fetched) == S_OK && fetched == 1) {
    if (!filter->IsPositionFilter()) {
      IStream* state = nullptr;
      hr = NewMemoryStream(&state);
      IPersistStream* persist = nullptr;
      if (SUCCEEDED(hr) && SUCCEEDED(filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)))) {
        hr = persist->Save(state, TRUE);
        persist->Release();
      }
      if (SUCCEEDED(hr)) {
        try {
          // From here the vector owns the stream, and nulling the local keeps the release below
          // from dropping it. When push_back throws, the local is still set and is released there.
          states->push_back(state);
          state = nullptr;
        } catch (const std::bad_alloc&) {
          hr = E_OUTOFMEMORY;
        }
      }
      if (state) state->Release();
    }
    filter->Release();
  }
  filters->Release();
  return hr;
}

void LoadPluginStates(void* chain, const std::vector<IStream*>& states) {
  if (!chain || states.empty()) return;
  CQzAudioFilterEnum* filters = nullptr;
  if (FAILED(static_cast<CQzAudioGraph*>(chain)->EnumFilters(&filters)) || !filters) return;
  IQzAudioFilter* filter = nullptr;
  ULONG fetched = 0;
  size_t n = 0;
  // Stops at whichever runs out first, so with a chain longer or shorter than the stored list only
  // the matching front part is loaded.
  while (n < states.size() && filters->Next(1, &filter, &fetched) == S_OK && fetched == 1) {
    if (!filter->IsPositionFilter()) {
      IStream* state = states[n++];
      uint64_t length = 0;
      IPersistStream* persist = nullptr;
      // StreamLength leaves the stream at its start, where Load has to begin. A null or empty
      // state leaves the plug-in as it is, but n has already moved on, so the next state meets the
      // next plug-in.
      if (state && SUCCEEDED(StreamLength(state, &length)) && length &&
          SUCCEEDED(filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)))) {
        persist->Load(state);
        persist->Release();
      }
    }
    filter->Release();
  }
  filters->Release();
}

HRESULT SaveGraph(void* graph, int32_t* presence, IStream** out) {
  *presence = graph ? 1 : 0;
  if (!graph) return S_OK;
  uint32_t size = 0;
  return MixerGraph_SaveToStream(graph, out, &size);
}

// A stored graph stream as the graph stream form: an image behind its u32
// length, or the form itself.
HRESULT GraphBytes(IStream* graph, int32_t presence, uint32_t* size) {
  // Leaves the stream at the first byte of the graph itself, since ApplyToChannel passes stream
  // and size on: past the u32 length for an image, at the start otherwise. An image stream of 1004
  // bytes may declare at most 1000.
  uint64_t length = 0;
  HRESULT hr = StreamLength(graph, &length);
  if (FAILED(hr)) return hr;
  if (presence == kMixerGraphPresenceImage) {
    uint32_t declared = 0;
    ULONG got = 0;
    hr = graph->Read(&declared, sizeof declared, &got);
    // The short read is tested first: only with four bytes present can the subtraction not wrap
    // round.
    if (FAILED(hr) || got != sizeof declared || declared > length - sizeof declared) return QZ_E_MALFORMED;
    *size = declared;
    return S_OK;
  }
  // The limit also keeps the cast to 32 bits exact.
  if (length > kMaxGraphBytes) return QZ_E_MALFORMED;
  *size = static_cast<uint32_t>(length);
  return S_OK;
}

// True when `current` saves to the `size` bytes at the stream's place (the
// place is kept).
bool GraphHolds(void* current, IStream* stored, uint32_t size) {
  // Saves the current graph to a scratch stream and compares the lengths, then the bytes. A
  // failure on the way counts as different, so the caller sets the stored graph again instead of
  // trusting an unfinished comparison.
  if (!current || !size) return false;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER at{};
  if (FAILED(stored->Seek(zero, STREAM_SEEK_CUR, &at))) return false;
  IStream* saved = nullptr;
  uint64_t length = 0;
  bool same = SUCCEEDED(NewMemoryStream(&saved)) &&
              SUCCEEDED(AudioGraphStream_Save(static_cast<CQzAudioGraph*>(current), saved)) &&
              SUCCEEDED(StreamLength(saved, &length)) && length == size;
  uint8_t* mine = same ? new (std::nothrow) uint8_t[size] : nullptr;
  uint8_t* theirs = same ? new (std::nothrow) uint8_t[size] : nullptr;
  same = same && mine && theirs && SUCCEEDED(ReadExact(saved, mine, size)) &&
         SUCCEEDED(ReadExact(stored, theirs, size)) && std::memcmp(mine, theirs, size) == 0;
  delete[] mine;
  delete[] theirs;
  if (saved) saved->Release();
  LARGE_INTEGER back{};
  // Back to where the caller had it: after a mismatch the same stream is handed on to build the
  // graph from.
  back.QuadPart = static_cast<LONGLONG>(at.QuadPart);
  stored->Seek(back, STREAM_SEEK_SET, nullptr);
  return same;
}

// On success the caller holds a reference to the bus and one to the engine and must release both;
// on failure it holds neither.
HRESULT FindBus(int32_t kind, int32_t index, QzMixerEngine** engine, MixerChannel** bus) {
  *bus = nullptr;
  *engine = nullptr;
  if (!KnownKind(kind)) return E_UNEXPECTED;
  HRESULT hr = HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(engine));
  if (FAILED(hr)) return hr;
  // The master and the video bus are looked up at index 0 whatever index the caller passed.
  hr = (*engine)->GetChannel(kind, kind == kMixerMaster || kind == kMixerVideoBus ? 0 : index, bus);
  if (FAILED(hr)) {
    (*engine)->Release();
    *engine = nullptr;
  }
  return hr;
}

}  // namespace

void MixerBusRecord::Init() {
  Clear();
  kind = index = 0;
  undoForm = FALSE;
  flagsKept = outputAssignment = 0;
  std::memset(recordWords, 0, sizeof recordWords);
  inputPortPair[0] = inputPortPair[1] = 0;
  text1[0] = text2[0] = text3[0] = text4[0] = 0;
  busNumber = secondWord = fxChainPosition = 0;
  for (double& level : levels) level = 1.0;
  for (double& level : inputLevels) level = 1.0;
  std::memset(switches, 0, sizeof switches);
  std::memset(panValues, 0, sizeof panValues);
  std::memset(panWords, 0, sizeof panWords);
  deviceFirstWord = 0;
  deviceWords[0] = deviceWords[1] = 0;
  graphPresence[0] = graphPresence[1] = 0;
  graphsInUndoForm = FALSE;
}

// Releases what the record owns and empties the lists, so it can run on a record that is already
// empty. Plain words such as kind and index keep their values; Init resets those. pluginStates may
// hold null for an empty stored state, hence the test in its loop.
void MixerBusRecord::Clear() {
  for (IStream*& s : routes) Release(s);
  routeCount[0] = routeCount[1] = 0;
  for (IStream* c : components)
    if (c) c->Release();
  components.clear();
  for (IStream* s : pluginStates)
    if (s) s->Release();
  pluginStates.clear();
  for (wchar_t*& text : deviceTexts) {
    delete[] text;
    text = nullptr;
  }
  Release(deviceState);
  for (IStream*& s : graphs) Release(s);
  Release(trackSends);
  std::memset(device, 0, sizeof device);
  device[0] = static_cast<uint8_t>(kMixerDeviceDescriptorSize);
}

HRESULT MixerBusRecord::FromMasterBus(const QZAUDIOPROPS* props, MixerChannel* master) {
  const uint32_t front = props ? static_cast<uint32_t>(props->masterOutputs[0]) : 0;
  return FromBus(props, kMixerMaster, 0, front, kNoInputPort, master);
}

HRESULT MixerBusRecord::FromListedBus(const QZAUDIOPROPS* props, MixerChannel* bus) {
  if (!bus) return E_INVALIDARG;
  const int32_t busKind = bus->GetKind();
  if (busKind == kMixerMaster) return FromMasterBus(props, bus);
  // A plain bus numbers itself from 1, the record and the routing table from 0: bus 5 is stored
  // with index 4 and takes busOutputs[4]. FX sends, soft synths and input buses use the channel's
  // number unchanged.
  const int32_t n = bus->GetIndex();
  // The routing word of entry i of a table of `size` words, unassigned outside it.
  const auto word = [](const uint32_t* table, int32_t size, int32_t i) {
    // A project without audio properties passes a null table here and gets the unassigned word
    // too.
    return table && i >= 0 && i < size ? table[i] : kOutputUnassigned;
  };
  switch (busKind) {
    case kMixerBus:
      return FromBus(props, busKind, n - 1, word(props ? props->busOutputs : nullptr, 32, n - 1), kNoInputPort, bus);
    case kMixerFxSend:
      return FromBus(props, busKind, n, word(props ? props->fxSendOutputs : nullptr, 128, n), kNoInputPort, bus);
    case kMixerSoftSynth:
      return FromBus(props, busKind, n, word(props ? props->softSynthOutputs : nullptr, 128, n), kNoInputPort, bus);
    case kMixerInputBus: {
      const int32_t port = props && n >= 0 && n < 32 ? props->inputBusInputPorts[n] : kNoInputPort;
      return FromBus(props, busKind, n, word(props ? props->inputBusOutputs : nullptr, 32, n), port, bus);
    }
    case kMixerVideoBus:
      return FromBus(props, busKind, 0, props ? static_cast<uint32_t>(props->videoBusOutput) : 0, kNoInputPort, bus);
    default: return E_UNEXPECTED;
  }
}

HRESULT MixerBusRecord::FromBus(const QZAUDIOPROPS* props, int32_t busKind, int32_t busIndex, uint32_t output,
                                int32_t portWord, MixerChannel* bus) {
  Init();
  if (!KnownKind(busKind)) return E_UNEXPECTED;
  QzMixerEngine* engine = nullptr;
  // A bus passed in is borrowed. One looked up here comes with references, and a set engine marks
  // that case for the releases at the end.
  if (!bus) {
    HRESULT hr = FindBus(busKind, busIndex, &engine, &bus);
    if (FAILED(hr)) return hr == QZ_E_NOTFOUND ? E_UNEXPECTED : hr;
  }
  kind = busKind;
  index = busIndex;
  outputAssignment = output;
  if (kind == kMixerMaster) {
    // The master's words come from the channel itself and replace the output passed in. The masks
    // are pairs of channel bits: 3 is 1 + 2, 12 is 4 + 8 and 48 is 16 + 32.
    outputAssignment = static_cast<uint32_t>(bus->GetOutput(3));
    recordWords[0] = static_cast<uint32_t>(bus->GetOutput(12));
    recordWords[1] = static_cast<uint32_t>(bus->GetOutput(48));
  } else if (kind == kMixerVideoBus && props) {
    outputAssignment = static_cast<uint32_t>(props->videoBusOutput);
  }
  if (kind == kMixerInputBus) recordWords[2] = static_cast<uint32_t>(portWord);
  if (kind == kMixerBus || kind == kMixerInputBus) {
    bus->GetInputPort(&inputPortPair[0], &inputPortPair[1]);
  } else {
    // Kinds without an input port store the same pair that ReadBusHeader assumes when a header
    // lacks it.
    inputPortPair[0] = kNoInputPort;
    inputPortPair[1] = kNoInputMode;
  }
  // text1 takes the name of the output port, only for an assigned output inside the port list. The
  // unassigned bit is tested first, so the cast to a signed index cannot turn negative.
  if (!(outputAssignment & kOutputUnassigned) && kind != kMixerVideoBus && props && props->outputPorts &&
      static_cast<int32_t>(outputAssignment) < props->outputPorts->count) {
    if (const MixerChannel* port = *QzList_Item<MixerChannel*>(props->outputPorts, static_cast<int>(outputAssignment)))
      wcsncpy(text1, port->GetName(), kMixerBusTextChars - 1);
  }
  wcsncpy(text4, bus->GetName(), kMixerBusTextChars - 1);
  busNumber = bus->GetIndex();
  secondWord = bus->GetTimelinePosition();
  // The master stores six levels, the others two, with the rest left at 1.0 from Init.
  // kLevelSpeakers fixes the order: levels[2] comes from strip channel 4, and ApplyPartsTo returns
  // it with the mask 1 << 4 = 16.
  const int used = kind == kMixerMaster ? 6 : 2;
  for (int i = 0; i < used; ++i) levels[i] = bus->GetLevel(kLevelSpeakers[i]);
  inputLevels[0] = bus->GetInputLevel(0);
  inputLevels[1] = bus->GetInputLevel(1);
  // The switches are stored inverted, so a set one means not muted or not soloed; ApplyPartsTo
  // inverts them back.
  switches[0] = !bus->GetMute();
  switches[1] = !bus->GetSolo();
  switches[2] = !bus->Controls().muted;
  const QzMixerPan pan = bus->GetPan();
  // The order is that of SetPan's first five arguments, which ApplyPartsTo fills straight from the
  // stored array.
  const float values[5] = {pan.x, pan.y, pan.depth, pan.center, pan.w};
  std::memcpy(panValues, values, sizeof panValues);
  panWords[0] = static_cast<uint32_t>(pan.mode);
  panWords[1] = pan.extra;  // the pan type, which the channel keeps there as well
  fxChainPosition = bus->Controls().fxChainPosition;
  // From here on the steps allocate and can fail. Each runs only after the one before succeeded,
  // and a failure clears the record at the end, so no partial set of streams is left.
  HRESULT hr = OwnRoutes(bus, &routes[0], &routeCount[0]);
  if (SUCCEEDED(hr)) hr = RoutesIn(bus, &routes[1], &routeCount[1]);
  if (SUCCEEDED(hr)) hr = SavePluginStates(bus->GetFxChain(), &pluginStates);
  if (SUCCEEDED(hr)) hr = SaveGraph(bus->GetFxChain(), &graphPresence[0], &graphs[0]);
  if (SUCCEEDED(hr)) hr = SaveGraph(bus->GetSecondGraph(), &graphPresence[1], &graphs[1]);
  if (SUCCEEDED(hr)) hr = SaveComponents(bus);
  if (engine) {
    bus->Release();
    engine->Release();
  }
  if (FAILED(hr)) Clear();
  return hr;
}

HRESULT MixerBusRecord::ApplyPartsTo(MixerChannel* bus, const tQZLIST* /*channels*/, uint32_t parts) const {
  if (!bus) return E_INVALIDARG;
  // An empty stored name leaves the channel's name alone.
  if ((parts & kBusPartTexts) && text4[0]) bus->SetName(text4);
  // Runs whatever the mask asks for, even when it names only routes.
  LoadPluginStates(bus->GetFxChain(), pluginStates);
  if (parts & kBusPartLevels) {
    const int used = kind == kMixerMaster ? 6 : 2;
    for (int i = 0; i < used; ++i) bus->SetLevel(levels[i], 1u << kLevelSpeakers[i]);
    bus->SetInputLevel(inputLevels[0], 0x1);
    bus->SetInputLevel(inputLevels[1], 0x2);
    bus->SetPan(panValues[0], panValues[1], panValues[2], panValues[3], panValues[4],
                static_cast<int32_t>(panWords[0]), panWords[1]);
    // The pan type the mix plays the bus with; a word past the types is the first.
    bus->Controls().panType = panWords[1] <= kStoredPanTypeLast ? static_cast<int32_t>(panWords[1]) : 0;
    bus->SetMute(!switches[0]);
    bus->SetSolo(!switches[1]);
    bus->Controls().muted = !switches[2];
  }
  // ApplyToChannel names neither route part in its mask, so a full apply leaves the sends alone;
  // they are set for a caller that asks for these parts.
  if (parts & kBusPartOwnRoutes) ApplyRoutes(routes[0], routeCount[0], bus, false);
  if (parts & kBusPartRoutesIn) ApplyRoutes(routes[1], routeCount[1], bus, true);
  // A position below -1 is raised to -1, so a stored -5 sets -1.
  if (parts & kBusPartSecondWord) bus->SetTimelinePosition(secondWord < -1 ? -1 : secondWord);
  return S_OK;
}

HRESULT MixerBusRecord::SaveComponents(MixerChannel* bus) {
  tQZLIST* list = nullptr;
  // A channel without a context list simply has no components, which is no error.
  if (!bus || FAILED(bus->GetContextList(&list)) || !list) return S_OK;
  // By kind, whatever order the list has: the same state writes the same bytes.
  for (const int32_t kept : {kContextBusTrack, kContextMixerStrip}) {
    for (int32_t i = 0; i < list->count; ++i) {
      SProjBusContext* context = *QzList_Item<SProjBusContext*>(list, i);
      if (!context || context->kind != kept) continue;
      IStream* stream = nullptr;
      HRESULT hr = NewMemoryStream(&stream);
      if (SUCCEEDED(hr))
        hr = kept == kContextBusTrack ? static_cast<STrackViewBusContext*>(context)->Save(stream)
                                      : context->SaveKind(stream);
      if (SUCCEEDED(hr)) {
        try {
          components.push_back(stream);
          stream = nullptr;
        } catch (const std::bad_alloc&) {
          hr = E_OUTOFMEMORY;
        }
      }
      if (stream) stream->Release();
      // Components saved before the failure stay in the list; FromBus sees the failure and clears
      // them.
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

HRESULT MixerBusRecord::ApplyComponents(QZPROJECT* project, MixerChannel* bus) const {
  HRESULT result = S_OK;
  for (IStream* stream : components) {
    if (!stream || !bus) continue;
    LARGE_INTEGER zero{};
    // Rewound on each use, so one record can be applied several times.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ChannelComponentLoadArgs load{project, stream, bus, 0, FALSE};
    const HRESULT hr = Channel_LoadComponent(&load);
    // Keeps the first failure but goes on, so one component that does not load does not hold back
    // the others.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

HRESULT MixerBusRecord::ApplyParts(QZPROJECT* project, uint32_t parts) const {
  if (!project) return E_INVALIDARG;
  QzMixerEngine* engine = nullptr;
  MixerChannel* bus = nullptr;
  HRESULT hr = FindBus(kind, index, &engine, &bus);
  if (FAILED(hr)) return hr;
  hr = ApplyPartsTo(bus, project->audioProps ? project->audioProps->channels : nullptr, parts);
  // Loading a component takes the project, which ApplyPartsTo does not receive, so this part is
  // handled here.
  if (SUCCEEDED(hr) && (parts & kBusPartPluginContexts)) hr = ApplyComponents(project, bus);
  bus->Release();
  engine->Release();
  return hr;
}

HRESULT MixerBusRecord::ApplyToBus(QZPROJECT* project, BOOL notify) const {
  if (!project) return E_INVALIDARG;
  QzMixerEngine* engine = nullptr;
  MixerChannel* bus = nullptr;
  HRESULT hr = FindBus(kind, index, &engine, &bus);
  if (FAILED(hr)) return hr;
  hr = ApplyToChannel(project, engine, bus, notify);
  bus->Release();
  engine->Release();
  return hr;
}

HRESULT MixerBusRecord::ApplyToChannel(QZPROJECT* project, QzMixerEngine* engine, MixerChannel* bus,
                                       BOOL notify) const {
  if (!project || !engine || !bus) return E_INVALIDARG;
  HRESULT hr = S_OK;
  // An output port this machine does not have becomes unassigned (the
  // default port for the master and the video bus).
  uint32_t output = outputAssignment;
  // The mixer's ports: the project's port list may be between rebuilds.
  const int32_t ports = engine->CountChannels(kMixerOutputPort);
  // Port numbers run from 0, so with four ports number 5 does not exist: a plain bus becomes
  // unassigned, while the master takes port 0.
  if (!(output & kOutputUnassigned) && static_cast<int32_t>(output) >= ports)
    output = kind == kMixerMaster || kind == kMixerVideoBus ? 0 : kOutputUnassigned;
  if (static_cast<uint32_t>(bus->GetOutput(3)) != output) bus->SetOutput(output, 3);
  if (kind == kMixerMaster) {
    bus->SetOutput(recordWords[0], 12);
    bus->SetOutput(recordWords[1], 48);
  }
  if (kind == kMixerBus || kind == kMixerInputBus) bus->SetInputPort(inputPortPair[0], inputPortPair[1]);
  QzMixerChannelParams before{};
  // Taken before levels and pan are set, so the comparison at the end sees what this call changed.
  if (notify) before = bus->GetParams();
  ApplyPartsTo(bus, project->audioProps ? project->audioProps->channels : nullptr,
               kBusPartTexts | kBusPartLevels | kBusPartDevice | kBusPartSecondWord);
  bus->Controls().fxChainPosition = fxChainPosition;
  bool graphsSet = false;
  // Pass 0 is the FX chain, pass 1 the channel's second graph. ApplyPartsTo has already loaded the
  // plug-in states into the current chain, so a chain that differed only in those can compare
  // equal below and stay.
  for (int g = 0; g < 2 && SUCCEEDED(hr); ++g) {
    if (!graphs[g] || !graphPresence[g]) continue;
    uint32_t size = 0;
    // Also places the stream at the graph's first byte, where the calls below start reading.
    hr = GraphBytes(graphs[g], graphPresence[g], &size);
    // A graph the channel already holds stays: its plug-ins (and the windows
    // showing them) are not made again.
    if (SUCCEEDED(hr) && GraphHolds(g == 0 ? bus->GetFxChain() : bus->GetSecondGraph(), graphs[g], size)) continue;
    if (SUCCEEDED(hr) && g == 0) hr = MixerChannel_ApplyFxGraphStream(bus, nullptr, engine, -1, graphs[g], size);
    if (SUCCEEDED(hr) && g == 1)
      hr = MixerChannel_ApplyMixerGraphStream(engine, graphs[g], bus->GetEngineHandle(), size);
    graphsSet = graphsSet || SUCCEEDED(hr);
  }
  // The bus's plug-in envelopes follow their plug-ins to their new places.
  if (SUCCEEDED(hr) && graphsSet) Bus_MatchFxEnvelopes(project, bus);
  if (SUCCEEDED(hr)) hr = ApplyTrackSends(project);
  if (SUCCEEDED(hr)) hr = ApplyComponents(project, bus);
  if (notify) {
    const QzMixerChannelParams after = bus->GetParams();
    // Bit i stands for strip channel i, so a change on channels 0 and 1 gives 3. The bytes of the
    // levels are compared, so even the smallest difference counts.
    uint32_t changedChannels = 0;
    for (int i = 0; i < kMixerStripChannels; ++i)
      if (std::memcmp(&before.level[i], &after.level[i], sizeof before.level[i]) != 0) changedChannels |= 1u << i;
    const bool panChanged = before.pan.x != after.pan.x || before.pan.y != after.pan.y || before.pan.w != after.pan.w;
    // A surround master reports which channels moved; other cases report the bus as a whole,
    // without the channel bits.
    const bool surroundMaster = kind == kMixerMaster && Project_GetMasterBusMode(project) == kMasterModeSurround;
    if (changedChannels && surroundMaster)
      ControlSurface_NotifyChannelChange(bus, static_cast<int32_t>(changedChannels), kChangeScopeValues,
                                         kMaskLevelChanged);
    else if (changedChannels)
      ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kMaskLevelChanged, bus);
    if (panChanged) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kMaskPanChanged, bus);
    Project_ConvertPanToSurround(project);
  }
  return hr;
}

HRESULT MixerBusRecord::Persist(IStream* stream, BOOL withTrackSends, const QZPROJECT* project) const {
  if (!stream) return E_INVALIDARG;
  // Only whether a project is given matters here. With one the record takes the undo form, which
  // omits a soft synth's device and the track sends and keeps the graphs only when
  // graphsInUndoForm is set.
  const bool undo = project != nullptr;
  MixerBusHeaderForm h{};
  h.flags = kMixerBusVersion | kMixerBusFlagsWritten | (undo ? kMixerBusFlagUndoForm : 0);
  h.headerSize = kMixerBusHeaderSize;
  h.kind = kind;
  h.outputAssignment = h.outputAssignmentAgain = outputAssignment;
  h.busNumber = busNumber;
  std::memcpy(h.levels, levels, sizeof h.levels);
  std::memcpy(h.inputLevels, inputLevels, sizeof h.inputLevels);
  std::memcpy(h.switches, switches, sizeof h.switches);
  std::memcpy(h.panValues, panValues, sizeof h.panValues);
  std::memcpy(h.panWords, panWords, sizeof h.panWords);
  // The tail's texts follow without separators in the order 1 to 4, so the reader depends on these
  // counts to part them. An empty text has count 0 and no bytes.
  h.text1Bytes = MixerBusRecordTextBytes(text1);
  h.text2Bytes = MixerBusRecordTextBytes(text2);
  h.text3Bytes = MixerBusRecordTextBytes(text3);
  h.text4Bytes = MixerBusRecordTextBytes(text4);
  h.pluginStateCount = static_cast<uint32_t>(pluginStates.size());
  h.fxChainPosition = fxChainPosition;
  h.secondWord = secondWord;
  h.inputPortPair[0] = inputPortPair[0];
  h.inputPortPair[1] = inputPortPair[1];
  std::memcpy(h.recordWords, recordWords, sizeof h.recordWords);

  // The tail goes into a memory stream first: its length leads it.
  IStream* tail = nullptr;
  // Nothing reaches the caller's stream until the tail is complete, so a failure while building it
  // writes no partial record.
  HRESULT hr = NewMemoryStream(&tail);
  if (SUCCEEDED(hr)) hr = Put(tail, text1, h.text1Bytes);
  if (SUCCEEDED(hr)) hr = Put(tail, text2, h.text2Bytes);
  if (SUCCEEDED(hr)) hr = Put(tail, text3, h.text3Bytes);
  if (SUCCEEDED(hr)) hr = Put(tail, text4, h.text4Bytes);
  // First the own routes, then the incoming ones. Both pairs of count and block are written even
  // when empty, because the reader takes two.
  for (int r = 0; r < 2 && SUCCEEDED(hr); ++r) {
    hr = PutU32(tail, routeCount[r]);
    if (SUCCEEDED(hr)) hr = PutStreamBlock(tail, routes[r]);
  }
  for (size_t i = 0; i < pluginStates.size() && SUCCEEDED(hr); ++i) hr = PutStreamBlock(tail, pluginStates[i]);
  if (!undo) {
    if (SUCCEEDED(hr) && kind == kMixerSoftSynth) {
      MixerBusDeviceForm d{kMixerBusDeviceSize, deviceFirstWord, {}, {deviceWords[0], deviceWords[1]}};
      // The byte counts belong to the form, so they are worked out before the form is written and
      // the texts follow it. A null text counts 0 and is left out.
      for (int t = 0; t < 3; ++t) d.textBytes[t] = deviceTexts[t] ? MixerBusRecordTextBytes(deviceTexts[t]) : 0;
      hr = PutU32(tail, kMixerBusDeviceSize);
      if (SUCCEEDED(hr)) hr = Put(tail, &d, sizeof d);
      for (int t = 0; t < 3 && SUCCEEDED(hr); ++t)
        if (d.textBytes[t]) hr = Put(tail, deviceTexts[t], d.textBytes[t]);
      if (SUCCEEDED(hr)) hr = PutStreamBlock(tail, deviceState);
    }
    for (int g = 0; g < 2 && SUCCEEDED(hr); ++g) hr = PutGraphBlock(tail, graphPresence[g], graphs[g]);
    // This block has no tag of its own. Load tells it from the component list that may follow by
    // looking for that list's tag.
    if (SUCCEEDED(hr) && withTrackSends) hr = PutStreamBlock(tail, trackSends);
  } else if (graphsInUndoForm && SUCCEEDED(hr)) {
    // Graphs are optional in the undo form, so a tag announces them; without it Load goes straight
    // on to the components.
    hr = PutU32(tail, kMixerBusGraphsTag);
    for (int g = 0; g < 2 && SUCCEEDED(hr); ++g) hr = PutGraphBlock(tail, graphPresence[g], graphs[g]);
  }
  // The mixer strips' state (selection, display modes) is the project's, not
  // an edit's: undo records leave it out.
  std::vector<IStream*> stored;
  // The list borrows its pointers: the component streams stay with the record and are not released
  // here.
  try {
    for (IStream* component : components)
      if (!undo || ComponentKind(component) != kContextMixerStrip) stored.push_back(component);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  // An empty list writes no tag, and Load then finds nothing to read.
  if (SUCCEEDED(hr) && !stored.empty()) {
    hr = PutU32(tail, kMixerBusComponentsTag);
    if (SUCCEEDED(hr)) hr = PutU32(tail, static_cast<uint32_t>(stored.size()));
    for (size_t i = 0; i < stored.size() && SUCCEEDED(hr); ++i) hr = PutStreamBlock(tail, stored[i]);
  }
  uint64_t tailLength = 0;
  if (SUCCEEDED(hr)) hr = StreamLength(tail, &tailLength);
  // The tail's length is stored in 32 bits, so a longer tail has to fail before the header goes
  // out.
  if (SUCCEEDED(hr) && tailLength > 0xFFFFFFFFull) hr = E_OUTOFMEMORY;
  // The order on the stream is header size, header, tail length, tail. StreamLength has already
  // rewound the tail for the copy.
  if (SUCCEEDED(hr)) hr = PutU32(stream, kMixerBusHeaderSize);
  if (SUCCEEDED(hr)) hr = Put(stream, &h, sizeof h);
  if (SUCCEEDED(hr)) hr = PutU32(stream, static_cast<uint32_t>(tailLength));
  if (SUCCEEDED(hr) && tailLength) {
    ULARGE_INTEGER want{}, read{}, written{};
    want.QuadPart = tailLength;
    hr = tail->CopyTo(stream, want, &read, &written);
    if (SUCCEEDED(hr) && written.QuadPart != tailLength) hr = STG_E_MEDIUMFULL;
  }
  if (tail) tail->Release();
  return hr;
}

namespace {

// The header in any of its lengths (the shorter ones take the defaults of
// the words they lack) and the tail's byte count after it.
HRESULT ReadBusHeader(IStream* stream, MixerBusHeaderForm* header, uint32_t* tailBytes) {
  MixerBusHeaderForm& h = *header;
  h = MixerBusHeaderForm{};
  // Defaults go in first and the stored bytes over them, so words that a shorter header lacks keep
  // a usable value, such as no input port or a level of 1.0.
  h.secondWord = -1;
  h.inputPortPair[0] = kNoInputPort;
  h.inputPortPair[1] = kNoInputMode;
  for (double& level : h.levels) level = 1.0;
  for (double& level : h.inputLevels) level = 1.0;
  uint32_t first = 0;
  HRESULT hr = ReadExact(stream, &first, sizeof first);
  if (FAILED(hr)) return hr;
  uint32_t headerBytes, skipBytes = 0;
  uint8_t* into = reinterpret_cast<uint8_t*>(&h);
  // The first word tells the two layouts apart: version 2 starts with its flags word, compared
  // without the top bit, while the other layout starts with the header's length. In version 2 that
  // word is already the form's first field, so reading resumes four bytes into the form.
  if ((first & 0x7FFFFFFFu) == kMixerBusVersionV2) {
    h.flags = first;
    into += sizeof first;
    headerBytes = kMixerBusHeaderSizeV2 - sizeof first;
  } else {
    if (first < sizeof first || first > kMaxHeaderSize) return QZ_E_MALFORMED;
    // A shorter header fills only the front of the form. A longer one fills all of it and leaves a
    // surplus: 16 bytes more than kMixerBusHeaderSize give a skipBytes of 16.
    headerBytes = first < kMixerBusHeaderSize ? first : kMixerBusHeaderSize;
    skipBytes = first - headerBytes;  // words of a newer header we do not know
  }
  hr = ReadExact(stream, into, headerBytes);
  // The newer header's words are skipped only as far as the stream holds them.
  if (SUCCEEDED(hr) && skipBytes) hr = Stream_SkipWithin(stream, skipBytes, QZ_E_SHORTRECORD);
  *tailBytes = 0;
  if (SUCCEEDED(hr)) hr = ReadExact(stream, tailBytes, sizeof *tailBytes);
  if (FAILED(hr)) return hr;
  // Checked before the tail is touched, since the kind picks the blocks to read and the count
  // drives a loop.
  if (!KnownKind(h.kind) || h.pluginStateCount > kMaxPluginStates) return QZ_E_MALFORMED;
  if ((h.flags & 0x7FFFFFFFu) == kMixerBusVersionV2) {
    // Set again after reading, because version-2 flags can also stand in a header that began with
    // a length. Whatever was read into these words is dropped.
    h.secondWord = -1;
    h.inputPortPair[0] = kNoInputPort;
    h.inputPortPair[1] = kNoInputMode;
    h.text4Bytes = 0;
  }
  return S_OK;
}

bool IsVersion2(const MixerBusHeaderForm& h) { return (h.flags & 0x7FFFFFFFu) == kMixerBusVersionV2; }

// The record's words from the header.
void TakeHeader(MixerBusRecord& r, const MixerBusHeaderForm& h) {
  const bool v2 = IsVersion2(h);
  r.kind = h.kind;
  r.undoForm = (h.flags & kMixerBusFlagUndoForm) ? TRUE : FALSE;
  r.flagsKept = h.flags & (kMixerBusFlagKept28 | kMixerBusFlagKept30);
  r.outputAssignment = h.outputAssignment;
  r.busNumber = h.busNumber;
  // Plain buses number themselves from 1, so bus number 5 gives index 4, the same index
  // FromListedBus stores and FindBus looks up.
  r.index = r.kind == kMixerBus ? r.busNumber - 1 : r.busNumber;
  if (r.kind == kMixerMaster || r.kind == kMixerVideoBus) r.index = 0;
  // An FX send or soft synth with a negative assignment that names no bus
  // (-1, -2: none) feeds the master.
  if ((r.kind == kMixerFxSend || r.kind == kMixerSoftSynth) && static_cast<int32_t>(r.outputAssignment) < 0 &&
      (r.outputAssignment & ~kOutputUnassigned) > kHighestBusId)
    r.outputAssignment = 0;
  std::memcpy(r.levels, h.levels, sizeof r.levels);
  std::memcpy(r.inputLevels, h.inputLevels, sizeof r.inputLevels);
  std::memcpy(r.switches, h.switches, sizeof r.switches);
  std::memcpy(r.panValues, h.panValues, sizeof r.panValues);
  std::memcpy(r.panWords, h.panWords, sizeof r.panWords);
  r.fxChainPosition = h.fxChainPosition;
  r.secondWord = h.secondWord;
  // The pair counts only when its flag is set; otherwise whatever the header held there is
  // replaced by the no-port pair.
  if (!v2 && (h.flags & kMixerBusFlagPortPair)) {
    r.inputPortPair[0] = h.inputPortPair[0];
    r.inputPortPair[1] = h.inputPortPair[1];
  } else {
    r.inputPortPair[0] = kNoInputPort;
    r.inputPortPair[1] = kNoInputMode;
  }
  // For version 2 the zeros from Init remain.
  if (!v2) std::memcpy(r.recordWords, h.recordWords, sizeof r.recordWords);
}

// The tail's texts, its two route blocks (when the header says they follow)
// and the plug-in states.
HRESULT ReadTextsRoutesAndStates(MixerBusRecord& r, TailReader& tail, const MixerBusHeaderForm& h,
                                 bool routesFollow) {
  HRESULT hr = S_OK;
  // The chain stops at the first text that cannot be read. Its result is not needed, because the
  // tail remembers that it ended and the loops below test for that.
  tail.GetText(r.text1, h.text1Bytes) && tail.GetText(r.text2, h.text2Bytes) && tail.GetText(r.text3, h.text3Bytes) &&
      tail.GetText(r.text4, h.text4Bytes);
  if (routesFollow) {
    for (int route = 0; route < 2 && !tail.Ended(); ++route) {
      uint32_t count = 0;
      if (!tail.GetValue(count)) break;
      if (count > kMaxRoutes) {
        hr = QZ_E_MALFORMED;
        break;
      }
      // The count is kept only together with its block, so it does not announce entries that never
      // arrived.
      if (tail.GetStreamBlock(&r.routes[route])) r.routeCount[route] = count;
    }
  }
  for (uint32_t i = 0; SUCCEEDED(hr) && i < h.pluginStateCount && !tail.Ended(); ++i) {
    IStream* state = nullptr;
    if (!tail.GetStreamBlock(&state)) break;
    try {
      // An empty block is kept as null, since the position in the list decides which plug-in gets
      // the state.
      r.pluginStates.push_back(state);
    } catch (const std::bad_alloc&) {
      if (state) state->Release();
      hr = E_OUTOFMEMORY;
    }
  }
  return hr;
}

// A soft synth's device block: its words, texts and state.
HRESULT ReadSoftSynthDevice(MixerBusRecord& r, TailReader& tail) {
  HRESULT hr = S_OK;
  uint32_t size = 0;
  MixerBusDeviceForm d{};
  // The size stands before the form and inside it, and both must match before the form's words are
  // used.
  if (tail.GetValue(size) && size == kMixerBusDeviceSize && tail.GetValue(d) && d.size == kMixerBusDeviceSize) {
    r.deviceFirstWord = d.firstWord;
    r.deviceWords[0] = d.words[0];
    r.deviceWords[1] = d.words[1];
    for (int t = 0; t < 3 && SUCCEEDED(hr) && !tail.Ended(); ++t) {
      // An empty text stays null, which Persist writes as count 0 again.
      if (!d.textBytes[t]) continue;
      r.deviceTexts[t] = new (std::nothrow) wchar_t[kMixerBusTextChars];
      if (!r.deviceTexts[t]) hr = E_OUTOFMEMORY;
      else tail.GetText(r.deviceTexts[t], d.textBytes[t]);
    }
    if (SUCCEEDED(hr)) tail.GetStreamBlock(&r.deviceState);
  } else if (size != kMixerBusDeviceSize && !tail.Ended()) {
    // A wrong size word means damage, while a tail that ended before the word is taken as a
    // shorter record and passes.
    hr = QZ_E_MALFORMED;
  }
  return hr;
}

// The two graphs: a presence word and a stream block each.
void ReadGraphs(MixerBusRecord& r, TailReader& tail) {
  for (int g = 0; g < 2 && !tail.Ended(); ++g) {
    int32_t presence = 0;
    if (!tail.GetValue(presence)) break;
    // Kept as stored, because the word also tells GraphBytes which form the stream has: an image
    // behind its length, or the plain form.
    r.graphPresence[g] = presence;
    tail.GetStreamBlock(&r.graphs[g]);
  }
}

// What follows the plug-in states in an undo record that keeps its graphs.
void ReadUndoGraphs(MixerBusRecord& r, TailReader& tail) {
  // AtTag only looked at the tag, so it is consumed here.
  uint32_t tag = 0;
  if (!tail.GetValue(tag)) return;
  // Makes a later Persist in undo form write the graphs again.
  r.graphsInUndoForm = TRUE;
  ReadGraphs(r, tail);
}

// What follows the plug-in states in a full (not undo) record: a soft
// synth's device, the two graphs and the track sends.
HRESULT ReadDeviceGraphsAndSends(MixerBusRecord& r, TailReader& tail) {
  HRESULT hr = r.kind == kMixerSoftSynth ? ReadSoftSynthDevice(r, tail) : S_OK;
  if (SUCCEEDED(hr)) ReadGraphs(r, tail);
  // Track sends are optional and untagged. At least the eight bytes of a block length must be
  // left, and the next word must not be the component list's tag, or that list would be read as a
  // length.
  if (SUCCEEDED(hr) && tail.Left() >= sizeof(uint64_t) && !tail.AtTag(kMixerBusComponentsTag))
    tail.GetStreamBlock(&r.trackSends);
  return hr;
}

// The tagged list of component blocks.
HRESULT ReadComponents(MixerBusRecord& r, TailReader& tail) {
  uint32_t tag = 0, count = 0;
  if (!tail.GetValue(tag) || !tail.GetValue(count)) return S_OK;
  if (count > kMaxComponents) return QZ_E_MALFORMED;
  for (uint32_t i = 0; i < count && !tail.Ended(); ++i) {
    IStream* component = nullptr;
    if (!tail.GetStreamBlock(&component)) break;
    // Unlike in pluginStates, the position carries no meaning here, so an empty block is dropped.
    if (!component) continue;
    try {
      r.components.push_back(component);
    } catch (const std::bad_alloc&) {
      component->Release();
      return E_OUTOFMEMORY;
    }
  }
  return S_OK;
}

// Texts of older records: the name moved from text 2 to text 4.
void MoveOlderTexts(MixerBusRecord& r, const MixerBusHeaderForm& h) {
  // The steps build on each other. With text 2 "Drums", text 3 "A" and no text 4, the name moves
  // to text 4 and text 3 then moves into the emptied text 2. The result is "Drums" in text 4, "A"
  // in text 2 and nothing in text 3.
  if (!r.text4[0] && h.text4Bytes == 0) {
    wcscpy(r.text4, r.text2);
    r.text2[0] = 0;
  }
  if (r.kind == kMixerVideoBus) {
    r.text2[0] = r.text4[0] = 0;
  } else if (r.text2[0] && r.text4[0] && wcscmp(r.text2, r.text4) == 0) {
    // The same text in both places needs only one copy, except in an FX send, which keeps both.
    if (r.kind != kMixerFxSend) r.text2[0] = 0;
  } else if (!r.text2[0]) {
    wcscpy(r.text2, r.text3);
    r.text3[0] = 0;
  } else if (wcscmp(r.text2, r.text1) == 0) {
    r.text2[0] = 0;
  }
}

}  // namespace

HRESULT MixerBusRecord::Load(IStream* stream, BOOL /*flag*/) {
  if (!stream) return E_INVALIDARG;
  Init();
  MixerBusHeaderForm h{};
  uint32_t tailBytes = 0;
  HRESULT hr = ReadBusHeader(stream, &h, &tailBytes);
  if (FAILED(hr)) return hr;
  // The header's words decide what the tail holds, so they are taken before it is read; undoForm,
  // set here, selects between the branches below.
  TakeHeader(*this, h);
  TailReader tail(stream, tailBytes);
  // Version 2 and records without this flag have no route blocks, and in a full record the device,
  // graphs and track sends are then not looked for either.
  const bool routesFollow = !IsVersion2(h) && (h.flags & kMixerBusFlagRoutes);
  hr = ReadTextsRoutesAndStates(*this, tail, h, routesFollow);
  if (SUCCEEDED(hr) && routesFollow && !undoForm) hr = ReadDeviceGraphsAndSends(*this, tail);
  if (SUCCEEDED(hr) && undoForm && tail.AtTag(kMixerBusGraphsTag)) ReadUndoGraphs(*this, tail);
  if (SUCCEEDED(hr) && tail.AtTag(kMixerBusComponentsTag)) hr = ReadComponents(*this, tail);
  // A tail that simply ended early gives S_OK here, a failed read its error.
  if (SUCCEEDED(hr)) hr = tail.Result();
  // Whatever was left unread, the stream ends up after the record.
  if (SUCCEEDED(hr) && tail.Left()) {
    LARGE_INTEGER by;
    by.QuadPart = static_cast<LONGLONG>(tail.Left());
    hr = stream->Seek(by, STREAM_SEEK_CUR, nullptr);
  }
  if (FAILED(hr)) {
    // Drops the streams already read, so a failed load leaves none behind.
    Clear();
    return hr;
  }
  MoveOlderTexts(*this, h);
  return S_OK;
}

// Writes 1 and the graph, or just 0 for none. No length goes with it, so a reader has to parse the
// graph to get past it, as Graph_LoadOptional does.
HRESULT Graph_PersistOptional(IStream* stream, void* graph) {
  if (!stream) return E_INVALIDARG;
  HRESULT hr = PutU32(stream, graph ? 1 : 0);
  if (SUCCEEDED(hr) && graph) hr = AudioGraphStream_Save(static_cast<CQzAudioGraph*>(graph), stream);
  return hr;
}

// Reads what Graph_PersistOptional wrote, taking a nonzero word as present. The result is nulled
// before the first read and set only after a successful load, so a stored 0 gives S_OK with null
// and a failed read leaves null as well.
HRESULT Graph_LoadOptional(IStream* stream, void** graph) {
  if (!stream || !graph) return E_INVALIDARG;
  *graph = nullptr;
  uint32_t present = 0;
  HRESULT hr = ReadExact(stream, &present, sizeof present);
  if (FAILED(hr)) return hr;
  if (!present) return S_OK;
  CQzAudioGraph* made = nullptr;
  hr = AudioGraphStream_Load(stream, &made);
  if (SUCCEEDED(hr)) *graph = made;
  return hr;
}
