#include "model/storage/subrecordstream.h"

#include "model/media/mediastreamform.h"

#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzservice.h"
#include "kernel/text/qzerrortext.h"
#include "media/mediarecord.h"
#include "model/core/eventsubrecords.h"
#include "model/core/project.h"
#include "model/storage/records/trackrecords.h"
#include "model/storage/tracklevelsform.h"
#include "model/core/track.h"
#include "framework/streampeek.h"
#include "model/core/videoeffectchain.h"
#include "model/core/prerendered.h"

namespace {

constexpr HRESULT kInstanceLoadFailed = QZ_E_FXINSTANCE;
constexpr int kPathChars = 260;

#pragma pack(push, 1)
struct EventGroupForm {
  uint32_t size;  // 16
  int32_t id;
  uint32_t count;
  uint32_t zero;
};
static_assert(sizeof(EventGroupForm) == 16);

struct RippleStateForm {
  uint32_t size;  // 64
  int32_t head[7];
  uint32_t counts[3];
  int32_t tail[5];
};
static_assert(sizeof(RippleStateForm) == 64);

struct PrerenderedForm {
  uint32_t size;  // 48
  uint32_t version;  // 2
  int64_t id;
  uint32_t pathBytes;
  uint32_t zero;
  int64_t start;
  int64_t length;
  uint32_t dosDateTime;
  int32_t renderFormat;
};
static_assert(sizeof(PrerenderedForm) == 48);

struct CameraForm {
  uint32_t size;  // 36
  int64_t values[4];
};
static_assert(sizeof(CameraForm) == 36);

struct CameraEyeForm {
  uint32_t size;  // 28
  double eye[3];
};
static_assert(sizeof(CameraEyeForm) == 28);

#pragma pack(pop)

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

// Reads `count` items of `itemSize` bytes into a new list; null for count 0.
HRESULT ReadItemList(IStream* stream, uint32_t count, int itemSize, tQZLIST** out) {
  *out = nullptr;
  tQZLIST* list = nullptr;
  HRESULT hr = QzList_CreateEx(&list, itemSize, 0, 16, QZLIST_F_ZEROED);
  if (FAILED(hr)) return hr;
  constexpr uint32_t kChunk = 4096;
  std::vector<uint8_t> buffer;
  while (count > 0 && SUCCEEDED(hr)) {
    const uint32_t n = count > kChunk ? kChunk : count;
    buffer.resize(static_cast<size_t>(n) * itemSize);
    hr = Stream_ReadExact(stream, buffer.data(), static_cast<ULONG>(buffer.size()), QZ_E_SHORTRECORD);
    if (SUCCEEDED(hr)) hr = QzList_InsertList(list, -1, buffer.data(), static_cast<int>(n));
    count -= n;
  }
  if (FAILED(hr)) {
    QzList_Destroy(list);
    return hr;
  }
  *out = list;
  return S_OK;
}

int32_t ListCount(const tQZLIST* list) { return list && list->count > 0 ? list->count : 0; }

HRESULT WriteItems(IStream* stream, const tQZLIST* list) {
  const int32_t n = ListCount(list);
  if (!n) return S_OK;
  return Stream_WriteAll(stream, list->items, static_cast<ULONG>(n) * static_cast<ULONG>(list->itemSize));
}

}  // namespace

// ---- Event groups ----

HRESULT EventGroup_Persist(const QZEVENTGROUP* group, IStream* stream) {
  if (!group || !stream) return E_POINTER;
  EventGroupForm form{kEventGroupFormSize, group->id, static_cast<uint32_t>(ListCount(group->members)), 0};
  HRESULT hr = Stream_WriteAll(stream, &form, sizeof(form));
  if (SUCCEEDED(hr)) hr = WriteItems(stream, group->members);
  return hr;
}

HRESULT EventGroup_Load(IStream* stream, QZEVENTGROUP* group) {
  if (!stream || !group) return E_POINTER;
  if (Stream_PeekDword(stream) != kEventGroupFormSize) return QZ_E_UNKNOWNSIZE;
  EventGroupForm form{};
  HRESULT hr = Stream_ReadExact(stream, &form, sizeof(form), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  tQZLIST* members = nullptr;
  hr = ReadItemList(stream, form.count, sizeof(QZEVENTGROUPMEMBER), &members);
  if (FAILED(hr)) return hr;
  EventGroup_FreeMembers(group);
  group->members = members;
  group->id = form.id;
  return S_OK;
}

void EventGroup_FreeMembers(QZEVENTGROUP* group) {
  if (!group || !group->members) return;
  QzList_Destroy(group->members);
  group->members = nullptr;
}

// ---- Post-edit ripple state ----

HRESULT RippleState_Persist(const QZRIPPLESTATE* state, IStream* stream) {
  if (!state || !stream) return E_POINTER;
  RippleStateForm form{};
  form.size = kRippleStateFormSize;
  std::memcpy(form.head, state->head, sizeof(form.head));
  form.counts[0] = ListCount(state->listA);
  form.counts[1] = ListCount(state->listB);
  form.counts[2] = ListCount(state->listC);
  std::memcpy(form.tail, state->tail, sizeof(form.tail));
  HRESULT hr = Stream_WriteAll(stream, &form, sizeof(form));
  if (SUCCEEDED(hr)) hr = WriteItems(stream, state->listA);
  if (SUCCEEDED(hr)) hr = WriteItems(stream, state->listB);
  if (SUCCEEDED(hr)) hr = WriteItems(stream, state->listC);
  return hr;
}

HRESULT RippleState_Load(IStream* stream, QZRIPPLESTATE* state) {
  if (!stream || !state) return E_POINTER;
  uint32_t size = 0;
  HRESULT hr = Stream_ReadExact(stream, &size, sizeof(size), QZ_E_SHORTRECORD);
  if (FAILED(hr) || size <= 4) return hr;
  if (size > kRippleStateFormSize) return QZ_E_UNKNOWNSIZE;
  RippleStateForm form{};
  hr = Stream_ReadExact(stream, reinterpret_cast<uint8_t*>(&form) + 4, size - 4, QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  tQZLIST* lists[3] = {};
  const int itemSizes[3] = {4, 8, 8};
  for (int i = 0; i < 3 && SUCCEEDED(hr); ++i) hr = ReadItemList(stream, form.counts[i], itemSizes[i], &lists[i]);
  if (FAILED(hr)) {
    for (tQZLIST* list : lists)
      if (list) QzList_Destroy(list);
    return hr;
  }
  RippleState_Free(state);
  std::memcpy(state->head, form.head, sizeof(state->head));
  std::memcpy(state->tail, form.tail, sizeof(state->tail));
  state->listA = lists[0];
  state->listB = lists[1];
  state->listC = lists[2];
  return S_OK;
}

void RippleState_Free(QZRIPPLESTATE* state) {
  if (!state) return;
  for (tQZLIST** list : {&state->listA, &state->listB, &state->listC}) {
    if (*list) QzList_Destroy(*list);
    *list = nullptr;
  }
}

// ---- Prerendered segment files ----

HRESULT PrerenderedFile_Persist(const PrerenderedSegment* segment, IStream* stream) {
  if (!segment || !stream) return E_POINTER;
  const uint32_t dosDateTime = static_cast<uint32_t>(segment->dosDate) << 16 | segment->dosTime;
  if (!dosDateTime) return S_FALSE;
  PrerenderedForm form{};
  form.size = kPrerenderedFormSize;
  form.version = 2;
  form.id = segment->id;
  form.pathBytes = Text_StoredBytes(segment->path);
  form.start = segment->start;
  form.length = segment->length;
  form.dosDateTime = dosDateTime;
  form.renderFormat = segment->renderFormat;
  HRESULT hr = Stream_WriteAll(stream, &form, sizeof(form));
  if (SUCCEEDED(hr) && form.pathBytes) hr = Stream_WriteText(form.pathBytes, segment->path, stream);
  return hr;
}

HRESULT PrerenderedFile_Load(IStream* stream, DWORD, QZPROJECT* owner, DWORD, BOOL noStart) {
  if (!stream || !owner) return E_POINTER;
  if (Stream_PeekDword(stream) != kPrerenderedFormSize) return QZ_E_UNKNOWNSIZE;
  PrerenderedForm form{};
  HRESULT hr = Stream_ReadExact(stream, &form, sizeof(form), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  if (!form.pathBytes) return QZ_E_SHORTRECORD;
  if (form.pathBytes > kPathChars * sizeof(wchar_t)) return QZ_E_MALFORMED;
  wchar_t path[kPathChars];
  hr = Stream_ReadText(form.pathBytes, stream, path, kPathChars);
  if (FAILED(hr)) return hr;
  // What the writer never stores (a segment without its file, render date or
  // range) is damage: such a segment would save as a record no read takes.
  if (!path[0] || !form.dosDateTime || form.start < 0 || form.length <= 0 || form.start > INT64_MAX - form.length)
    return QZ_E_MALFORMED;
  PrerenderedSegmentDesc desc{};
  desc.kind = 70;
  desc.owner = owner;
  desc.id = noStart ? 0 : form.id;
  desc.start = form.start;
  desc.length = form.length;
  desc.end = form.start + form.length;
  desc.dosDateTime = form.dosDateTime;
  desc.path = path;
  desc.fileName = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') desc.fileName = p + 1;
  desc.renderFormat = form.renderFormat;
  PrerenderedSegment* segment = nullptr;
  hr = PrerenderedVideo_AddSegment(owner, &desc, &segment);
  if (SUCCEEDED(hr) && segment) segment->flags &= ~0x8u;
  return hr;
}

// ---- 3-D camera ----

HRESULT CameraSettings_Persist(const QZCAMERASETTINGS* settings, IStream* stream) {
  if (!settings || !stream) return E_POINTER;
  CameraForm form{};
  form.size = kCameraFormSize;
  std::memcpy(&form.values[0], &settings->fieldOfView, 8);
  std::memcpy(&form.values[1], &settings->frameHeight, 8);
  std::memcpy(&form.values[2], &settings->lensSeparation, 8);
  std::memcpy(&form.values[3], &settings->depthAdjust, 8);
  return Stream_WriteAll(stream, &form, sizeof(form));
}

// The file keeps the angle and the stereoscopic values, not the eye: the
// camera read back stands where its angle puts it. An angle that is not one
// (not finite, 0, outside 1 to 160 degrees) gives the default camera; a
// stereoscopic value that is not finite reads as 0.
HRESULT CameraSettings_Load(IStream* stream, QZCAMERASETTINGS* settings) {
  if (!stream || !settings) return E_POINTER;
  uint32_t size = 0;
  HRESULT hr = Stream_ReadExact(stream, &size, sizeof(size), QZ_E_SHORTRECORD);
  if (FAILED(hr) || size <= 4) return hr;
  if (size > kCameraFormSize) return QZ_E_UNKNOWNSIZE;
  CameraForm form{};
  hr = Stream_ReadExact(stream, form.values, size - 4, QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  double values[4];
  std::memcpy(values, form.values, sizeof(values));
  QZCAMERASETTINGS read;
  read.Init(values[0], values[1]);
  read.lensSeparation = std::isfinite(values[2]) ? values[2] : 0.0;
  read.depthAdjust = std::isfinite(values[3]) ? values[3] : 0.0;
  *settings = read;
  return S_OK;
}

HRESULT CameraEye_Persist(const QZCAMERASETTINGS* settings, IStream* stream) {
  if (!settings || !stream) return E_POINTER;
  const CameraEyeForm form{kCameraEyeFormSize, {settings->x, settings->y, settings->z}};
  return Stream_WriteAll(stream, &form, sizeof(form));
}

HRESULT CameraEye_Load(IStream* stream, QZCAMERASETTINGS* settings) {
  if (!stream || !settings) return E_POINTER;
  uint32_t size = 0;
  HRESULT hr = Stream_ReadExact(stream, &size, sizeof(size), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  if (size != kCameraEyeFormSize) return size > kCameraEyeFormSize ? QZ_E_UNKNOWNSIZE : S_OK;
  CameraEyeForm form{};
  hr = Stream_ReadExact(stream, form.eye, sizeof(form.eye), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  if (std::isfinite(form.eye[0]) && std::isfinite(form.eye[1]) && std::isfinite(form.eye[2]))
    settings->x = form.eye[0], settings->y = form.eye[1], settings->z = form.eye[2];
  return S_OK;
}

// ---- Media streams ----

HRESULT MediaStream_Persist(const MediaStream* record, IStream* stream) {
  if (!record || !stream) return E_POINTER;
  MediaStreamForm form{};
  form.size = kMediaStreamFormSize;
  form.type = record->type;
  form.index = record->index;
  form.userSet = (record->flags >> 7) & 1;
  form.flagBit4 = (record->flags >> 4) & 1;
  if (record->type == 3) {
    form.video[0] = record->width;
    form.video[1] = record->height;
    form.video[2] = record->pixelFormat;
    form.video[3] = record->fieldOrder;
    form.video[4] = record->rotation;
    form.video[5] = record->stereoLayout;
    form.frameRate = record->frameRate;
    form.videoMore[0] = record->hasVideoFormat;
    form.videoMore[1] = static_cast<int32_t>(record->videoExtension.fieldWord);
    form.videoMore[2] = static_cast<int32_t>(record->videoExtension.reserved2);
  }
  return Stream_WriteAll(stream, &form, sizeof(form));
}

HRESULT MediaStream_Load(IStream* stream, MediaStream* record) {
  if (!stream || !record) return E_POINTER;
  if (Stream_PeekDword(stream) != kMediaStreamFormSize) return QZ_E_UNKNOWNSIZE;
  MediaStreamForm form{};
  HRESULT hr = Stream_ReadExact(stream, &form, sizeof(form), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  if (form.type != record->type) return QZ_E_MALFORMED;
  record->index = form.index;
  record->flags = (record->flags & ~0x90u) | (form.userSet ? 0x80u : 0u) | (form.flagBit4 ? 0x10u : 0u);
  if (record->type == 3) {
    MediaStreamForm_ApplyVideo(form, record);
    record->SetFrameRate(form.frameRate);
  }
  return S_OK;
}

// ---- Audio track settings ----

HRESULT Track_PersistAudioSettings(const QZAUDIOTRACKSETTINGS* s, IStream* stream, BOOL withGraph,
                                   const QZTRACK* track) {
  if (!s || !stream) return E_POINTER;
  const int plugins = AudioGraph_HolderPluginCount(s->fxChain);
  AudioTrackForm form{};
  form.size = kAudioTrackFormSize;
  form.recordInput = s->recordInput;
  form.outputSelection = s->outputSelection;
  form.values[0] = Bits(s->volume);
  for (int i = 0; i < 3; ++i) form.values[1 + i] = Bits(s->params[i]);
  form.inputAnnounce = s->inputAnnounce;
  std::memcpy(form.fxSends, s->fxSends, sizeof(form.fxSends));
  std::memcpy(form.busSends, s->busSends, sizeof(form.busSends));
  form.recordChannelMode = s->recordChannelMode;
  form.panType = s->panType;
  form.monitorPhase = s->monitorPhase;
  form.panMode = s->panMode;
  // The own values went into the values and the send entries above; the
  // automation values, which the mix combines with them, follow apart.
  TrackLevels_PutInForm(TrackLevels_OfAutomation(track), &form);
  form.surround[1] = track ? track->automationValues.surroundSmoothness : 0.0f;
  form.muted = track && (track->flags & QZTRACK_F_MUTE) ? 1u : 0u;
  form.pluginCount = static_cast<uint32_t>(plugins > 0 ? plugins : 0);
  form.recordInputKind = s->recordInputKind;
  form.reserved = s->reserved;
  HRESULT hr = Stream_WriteAll(stream, &form, sizeof(form));
  if (SUCCEEDED(hr) && withGraph && plugins >= 1) hr = AudioGraph_SaveHolder(s->fxChain, stream);
  return hr;
}

HRESULT Track_LoadAudioSettings(IStream* stream, BOOL withGraph, QZAUDIOTRACKSETTINGS* s, QZTRACK* track) {
  if (!stream || !s) return E_POINTER;
  if (Stream_PeekDword(stream) != kAudioTrackFormSize) return QZ_E_UNKNOWNSIZE;
  AudioTrackForm form{};
  HRESULT hr = Stream_ReadExact(stream, &form, sizeof(form), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  void* graph = nullptr;
  if (withGraph && form.pluginCount >= 1) {
    hr = AudioGraph_Load(stream, &graph);
    if (FAILED(hr)) return hr;
  }
  if (withGraph) {
    // The chain is bound first: when that fails the settings stay as they were.
    hr = AudioGraph_BindHolder(track, &s->fxChain, graph);
    if (FAILED(hr)) return hr;
  }
  s->recordInput = form.recordInput;
  s->outputSelection = form.outputSelection;
  std::memcpy(&s->volume, &form.values[0], sizeof(s->volume));
  std::memcpy(s->params, &form.values[1], sizeof(s->params));
  s->inputAnnounce = form.inputAnnounce;
  std::memcpy(s->fxSends, form.fxSends, sizeof(s->fxSends));
  std::memcpy(s->busSends, form.busSends, sizeof(s->busSends));
  s->recordChannelMode = form.recordChannelMode;
  s->panType = form.panType;
  s->monitorPhase = form.monitorPhase;
  s->panMode = form.panMode;
  s->recordInputKind = form.recordInputKind;
  s->reserved = form.reserved;
  if (track) track->flags = form.muted ? track->flags | QZTRACK_F_MUTE : track->flags & ~QZTRACK_F_MUTE;
  TrackLevels_StoreAutomation(track, TrackLevels_FromForm(form, sizeof(form)));
  return S_OK;
}

// ---- Video effect chains ----

HRESULT VideoFxChain_PersistInstances(const CVideoEffectChain* chain, IStream* stream) {
  if (!stream) return E_POINTER;
  if (VideoEffectChain_Count(chain) == 0) return S_OK;
  return const_cast<CVideoEffectChain*>(chain)->PersistAll(stream, 0);
}

HRESULT VideoFxChain_LoadInstances(IStream* stream, int count, uint32_t, CVideoEffectChain** slot, void* owner,
                                   int a, int64_t ownerLength, int64_t, const wchar_t* ownerName) {
  if (!stream || !slot) return E_POINTER;
  if (count <= 0) {
    if (*slot) (*slot)->RemoveAll();
    return S_OK;
  }
  if (*slot) {
    (*slot)->RemoveAll();
  } else {
    *slot = new (std::nothrow) CVideoEffectChain();
    if (!*slot || !(*slot)->IsValid()) {
      delete *slot;
      *slot = nullptr;
      return E_OUTOFMEMORY;
    }
  }
  for (int i = 0; i < count; ++i) {
    wchar_t name[kPathChars] = {};
    DWORD before = 0, after = 0;
    Stream_GetPosition(stream, &before);
    HRESULT hr = S_OK;
    CVideoPluginInstance* instance = (*slot)->LoadInstance(stream, 0, &hr, name, kPathChars, TRUE);
    if (FAILED(hr) || !instance) {
      // A stream that ran out, or a loader that could not move past the
      // instance, ends the walk: the instances after it cannot be found.
      Stream_GetPosition(stream, &after);
      if (hr == QZ_E_SHORTRECORD || after == before) return FAILED(hr) ? hr : QZ_E_MALFORMED;
      wchar_t text[2 * kPathChars + 4];
      if (ownerName && ownerName[0])
        QzCchPrintF(text, 2 * kPathChars + 4, 0, L"%s - %s", name, ownerName);
      else
        lstrcpynW(text, name, 2 * kPathChars + 4);
      QzErrorHandler_DetailsAddString(kInstanceLoadFailed, text);
      continue;
    }
    instance->AttachToOwner(owner, a, ownerLength < 0 ? 0 : ownerLength);
  }
  return S_OK;
}
