#include "plumeengine/videoplugininstancefactory.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/streampeek.h"
#include "kernel/base/qzlist.h"
#include "kernel/videofx/qzvideofiltercache.h"
#include "kernel/vocabulary/results.h"
#include "plumeengine/plumeofxactions.h"
#include "plumeengine/plumeparamcurve.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videoplugininstancedxt.h"
#include "plumeengine/videoplugininstanceplume.h"
#include "plumeengine/videopluginlist.h"

namespace {

// Old filter CLSIDs and the ones that replace them, in pairs.
const GUID kClsidTranslation[2] = {
    {0x5b934f21, 0x5251, 0x11d2, {0x95, 0xcc, 0x00, 0xc0, 0x4f, 0x8e, 0xdc, 0x2d}},
    {0xa6c9ef42, 0x1467, 0x47be, {0x8d, 0xff, 0x0f, 0xc2, 0xfe, 0xc0, 0x75, 0x02}},
};

constexpr wchar_t kUnknownName[] = L"Unknown";
// Words of the record header, after the size and the GUID.
constexpr int kHeaderKind = 5;
constexpr int kHeaderFlags = 8;
constexpr int kHeaderReserved = 9;
constexpr int kHeaderIdBytes = 10;
constexpr int kHeaderPresetBytes = 11;
constexpr uint32_t kMaxTextBytes = 4096;

}  // namespace

CVideoPluginInstance* VideoPluginInstance_CreatePlume(const VideoPlugInDescriptor* descriptor, HRESULT* result) {
  HRESULT hr = S_OK;
  auto* instance = new (std::nothrow) CVideoPluginInstancePlume(descriptor, &hr);
  if (!instance) hr = E_OUTOFMEMORY;
  if (FAILED(hr)) {
    delete instance;
    instance = nullptr;
  }
  if (result) *result = hr;
  return instance;
}

CVideoPluginInstance* VideoPluginInstance_CreateDXTransform(const VideoPlugInDescriptor* descriptor,
                                                            HRESULT* result) {
  HRESULT hr = S_OK;
  auto* instance = new (std::nothrow) CVideoPluginInstanceDXTransform(descriptor, &hr);
  if (!instance) hr = E_OUTOFMEMORY;
  if (result) *result = hr;
  return instance;
}

namespace {

// The legacy DirectX Transform record header as the uplift reads it.
constexpr uint32_t kLegacyHeaderBytes = 56;
constexpr uint32_t kLegacyClsidEndBytes = 20;  // the size word and the class id
constexpr uint32_t kLegacyKeyHeaderBytes = 28;
constexpr uint32_t kMaxUpliftBytes = 64u << 20;

uint32_t Word(const unsigned char* bytes, int offset) {
  uint32_t value = 0;
  memcpy(&value, bytes + offset, 4);
  return value;
}

// Only as far as the stream holds: a stored size past its end is a record cut short.
HRESULT SkipBytes(IStream* stream, uint32_t bytes) { return Stream_SkipWithin(stream, bytes, QZ_E_SHORTRECORD); }

// One keyframe header; false when it is damaged (larger than 28 bytes) or short.
bool ReadKeyHeader(IStream* stream, int64_t* time, uint32_t* state_bytes) {
  unsigned char header[kLegacyKeyHeaderBytes] = {};
  uint32_t size = 0;
  if (PlumeStream_Read(stream, &size, 4) != S_OK || size < 4 || size > kLegacyKeyHeaderBytes) return false;
  memcpy(header, &size, 4);
  if (size > 4 && PlumeStream_Read(stream, header + 4, size - 4) != S_OK) return false;
  memcpy(time, header + 4, 8);
  *state_bytes = Word(header, 24);
  return true;
}

// An older version's record (header, name, state, keyframes) stepped over
// whole: S_OK with the position after it, QZ_E_SHORTRECORD when it is cut
// short or damaged (the position then where the damage stopped the walk).
HRESULT SkipLegacyRecord(IStream* stream, CLSID* clsid) {
  unsigned char header[kLegacyHeaderBytes] = {};
  uint32_t size = 0;
  if (PlumeStream_Read(stream, &size, 4) != S_OK || size < 4 || size > kLegacyHeaderBytes) return QZ_E_SHORTRECORD;
  memcpy(header, &size, 4);
  if (size > 4 && PlumeStream_Read(stream, header + 4, size - 4) != S_OK) return QZ_E_SHORTRECORD;
  memcpy(clsid, header + 4, sizeof(*clsid));
  HRESULT hr = SkipBytes(stream, Word(header, 52));
  if (SUCCEEDED(hr)) hr = SkipBytes(stream, Word(header, 20));
  for (uint32_t k = 0; SUCCEEDED(hr) && k < Word(header, 24); ++k) {
    int64_t time = 0;
    uint32_t bytes = 0;
    hr = ReadKeyHeader(stream, &time, &bytes) ? SkipBytes(stream, bytes) : QZ_E_SHORTRECORD;
  }
  return hr;
}

}  // namespace

CVideoPluginInstance* VideoPluginInstance_ReadUplift(const VideoPlugInDescriptor* descriptor, IStream* stream, DWORD,
                                                     HRESULT* result) {
  auto fail = [&](HRESULT hr) -> CVideoPluginInstance* {
    if (result) *result = hr;
    return nullptr;
  };
  if (!descriptor || !stream) return fail(E_POINTER);
  unsigned char header[kLegacyHeaderBytes] = {};
  uint32_t size = 0;
  if (PlumeStream_Read(stream, &size, 4) != S_OK || size < 4 || size > kLegacyHeaderBytes) return fail(QZ_E_SHORTRECORD);
  memcpy(header, &size, 4);
  if (size > 4 && PlumeStream_Read(stream, header + 4, size - 4) != S_OK) return fail(QZ_E_SHORTRECORD);
  GUID older = {};
  memcpy(&older, header + 4, sizeof(older));
  const uint32_t state_bytes = Word(header, 20);
  const uint32_t key_count = Word(header, 24);
  const uint32_t name_bytes = Word(header, 52);

  HRESULT hr = S_OK;
  auto* instance = new (std::nothrow) CVideoPluginInstancePlume(descriptor, &hr);
  if (!instance) return fail(E_OUTOFMEMORY);
  if (FAILED(hr)) {
    delete instance;
    return fail(hr);
  }
  // The name is read and dropped; an old writer's lone 0x1C character with no state is no name.
  HRESULT name_hr = name_bytes > kMaxUpliftBytes ? QZ_E_SHORTRECORD : S_OK;
  if (SUCCEEDED(name_hr) && name_bytes > 0) {
    std::vector<unsigned char> name(name_bytes);
    name_hr = PlumeStream_Read(stream, name.data(), name_bytes) == S_OK ? S_OK : QZ_E_SHORTRECORD;
    if (SUCCEEDED(name_hr) && name_bytes == 2 && name[0] == 0x1C && name[1] == 0 && state_bytes == 0) {
      LARGE_INTEGER back = {};
      back.QuadPart = -2;
      stream->Seek(back, STREAM_SEEK_CUR, nullptr);
    }
  }
  if (FAILED(name_hr)) {
    SkipBytes(stream, state_bytes);
    for (uint32_t k = 0; k < key_count; ++k) {
      int64_t time = 0;
      uint32_t bytes = 0;
      if (!ReadKeyHeader(stream, &time, &bytes)) break;
      SkipBytes(stream, bytes);
    }
    if (result) *result = name_hr;
    return instance;
  }
  if (state_bytes > kMaxUpliftBytes) {
    if (result) *result = E_OUTOFMEMORY;
    return instance;
  }
  std::vector<unsigned char> state(state_bytes);
  if (state_bytes > 0 && PlumeStream_Read(stream, state.data(), state_bytes) != S_OK) {
    if (result) *result = QZ_E_SHORTRECORD;
    return instance;
  }
  CPlumePlugIn* plugin = instance->GetPlumePlugIn();
  // Key times go to the plug-in in frames, and come back through the
  // parameter suite in frames: both at one rate (30 while none is set),
  // until the owner's rate places them again at their times.
  if (plugin->frame_rate <= 0.0) plugin->frame_rate = kPlumeDefaultFrameRate;
  const double rate = plugin->frame_rate;
  std::vector<std::vector<unsigned char>> blocks;
  std::vector<PlumeUpliftKeyframe> keys;
  HRESULT read_hr = S_OK;
  for (uint32_t k = 0; k < key_count && k < kMaxUpliftBytes; ++k) {
    int64_t time = 0;
    uint32_t bytes = 0;
    if (!ReadKeyHeader(stream, &time, &bytes)) break;  // a damaged header ends the list
    if (bytes > kMaxUpliftBytes) {
      read_hr = E_OUTOFMEMORY;
      break;
    }
    blocks.emplace_back(bytes);
    if (bytes > 0 && PlumeStream_Read(stream, blocks.back().data(), bytes) != S_OK) {
      blocks.pop_back();
      read_hr = QZ_E_SHORTRECORD;
      break;
    }
    keys.push_back({nullptr, static_cast<int32_t>(bytes), static_cast<double>(time) * rate / kPlumeTimeUnitsPerSecond});
  }
  for (size_t k = 0; k < keys.size(); ++k) keys[k].data = blocks[k].data();
  hr = PlumeActions_UpliftKeyframes(plugin, older, state.data(), static_cast<int32_t>(state_bytes), keys.data(),
                                    static_cast<int>(keys.size()));
  instance->KeysPlacedAtRate(rate);
  instance->SortKeyframes(0);  // the keyframe summary of what the plug-in set
  if (SUCCEEDED(hr) && FAILED(read_hr)) hr = read_hr;
  if (result) *result = hr;
  return instance;
}

CVideoPluginInstance* VideoPluginInstance_ReadPlume(IStream* stream, DWORD, HRESULT* result, wchar_t* name, int nameSize) {
  auto fail = [&](HRESULT hr) -> CVideoPluginInstance* {
    if (result) *result = hr;
    return nullptr;
  };
  if (name && nameSize > 0) lstrcpynW(name, kUnknownName, nameSize);
  if (!stream) return fail(E_POINTER);
  uint32_t header[kPlumeInstanceRecordSize / 4] = {};
  if (PlumeStream_Read(stream, header, 4) != S_OK || header[0] != kPlumeInstanceRecordSize ||
      PlumeStream_Read(stream, header + 1, kPlumeInstanceRecordSize - 4) != S_OK) {
    return fail(QZ_E_SHORTRECORD);
  }
  const int32_t kind = static_cast<int32_t>(header[kHeaderKind]);
  const uint32_t flags = header[kHeaderFlags];
  const uint32_t id_bytes = header[kHeaderIdBytes];
  const uint32_t preset_bytes = header[kHeaderPresetBytes];
  if (id_bytes == 0 || id_bytes > kMaxTextBytes || preset_bytes > kMaxTextBytes) return fail(QZ_E_SHORTRECORD);
  std::vector<wchar_t> id(id_bytes / sizeof(wchar_t) + 1, 0);
  std::vector<wchar_t> preset(preset_bytes / sizeof(wchar_t) + 1, 0);
  if (PlumeStream_Read(stream, id.data(), id_bytes) != S_OK) return fail(QZ_E_SHORTRECORD);
  if (PlumeStream_Read(stream, preset.data(), preset_bytes) != S_OK) return fail(QZ_E_SHORTRECORD);
  const VideoPlugInList* list = VideoPlugInList_Get();
  const VideoPlugInDescriptor* descriptor = list ? list->FindById(id.data(), kind) : nullptr;
  if (!descriptor || !descriptor->PlumePlugIn()) {
    // Not installed: its id for the message, and the stream left after the record.
    if (name && nameSize > 0) lstrcpynW(name, id.data(), nameSize);
    PlumeState_Skip(stream);
    return fail(REGDB_E_CLASSNOTREG);
  }
  HRESULT hr = S_OK;
  auto* instance = new (std::nothrow) CVideoPluginInstancePlume(descriptor, &hr);
  if (!instance) return fail(E_OUTOFMEMORY);
  if (SUCCEEDED(hr)) {
    instance->ReplaceFlags(flags);
    instance->reservedWord = static_cast<int32_t>(header[kHeaderReserved]);
    lstrcpynW(instance->presetName, preset.data(), kVideoFxPresetNameChars);
    hr = instance->ReadState(stream);
  }
  if (FAILED(hr)) {
    delete instance;
    return fail(hr);
  }
  if (result) *result = hr;
  return instance;
}

CVideoPluginInstance* VideoPluginInstance_ReadDXTransform(IStream* stream, DWORD flags, HRESULT* result,
                                                          wchar_t* name, int nameSize) {
  CLSID clsid = {};
  // A record of an older version (a header of 20 to 56 bytes that holds the
  // class id, where the filter cache's own is longer) whose filter no
  // installed plug-in takes over: stepped over, so that the effects after it
  // are read, and named by its class id.
  const DWORD headerBytes = stream ? Stream_PeekDword(stream) : 0;
  if (headerBytes >= kLegacyClsidEndBytes && headerBytes <= kLegacyHeaderBytes) {
    HRESULT hr = SkipLegacyRecord(stream, &clsid);
    if (SUCCEEDED(hr)) hr = REGDB_E_CLASSNOTREG;
    if (name && nameSize > 0 && !StringFromGUID2(clsid, name, nameSize)) name[0] = 0;
    if (result) *result = hr;
    return nullptr;
  }
  tQZVIDEOFILTERCACHE* cache = nullptr;
  HRESULT hr = tQZVIDEOFILTERCACHE::Read(stream, flags, kClsidTranslation, 1, &clsid, &cache);
  const VideoPlugInList* list = VideoPlugInList_Get();
  const VideoPlugInDescriptor* descriptor = list ? list->FindByClsid(clsid) : nullptr;
  // A filter not in the list is not made at all.
  if (SUCCEEDED(hr) && !descriptor) hr = REGDB_E_CLASSNOTREG;
  CVideoPluginInstanceDXTransform* instance = nullptr;
  if (SUCCEEDED(hr)) {
    instance = new (std::nothrow) CVideoPluginInstanceDXTransform(descriptor, cache);
    if (instance) cache = nullptr;  // the instance owns it now
    else hr = E_OUTOFMEMORY;
  }
  // Making the filter, starting it from its defaults and loading its first
  // keyframe's state are the filter's code, run under the guard: a fault
  // there makes no instance, and what the filter made is let go of with it.
  if (instance) hr = instance->StartStoredFilter();
  if (FAILED(hr)) {
    delete instance;
    instance = nullptr;
  }
  QzVideoFilterCache_Free(cache);
  if (FAILED(hr) && name && nameSize > 0 && !StringFromGUID2(clsid, name, nameSize)) name[0] = 0;
  if (result) *result = hr;
  return instance;
}
