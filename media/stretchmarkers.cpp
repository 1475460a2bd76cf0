/*
 * Moves stretch markers between their stored stream and StretchInfo, and sets up loop data for a
 * loop type. Media_InitStretchInfo picks the loop record and, for the plain loop type only, calls
 * Media_ReadStretchMarkers, which finds the stream through the media's reader and parses it with
 * StretchMarkers_Read. Marker positions are checked against the audio length afterwards by
 * StretchMarkers_Validate, since the parser does not know that length.
 */
#include "media/stretchmarkers.h"

#include <algorithm>
#include <cstring>

#include "framework/streampeek.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/fileio/qzreadloopmeta.h"
#include "media/mediarecord.h"

namespace {

constexpr uint32_t kBeatMappedFlags = LOOPINFO_F_BEATMAPPED | LOOPINFO_F_8 | LOOPINFO_F_DERIVEBEATS;
// The same bits that beat-mapped sets, so switching to one-shot leaves none of them behind; a flag
// added to one set belongs in the other.
constexpr uint32_t kOneShotClearedFlags = LOOPINFO_F_BEATMAPPED | LOOPINFO_F_8 | LOOPINFO_F_DERIVEBEATS;

HRESULT ReadExactly(IStream* stream, void* data, ULONG bytes) {
  return Stream_ReadExact(stream, data, bytes, QZ_E_STRETCHDAMAGED);
}

// The metadata's loop face of the media's reader, with a reference.
IQzReadLoopMeta* LoopMetaOf(QZMEDIA* media) {
  // Null when there is no reader or a step fails. The file and metadata references are dropped
  // here, so the caller releases only the returned face.
  if (!media->reader) return nullptr;
  IQzReadFile* file = nullptr;
  IQzReadMeta* meta = nullptr;
  IQzReadLoopMeta* loop = nullptr;
  if (SUCCEEDED(media->reader->QueryInterface(IID_IQzReadFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->GetMetadata(&meta)) && meta)
    meta->QueryInterface(IID_IQzReadLoopMeta, reinterpret_cast<void**>(&loop));
  if (meta) meta->Release();
  if (file) file->Release();
  return loop;
}

}  // namespace

HRESULT StretchMarkers_Read(IStream* stream, StretchInfo* info) {
  if (!stream || !info) return E_POINTER;
  // Everything is parsed into a local and moved out at the end, so a failure halfway leaves the
  // caller's markers as they were.
  StretchInfo read;
  HRESULT hr = ReadExactly(stream, &read.loop, sizeof(read.loop));
  StretchStreamHeader header{};
  if (SUCCEEDED(hr)) hr = ReadExactly(stream, &header, sizeof(header));
  if (FAILED(hr)) return hr;
  // Checked before the loop: the records are read as fixed 32-byte structures, and the count
  // decides how far the vectors grow.
  if (header.version != kStretchStreamVersion || header.recordBytes != kStretchRecordBytes ||
      header.count > kStretchMaxRecords)
    return QZ_E_STRETCHDAMAGED;
  for (uint32_t i = 0; i < header.count; ++i) {
    StretchMarkerRecord record{};
    hr = ReadExactly(stream, &record, sizeof(record));
    if (FAILED(hr)) return hr;
    if (record.position < 0) return QZ_E_STRETCHDAMAGED;
    if (record.kind == kStretchBeatMarker) {
      // Beat positions are kept in 32 bits, so a larger one is refused here, not cut short by the
      // cast below.
      if (record.position > UINT32_MAX || record.beat < 0) return QZ_E_STRETCHDAMAGED;
      read.beats.push_back({static_cast<uint32_t>(record.beat), static_cast<uint32_t>(record.position)});
    } else {
      read.transients.push_back({record.position, record.value, record.kind, 0});
    }
  }
  *info = std::move(read);
  return S_OK;
}

HRESULT StretchMarkers_Write(const StretchInfo& info, IStream* stream) {
  if (!stream) return E_POINTER;
  const size_t count = info.beats.size() + info.transients.size();
  // The reader's own limit, so what is written can be read back; it also keeps the count within
  // the header's 32 bits.
  if (count > kStretchMaxRecords) return E_INVALIDARG;
  HRESULT hr = Stream_WriteAll(stream, &info.loop, sizeof(info.loop));
  const StretchStreamHeader header{kStretchStreamVersion, static_cast<uint32_t>(count), kStretchRecordBytes};
  if (SUCCEEDED(hr)) hr = Stream_WriteAll(stream, &header, sizeof(header));
  // Beats go first, then transients; the first failed write ends both loops and leaves the stream
  // partly written.
  for (size_t i = 0; SUCCEEDED(hr) && i < info.beats.size(); ++i) {
    const StretchMarkerRecord record{kStretchBeatMarker, static_cast<int32_t>(info.beats[i].beat),
                                     info.beats[i].position, 0.0, 0};
    hr = Stream_WriteAll(stream, &record, sizeof(record));
  }
  for (size_t i = 0; SUCCEEDED(hr) && i < info.transients.size(); ++i) {
    const StretchTransient& t = info.transients[i];
    // The kind alone tells the reader what a record is. A transient of kind 2 would come back as a
    // beat, so it is stored as kind 0.
    const StretchMarkerRecord record{t.kind == kStretchBeatMarker ? 0 : t.kind, 0, t.position, t.value, 0};
    hr = Stream_WriteAll(stream, &record, sizeof(record));
  }
  return hr;
}

// With 1000 samples a marker at 999 stays and one at 1000 goes; with 0 samples none stay. The
// sorts are stable, so markers at one position keep their order.
void StretchMarkers_Validate(StretchInfo* info, int64_t samples) {
  if (!info) return;
  auto& beats = info->beats;
  beats.erase(std::remove_if(beats.begin(), beats.end(),
                             [samples](const StretchBeatMarker& b) { return int64_t(b.position) >= samples; }),
              beats.end());
  std::stable_sort(beats.begin(), beats.end(),
                   [](const StretchBeatMarker& a, const StretchBeatMarker& b) { return a.position < b.position; });
  auto& transients = info->transients;
  transients.erase(std::remove_if(transients.begin(), transients.end(),
                                  [samples](const StretchTransient& t) { return t.position >= samples; }),
                   transients.end());
  std::stable_sort(transients.begin(), transients.end(),
                   [](const StretchTransient& a, const StretchTransient& b) { return a.position < b.position; });
}

HRESULT Media_ReadStretchMarkers(QZMEDIA* media, StretchInfo* info) {
  if (!media || !info) return E_POINTER;
  if (!media->FindStream(kMediaStreamAudio)) return S_FALSE;
  IQzReadLoopMeta* loop = LoopMetaOf(media);
  if (!loop) return S_FALSE;
  IStream* stream = nullptr;
  HRESULT hr = loop->GetStretchStream(&stream);
  loop->Release();
  if (FAILED(hr) || !stream) return S_FALSE;  // the file carries none
  StretchInfo read;
  hr = StretchMarkers_Read(stream, &read);
  stream->Release();
  if (FAILED(hr)) return hr;
  if (read.beats.empty() && read.transients.empty()) return S_FALSE;
  // Only the marker lists are handed over; the loop record in the stream is dropped and info->loop
  // stays the caller's.
  info->beats = std::move(read.beats);
  info->transients = std::move(read.transients);
  return S_OK;
}

HRESULT Media_InitStretchInfo(QZMEDIA* media, int type, MediaLoopData* loop, StretchInfo* info) {
  if (!media || !loop || !info) return E_POINTER;
  if (type < kLoopTypeLoop || type > kLoopTypeBeatMapped) return E_INVALIDARG;
  // Frees what the loop data hold before the memset wipes the pointers to it, so `loop` must come
  // in initialised or zeroed.
  MediaLoopData_Free(loop);
  std::memset(loop, 0, sizeof(*loop));
  *info = StretchInfo{};
  const MediaStream* audio = media->FindStream(kMediaStreamAudio);
  const int64_t samples = audio ? audio->sampleCount : 0;
  const int32_t rate = audio ? audio->sampleRate : 0;
  QzLoopInfo record{};
  // A record of another loop type counts as none, and hasInfo then stays 0.
  const bool fromFile = media->ReadLoopInfo(&record) == S_OK && LoopInfo_TypeOf(record) == type;
  if (fromFile) {
    loop->hasInfo = 1;
  } else {
    record = LoopInfo_Default();
    record.beats = LoopInfo_BeatsForLength(record, samples, rate);
  }
  LoopInfo_Validate(&record, samples, rate, FALSE);
  switch (type) {
    case kLoopTypeLoop: {
      const HRESULT hr = Media_ReadStretchMarkers(media, info);
      if (FAILED(hr)) return hr;
      // S_FALSE means no markers, which is no error: the lists stay empty.
      if (hr == S_OK) StretchMarkers_Validate(info, samples);
      break;
    }
    case kLoopTypeOneShot:
      record.flags = (record.flags | LOOPINFO_F_ONESHOT) & ~kOneShotClearedFlags;
      break;
    default:
      record.flags = (record.flags | kBeatMappedFlags) & ~LOOPINFO_F_ONESHOT;
      break;
  }
  // Both structures get the record after validation and flag changes, so they agree.
  loop->info = record;
  info->loop = record;
  return S_OK;
}
