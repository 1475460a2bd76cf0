/*
 * Lets the user type a dB figure over a value box of a bus header and writes it as a gain through
 * the bus's automation interface. BusControl_EditValueInPlace opens a child edit control and hands
 * it a heap-allocated ValueEdit, which ValueProc frees together with the window. Enter goes
 * through Finish to BusControl_ApplyTypedValue, which compares the text with the current value in
 * tenths of a dB and writes only on a difference. Escape and loss of focus also end in Finish, but
 * without the write.
 */
#include "timeline/edit/busrows/busvalueedit.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "kernel/ui/qzuifont.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/mixer/busrowcontext.h"
#include "timeline/edit/busrows/busheader.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowsstate.h"
#include "timeline/view/paint/gainlevels.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "ui/controls/numbercolour.h"

namespace {

constexpr int kValueChars = 40;
constexpr UINT_PTR kValueSubclassId = 0x7E41;
constexpr int32_t kFloorTenths = -600;
constexpr int32_t kLowestTenths = -601;  // a typed -60.1 dB: silence
constexpr double kLowestDb = -60.1;
constexpr int kLabelGap = 10, kRightGrow = 6, kSideGrow = 2;

// Decides both the parameter variant and the upper limit of a typed value, so the two must keep
// asking the same question.
bool BusValueEditShowsAutomation(const STrackViewBusContext* context) { return context && context->showAutomationControls; }

// The send modes are two adjoining half-open ranges. Pan (mode 2) lies in neither, so Editable
// turns it down.
bool IsBusSend(int32_t mode) { return mode >= kBusSliderBusSend && mode < kBusSliderFxSend; }
bool IsFxSend(int32_t mode) { return mode >= kBusSliderFxSend && mode < kBusSliderLast; }
bool Editable(int32_t mode) { return mode == kBusControlVolume || IsBusSend(mode) || IsFxSend(mode); }

// Turns a slider mode into the automation parameter and its index. Volume is indexed by channel; a
// send ignores the channel and uses its offset in the range, so mode 258 is the send to bus 2. On
// false the outputs are left untouched.
bool ParameterOf(const STrackViewBusContext* context, int32_t mode, int channel, int32_t* parameter, int32_t* index) {
  const BOOL shown = BusValueEditShowsAutomation(context) ? TRUE : FALSE;
  if (mode == kBusControlVolume) {
    *parameter = EnvelopeType_SelectVariant(shown, kParamVolume);
    *index = channel;
  } else if (IsBusSend(mode)) {
    *parameter = EnvelopeType_SelectVariant(shown, kParamBusSendLevel);
    *index = mode - kBusSliderBusSend;
  } else if (IsFxSend(mode)) {
    *parameter = EnvelopeType_SelectVariant(shown, kParamFxSendLevel);
    *index = mode - kBusSliderFxSend;
  } else {
    return false;
  }
  return true;
}

// Holds plain pointers, so ctx and context must stay valid until the box has finished.
struct ValueEdit {
  TrackViewContext* ctx;
  STrackViewBusContext* context;
  int32_t mode;
  int channel;
  bool done;
};

void Finish(HWND edit, ValueEdit* state, bool apply) {
  if (state->done) return;
  // Set before anything else happens, because destroying the focused box sends WM_KILLFOCUS, which
  // comes back here and must not finish a second time.
  state->done = true;
  if (apply) {
    wchar_t text[kValueChars + 1];
    GetWindowTextW(edit, text, kValueChars + 1);
    BusControl_ApplyTypedValue(state->ctx, state->context, state->mode, state->channel, text);
  }
  // Posted, so that the window is not destroyed inside the key or focus message it is still
  // handling.
  PostMessageW(edit, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK ValueProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* state = reinterpret_cast<ValueEdit*>(data);
  switch (message) {
    // Claims every key, so that dialog-style key handling in a message loop leaves Enter and
    // Escape to the box.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DefSubclassProc(edit, message, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        Finish(edit, state, wParam == VK_RETURN);
        return 0;
      }
      break;
    case WM_CHAR:
      // The key press already ended the edit, but its character message still arrives; a
      // single-line edit control would beep at it.
      if (wParam == L'\r' || wParam == 27) return 0;
      break;
    case WM_KILLFOCUS: Finish(edit, state, false); break;
    case WM_CLOSE: DestroyWindow(edit); return 0;
    case WM_NCDESTROY:
      // This is the last message a window gets, so the state is freed here however the box was
      // destroyed, including along with its parent.
      RemoveWindowSubclass(edit, ValueProc, kValueSubclassId);
      delete state;
      break;
    default: break;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

bool BusControl_TypedTenths(const wchar_t* text, int32_t current, int32_t limit, bool volume, int32_t* tenths) {
  if (!text || !tenths) return false;
  const double fallback = current / 10.0, upper = limit / 10.0;
  const double db = volume ? QzTextToDoubleTokenEx(text, fallback, kLowestDb, upper, nullptr, QZTEXTNUM_CLAMP)
                           : TextToDoubleDefault(text, fallback, kLowestDb, upper, QZTEXTNUM_CLAMP);
  // Rounds to the nearest tenth, halves upwards: 3.14 becomes 31 and -3.25 becomes -32.
  const int32_t typed = std::clamp(static_cast<int32_t>(std::floor(db * 10.0 + 0.5)), kLowestTenths, limit);
  // A value at or below the floor is the floor's silence as the box shows it.
  if (typed == current || (typed <= kFloorTenths && current <= kFloorTenths)) return false;
  *tenths = typed;
  return true;
}

HRESULT BusControl_ApplyTypedValue(TrackViewContext* ctx, STrackViewBusContext* context, int32_t mode, int channel,
                                   const wchar_t* text) {
  CAutomationInterface* automation = context ? context->automation : nullptr;
  int32_t parameter = 0, index = 0;
  if (!automation || !ParameterOf(context, mode, channel, &parameter, &index)) return E_INVALIDARG;
  const int32_t current = GainToTenthsDb(automation->GetValue(parameter, index), kFloorTenths);
  // The ceiling is +6.0 dB while the automation controls are shown and +12.0 dB otherwise.
  const int32_t limit = BusValueEditShowsAutomation(context) ? 60 : 120;
  int32_t tenths = 0;
  if (!BusControl_TypedTenths(text, current, limit, mode == kBusControlVolume, &tenths)) return S_FALSE;
  const float gain = tenths <= kFloorTenths ? 0.0f : static_cast<float>(TenthsDbToGain(tenths, kFloorTenths));
  // Opened only after every early return, so an unchanged value leaves no empty group and the
  // matching EndGroupEdit is always reached.
  automation->BeginGroupEdit();
  // The first volume box writes as the fader does (both channels of a static stereo fader).
  const BusRowRecord* record = BusRows_RecordOfContext(context);
  // Without a row record, or for the second channel, the value goes to the one parameter index
  // alone.
  if (mode == kBusControlVolume && channel == 0 && record)
    BusHeader_SetSliderValue(context, record->header, kBusPartFader, tenths);
  else
    automation->SetValueAtCursor(parameter, index, kBusValueSource, gain, FALSE);
  automation->EndGroupEdit(FALSE);
  if (context->project) Project_SetChanged(context->project, QZCHANGE_BUS_SETTING);
  if (ctx) TrackView_Invalidate(ctx, kBandTrackList);
  return S_OK;
}

HRESULT BusControl_EditValueInPlace(TrackViewContext* ctx, STrackViewBusContext* context, int32_t mode, int channel,
                                    const RECT* box, BOOL noLabel) {
  if (!ctx || !ctx->window || !context || !box) return E_POINTER;
  if (!Editable(mode) || !context->automation) return S_FALSE;
  RECT r = *box;
  InflateRect(&r, kSideGrow, -1);
  HFONT font = QzGetUIFont(100);
  if (!noLabel) {
    wchar_t label[128];
    const int length = BusControl_FormatLabel(mode, label, 128);
    SIZE extent{};
    if (HDC dc = GetDC(ctx->window)) {
      HGDIOBJ old = SelectObject(dc, font);
      GetTextExtentPoint32W(dc, label, length, &extent);
      SelectObject(dc, old);
      ReleaseDC(ctx->window, dc);
    }
    // With a box from 100 to 150 and a label 40 wide, the left edge goes from 98 to 148 and the
    // right edge from 152 to 158.
    r.left += extent.cx + kLabelGap;
  }
  r.right += kRightGrow;
  // A label wider than the box would turn the rectangle inside out; one pixel of width is kept.
  if (r.right <= r.left) r.right = r.left + 1;
  wchar_t value[kValueChars + 1];
  BusControl_FormatValue(context, mode, channel, value, kValueChars + 1);
  auto* state = new (std::nothrow) ValueEdit{ctx, context, mode, channel, false};
  if (!state) return E_OUTOFMEMORY;
  HWND edit = CreateWindowExW(0, L"EDIT", value, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                              r.right - r.left, std::max<LONG>(r.bottom - r.top, 1), ctx->window, nullptr,
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(ctx->window, GWLP_HINSTANCE)), nullptr);
  if (!edit) {
    delete state;
    return HRESULT_FROM_WIN32(GetLastError());
  }
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(edit, EM_LIMITTEXT, kValueChars, 0);
  // Attached before the focus moves, so the box's first key or focus loss already reaches
  // ValueProc.
  SetWindowSubclass(edit, ValueProc, kValueSubclassId, reinterpret_cast<DWORD_PTR>(state));
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  return S_OK;
}
