/*
 * Converts fade, audio and take records to their fixed stream layouts, and fades and audio
 * settings back again. A writer zeroes a local form, fills it and writes it in one call; text or a
 * graph follows, announced by a byte count or flag in that form. A loader peeks the leading DWORD
 * to recognise the layout, reads into a local form, and assigns to the caller's record only when
 * nothing can fail any more.
 */
#include "model/storage/eventsubrecordstream.h"

#include <cstring>

#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventsubrecords.h"
#include "model/core/streamio.h"
#include "model/core/take.h"
#include "model/storage/records/eventrecords.h"
#include "framework/appprefs.h"
#include "framework/streampeek.h"

namespace {

// Both the default channel mode and the mark of the oldest audio form, which has no size field:
// its first DWORD is the mode itself. This works because the sizes of the other forms, 40 at most,
// stay below 1000.
constexpr int32_t kChannelsBoth = 1000;
// Only the low three flag bits are stored: flags of 0x1D are written as 0x5.
constexpr uint32_t kStoredFadeFlags = 0x7;

// The audio settings a stored form starts from before its fields are read.
QZAUDIOEVENTREC LoadDefaults(const QZAUDIOEVENTREC& current) {
  // Zeroed first, so stretch, pitch and second are 0 when a short form lacks them. The graph is
  // carried over from the current record because a load without graphs must leave it in place.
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

HRESULT Event_PersistFadeRecord(const QZFADERECORD* record, IStream* stream) {
  if (!record || !stream) return E_POINTER;
  FadeRecordForm form{};
  form.size = kFadeRecordFormSize;
  form.flags = record->flags & kStoredFadeFlags;
  form.second = record->second;
  form.gain = record->gain;
  form.normalizeGain = record->normalizeGain;
  // The size of this copy comes from the form, in the loader from the record, so the two arrays
  // must stay equally long.
  std::memcpy(form.curves, record->curves, sizeof(form.curves));
  form.values[0] = record->fadeIn;
  form.values[1] = record->fadeOut;
  form.values[2] = record->savedFadeIn;
  form.values[3] = record->savedFadeOut;
  return Stream_WriteAll(stream, &form, sizeof(form));
}

HRESULT Event_LoadFadeRecord(IStream* stream, QZEVENT* event) {
  if (!stream || !event) return E_POINTER;
  // The size is peeked, not consumed, since the read below takes the whole form including that
  // field. Another size returns with the form still unread.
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
  // A graph without plug-ins counts as no graph: flag bit 0 stays clear and nothing follows the
  // form.
  const bool hasGraph = AudioEventFx_HasPlugIns(record);
  AudioEventForm form{};
  form.size = kAudioEventFormSize;
  form.channelMode = record->channelMode;
  form.stretch = record->stretch;
  form.valueA = record->valueA;
  form.valueB = record->valueB;
  form.pitch = record->pitch;
  form.second = record->second;
  // The bit is set even when withGraph is false and no graph follows, so a loader has to be given
  // the same withGraph as the writer.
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
  // A first DWORD of 1000 is taken as the mode and four bytes are read; a first DWORD of 36 is a
  // size and goes to the branches below.
  if (first >= static_cast<DWORD>(kChannelsBoth)) {
    // The oldest form: the channel mode alone.
    int32_t mode = 0;
    hr = Stream_ReadExact(stream, &mode, sizeof(mode), QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    loaded.channelMode = mode;
  } else if (first == 24) {
    // This layout gives no valueB, so the application preference set by LoadDefaults remains.
    AudioEventForm24 form{};
    hr = Stream_ReadExact(stream, &form, sizeof(form), QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    loaded.channelMode = form.channelMode;
    loaded.stretch = form.stretch;
    loaded.valueA = form.valueA;
    loaded.pitch = form.pitch;
  } else if (first == 12 || first == 16 || first == 36 || first == 40) {
    // These sizes are prefixes of one layout. With 12, only the first 12 bytes, size included,
    // come from the stream and the rest of the form keeps what it held. Mode and both values are
    // therefore preset, or the zeros would replace the defaults when copied back.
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
    // The old graph is released only after the new one has loaded, so a failed load leaves the
    // record with a usable pointer. With the flag clear, graph is null and the record ends up
    // without one.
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
  // The media is stored by id, with 0 for a take that has none.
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
  // Undo records name the media by path instead of id. A nonzero count also proves that
  // take->media is set, which the last write relies on.
  form.pathBytes = take->media ? Text_StoredBytes(take->media->path) : 0;
  HRESULT hr = Stream_WriteAll(stream, &form, sizeof(form));
  if (SUCCEEDED(hr) && form.nameBytes) hr = Stream_WriteText(form.nameBytes, take->name, stream);
  if (SUCCEEDED(hr) && form.pathBytes) hr = Stream_WriteText(form.pathBytes, take->media->path, stream);
  return hr;
}
