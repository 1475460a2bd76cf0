#include "model/core/eventsubrecords.h"

#include <cstring>

#include "kernel/qzresult.h"
#include "media/mediarecord.h"
#include "model/automation/envelope.h"
#include "model/core/event.h"
#include "model/storage/records/eventrecords.h"
#include "model/storage/subrecordstream.h"
#include "model/core/take.h"
#include "framework/streampeek.h"
#include "framework/appprefs.h"
#include "framework/crc32.h"
#include "kernel/base/qzservice.h"

namespace {

QzService<IAudioGraphStream> g_graphOps;  // none: no graph is written or read

constexpr int32_t kChannelsBoth = 1000;
constexpr int32_t kChannelsSecond = 1001;
constexpr int32_t kChannelsFirst = 1002;
constexpr int32_t kVelocityEnvelopeKey = 202;
constexpr uint32_t kStoredFadeFlags = 0x7;

uint32_t Fold(uint32_t signature, const void* piece, size_t size) {
  return signature + Crc32_Update(signature, piece, size);
}

// The audio settings a stored form starts from before its fields are read.
QZAUDIOEVENTREC LoadDefaults(const QZAUDIOEVENTREC& current) {
  QZAUDIOEVENTREC r{};
  r.kind = current.kind ? current.kind : 38;
  r.reserved = current.reserved;
  r.channelMode = kChannelsBoth;
  r.valueA = g_appPrefs.stretchModeA;
  r.valueB = g_appPrefs.stretchModeB;
  r.fxGraph = current.fxGraph;
  return r;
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

void AudioGraph_Release(void* graph) {
  IAudioGraphStream* format = g_graphOps.Installed();
  if (graph && format) format->Release(graph);
}

HRESULT AudioGraph_Clone(void* graph, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!graph || AudioGraph_PluginCount(graph) == 0) return S_FALSE;
  IStream* stream = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  hr = AudioGraph_Save(graph, stream);
  if (SUCCEEDED(hr)) {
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
  if (*holderSlot && *holderSlot != graph) AudioGraph_Release(*holderSlot);
  *holderSlot = graph;
  return S_OK;
}

bool AudioEventFx_HasPlugIns(const QZAUDIOEVENTREC* record) {
  return record && AudioGraph_PluginCount(record->fxGraph) >= 1;
}

uint32_t Text_StoredBytes(const wchar_t* text) {
  if (!text || !text[0]) return 0;
  return static_cast<uint32_t>((lstrlenW(text) + 1) * sizeof(wchar_t));
}

void Event_InitAudioRecord(QZAUDIOEVENTREC* record) {
  if (!record) return;
  const AppPrefs& prefs = g_appPrefs;
  *record = QZAUDIOEVENTREC{};
  record->kind = 38;
  record->channelMode = kChannelsBoth;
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
  for (EnvelopeList& list : record->transitionEnvelopes) EnvelopeList_Init(&list, event);
  record->undersample = 1.0;
}

HRESULT Event_PersistFadeRecord(const QZFADERECORD* record, IStream* stream) {
  if (!record || !stream) return E_POINTER;
  FadeRecordForm form{};
  form.size = kFadeRecordFormSize;
  form.flags = record->flags & kStoredFadeFlags;
  form.second = record->second;
  form.gain = record->gain;
  form.normalizeGain = record->normalizeGain;
  std::memcpy(form.curves, record->curves, sizeof(form.curves));
  form.values[0] = record->fadeIn;
  form.values[1] = record->fadeOut;
  form.values[2] = record->savedFadeIn;
  form.values[3] = record->savedFadeOut;
  return Stream_WriteAll(stream, &form, sizeof(form));
}

HRESULT Event_LoadFadeRecord(IStream* stream, QZEVENT* event) {
  if (!stream || !event) return E_POINTER;
  if (Stream_PeekDword(stream) != kFadeRecordFormSize) return QZ_E_SHORTRECORD;
  FadeRecordForm form{};
  HRESULT hr = Stream_ReadExact(stream, &form, sizeof(form), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  QZFADERECORD& r = event->fade;
  r.flags = form.flags;
  r.second = form.second;
  r.gain = form.gain;
  r.normalizeGain = form.normalizeGain;
  std::memcpy(r.curves, form.curves, sizeof(r.curves));
  r.fadeIn = form.values[0];
  r.fadeOut = form.values[1];
  r.savedFadeIn = form.values[2];
  r.savedFadeOut = form.values[3];
  return S_OK;
}

HRESULT Event_PersistAudioRecord(const QZAUDIOEVENTREC* record, IStream* stream, BOOL withGraph) {
  if (!record || !stream) return E_POINTER;
  const bool hasGraph = AudioEventFx_HasPlugIns(record);
  AudioEventForm form{};
  form.size = kAudioEventFormSize;
  form.channelMode = record->channelMode;
  form.stretch = record->stretch;
  form.valueA = record->valueA;
  form.valueB = record->valueB;
  form.pitch = record->pitch;
  form.second = record->second;
  form.graphFlags = hasGraph ? 1u : 0u;
  HRESULT hr = Stream_WriteAll(stream, &form, sizeof(form));
  if (FAILED(hr) || !withGraph || !hasGraph) return hr;
  return AudioGraph_Save(record->fxGraph, stream);
}

HRESULT Event_LoadAudioRecord(IStream* stream, BOOL withGraph, QZAUDIOEVENTREC* record) {
  if (!stream || !record) return E_POINTER;
  const DWORD first = Stream_PeekDword(stream);
  QZAUDIOEVENTREC loaded = LoadDefaults(*record);
  uint32_t graphFlags = 0;
  HRESULT hr = S_OK;
  if (first >= static_cast<DWORD>(kChannelsBoth)) {
    // The oldest form: the channel mode alone.
    int32_t mode = 0;
    hr = Stream_ReadExact(stream, &mode, sizeof(mode), QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    loaded.channelMode = mode;
  } else if (first == 24) {
    AudioEventForm24 form{};
    hr = Stream_ReadExact(stream, &form, sizeof(form), QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    loaded.channelMode = form.channelMode;
    loaded.stretch = form.stretch;
    loaded.valueA = form.valueA;
    loaded.pitch = form.pitch;
  } else if (first == 12 || first == 16 || first == 36 || first == 40) {
    AudioEventForm form{};
    form.channelMode = loaded.channelMode;
    form.valueA = loaded.valueA;
    form.valueB = loaded.valueB;
    hr = Stream_ReadExact(stream, &form, first, QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    loaded.channelMode = form.channelMode;
    loaded.stretch = form.stretch;
    loaded.valueA = form.valueA;
    loaded.valueB = form.valueB;
    loaded.pitch = form.pitch;
    loaded.second = form.second;
    graphFlags = form.graphFlags;
  } else {
    return QZ_E_SHORTRECORD;
  }
  if (withGraph) {
    void* graph = nullptr;
    if (graphFlags & 1) {
      hr = AudioGraph_Load(stream, &graph);
      if (FAILED(hr)) return hr;
    }
    if (record->fxGraph && record->fxGraph != graph) AudioGraph_Release(record->fxGraph);
    loaded.fxGraph = graph;
  }
  *record = loaded;
  return S_OK;
}

namespace {

template <typename Form>
void FillTakeForm(const QZTAKE* take, Form* form) {
  form->streamIndex = take->streamIndex;
  form->firstChannel = take->firstChannel;
  form->channelCount = take->channelCount;
  form->offset = take->offset;
  form->length = take->length;
  form->nameBytes = Text_StoredBytes(take->name);
}

}  // namespace

HRESULT Take_PersistForFile(const QZTAKE* take, IStream* stream) {
  if (!take || !stream) return E_POINTER;
  TakeFileForm form{};
  form.size = kTakeFileFormSize;
  form.version = kTakeFileFormVersion;
  FillTakeForm(take, &form);
  form.mediaId = take->media ? take->media->id : 0;
  HRESULT hr = Stream_WriteAll(stream, &form, sizeof(form));
  if (SUCCEEDED(hr) && form.nameBytes) hr = Stream_WriteText(form.nameBytes, take->name, stream);
  return hr;
}

HRESULT Take_PersistForUndo(const QZTAKE* take, IStream* stream) {
  if (!take || !stream) return E_POINTER;
  TakeUndoForm form{};
  form.size = kTakeUndoFormSize;
  FillTakeForm(take, &form);
  form.pathBytes = take->media ? Text_StoredBytes(take->media->path) : 0;
  HRESULT hr = Stream_WriteAll(stream, &form, sizeof(form));
  if (SUCCEEDED(hr) && form.nameBytes) hr = Stream_WriteText(form.nameBytes, take->name, stream);
  if (SUCCEEDED(hr) && form.pathBytes) hr = Stream_WriteText(form.pathBytes, take->media->path, stream);
  return hr;
}

MediaStream* Take_GetMediaStream(const QZTAKE* take) { return Take_GetStream(take); }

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
  const uint32_t track = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event->track));
  const uint32_t syncLow = static_cast<uint32_t>(event->syncGroup);
  const int32_t streamIndex = take ? take->streamIndex : 0;
  const int64_t offset = take ? take->offset : 0;
  const uint32_t velocity = EnvelopeList_Find(&event->envelopes, kVelocityEnvelopeKey) ? 1u : 0u;
  int first = 0, count = 0;
  Event_GetAudioChannelRange(&first, &count, event);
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
