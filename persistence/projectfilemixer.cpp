#include "persistence/projectfilemixer.h"

#include "framework/streampeek.h"
#include "kernel/qzresult.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "persistence/chunkio.h"
#include "persistence/projectchunks.h"

namespace {

// {5C1B7A40-3E1D-4D7B-9E55-6A0C2B8F4D11}: the saved mixer stream of the model.
constexpr GUID kChunkMixerStream = {0x5C1B7A40, 0x3E1D, 0x4D7B, {0x9E, 0x55, 0x6A, 0x0C, 0x2B, 0x8F, 0x4D, 0x11}};
constexpr int64_t kMaxMixerStreamBytes = 64 << 20;

HRESULT CopyStream(IStream* from, IStream* to) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER size{};
  HRESULT hr = from->Seek(zero, STREAM_SEEK_END, &size);
  if (SUCCEEDED(hr)) hr = from->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr) && !bytes.empty())
    hr = Stream_ReadExact(from, bytes.data(), static_cast<ULONG>(bytes.size()), QZ_E_SHORTRECORD);
  if (SUCCEEDED(hr) && !bytes.empty()) hr = Stream_WriteAll(to, bytes.data(), static_cast<ULONG>(bytes.size()));
  return hr;
}

}  // namespace

HRESULT ProjectFileMixer_Write(HANDLE file, IQzFileStream* stream, QZPROJECT* project) {
  return ChunkIO_WriteListOrNothing(file, kListMixer, [&] {
    return ChunkIO_WriteChunk(file, kChunkMixerStream, [&] {
      // A mixer stream read with the project and not yet restored is written back as it came.
      IStream* pending = project->audioProps ? project->audioProps->savedMixerStream : nullptr;
      return pending ? CopyStream(pending, stream) : Project_WriteMixerStream(project, stream);
    });
  });
}

HRESULT ProjectFileMixer_Read(HANDLE file, IQzFileStream* stream, QZPROJECT* project, int64_t bytes) {
  ChunkIOListWalker walker(file, bytes);
  ChunkIOEntry entry{};
  HRESULT hr = S_OK;
  while ((hr = walker.Next(&entry)) == S_OK) {
    if (entry.guid == kChunkMixerStream && project->audioProps) {
      if (entry.size > kMaxMixerStreamBytes) return QZ_E_MALFORMED;
      IStream* kept = nullptr;
      hr = CreateStreamOnHGlobal(nullptr, TRUE, &kept);
      if (SUCCEEDED(hr)) hr = ChunkIO_ReadChunk(file, stream, entry.size, nullptr, [&] { return CopyStream(stream, kept); });
      if (FAILED(hr)) {
        if (kept) kept->Release();
        return hr;
      }
      if (project->audioProps->savedMixerStream) project->audioProps->savedMixerStream->Release();
      project->audioProps->savedMixerStream = kept;
    }
    hr = walker.Skip(entry);
    if (FAILED(hr)) return hr;
  }
  return FAILED(hr) ? hr : S_OK;
}
