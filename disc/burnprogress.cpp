/*
 * Shows a disc operation's progress in a modeless dialog and carries the user's Cancel back to the
 * operation. Create builds the dialog from an in-memory template and hands MeterProc a pointer to
 * the object's MeterState; a click on Cancel just sets a flag there. The operation's next SetText,
 * SetRange, SetPos or CheckCancel sees the flag, asks for confirmation and returns the answer as
 * its result. SetRange has to come before SetPos, because positions are clamped to the stored
 * total. The object starts with one reference, and the last Release destroys the window.
 */
#include "disc/burnprogress.h"

#include <commctrl.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

constexpr int kTextChars = 255;
constexpr uint32_t kElapsedRefreshMs = 1000;

// A missing or empty string resource gives the English fallback, so a label or question still has
// words.
const wchar_t* Text(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && text[0] ? text : fallback;
}

// The dialog procedure reaches this through DWLP_USER, so it has to live as long as the window. It
// is a member of BurnProgress, whose destructor destroys the window before the members go.
struct MeterState {
  int32_t position = 0, range = 0, bufferPosition = 0, bufferRange = 0;
  bool cancel = false;
};

INT_PTR CALLBACK MeterProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, which is why the Cancel branch tests it.
  auto* state = reinterpret_cast<MeterState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && state) {
    state->cancel = true;  // the window stays: the operation asks
    return TRUE;
  }
  return FALSE;
}

class BurnProgress final : public IQZCDIProgressEx {
 public:
  BurnProgress(bool testWrite) : testWrite_(testWrite) {}
  ~BurnProgress() {
    if (window_) DestroyWindow(window_);
  }

  // On failure window_ stays null and the object remains usable: the methods still keep their
  // totals and test window_ before they touch a control.
  bool Create(HWND owner, const wchar_t* text) {
    DialogTemplateBuilder layout(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE, 198, 75, kDiscProgressTitle);
    layout.Add(L"Static", L"", kDiscProgressText, SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 7, 7, 184, 8);
    layout.Add(PROGRESS_CLASSW, L"", kDiscProgressMeter, WS_VISIBLE, 7, 19, 150, 10);
    layout.Add(L"Static", L"0 %", kDiscProgressPercent, SS_RIGHT | WS_VISIBLE, 160, 20, 31, 8);
    layout.Add(L"Static", Text(kDiscRemainingLabel, L"Approximate time remaining (mm:ss):"), kDiscRemainingLabel,
               SS_LEFT | WS_VISIBLE, 7, 35, 140, 8);
    // Shares its place with the remaining-time label above, so the two must not be visible
    // together; Begin and StartElapsedTime switch between them.
    layout.Add(L"Static", Text(kDiscElapsedLabel, L"Elapsed Time:"), kDiscElapsedLabel, SS_LEFT | WS_VISIBLE, 7, 35,
               140, 8);
    layout.Add(L"Static", L"00:00", kDiscRemainingValue, SS_RIGHT | WS_VISIBLE, 150, 35, 41, 8);
    layout.Add(L"Static", Text(kDiscBufferLabel, L"Write Buffer:"), kDiscBufferLabel, SS_LEFT | WS_VISIBLE, 7, 47, 60,
               8);
    layout.Add(PROGRESS_CLASSW, L"", kDiscBufferMeter, WS_VISIBLE, 70, 47, 121, 7);
    layout.Add(L"Button", L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 141, 57, 50, 14);
    if (layout.Failed()) return false;
    window_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), layout.Template(), owner, &MeterProc,
                                         reinterpret_cast<LPARAM>(&meter_));
    if (!window_) return false;
    // The time line stays hidden until Begin or StartElapsedTime, and the buffer line until
    // SetBufferRange, so an operation without such reports shows no idle fields.
    for (UINT hidden : {kDiscRemainingLabel, kDiscRemainingValue, kDiscElapsedLabel, kDiscBufferLabel, kDiscBufferMeter})
      ShowWindow(GetDlgItem(window_, hidden), SW_HIDE);
    SetRangeOnMeter(100);
    SetText(text);
    return true;
  }

  HWND Window() const { return window_; }

  // The value's text stays as it is until the first UpdateElapsedTime that comes late enough.
  // Begin respects this mode, so the two may be called in either order.
  void StartElapsedTime(DWORD now) {
    elapsedMode_ = true;
    elapsedStart_ = elapsedRefresh_ = now;
    Show(kDiscRemainingLabel, false);
    Show(kDiscElapsedLabel, true);
    Show(kDiscRemainingValue, true);
  }
  void UpdateElapsedTime(DWORD now) {
    // The unsigned subtraction stays right when the millisecond counter wraps. With a start at
    // 5000, a call at 6000 changes nothing and one at 6001 writes 00:00:01.
    if (!elapsedMode_ || now - elapsedRefresh_ <= kElapsedRefreshMs) return;
    if (window_) SetDlgItemTextW(window_, kDiscRemainingValue, FormatElapsedTime(now - elapsedStart_).c_str());
    elapsedRefresh_ = now;
  }
  // SetRange would first put the meter back to 0; here the range and the clamped position go in
  // without that jump. The time text is left alone and Cancel is not looked at.
  void SetRangeAndPos(uint64_t total, uint64_t position) {
    total_ = total;
    position_ = std::min(position, total);
    meter_.range = static_cast<int32_t>(static_cast<uint32_t>(total));
    if (window_) SendDlgItemMessageW(window_, kDiscProgressMeter, PBM_SETRANGE32, 0, static_cast<LPARAM>(meter_.range));
    SetPosOnMeter(static_cast<uint32_t>(position_));
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    // Runs the destructor and with it DestroyWindow, which works on the creating thread alone, so
    // the last reference has to be dropped there.
    if (!left) delete this;
    return left;
  }
  // Clears finished_ but neither result_ nor a confirmed cancel, so an object once cancelled goes
  // on answering QZ_E_CANCELLED.
  HRESULT STDMETHODCALLTYPE Begin() override {
    finished_ = false;
    Show(kDiscRemainingLabel, !elapsedMode_);
    Show(kDiscElapsedLabel, elapsedMode_);
    Show(kDiscRemainingValue, true);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetText(const wchar_t* text) override {
    lstrcpynW(text_, text ? text : L"", kTextChars + 1);
    if (window_) SetDlgItemTextW(window_, kDiscProgressText, text_);
    return CheckCancel();
  }
  HRESULT STDMETHODCALLTYPE SetRange(uint32_t low, uint32_t high) override {
    position_ = 0;
    total_ = (uint64_t(high) << 32) | low;
    SetRangeOnMeter(low);
    return CheckCancel();
  }
  HRESULT STDMETHODCALLTYPE SetPos(uint32_t low, uint32_t high) override {
    // Before the first SetRange total_ is 0 and any position clamps to 0. With a total of 240000
    // ms and a position of 60000, the text becomes 03:00 and the meter 25 %.
    position_ = std::min<uint64_t>((uint64_t(high) << 32) | low, total_);
    if (!elapsedMode_ && window_)
      SetDlgItemTextW(window_, kDiscRemainingValue, FormatRemainingTime(static_cast<uint32_t>(total_ - position_)).c_str());
    SetPosOnMeter(static_cast<uint32_t>(position_));
    return CheckCancel();
  }
  // Unlike SetRange and SetPos, the buffer reports return S_OK without looking at Cancel, so the
  // question cannot come up from them.
  HRESULT STDMETHODCALLTYPE SetBufferRange(uint32_t low, uint32_t high) override {
    bufferPosition_ = 0;
    bufferTotal_ = (uint64_t(high) << 32) | low;
    Show(kDiscBufferLabel, true);
    Show(kDiscBufferMeter, true);
    meter_.bufferRange = static_cast<int32_t>(low), meter_.bufferPosition = 0;
    if (window_) {
      SendDlgItemMessageW(window_, kDiscBufferMeter, PBM_SETRANGE32, 0, static_cast<LPARAM>(low));
      SendDlgItemMessageW(window_, kDiscBufferMeter, PBM_SETPOS, 0, 0);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetBufferPos(uint32_t low, uint32_t high) override {
    bufferPosition_ = std::min<uint64_t>((uint64_t(high) << 32) | low, bufferTotal_);
    meter_.bufferPosition = static_cast<int32_t>(bufferPosition_);
    if (window_) SendDlgItemMessageW(window_, kDiscBufferMeter, PBM_SETPOS, static_cast<WPARAM>(bufferPosition_), 0);
    return S_OK;
  }
  // No click gives S_OK, a click not yet confirmed asks, and a confirmed one answers at once. The
  // operation waits inside this call while the question is open. Answering No clears the click, so
  // the operation goes on and a later click asks again.
  HRESULT STDMETHODCALLTYPE CheckCancel() override {
    if (!meter_.cancel) return S_OK;
    // Tested before the question, otherwise later reports would ask again.
    if (cancelConfirmed_) return QZ_E_CANCELLED;
    const wchar_t* question =
        testWrite_ ? Text(IDS_DISC_CANCEL_TEST_WRITE, L"Are you sure you want to cancel the test burn?")
                   : Text(IDS_DISC_CANCEL_BURN, L"Are you sure you want to cancel?");
    if (QzErrorHandler_ShowText(nullptr, nullptr, question, MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2 | MB_TASKMODAL) !=
        IDYES) {
      meter_.cancel = false;
      return S_OK;
    }
    if (window_) SetDlgItemTextW(window_, kDiscProgressText, Text(IDS_DISC_CANCELLED_WAITING, L"Cancelled."));
    cancelConfirmed_ = true;
    return QZ_E_CANCELLED;
  }
  // The result counts once 0 is returned; while 1 is returned it holds S_OK or the result of an
  // earlier operation.
  HRESULT STDMETHODCALLTYPE GetState(HRESULT* result) override {
    if (result) *result = result_;
    return finished_ ? 0 : 1;
  }
  HRESULT STDMETHODCALLTYPE SetDone(HRESULT result) override {
    result_ = result;
    finished_ = true;
    return S_OK;
  }

 private:
  void Show(UINT id, bool show) {
    if (window_) ShowWindow(GetDlgItem(window_, id), show ? SW_SHOWNA : SW_HIDE);
  }
  void SetRangeOnMeter(uint32_t range) {
    meter_.range = static_cast<int32_t>(range);
    if (window_) SendDlgItemMessageW(window_, kDiscProgressMeter, PBM_SETRANGE32, 0, static_cast<LPARAM>(range));
    SetPosOnMeter(0);
  }
  // The percentage divides by meter_.range, so a new range must be stored before this call, as
  // SetRangeOnMeter and SetRangeAndPos do.
  void SetPosOnMeter(uint32_t position) {
    meter_.position = static_cast<int32_t>(position);
    if (!window_) return;
    SendDlgItemMessageW(window_, kDiscProgressMeter, PBM_SETPOS, position, 0);
    wchar_t percent[16];
    _snwprintf(percent, 16, L"%d %%", DiscProgress_Percent(position, static_cast<uint32_t>(meter_.range)));
    // _snwprintf writes no terminator when the text fills the buffer.
    percent[15] = 0;
    SetDlgItemTextW(window_, kDiscProgressPercent, percent);
  }

  ULONG count_ = 1;
  HWND window_ = nullptr;
  MeterState meter_;
  wchar_t text_[kTextChars + 1] = {};
  uint64_t position_ = 0, total_ = 0, bufferPosition_ = 0, bufferTotal_ = 0;
  bool testWrite_ = false, finished_ = false, cancelConfirmed_ = false, elapsedMode_ = false;
  DWORD elapsedStart_ = 0, elapsedRefresh_ = 0;
  HRESULT result_ = S_OK;
};

}  // namespace

// Hours are not capped, and fractions of a second are dropped: 3725000 ms gives 01:02:05, and 1 to
// 999 ms give 00:00:00 rather than the dashes.
std::wstring FormatElapsedTime(uint32_t ms) {
  if (ms == 0) return L"--:--:--";
  wchar_t text[32];
  _snwprintf(text, 32, L"%02u:%02u:%02u", ms / 3600000u, ms % 3600000u / 60000u, ms % 60000u / 1000u);
  text[31] = 0;
  return text;
}

// The same 3725000 ms gives 62:05 here, since minutes do not roll over into hours.
std::wstring FormatRemainingTime(uint32_t ms) {
  wchar_t text[32];
  _snwprintf(text, 32, L"%02lu:%02lu", static_cast<unsigned long>(ms / 60000u),
             static_cast<unsigned long>(ms / 1000u % 60u));
  text[31] = 0;
  return text;
}

// The product is formed in 64 bits, since a position of 30000000 times 100 would already overflow
// 32. The result is cut towards zero: 2 of 3 gives 66.
int DiscProgress_Percent(uint32_t position, uint32_t range) {
  const int64_t divisor = range ? int64_t(range) : 1;
  return static_cast<int>(int64_t(static_cast<int32_t>(position)) * 100 / divisor);
}

IQZCDIProgressEx* CNGBurnProgress_Create(HWND owner, const wchar_t* text, bool testWrite) {
  auto* progress = new (std::nothrow) BurnProgress(testWrite);
  if (!progress) return nullptr;
  progress->Create(owner, text);  // without its window every report is quiet
  return progress;
}

IQZCDIProgressEx* CNGBurnProgress_CreateForLibrary(HWND owner, const wchar_t* text, BOOL testWrite) {
  return CNGBurnProgress_Create(owner, text, testWrite != FALSE);
}

// This and the helpers below cast down without a check, so progress must come from
// CNGBurnProgress_Create or CNGBurnProgress_CreateForLibrary; null is accepted.
void CNGBurnProgress_StartElapsedTime(IQZCDIProgressEx* progress, DWORD now) {
  if (progress) static_cast<BurnProgress*>(progress)->StartElapsedTime(now);
}

void CNGBurnProgress_UpdateElapsedTime(IQZCDIProgressEx* progress, DWORD now) {
  if (progress) static_cast<BurnProgress*>(progress)->UpdateElapsedTime(now);
}

void CNGBurnProgress_SetRangeAndPos(IQZCDIProgressEx* progress, uint64_t total, uint64_t position) {
  if (progress) static_cast<BurnProgress*>(progress)->SetRangeAndPos(total, position);
}

HWND CNGBurnProgress_Window(IQZCDIProgressEx* progress) {
  return progress ? static_cast<BurnProgress*>(progress)->Window() : nullptr;
}
