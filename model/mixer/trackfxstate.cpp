// Plug-in state records of the undo buffer and plug-in records of older project files.
#include <float.h>

#include <cstring>

#include "framework/streampeek.h"
#include "model/core/project.h"
#include "model/mixer/trackfx.h"
#include "model/core/track.h"

namespace {

constexpr uint32_t kLegacyNameChars = 260;
// 64 MiB; a header that claims more is refused before memory is allocated.
constexpr uint32_t kMaxLegacyBlob = 64u << 20;

// IStream::Read can succeed with fewer bytes than asked for. That becomes an error here, so
// success means a full buffer.
HRESULT ReadExact(IStream* stream, void* buffer, ULONG size) {
  ULONG read = 0;
  HRESULT hr = stream->Read(buffer, size, &read);
  if (FAILED(hr)) return hr;
  return read == size ? S_OK : QZ_E_SHORTRECORD;
}

// A little-endian reader over the legacy blob.
struct BlobReader {
  // The rule is that at never exceeds size, so size - at cannot wrap. The checks compare n with
  // that rest instead of adding n to at, which could overflow, and a failed step leaves at
  // unchanged.
  const uint8_t* data;
  uint32_t size;
  uint32_t at = 0;
  bool Read(void* out, uint32_t n) {
    if (n > size - at) return false;
    std::memcpy(out, data + at, n);
    at += n;
    return true;
  }
  bool Skip(uint32_t n) {
    if (n > size - at) return false;
    at += n;
    return true;
  }
};

// The fields of the legacy payload up to the persisted state; the state's offset in `state`.
HRESULT ParseLegacyPayload(const uint8_t* blob, uint32_t blobSize, AudioFxLegacyRecord* record, wchar_t* name,
                           int nameLength, uint32_t* stateAt, uint32_t* stateEnd) {
  // There are two layouts. If the first word is 0, the payload length follows and the name has its
  // own count; otherwise the first word is the length and the name fills 260 characters. Counted,
  // with payload 50 and n 4: flags 4, class id 16, count 4, name 10 and word 4 make 38 bytes, so
  // after the 8 leading bytes the state runs from 46 to 58.
  BlobReader reader{blob, blobSize};
  uint32_t first = 0, payload = 0;
  if (!reader.Read(&first, 4)) return QZ_E_SHORTRECORD;
  const bool counted = first == 0;
  if (counted) {
    if (!reader.Read(&payload, 4)) return QZ_E_SHORTRECORD;
  } else {
    payload = first;
  }
  if (payload > blobSize - reader.at) return QZ_E_SHORTRECORD;
  // The second reader ends with the payload, so no field can run into bytes behind it.
  BlobReader body{blob + reader.at, payload};
  uint32_t flags = 0;
  CLSID id{};
  if (!body.Read(&flags, 4) || !body.Read(&id, sizeof id)) return QZ_E_SHORTRECORD;
  uint32_t chars = kLegacyNameChars;
  if (counted) {
    uint32_t n = 0;
    if (!body.Read(&n, 4)) return QZ_E_SHORTRECORD;
    // This keeps n + 1 from wrapping to 0 and chars * 2 within 32 bits, as the payload is no
    // larger than the blob.
    if (n >= payload) return QZ_E_MALFORMED;
    chars = n + 1;
  }
  const uint32_t nameAt = body.at;
  if (!body.Skip(chars * 2)) return QZ_E_SHORTRECORD;
  uint32_t word = 0;
  if (!body.Read(&word, 4)) return QZ_E_SHORTRECORD;
  if (name && nameLength > 0) {
    int n = 0;
    // The copy ends at a zero character, at the end of the field or one short of the caller's
    // buffer, which leaves room for the terminator.
    for (; n < nameLength - 1 && static_cast<uint32_t>(n) < chars; ++n) {
      wchar_t c;
      std::memcpy(&c, body.data + nameAt + 2 * n, 2);
      if (!c) break;
      name[n] = c;
    }
    name[n] = 0;
  }
  // Bit 0 is dropped; bit 1 stays for Track_AddLegacyAudioFx, which bypasses the plug-in when it
  // is set.
  record->flags = flags & ~1u;
  record->word = word;
  record->id = id;
  *stateAt = reader.at + body.at;
  *stateEnd = reader.at + payload;
  return S_OK;
}

}  // namespace

// AudioFx_LoadState reads the parts in the order written here, so the two must change together.
HRESULT AudioFx_SaveState(IQzAudioFilter* plugin, IStream* stream) {
  if (!plugin || !stream) return E_POINTER;
  uint32_t words[2] = {plugin->GetBypass() ? 0u : 1u, plugin->GetStateWord()};
  ULONG written = 0;
  HRESULT hr = stream->Write(words, sizeof words, &written);
  if (FAILED(hr)) return hr;
  if (written != sizeof words) return STG_E_MEDIUMFULL;
  IPersistStream* persist = nullptr;
  hr = plugin->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist));
  if (FAILED(hr)) return hr;
  CLSID id{};
  hr = persist->GetClassID(&id);
  if (SUCCEEDED(hr)) hr = WriteClassStm(stream, id);
  if (SUCCEEDED(hr)) hr = persist->Save(stream, TRUE);
  persist->Release();
  return hr;
}

HRESULT AudioFx_LoadState(IQzAudioFilter* plugin, IStream* stream) {
  if (!plugin || !stream) return E_POINTER;
  uint32_t words[2];
  HRESULT hr = ReadExact(stream, words, sizeof words);
  if (FAILED(hr)) return hr;
  // The active word goes back to the bypass switch: active 0 is bypassed.
  hr = plugin->SetBypass(words[0] == 0);
  if (FAILED(hr)) return hr;
  hr = plugin->SetStateWord(words[1]);
  if (FAILED(hr)) return hr;
  IPersistStream* persist = nullptr;
  hr = plugin->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist));
  if (FAILED(hr)) return hr;
  CLSID own{}, stored{};
  hr = persist->GetClassID(&own);
  if (SUCCEEDED(hr)) hr = ReadClassStm(stream, &stored) == S_OK ? S_OK : QZ_E_SHORTRECORD;
  // The class ids are compared before Load, so a plug-in is not fed the data of another class. The
  // bypass switch and the state word are already set by then.
  if (SUCCEEDED(hr) && !IsEqualCLSID(own, stored)) hr = QZ_E_SHORTRECORD;
  if (SUCCEEDED(hr)) hr = persist->Load(stream);
  persist->Release();
  return hr;
}

// The record is cleared first and filled only at the end, so a failure leaves its filter null. On
// success the record owns the filter's reference. Of the two header words only the second, the
// size, is used.
HRESULT AudioFx_ReadLegacyRecord(const AudioFxLegacyReadArgs* args) {
  if (!args || !args->stream || !args->record) return E_POINTER;
  AudioFxLegacyRecord* record = args->record;
  *record = AudioFxLegacyRecord{};
  if (args->name && args->nameLength > 0) args->name[0] = 0;

  uint32_t header[2];
  HRESULT hr = ReadExact(args->stream, header, sizeof header);
  if (FAILED(hr)) return hr;
  const uint32_t size = header[1];
  if (size > kMaxLegacyBlob) return QZ_E_SHORTRECORD;
  uint64_t left = 0;
  hr = Stream_BytesLeft(args->stream, &left);
  if (FAILED(hr)) return hr;
  if (size > left) return QZ_E_SHORTRECORD;  // held against the stream before it is allocated
  // A movable block of 0 bytes cannot be locked, so an empty blob still gets 1 byte.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!memory) return E_OUTOFMEMORY;
  auto* blob = static_cast<uint8_t*>(GlobalLock(memory));
  hr = blob ? ReadExact(args->stream, blob, size) : E_OUTOFMEMORY;
  uint32_t stateAt = 0, stateEnd = 0;
  AudioFxLegacyRecord parsed{};
  if (SUCCEEDED(hr)) hr = ParseLegacyPayload(blob, size, &parsed, args->name, args->nameLength, &stateAt, &stateEnd);

  IStream* state = nullptr;
  // The plug-in loads from a stream of its own that holds just the bytes from stateAt to stateEnd,
  // and nothing when the two are equal.
  if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, &state);
  if (SUCCEEDED(hr) && stateEnd > stateAt) {
    ULONG written = 0;
    hr = state->Write(blob + stateAt, stateEnd - stateAt, &written);
    if (SUCCEEDED(hr) && written != stateEnd - stateAt) hr = E_OUTOFMEMORY;
  }
  if (blob) GlobalUnlock(memory);
  GlobalFree(memory);
  if (FAILED(hr)) {
    if (state) state->Release();
    return hr;
  }
  // Writing left the position at the end, and Load reads from the current position.
  LARGE_INTEGER zero{};
  state->Seek(zero, STREAM_SEEK_SET, nullptr);

  if (g_appPrefs.resetFpuParanoia) _fpreset();
  IPersistStream* persist = nullptr;
  hr = QzPlugIn_CoCreateInstance(parsed.id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IPersistStream,
                                 reinterpret_cast<void**>(&persist));
  IQzAudioFilter* filter = nullptr;
  if (SUCCEEDED(hr)) hr = persist->QueryInterface(IID_IQzAudioFilter, reinterpret_cast<void**>(&filter));
  // Load's own error is not passed on; the result becomes QZ_S_NOUSERPRESET.
  if (SUCCEEDED(hr) && FAILED(persist->Load(state))) hr = QZ_S_NOUSERPRESET;
  if (persist) persist->Release();
  state->Release();
  if (FAILED(hr)) {
    if (filter) filter->Release();
    return hr == QZ_E_FXPASSTHROUGH ? hr : QZ_E_FXNOTCREATED;
  }
  parsed.filter = filter;
  *record = parsed;
  return hr;
}

// Once the checks have passed, the record's filter is released and cleared whether or not the
// graph took it, so the same record cannot be added twice.
HRESULT Track_AddLegacyAudioFx(QZTRACK* track, AudioFxLegacyRecord* record) {
  if (!track || !record) return E_POINTER;
  if (track->type != QZTRACK_AUDIO) return E_FAIL;
  if (!record->filter) return E_POINTER;
  HRESULT hr = E_OUTOFMEMORY;
  if (CQzAudioGraph* graph = Track_GetAudioFxChain(track)) {
    // The count before the add serves as the number of the new plug-in: with 3 present, number 3
    // is looked up and bypassed.
    int before = graph->Count();
    hr = before < QZTRACK_MAX_AUDIO_FX ? graph->AddFilter(record->filter, -1) : QZ_E_FXCHAINFULL;
    if (SUCCEEDED(hr) && (record->flags & 2u)) {
      IQzAudioFilter* added = nullptr;
      if (Graph_GetPlugIn(graph, &added, before) == S_OK) {
        added->SetBypass(TRUE);
        added->Release();
      }
    }
    graph->Release();
  }
  record->filter->Release();
  record->filter = nullptr;
  return hr;
}

HRESULT Track_LoadLegacyAudioFx(QZTRACK* track, void* /*ignored*/, IStream* stream, uint32_t word) {
  if (!track || !stream) return E_POINTER;
  AudioFxLegacyRecord record{};
  wchar_t name[kLegacyNameChars];
  AudioFxLegacyReadArgs args{stream, word, &record, name, static_cast<int>(kLegacyNameChars)};
  HRESULT read = AudioFx_ReadLegacyRecord(&args);
  if (FAILED(read)) return read;
  HRESULT hr = Track_AddLegacyAudioFx(track, &record);
  // A failed add decides the result; otherwise the result of the read goes back, so
  // QZ_S_NOUSERPRESET still reaches the caller.
  return FAILED(hr) ? hr : read;
}
