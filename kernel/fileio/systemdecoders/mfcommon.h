// Helpers the Media Foundation stream cursors share: opening a source reader
// on a path, positions in 100-ns units and reading sample buffers.
#pragma once

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>

using Microsoft::WRL::ComPtr;

constexpr int64_t kQzUnitsPerSecond = 10'000'000;  // Media Foundation times are 100-ns units

// How many samples a cursor pulls without getting one before it gives up on the
// decoder (stream ticks and empty answers count).
constexpr int kQzMaxEmptyReads = 4096;

// A source reader over a byte stream of `path` (opening by URL under Wine now and
// then stalls for good after a failed open) with every stream deselected but `streamIndex`
// (the reader's own numbering), which the caller then gives an output type.
HRESULT QzMf_OpenSourceReader(const wchar_t* path, DWORD streamIndex, ComPtr<IMFSourceReader>* reader);

// Gives the reader's stream an output type (guarded: decoders are set up here).
HRESULT QzMf_SetOutputType(IMFSourceReader* reader, DWORD streamIndex, IMFMediaType* type);

// Seeks the reader so that the next sample is at or shortly before `time`.
HRESULT QzMf_Seek(IMFSourceReader* reader, int64_t time);

// `value` x `numerator` / `denominator`, rounded to nearest, without overflow
// for the times and rates media have.
int64_t QzMf_ScaleRound(int64_t value, int64_t numerator, int64_t denominator);

// One decoded sample as the reader delivered it.
struct QzMfSample {
  ComPtr<IMFSample> sample;  // null at the end of the stream
  int64_t time = 0;          // presentation time, 100-ns units
  DWORD flags = 0;           // MF_SOURCE_READERF_*
  // Set by a video cursor: the type the sample announced lays its pictures
  // out otherwise than the ones before.
  bool layoutChanged = false;
};

// The next sample of the reader's one selected stream; skips stream ticks and
// empty answers, QZ_E_DECODERSTALLED when too many came in a row. At the end of
// the stream the sample is null and the result S_OK.
HRESULT QzMf_NextSample(IMFSourceReader* reader, QzMfSample* out);

// How long one call into the decoders may take. Wine's decoders stall now and
// then on damaged files (and on a few good ones, opened many times over); a call
// that takes longer is given up, not waited for.
constexpr DWORD kQzDecoderCallTimeoutMs = 10000;

// Runs `call` on a pool thread and waits at most `timeoutMs` (0: the guard's
// time, kQzDecoderCallTimeoutMs unless set) for it; QZ_E_DECODERSTALLED when
// it did not return in time. `call` must own all it touches (captured by
// value, results through shared state): a call that was given up goes on, or
// stays stuck, on its own.
HRESULT QzMf_RunGuarded(std::function<HRESULT()> call, DWORD timeoutMs = 0);
// Sets the guard's time of the process (tests that make decoders stall on
// purpose shorten it); returns the one before.
DWORD QzMf_SetCallTimeout(DWORD timeoutMs);
DWORD QzMf_CallTimeout();

// Calls given up so far in this process. Their threads may still hold decoders,
// which Wine's unloading at process exit does not survive: a program that has
// any ends its process without unloading (TerminateProcess) once it is done.
LONG QzMf_AbandonedCallCount();

// Whether Media Foundation is started for this process (started on first use,
// shut down when the process ends).
HRESULT QzMf_Startup();
