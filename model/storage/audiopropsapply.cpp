#include "model/storage/audiopropsapply.h"

#include <algorithm>
#include <iterator>

#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/audiopropschange.h"
#include "model/mixer/audiopropsdiff.h"

namespace {

// The count and the first record's kind of a saved mixer stream, the stream put back where it was.
bool PeekMixerStream(IStream* stream, int32_t* count, int32_t* firstKind) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER at{};
  if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &at))) return false;
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  // The count, then the first record's header-size, flags and header-size words and its kind.
  int32_t words[5] = {};
  ULONG got = 0;
  const bool ok = SUCCEEDED(stream->Read(words, sizeof words, &got)) && got >= sizeof(int32_t);
  *count = words[0];
  *firstKind = got == sizeof words ? words[4] : 0;
  LARGE_INTEGER back{};
  back.QuadPart = static_cast<LONGLONG>(at.QuadPart);
  stream->Seek(back, STREAM_SEEK_SET, nullptr);
  return ok;
}

// Appends the records of `from` to `to` and rewrites the count at its head.
HRESULT AppendMixerRecords(IStream* to, IStream* from, int32_t toCount, int32_t fromCount) {
  // Records carry their graphs behind them: the records end where the stream ends.
  LARGE_INTEGER zero{};
  HRESULT hr = to->Seek(zero, STREAM_SEEK_END, nullptr);
  LARGE_INTEGER four{};
  four.QuadPart = 4;
  if (SUCCEEDED(hr)) hr = from->Seek(four, STREAM_SEEK_SET, nullptr);
  ULARGE_INTEGER bytes{};
  bytes.QuadPart = ~0ull;
  if (SUCCEEDED(hr)) hr = from->CopyTo(to, bytes, nullptr, nullptr);
  const int32_t total = toCount + fromCount;
  if (SUCCEEDED(hr)) hr = to->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr)) hr = to->Write(&total, sizeof total, nullptr);
  return hr;
}

// The saved mixer stream the project keeps after an undo record brought its own.
IStream* MergeMixerStreams(IStream* own, IStream* record, bool moreChannels) {
  if (!own) return record;
  if (!record) return own;
  int32_t ownCount = 0, ownKind = 0, recordCount = 0, recordKind = 0;
  const bool ownOk = PeekMixerStream(own, &ownCount, &ownKind);
  const bool recordOk = PeekMixerStream(record, &recordCount, &recordKind);
  IStream* keep = own;
  if (!recordOk || ownKind == kMixerVideoBus || recordKind == kMixerVideoBus) {
    keep = own;
  } else if (moreChannels && ownOk && recordCount <= ownCount) {
    if (FAILED(AppendMixerRecords(own, record, ownCount, recordCount))) keep = own;
  } else {
    keep = record;
  }
  (keep == own ? record : own)->Release();
  return keep;
}

}  // namespace

HRESULT Project_ApplyAudioPropertiesRecord(QZPROJECT* project, QZAUDIOPROPS* block) {
  if (!project || !project->audioProps || !block) return E_POINTER;
  if (!AudioProps_IsValidChange(block)) return E_INVALIDARG;
  QZAUDIOPROPS* b = project->audioProps;
  const uint32_t flags = Project_DiffAudioProperties(project, block);
  const int32_t channelsBefore = b->busCount + b->fxSendCount + b->softSynthCount + b->inputBusCount;
  const uint32_t renderOption = b->renderOption;
  IStream* ownStream = b->savedMixerStream;
  b->savedMixerStream = nullptr;
  IStream* recordStream = block->savedMixerStream;
  block->savedMixerStream = nullptr;
  AudioProps_CopyChange(b, block);
  b->inputBusCount = block->inputBusCount;
  // A record restores the block as it was stored: the routing words past the
  // counts too, which a removed channel would otherwise leave behind.
  std::copy_n(block->masterOutputs, std::size(b->masterOutputs), b->masterOutputs);
  std::copy_n(block->busOutputs, std::size(b->busOutputs), b->busOutputs);
  std::copy_n(block->fxSendOutputs, std::size(b->fxSendOutputs), b->fxSendOutputs);
  std::copy_n(block->softSynthOutputs, std::size(b->softSynthOutputs), b->softSynthOutputs);
  std::copy_n(block->inputBusOutputs, std::size(b->inputBusOutputs), b->inputBusOutputs);
  std::copy_n(block->inputBusInputPorts, std::size(b->inputBusInputPorts), b->inputBusInputPorts);
  b->renderOption = renderOption;
  // The saved mixer stream: the record's replaces the project's when it describes more.
  const int32_t channelsAfter = b->busCount + b->fxSendCount + b->softSynthCount + b->inputBusCount;
  b->savedMixerStream = MergeMixerStreams(ownStream, recordStream, channelsAfter > channelsBefore);
  if (b->savedMixerStream) {
    LARGE_INTEGER zero{};
    b->savedMixerStream->Seek(zero, STREAM_SEEK_SET, nullptr);
  }
  b->pendingRebuildFlags |= flags;
  if (!b->savedBusTrackOrderStream) {
    b->savedBusTrackOrderStream = block->savedBusTrackOrderStream;
    block->savedBusTrackOrderStream = nullptr;
  }
  return S_OK;
}
