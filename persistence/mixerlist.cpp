/*
 * Writes and reads the mixer list: the properties chunk comes first and decides the layout, then
 * one chunk per bus. Reading collects the bus records in a memory stream that starts with their
 * count, and hands it to the audio properties as pendingBusRecords. While that stream is set,
 * writing copies from it instead of from the live buses.
 */
#include "persistence/mixerlist.h"

#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/storage/audiopropsrecord.h"
#include "model/storage/mixerbusrecord.h"
#include "model/storage/recordstreamio.h"
#include "persistence/chunkio.h"
#include "persistence/oldmixerlayout.h"
#include "persistence/projectchunks.h"

namespace {

// A null bus list writes nothing and succeeds, and null entries are passed over. Each record is
// filled before its chunk is opened, so a bus that cannot be stored leaves no half-written chunk
// of its own.
HRESULT WriteBusRecords(HANDLE file, IQzFileStream* stream, const QZPROJECT* project) {
  tQZLIST* buses = Project_GetBusList(project);
  HRESULT hr = S_OK;
  for (int32_t i = 0; SUCCEEDED(hr) && buses && i < buses->count; ++i) {
    MixerChannel* bus = *QzList_Item<MixerChannel*>(buses, i);
    if (!bus) continue;
    MixerBusRecord record;
    hr = record.FromListedBus(project->audioProps, bus);
    if (SUCCEEDED(hr))
      hr = ChunkIO_WriteChunk(file, kChunkBusRecord, [&] { return record.Persist(stream, FALSE, nullptr); });
  }
  return hr;
}

// Bus records read with the project and not applied to the mixer yet are the
// project's mixer: they are written back as they came, and stay pending.
HRESULT WritePendingBusRecords(HANDLE file, IQzFileStream* stream, IStream* pending) {
  uint32_t count = 0;
  HRESULT hr = RecordStream_SeekTo(pending, 0);
  if (SUCCEEDED(hr)) hr = RecordStream_ReadExact(pending, &count, sizeof count);
  for (uint32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    MixerBusRecord record;
    hr = record.Load(pending, FALSE);
    if (SUCCEEDED(hr))
      hr = ChunkIO_WriteChunk(file, kChunkBusRecord, [&] { return record.Persist(stream, FALSE, nullptr); });
  }
  // Rewinds after a failure too, so the stream stays usable for the next save; the first error
  // wins over the rewind's result.
  const HRESULT rewound = RecordStream_SeekTo(pending, 0);
  return FAILED(hr) ? hr : rewound;
}

// The bus record chunks after the properties, re-stored into a records stream.
HRESULT ReadBusRecords(HANDLE file, IQzFileStream* stream, ChunkIOListWalker* walker, IStream** out) {
  *out = nullptr;
  IStream* records = nullptr;
  HRESULT hr = RecordStream_New(&records);
  // Placeholder for the count, which is known only after the walk. With three bus chunks the
  // stream starts with 0 here and ends up starting with 3.
  if (SUCCEEDED(hr)) hr = RecordStream_PutU32(records, 0);
  uint32_t count = 0;
  ChunkIOEntry entry;
  while (SUCCEEDED(hr)) {
    hr = walker->Next(&entry);
    if (hr == S_FALSE) {
      hr = S_OK;
      break;
    }
    if (FAILED(hr)) break;
    // Only bus records follow the properties as we write them; anything else is passed over.
    if (!entry.isList && entry.guid == kChunkBusRecord) {
      hr = ChunkIO_ReadChunk(file, stream, entry.size, nullptr, [&] {
        // Loading and storing again, rather than copying bytes, checks each record now and gives
        // the pending stream one form.
        MixerBusRecord record;
        HRESULT loaded = record.Load(stream, FALSE);
        if (SUCCEEDED(loaded)) loaded = record.Persist(records, FALSE, nullptr);
        return loaded;
      });
      if (SUCCEEDED(hr)) ++count;
    }
    if (SUCCEEDED(hr)) hr = walker->Skip(entry);
  }
  if (SUCCEEDED(hr)) hr = RecordStream_SeekTo(records, 0);
  if (SUCCEEDED(hr)) hr = RecordStream_PutU32(records, count);
  if (SUCCEEDED(hr)) hr = RecordStream_SeekTo(records, 0);
  if (FAILED(hr)) {
    if (records) records->Release();
    return hr;
  }
  *out = records;
  return S_OK;
}

}  // namespace

HRESULT Mixer_WriteList(HANDLE file, IQzFileStream* stream, const QZPROJECT* project) {
  if (!file || file == INVALID_HANDLE_VALUE || !stream || !project || !project->audioProps) return E_INVALIDARG;
  return ChunkIO_WriteList(file, kListMixer, [&] {
    HRESULT hr = ChunkIO_WriteChunk(file, kChunkAudioProps, [&] {
      return AudioProperties_Persist(project->audioProps, stream, FALSE, nullptr);
    });
    // Only a null pointer selects the live buses. A pending stream with count 0 is still the
    // project's mixer, and writes no bus record.
    IStream* pending = project->audioProps->pendingBusRecords;
    if (SUCCEEDED(hr)) hr = pending ? WritePendingBusRecords(file, stream, pending) : WriteBusRecords(file, stream, project);
    return hr;
  });
}

HRESULT Mixer_ReadList(HANDLE file, IProjectReadJob* job, IQzFileStream* stream, QZPROJECT* project,
                       int64_t listSize) {
  if (!file || file == INVALID_HANDLE_VALUE || !stream || !project || !project->audioProps || listSize < 0)
    return E_INVALIDARG;
  int64_t start = 0;
  HRESULT hr = riff64_SaveLocation(file, &start);
  if (FAILED(hr)) return hr;
  ChunkIOListWalker walker(file, listSize, QZ_E_SHORTRECORD, QZ_E_SHORTRECORD);
  ChunkIOEntry first;
  hr = walker.Next(&first);
  // An empty list gives S_FALSE here and is refused like an unreadable header.
  if (hr != S_OK) {
    riff64_RestoreLocation(file, start);
    return QZ_E_SHORTRECORD;
  }
  if (first.isList || first.guid != kChunkAudioProps) {
    // The old list reader reads the first header again, so it must start at the list's beginning.
    hr = riff64_RestoreLocation(file, start);
    return SUCCEEDED(hr) ? Mixer_ReadOldList(file, job, stream, project, listSize) : hr;
  }
  QZAUDIOPROPS* props = project->audioProps;
  hr = Project_InitAudioProperties(props);
  if (SUCCEEDED(hr))
    hr = ChunkIO_ReadChunk(file, stream, first.size, nullptr, [&] { return AudioProperties_Load(stream, FALSE, props); });
  if (SUCCEEDED(hr)) hr = walker.Skip(first);
  if (FAILED(hr)) return hr;
  AudioProperties_ResetForMachine(props);
  IStream* records = nullptr;
  hr = ReadBusRecords(file, stream, &walker, &records);
  if (FAILED(hr)) return hr;
  // The previous stream is released only once the new one is complete; the properties then own the
  // new reference.
  if (props->pendingBusRecords) props->pendingBusRecords->Release();
  props->pendingBusRecords = records;
  return S_OK;
}
