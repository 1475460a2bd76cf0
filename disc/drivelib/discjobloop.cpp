/*
 * Drives a disc job from the GUI thread: each turn dispatches the waiting window messages, polls
 * the job, copies its status into the progress object and turns a confirmed Cancel into an abort.
 * The erase loop ends when the job reports its end. The burn loop ends when the progress object
 * leaves state 1, so its end comes through the object and not straight from the job. A burn may
 * run a whole erase first on the same progress object, which is why Begin is called once for each
 * of the two.
 */
#include "disc/drivelib/discjobloop.h"

#include "disc/drivelib/imagerecorder.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"

namespace {

// An upper limit only: arriving input ends the wait sooner.
constexpr DWORD kEraseWaitMs = 100;
// Between polls of a burn the GUI thread waits for input this long at most:
// the job works on its own thread, and the meter needs no finer steps.
constexpr DWORD kBurnWaitMs = 15;

const wchar_t* JobText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && text[0] ? text : fallback;
}

void PumpJobMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message is posted again for the program's own message loop. The pump must return at
    // once, since another turn would only fetch the reposted quit.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void WaitForJobInput(DWORD ms) { MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT); }

}  // namespace

const wchar_t* DiscJob_StepText(int32_t state, bool testWrite) {
  static const wchar_t* const kReal[] = {L"Preparing to write...", L"Writing the lead-in...", L"Writing the tracks...",
                                         L"Writing the lead-out...", L"Closing the disc..."};
  static const wchar_t* const kTest[] = {L"Preparing the write test...", L"Test-writing the lead-in...",
                                         L"Test-writing the tracks...", L"Test-writing the lead-out...",
                                         L"Test-closing the disc..."};
  if (state < kDiscJobPreparing || state > kDiscJobClosing) return nullptr;
  // Both runs of string numbers follow the order of the states: the tracks state, 2, gives 2035
  // for a real write and 2024 for a test.
  const UINT id = (testWrite ? IDS_DISC_TEST_PREPARING : IDS_DISC_PREPARING) + UINT(state);
  return JobText(id, (testWrite ? kTest : kReal)[state]);
}

HRESULT DiscErase_RunModal(IQzCDJob* job, IQZCDIProgressEx* progress) {
  if (!job || !progress) return E_POINTER;
  progress->SetText(JobText(IDS_DISC_ERASING_CDRW, L"Erasing the disc..."));
  HRESULT hr = job->Start();
  if (FAILED(hr)) return hr;
  HRESULT cancel = S_OK;
  for (;;) {
    WaitForJobInput(kEraseWaitMs);
    PumpJobMessages();
    DiscJobStatus status{};
    if (FAILED(job->GetStatus(&status)) || status.state == kDiscJobNoNews) continue;
    if (status.state == kDiscJobFinished) break;
    progress->SetRange(status.total, 0);
    // The 64-bit counts travel as a low and a high half: 0x100000005 goes as 5 and 1.
    progress->SetBufferRange(static_cast<uint32_t>(status.bufferTotal), static_cast<uint32_t>(status.bufferTotal >> 32));
    progress->SetPos(status.position, 0);
    progress->SetBufferPos(static_cast<uint32_t>(status.bufferPosition),
                           static_cast<uint32_t>(status.bufferPosition >> 32));
    cancel = progress->CheckCancel();
    if (cancel == QZ_E_CANCELLED) {
      // The loop keeps polling after the abort, so the caller does not release a job that is still
      // working.
      job->Abort();
      progress->SetDone(QZ_E_CANCELLED);
    }
  }
  return cancel;
}

HRESULT DiscBurn_RunJob(IQzCDJob* job, IQZCDIProgressEx* progress, const DiscBurnOptions& options) {
  if (!job || !progress) return E_POINTER;
  if (options.eraseRewritable && !options.recorderFolder.empty()) {
    const ImageRecorderState state = ImageRecorder_ReadState(options.recorderFolder);
    // A used CD-R is not erased here and goes on to the burn job.
    if (state.disc == ImageDisc::kCdRw && !state.blank) {
      IQzCDJob* erase = ImageEraseJob_Create(options.recorderFolder);
      if (!erase) return E_OUTOFMEMORY;
      progress->Begin();
      const HRESULT hr = DiscErase_RunModal(erase, progress);
      // The reference from the factory is dropped before the result is looked at, so both ways out
      // release the job.
      erase->Release();
      if (hr != S_OK) return hr;
    }
  }
  progress->Begin();
  progress->SetText(JobText(IDS_DISC_PREPARING, L"Preparing to write..."));
  HRESULT result = job->Start();
  HRESULT stored = S_OK;
  if (FAILED(result) || progress->GetState(&stored) == 0) return FAILED(result) ? result : stored;
  // No state has the number -1, so the first news sets the text and the range.
  int32_t lastState = -1, lastStep = -1;
  uint32_t lastTotal = 0, lastPosition = 0;
  do {
    PumpJobMessages();
    DiscJobStatus status{};
    result = job->GetStatus(&status);
    if (status.state == kDiscJobFinished) {
      // A job that ends between two looks has its last step's end shown too.
      if (SUCCEEDED(status.result) && lastState >= 0 && lastPosition != lastTotal) progress->SetPos(lastTotal, 0);
      progress->SetDone(status.result);
    } else if (status.state != kDiscJobNoNews) {
      if (status.state != lastState || status.step != lastStep) {
        if (const wchar_t* text = DiscJob_StepText(status.state, options.testWrite)) progress->SetText(text);
        progress->SetRange(status.total, 0);
        lastTotal = status.total;
        // A total of zero means that the job has no buffer figures, and the buffer gauge is left
        // alone.
        if (status.bufferTotal)
          progress->SetBufferRange(static_cast<uint32_t>(status.bufferTotal), static_cast<uint32_t>(status.bufferTotal >> 32));
        lastState = status.state, lastStep = status.step;
      }
      progress->SetPos(status.position, 0);
      lastPosition = status.position;
      if (status.bufferTotal)
        progress->SetBufferPos(static_cast<uint32_t>(status.bufferPosition),
                               static_cast<uint32_t>(status.bufferPosition >> 32));
      if (progress->CheckCancel() == QZ_E_CANCELLED) {
        job->Abort();
        progress->SetDone(QZ_E_CANCELLED);
      }
    } else {
      // Only a poll without news waits; after news the next poll follows at once.
      WaitForJobInput(kBurnWaitMs);
    }
  } while (progress->GetState(&result) == 1);
  // The loop's condition has put the progress object's result here, over the HRESULT of the last
  // poll.
  return result;
}
