/*
 * Opens a Media Foundation source reader on a single stream, seeks it and pulls its samples one at
 * a time. Opening a reader starts the platform first, so callers need no startup call of their
 * own. Only the chosen stream stays selected, which is why the sample loop can ask for any stream.
 */
#include "kernel/formats/mfcommon.h"

#include <mferror.h>

#include "kernel/formats/decodedstream.h"

namespace {

// Media Foundation is started once and stays up: the decoders of every reader
// share it, and shutting it down while another reader decodes would break that one.
INIT_ONCE g_startOnce = INIT_ONCE_STATIC_INIT;
HRESULT g_startResult = E_FAIL;

// Returning TRUE even when MFStartup fails marks the one-time start as done: later callers get the
// stored failure and no retry.
BOOL CALLBACK StartMediaFoundation(INIT_ONCE*, void*, void**) {
  g_startResult = MFStartup(MF_VERSION, MFSTARTUP_FULL);
  return TRUE;
}

}  // namespace

HRESULT QzMf_Startup() {
  InitOnceExecuteOnce(&g_startOnce, StartMediaFoundation, nullptr, nullptr);
  return g_startResult;
}

HRESULT QzMf_OpenSourceReader(const wchar_t* path, DWORD streamIndex, ComPtr<IMFSourceReader>* reader) {
  if (!path || !*path || !reader) return E_INVALIDARG;
  HRESULT hr = QzMf_Startup();
  if (FAILED(hr)) return hr;
  ComPtr<IMFAttributes> attributes;
  hr = MFCreateAttributes(&attributes, 1);
  if (SUCCEEDED(hr)) hr = attributes->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, FALSE);
  ComPtr<IMFSourceReader> created;
  if (SUCCEEDED(hr)) hr = MFCreateSourceReaderFromURL(path, attributes.Get(), &created);
  if (SUCCEEDED(hr)) hr = created->SetStreamSelection(MF_SOURCE_READER_ALL_STREAMS, FALSE);
  if (SUCCEEDED(hr)) hr = created->SetStreamSelection(streamIndex, TRUE);
  if (SUCCEEDED(hr)) *reader = created;
  return hr;
}

HRESULT QzMf_Seek(IMFSourceReader* reader, int64_t time) {
  PROPVARIANT position;
  PropVariantInit(&position);
  position.vt = VT_I8;
  // Media Foundation takes the position as a VT_I8 in 100-ns units; times before the start become
  // 0.
  position.hVal.QuadPart = time < 0 ? 0 : time;
  const HRESULT hr = reader->SetCurrentPosition(GUID_NULL, position);
  PropVariantClear(&position);
  return hr;
}

int64_t QzMf_ScaleRound(int64_t value, int64_t numerator, int64_t denominator) {
  if (denominator <= 0) return 0;
  // The product needs 128 bits, as value times numerator can pass 64. Halves round away from zero:
  // 5 x 1 / 2 gives 3 and -5 gives -3.
  const __int128 product = static_cast<__int128>(value) * numerator;
  const __int128 half = denominator / 2;
  const __int128 q = product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
  return static_cast<int64_t>(q);
}

HRESULT QzMf_NextSample(IMFSourceReader* reader, QzMfSample* out) {
  *out = QzMfSample();
  for (int attempt = 0; attempt < kQzMaxEmptyReads; ++attempt) {
    DWORD stream = 0, flags = 0;
    LONGLONG time = 0;
    ComPtr<IMFSample> sample;
    const HRESULT hr =
        reader->ReadSample(MF_SOURCE_READER_ANY_STREAM, 0, &stream, &flags, &time, &sample);
    if (FAILED(hr)) return hr;
    if (flags & MF_SOURCE_READERF_ERROR) return MF_E_INVALID_STREAM_DATA;
    // Flags add up over empty reads, so a change announced without a sample still reaches the
    // caller. The end of the stream is S_OK too, so the flag must be checked.
    out->flags |= flags;
    if (flags & MF_SOURCE_READERF_ENDOFSTREAM) return S_OK;
    if (!sample) continue;  // a stream tick or a gap
    out->sample = sample;
    out->time = time;
    return S_OK;
  }
  return QZ_E_DECODERSTALLED;
}
