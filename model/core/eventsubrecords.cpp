/*
 * Gives new audio and video event records their defaults from the application preferences, passes
 * plug-in graph work to one installed format object, and computes an event's signature. The graph
 * functions look the format up at call time; without one, plug-in counts are 0 and saving or
 * loading a graph gives E_NOTIMPL. The holder variants fetch the graph behind a track's chain
 * holder and then go through the plain graph functions. The signature uses the channel range
 * worked out here together with the event's timing, track and take.
 */
#include "model/core/eventsubrecords.h"

#include <cstring>

#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "framework/appprefs.h"
#include "framework/crc32.h"
#include "kernel/base/qzservice.h"

namespace {

QzService<IAudioGraphStream> g_graphOps;  // none: no graph is written or read

constexpr int32_t kChannelsBoth = 1000;
constexpr int32_t kChannelsSecond = 1001;
constexpr int32_t kChannelsFirst = 1002;
constexpr int32_t kVelocityEnvelopeKey = 202;

// The running value is both the CRC seed and an addend, so the order and byte size of the pieces
// are part of the result.
uint32_t Fold(uint32_t signature, const void* piece, size_t size) {
  return signature + Crc32_Update(signature, piece, size);
}

}  // namespace

IAudioGraphStream* AudioGraphStream_Install(IAudioGraphStream* format) { return g_graphOps.Install(format); }

IAudioGraphStream* AudioGraphStream_Ops() { return g_graphOps.Installed(); }

int AudioGraph_PluginCount(const void* graph) {
  IAudioGraphStream* format = g_graphOps.Installed();
  return graph && format ? format->PluginCount(graph) : 0;
}

HRESULT AudioGraph_Save(void* graph, IStream* stream) {
  if (!graph || !stream) return E_POINTER;
  IAudioGraphStream* format = g_graphOps.Installed();
  return format ? format->Save(graph, stream) : E_NOTIMPL;
}

HRESULT AudioGraph_Load(IStream* stream, void** graph) {
  if (!graph) return E_POINTER;
  *graph = nullptr;
  if (!stream) return E_POINTER;
  IAudioGraphStream* format = g_graphOps.Installed();
  return format ? format->Load(stream, graph) : E_NOTIMPL;
}

// Does nothing without an installed format, so graphs have to be released before their format is
// removed.
void AudioGraph_Release(void* graph) {
  IAudioGraphStream* format = g_graphOps.Installed();
  if (graph && format) format->Release(graph);
}

HRESULT AudioGraph_Clone(void* graph, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Without an installed format the count is 0, so that case also ends here with S_FALSE and a
  // null copy.
  if (!graph || AudioGraph_PluginCount(graph) == 0) return S_FALSE;
  IStream* stream = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  hr = AudioGraph_Save(graph, stream);
  if (SUCCEEDED(hr)) {
    // Saving leaves the stream position behind the written data; loading has to start from the
    // beginning again.
    LARGE_INTEGER start{};
    hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  }
  if (SUCCEEDED(hr)) hr = AudioGraph_Load(stream, out);
  stream->Release();
  if (FAILED(hr)) {
    AudioGraph_Release(*out);
    *out = nullptr;
  }
  return hr;
}

int AudioGraph_HolderPluginCount(void* holder) {
  IAudioGraphStream* format = g_graphOps.Installed();
  if (!holder || !format || !format->HasHolders()) return AudioGraph_PluginCount(holder);
  void* graph = format->HolderGraph(holder);
  const int count = AudioGraph_PluginCount(graph);
  // HolderGraph hands out a reference, which is given back once the plug-ins are counted.
  AudioGraph_Release(graph);
  return count;
}

HRESULT AudioGraph_SaveHolder(void* holder, IStream* stream) {
  IAudioGraphStream* format = g_graphOps.Installed();
  if (!holder || !format || !format->HasHolders()) return AudioGraph_Save(holder, stream);
  void* graph = format->HolderGraph(holder);
  if (!graph) return E_POINTER;
  HRESULT hr = AudioGraph_Save(graph, stream);
  AudioGraph_Release(graph);
  return hr;
}

// Takes over the caller's reference to the graph on every path, failures included, so the caller
// must not release it afterwards.
HRESULT AudioGraph_BindHolder(QZTRACK* track, void** holderSlot, void* graph) {
  if (!holderSlot) {
    AudioGraph_Release(graph);
    return E_POINTER;
  }
  IAudioGraphStream* format = g_graphOps.Installed();
  if (format && format->HasHolders()) {
    HRESULT hr = format->BindHolder(track, holderSlot, graph);
    AudioGraph_Release(graph);
    return hr;
  }
  // A slot that already holds this same graph is not released, since it would go on pointing at a
  // graph whose reference was given up.
  if (*holderSlot && *holderSlot != graph) AudioGraph_Release(*holderSlot);
  *holderSlot = graph;
  return S_OK;
}

bool AudioEventFx_HasPlugIns(const QZAUDIOEVENTREC* record) {
  return record && AudioGraph_PluginCount(record->fxGraph) >= 1;
}

uint32_t Text_StoredBytes(const wchar_t* text) {
  if (!text || !text[0]) return 0;
  // The terminator counts too: "ab" takes (2 + 1) * 2 = 6 bytes.
  return static_cast<uint32_t>((lstrlenW(text) + 1) * sizeof(wchar_t));
}

void Event_InitAudioRecord(QZAUDIOEVENTREC* record) {
  if (!record) return;
  const AppPrefs& prefs = g_appPrefs;
  *record = QZAUDIOEVENTREC{};
  record->kind = 38;
  record->channelMode = kChannelsBoth;
  // The method sits in bits 2 and 3, and bit 1 is the pitch-tied flag, set unless stretching is
  // disabled. Method 1 with stretching enabled gives 1 << 2 | 2 = 6.
  record->stretch = (static_cast<uint32_t>(prefs.defaultStretchMethod) & 3u) << 2 | (prefs.stretchDisabled ? 0u : 2u);
  record->valueA = prefs.stretchModeA;
  record->valueB = prefs.stretchModeB;
}

void Event_InitVideoRecord(QZVIDEOEVENTREC* record, QZEVENT* event) {
  if (!record) return;
  const AppPrefs& prefs = g_appPrefs;
  *record = QZVIDEOEVENTREC{};
  record->kind = 39;
  record->switches = (prefs.videoEventSwitchDefault ? 1u : 0u) | 0x200u;
  record->rates[0] = record->rates[1] = 1.0;
  for (int i = 0; i < 12; ++i) record->colors[i] = prefs.videoEventDefaults[i];
  record->motion.kind = 66;
  // This has to follow the reset of the whole record above, which would otherwise wipe the owner
  // set here.
  for (EnvelopeList& list : record->transitionEnvelopes) EnvelopeList_Init(&list, event);
  record->undersample = 1.0;
}

MediaStream* Take_GetMediaStream(const QZTAKE* take) { return Take_GetStream(take); }

// Media with more than two channels uses the take's own range, while stereo follows the event's
// channel mode: 1001 gives first 1, count 1; 1002 gives first 0, count 1; other modes give first
// 0, count 2. Mono is always first 0, count 1.
int Event_GetAudioChannelRange(int* first, int* count, const QZEVENT* event) {
  int f = 0, n = 0, found = 0;
  if (event && event->type == 2 && event->activeTake) {
    const QZTAKE* take = event->activeTake;
    const MediaStream* stream = Take_GetStream(take);
    if (stream && stream->channels > 0) {
      found = 1;
      n = stream->channels;
      if (n > 2) {
        f = take->firstChannel;
        n = take->channelCount;
      } else if (n == 2) {
        if (event->audio.channelMode == kChannelsSecond) {
          f = 1;
          n = 1;
        } else if (event->audio.channelMode == kChannelsFirst) {
          n = 1;
        }
      }
    }
  }
  if (first) *first = f;
  if (count) *count = n;
  return found;
}

uint32_t Event_AddToSignature(uint32_t signature, const QZEVENT* event) {
  if (!event) return signature;
  const QZTAKE* take = event->activeTake;
  // The track enters by the low 32 bits of its address, so signatures are comparable only within
  // one run and while the track stays at that address.
  const uint32_t track = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event->track));
  const uint32_t syncLow = static_cast<uint32_t>(event->syncGroup);
  const int32_t streamIndex = take ? take->streamIndex : 0;
  const int64_t offset = take ? take->offset : 0;
  const uint32_t velocity = EnvelopeList_Find(&event->envelopes, kVelocityEnvelopeKey) ? 1u : 0u;
  int first = 0, count = 0;
  Event_GetAudioChannelRange(&first, &count, event);
  // The range is folded as two 16-bit values; folding the ints instead would change every
  // signature.
  const uint16_t first16 = static_cast<uint16_t>(first), count16 = static_cast<uint16_t>(count);
  signature = Fold(signature, &event->start, 8);
  signature = Fold(signature, &event->length, 8);
  signature = Fold(signature, &track, 4);
  signature = Fold(signature, &syncLow, 4);
  signature = Fold(signature, &streamIndex, 4);
  signature = Fold(signature, &event->rate, 8);
  signature = Fold(signature, &offset, 8);
  signature = Fold(signature, &velocity, 4);
  signature = Fold(signature, &first16, 2);
  signature = Fold(signature, &count16, 2);
  return signature;
}
