/*
 * Runs each blocking call into a Media Foundation source reader on a thread pool thread and gives
 * it up after a time limit, so a stuck decoder cannot hang the reading thread. Opening, setting
 * the output type, seeking and pulling samples wrap their work in a lambda and pass it to
 * QzMf_RunGuarded, which waits on an event. Because a call that was given up may still be running,
 * the lambdas own what they use and leave results in shared state, copied to the caller only after
 * success. Opening a reader also starts Media Foundation, once for the process.
 */
#include "kernel/fileio/systemdecoders/mfcommon.h"

#include <mferror.h>

#include "kernel/base/qzlongwait.h"
#include "kernel/fileio/systemdecoders/decodedstream.h"

#include <memory>

namespace {

// Media Foundation is started once and stays up: the decoders of every reader
// share it, and shutting it down while another reader decodes would break that one.
INIT_ONCE g_startOnce = INIT_ONCE_STATIC_INIT;
HRESULT g_startResult = E_FAIL;

// Returns TRUE even when MFStartup fails: the one-time init then counts as done, and later callers
// get the stored failure instead of another attempt.
BOOL CALLBACK StartMediaFoundation(INIT_ONCE*, void*, void**) {
  g_startResult = MFStartup(MF_VERSION, MFSTARTUP_FULL);
  return TRUE;
}

volatile LONG g_abandonedCalls = 0;
volatile LONG g_callTimeoutMs = kQzDecoderCallTimeoutMs;

// Owned jointly by the waiting thread and the pool thread. Whichever lets go last closes the
// event, so a call that finishes after its waiter left still signals a valid handle.
struct GuardedCall {
  std::function<HRESULT()> call;
  HRESULT result = E_FAIL;
  HANDLE done = nullptr;
  ~GuardedCall() {
    if (done) CloseHandle(done);
  }
};

void CALLBACK RunGuardedCall(PTP_CALLBACK_INSTANCE, void* context) {
  std::unique_ptr<std::shared_ptr<GuardedCall>> job(static_cast<std::shared_ptr<GuardedCall>*>(context));
  GuardedCall& g = **job;
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  try {
    g.result = g.call();
  } catch (const std::bad_alloc&) {
    g.result = E_OUTOFMEMORY;
  }
  // Must come before CoUninitialize, since the captures may hold the last references to COM
  // objects, and before SetEvent, so that they are gone when the waiter wakes.
  g.call = nullptr;  // what it holds goes here, on the pool thread
  if (SUCCEEDED(init)) CoUninitialize();
  SetEvent(g.done);
}

}  // namespace

DWORD QzMf_SetCallTimeout(DWORD timeoutMs) {
  const LONG next = static_cast<LONG>(timeoutMs ? timeoutMs : kQzDecoderCallTimeoutMs);
  return static_cast<DWORD>(InterlockedExchange(&g_callTimeoutMs, next));
}

DWORD QzMf_CallTimeout() { return static_cast<DWORD>(g_callTimeoutMs); }

HRESULT QzMf_RunGuarded(std::function<HRESULT()> call, DWORD timeoutMs) {
  if (timeoutMs == 0) timeoutMs = static_cast<DWORD>(g_callTimeoutMs);
  std::shared_ptr<GuardedCall> g;
  try {
    g = std::make_shared<GuardedCall>();
    g->call = std::move(call);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  g->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!g->done) return HRESULT_FROM_WIN32(GetLastError());
  // The pool callback takes a plain pointer, so a heap-held shared_ptr carries its share of the
  // ownership; RunGuardedCall deletes it, or this function does when the submit fails.
  auto* job = new (std::nothrow) std::shared_ptr<GuardedCall>(g);
  if (!job) return E_OUTOFMEMORY;
  if (!TrySubmitThreadpoolCallback(RunGuardedCall, job, nullptr)) {
    delete job;
    return HRESULT_FROM_WIN32(GetLastError());
  }
  DWORD waited;
  {
    const QzLongWaitScope bounded;  // by the guard's time
    waited = WaitForSingleObject(g->done, timeoutMs);
  }
  // g->result is not read here: the pool thread may still write it.
  if (waited != WAIT_OBJECT_0) {
    InterlockedIncrement(&g_abandonedCalls);
    return QZ_E_DECODERSTALLED;
  }
  return g->result;
}

LONG QzMf_AbandonedCallCount() { return g_abandonedCalls; }

HRESULT QzMf_Startup() {
  InitOnceExecuteOnce(&g_startOnce, StartMediaFoundation, nullptr, nullptr);
  return g_startResult;
}

HRESULT QzMf_OpenSourceReader(const wchar_t* path, DWORD streamIndex, ComPtr<IMFSourceReader>* reader) {
  if (!path || !*path || !reader) return E_INVALIDARG;
  HRESULT hr = QzMf_Startup();
  if (FAILED(hr)) return hr;
  auto created = std::make_shared<ComPtr<IMFSourceReader>>();
  hr = QzMf_RunGuarded([created, url = std::wstring(path), streamIndex]() {
    ComPtr<IMFAttributes> attributes;
    HRESULT hr = MFCreateAttributes(&attributes, 1);
    if (SUCCEEDED(hr)) hr = attributes->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, FALSE);
    ComPtr<IMFByteStream> bytes;
    if (SUCCEEDED(hr))
      hr = MFCreateFile(MF_ACCESSMODE_READ, MF_OPENMODE_FAIL_IF_NOT_EXIST, MF_FILEFLAGS_NONE, url.c_str(), &bytes);
    if (SUCCEEDED(hr)) hr = MFCreateSourceReaderFromByteStream(bytes.Get(), attributes.Get(), &*created);
    // Clears the source's default selection first, so that QzMf_NextSample, which asks for any
    // stream, gets samples of streamIndex alone.
    if (SUCCEEDED(hr)) hr = (*created)->SetStreamSelection(MF_SOURCE_READER_ALL_STREAMS, FALSE);
    if (SUCCEEDED(hr)) hr = (*created)->SetStreamSelection(streamIndex, TRUE);
    return hr;
  });
  if (SUCCEEDED(hr)) *reader = *created;
  return hr;
}

HRESULT QzMf_SetOutputType(IMFSourceReader* reader, DWORD streamIndex, IMFMediaType* type) {
  ComPtr<IMFSourceReader> held(reader);
  ComPtr<IMFMediaType> wanted(type);
  return QzMf_RunGuarded([held, wanted, streamIndex]() {
    return held->SetCurrentMediaType(streamIndex, nullptr, wanted.Get());
  });
}

HRESULT QzMf_Seek(IMFSourceReader* reader, int64_t time) {
  ComPtr<IMFSourceReader> held(reader);
  return QzMf_RunGuarded([held, time]() {
    PROPVARIANT position;
    PropVariantInit(&position);
    position.vt = VT_I8;
    position.hVal.QuadPart = time < 0 ? 0 : time;
    const HRESULT hr = held->SetCurrentPosition(GUID_NULL, position);
    PropVariantClear(&position);
    return hr;
  });
}

// Halves round away from zero on both sides: 5 x 1 / 2 gives (5 + 1) / 2 = 3, and -5 gives -3. The
// 128-bit product keeps the multiplication from overflowing; a denominator of zero or less gives
// 0.
int64_t QzMf_ScaleRound(int64_t value, int64_t numerator, int64_t denominator) {
  if (denominator <= 0) return 0;
  const __int128 product = static_cast<__int128>(value) * numerator;
  const __int128 half = denominator / 2;
  const __int128 q = product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
  return static_cast<int64_t>(q);
}

HRESULT QzMf_NextSample(IMFSourceReader* reader, QzMfSample* out) {
  *out = QzMfSample();
  for (int attempt = 0; attempt < kQzMaxEmptyReads; ++attempt) {
    struct Answer {
      DWORD stream = 0, flags = 0;
      LONGLONG time = 0;
      ComPtr<IMFSample> sample;
    };
    // A new Answer for each attempt, held by the lambda too, so a ReadSample that was given up
    // writes into memory that still exists.
    auto answer = std::make_shared<Answer>();
    ComPtr<IMFSourceReader> held(reader);
    const HRESULT hr = QzMf_RunGuarded([held, answer]() {
      return held->ReadSample(MF_SOURCE_READER_ANY_STREAM, 0, &answer->stream, &answer->flags, &answer->time,
                              &answer->sample);
    });
    if (FAILED(hr)) return hr;
    const DWORD flags = answer->flags;
    const LONGLONG time = answer->time;
    ComPtr<IMFSample> sample = answer->sample;
    if (flags & MF_SOURCE_READERF_ERROR) return MF_E_INVALID_STREAM_DATA;
    // Flags add up over skipped answers, so a change announced without a sample still reaches the
    // caller with the next one.
    out->flags |= flags;
    if (flags & MF_SOURCE_READERF_ENDOFSTREAM) return S_OK;
    if (!sample) continue;  // a stream tick or a gap
    out->sample = sample;
    out->time = time;
    return S_OK;
  }
  return QZ_E_DECODERSTALLED;
}
