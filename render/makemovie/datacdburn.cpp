// The data CD's burn: the files handed to the disc library's data burner,
// the erase of a rewritable disc, and the loop that shows the burner's phases
// in the progress window while the GUI thread keeps its messages flowing.
#include <commctrl.h>

#include <new>

#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "render/makemovie/datacd.h"
#include "render/makemovie/makemoviehost.h"
#include "render/makemovie/renderwizcontrols.h"
#include "ui/wnd.h"

namespace {

constexpr UINT kStringConfiguring = 1662;
constexpr UINT kStringErasing = 1635;
constexpr UINT kStringConfirmStop = 47422;
constexpr UINT kProgressDialog = 176;
constexpr int kProgressText = 1001;
constexpr int kProgressBar = 1002;
constexpr int kBufferBar = 1003;
constexpr int kBufferLabel = 1004;
constexpr int kRangeMax = 100;
constexpr DWORD kPollMs = 50;

struct PhaseTexts {
  UINT burn, test;
};
// Indexed by the burn phase, kDiscPhasePrepare (0) to kDiscPhaseClose (4), so the rows must stay
// in the order of that enum. Phase 2 reads 1670 for a real burn and 1665 for a test write.
constexpr PhaseTexts kPhaseTexts[] = {{1668, 1663}, {1669, 1664}, {1670, 1665}, {1671, 1666}, {1672, 1667}};

// The burn's progress window: a text, the done bar, the write buffer and Cancel.
class BurnProgress final : public IDiscBurnProgress {
 public:
  // A false return leaves the object alive without a window; the creator must still call Release.
  bool Create(HWND owner, const wchar_t* text) {
    window_ = CreateDialogParamW(Toolkit_Instance(), MAKEINTRESOURCEW(kProgressDialog), owner, &Proc,
                                 reinterpret_cast<LPARAM>(this));
    if (!window_) return false;
    SetText(text);
    // Only the done bar is given a range. The write buffer's bar relies on the progress control's
    // default of 0 to 100, so changing kRangeMax would need the same message sent there.
    SendDlgItemMessageW(window_, kProgressBar, PBM_SETRANGE32, 0, kRangeMax);
    ShowWindow(window_, SW_SHOWNA);
    return true;
  }
  // The one way to end the object: the destructor is private and the memory comes from new. The
  // pointer is dead after this call.
  void Release() override {
    if (window_) DestroyWindow(window_);
    delete this;
  }
  void Reset() override {
    SendDlgItemMessageW(window_, kProgressBar, PBM_SETPOS, 0, 0);
    SendDlgItemMessageW(window_, kBufferBar, PBM_SETPOS, 0, 0);
  }
  void SetText(const wchar_t* text) override { SetDlgItemTextW(window_, kProgressText, text ? text : L""); }
  void SetRange(uint64_t total, uint64_t bufferTotal) override {
    // A total of zero becomes 1, because SetPosition divides by both totals. The buffer controls
    // are shown by the argument, not the member, which is no longer zero here.
    total_ = total ? total : 1;
    bufferTotal_ = bufferTotal ? bufferTotal : 1;
    ShowWindow(GetDlgItem(window_, kBufferBar), bufferTotal ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(window_, kBufferLabel), bufferTotal ? SW_SHOW : SW_HIDE);
  }
  void SetPosition(uint64_t position, uint64_t bufferPosition) override {
    // Scales to the bar's 0 to 100 in whole steps: position 300 of 1200 gives 300 * 100 / 1200 =
    // 25.
    SendDlgItemMessageW(window_, kProgressBar, PBM_SETPOS, static_cast<WPARAM>(position * kRangeMax / total_), 0);
    SendDlgItemMessageW(window_, kBufferBar, PBM_SETPOS, static_cast<WPARAM>(bufferPosition * kRangeMax / bufferTotal_),
                        0);
  }
  HRESULT CheckCancel() override {
    if (!cancelAsked_) return S_OK;
    // Cleared before the question, so one press of Cancel asks once. After a No the burn goes on
    // until Cancel is pressed again.
    cancelAsked_ = false;
    const int answer = RenderWiz_StringBox(window_, kStringConfirmStop, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    return answer == IDYES ? QZ_E_CANCELLED : S_OK;
  }

 private:
  ~BurnProgress() = default;
  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive before WM_INITDIALOG has stored the pointer, hence the test of
    // self below.
    auto* self = reinterpret_cast<BurnProgress*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && self) {
      // Only noted here; the question is put by CheckCancel when the burn loop polls it. Both run
      // on the thread that owns the window, so the flag needs no lock.
      self->cancelAsked_ = true;
      return TRUE;
    }
    return FALSE;
  }
  HWND window_ = nullptr;
  bool cancelAsked_ = false;
  uint64_t total_ = 1, bufferTotal_ = 1;
};

// Runs the thread's waiting messages; a quit is posted again and ends the pass.
void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Posting the quit again leaves it for the outer message loop. The return must follow, or
      // the next PeekMessageW would fetch the same quit without end.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

IDiscBurnProgress* DataCd_CreateOwnProgress(HWND owner, const wchar_t* text) {
  auto* progress = new (std::nothrow) BurnProgress;
  if (progress && !progress->Create(owner, text)) {
    progress->Release();
    return nullptr;
  }
  return progress;
}

UINT DataCd_PhaseText(int32_t phase, bool testWrite) {
  // Phases outside the table, such as kDiscPhaseIdle (6), have no text and give 0.
  if (phase < 0 || phase >= static_cast<int32_t>(sizeof(kPhaseTexts) / sizeof(kPhaseTexts[0]))) return 0;
  return testWrite ? kPhaseTexts[phase].test : kPhaseTexts[phase].burn;
}

HRESULT DataCd_Burn(HWND owner, HDISCRECORDER recorder, const wchar_t* volumeLabel, const std::vector<DataCdFile>& files,
                    BOOL testWrite, int writeSpeed, int /*copies*/, BOOL erase, BOOL eject, BOOL underrunProtection) {
  IDiscLibrary* library = DiscLibrary_Get();
  IDiscBurnProgress* progress = library->CreateProgress(owner, QzGetString(nullptr, kStringConfiguring), testWrite != FALSE);
  if (!progress) return E_OUTOFMEMORY;
  // Set only when the recorder is opened here, so that the end closes this one and leaves a
  // recorder passed in to its caller.
  HDISCRECORDER opened = nullptr;
  HRESULT hr = S_OK;
  if (!recorder) {
    hr = DiscRecorder_OpenLast(&opened);
    recorder = opened;
  }
  DiscBurnParams params{};
  params.recorder = recorder;
  params.flags = (testWrite ? kDiscBurnTestWrite : 0) | (underrunProtection ? kDiscBurnUnderrunProtection : 0);
  params.writeSpeed = writeSpeed;
  params.sessions = 1;
  // The count includes the terminator: at most 32 characters of the label are kept and the rest is
  // cut off.
  lstrcpynW(params.volumeLabel, volumeLabel ? volumeLabel : L"", kDiscVolumeLabelChars + 1);
  IDiscDataBurner* burner = nullptr;
  if (SUCCEEDED(hr)) hr = library->CreateDataBurner(&burner);
  if (SUCCEEDED(hr)) hr = burner->Init(params);
  // The files are added before the disc is touched, so one the burner refuses ends the job before
  // anything is erased.
  for (size_t i = 0; SUCCEEDED(hr) && i < files.size(); ++i)
    hr = burner->AddFile(files[i].source.c_str(), files[i].discName.c_str());
  if (SUCCEEDED(hr)) {
    // Starts false, so a media query that fails without setting it leads to no erase. A disc that
    // is already blank isn't erased either.
    bool rewritable = false;
    library->GetMediaInfo(recorder, &rewritable);
    if (rewritable && erase && !library->IsDiscBlank(recorder)) {
      progress->Reset();
      progress->SetText(QzGetString(nullptr, kStringErasing));
      hr = library->Erase(recorder, writeSpeed);
    }
  }
  if (SUCCEEDED(hr)) {
    progress->Reset();
    progress->SetText(QzGetString(nullptr, DataCd_PhaseText(kDiscPhasePrepare, testWrite != FALSE)));
    progress->Reset();
    hr = burner->Start();
  }
  if (SUCCEEDED(hr)) {
    // No phase has the number -1, so the first status that isn't idle sets the text and the range.
    int32_t phase = -1, subPhase = -1;
    for (;;) {
      PumpMessages();
      DiscBurnStatus status{};
      // A status that can't be read counts as a finished burn with E_FAIL; otherwise the loop
      // would have no end to wait for.
      if (FAILED(burner->GetStatus(&status))) status.phase = kDiscPhaseFinished, status.result = E_FAIL;
      if (status.phase == kDiscPhaseFinished) {
        hr = status.result;
        break;
      }
      if (status.phase != kDiscPhaseIdle) {
        if (status.phase != phase || status.subPhase != subPhase) {
          // A phase without a text of its own keeps the one shown.
          if (const UINT text = DataCd_PhaseText(status.phase, testWrite != FALSE))
            progress->SetText(QzGetString(nullptr, text));
          // Taken only when the phase or sub-phase changes, so a burner has to report the totals
          // with the first status of each.
          progress->SetRange(status.total, status.bufferTotal);
          phase = status.phase;
          subPhase = status.subPhase;
        }
        progress->SetPosition(status.position, status.bufferPosition);
      }
      if (progress->CheckCancel() == QZ_E_CANCELLED) {
        burner->Abort();
        hr = QZ_E_CANCELLED;
        break;
      }
      // With no handles this is a pause of up to 50 ms that new input cuts short, so the window
      // answers while the status is polled about 20 times a second.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
    }
  }
  // Reached on success, failure and cancel alike. The progress window goes first so that it
  // doesn't stand beside the error box, and the eject comes before the close because it still
  // needs the recorder's handle.
  progress->Release();
  library->ShowErrorBox(owner, hr, recorder);
  if (eject && recorder) library->Eject(recorder);
  if (burner) burner->Release();
  if (opened) library->CloseRecorder(opened);
  return hr;
}
