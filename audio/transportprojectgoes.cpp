#include "audio/transportprojectgoes.h"

#include "audio/transportclient.h"
#include "audio/transportoperations.h"
#include "kernel/transport/qztransportclock.h"

namespace {

// How long the GUI thread waits for the clock to take the stop: many output
// blocks, so only a clock that does not run at all runs it out.
constexpr DWORD kStopTakenWaitMs = 2000;
constexpr DWORD kPollMs = 1;

bool Runs() {
  return Transport_IsRunning() ||
         (TransportClient_GetState() & (kTransportPlaying | kTransportRecording | kTransportPreviewPlaying)) != 0;
}

// Polls `done` until it holds or the wait from `since` runs out.
template <typename Done>
bool WaitUntil(DWORD since, Done done) {
  while (!done()) {
    if (GetTickCount() - since > kStopTakenWaitMs) return false;
    Sleep(kPollMs);
  }
  return true;
}

}  // namespace

HRESULT TransportClient_LetProjectGo(QZPROJECT* project) {
  if (!project) return E_POINTER;
  if (!Runs()) return S_FALSE;
  TransportClient_StopAll(TRUE, TRUE, TRUE);
  const DWORD since = GetTickCount();
  // The clock takes the stop at a block's start and mixes that block up to
  // the stop; once the next block has begun the run's last block is mixed.
  if (!WaitUntil(since, [] { return !Transport_IsRunning(); })) return S_OK;
  const int64_t block = Transport_GetClockBlocks();
  WaitUntil(since, [block] { return Transport_GetClockBlocks() > block; });
  return S_OK;
}
