/*
 * Lays out, paints and drives the bottom strip's rate controls: a rate text, a shuttle slider and
 * a normal-rate slider. In the list state, rate is what the text and the shuttle show, and
 * normalRate is what running playback returns to once the shuttle is let go. Dragging, wheeling,
 * stepping and typing store their result there, pass it to the installed transport rate when it
 * concerns playback, and invalidate the rectangles it touches. Two bits in g_rateFlags remember
 * whether the shuttle started playback itself and whether the wheel holds it, and the release
 * functions read them to choose between stopping and going on.
 */
#include "timeline/headers/playrate.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "kernel/text/qzlang.h"
#include "kernel/base/qzservice.h"
#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/ui/qzslider.h"
#include "kernel/ui/qzuifont.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/trackviewhover.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewplayback.h"
#include "skins/skinbitmaps.h"
#include "ui/skinlook.h"

namespace {

constexpr int kFace = 15;
constexpr int kText = 18;
constexpr int kThumbWidth = kSliderThumbWidth;
constexpr int kRateChars = 80;
constexpr int kEditChars = 6;
constexpr double kSnapStep = 0.25;
constexpr double kSnapReach = 0.02;
constexpr double kUnitReach = 0.03;
constexpr double kZeroReach = 0.01;
constexpr double kNormalRateMax = 2.0;
constexpr UINT_PTR kRateEditSubclass = 0x5241;
constexpr UINT IDS_RATE = 16767;
constexpr UINT IDS_NORMAL_RATE = 16768;
constexpr UINT IDS_RATE_SAMPLE = 16769;
constexpr UINT IDS_RATE_NOT_A_NUMBER = 16776;  // its "%s" the text typed
constexpr UINT kRateErrorStyle = MB_OK | MB_ICONEXCLAMATION;
// The strip flag set while playback was started by the shuttle slider.
constexpr uint32_t kRateStartedPlayback = 0x8;
// Set while the mouse wheel drives the shuttle slider.
constexpr uint32_t kRateWheel = 0x10;
// Shuttle positions one wheel notch moves.
constexpr int32_t kWheelStep = kShuttleRange / 16;
// The hover frame's id while the wheel drives the shuttle.
constexpr uint32_t kWheelHoverId = 0x52570000u | kPartRateSlider;

// The frame round the shuttle while the wheel drives it; its removal (the
// pointer left the slider or the strip) lets the shuttle go.
void WheelFrame(TrackViewContext* ctx, HDC dc, const RECT* rect, uint32_t, int draw) {
  if (draw) {
    RECT edge = *rect;
    DrawEdge(dc, &edge, BDR_RAISEDINNER | BDR_SUNKENOUTER, BF_RECT);
    return;
  }
  if (ctx->window) InvalidateRect(ctx->window, rect, FALSE);
  PlayRate_WheelLeave(ctx);
}

// Without an installed transport rate there is no transport: the rate is left.
class QuietRate final : public ITimelineRate {
 public:
  HRESULT SetRate(double) override { return S_FALSE; }
};
QzService<ITimelineRate, QuietRate> g_transportRate;
// Holds kRateStartedPlayback and kRateWheel. It is one value for the whole module and not part of
// a list state, so every context shares it.
uint32_t g_rateFlags = 0;

// Rounds halves away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. A plain floor(v +
// 0.5) would give -2 for the latter, and the shuttle's two halves would no longer mirror each
// other.
int32_t RoundAway(double v) { return static_cast<int32_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// An empty rectangle stands for a control that the layout left out. Painting, hit testing and
// repainting all go by this test, so emptying the rectangle is enough to switch a control off.
bool PlayRateShown(const RECT& r) { return r.left < r.right && r.top < r.bottom; }
bool Inside(const RECT& r, int x, int y) { return PlayRateShown(r) && x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void SetTransport(double rate) {
  g_transportRate->SetRate(rate);
}

// Only a project with a length plays when a pull of the shuttle starts it.
bool HasLength(const TrackViewContext* ctx) { return ctx->project && Project_GetLength(ctx->project) > 0; }

void Repaint(TrackViewContext* ctx, const RECT& r) {
  if (ctx && ctx->window && PlayRateShown(r)) InvalidateRect(ctx->window, &r, FALSE);
}

// "Rate: 1.00": the string's "$.2z" takes the rate with two decimals.
std::wstring RateText(UINT id, double rate) {
  wchar_t format[kRateChars];
  if (QzLoadString(nullptr, id, format, kRateChars) <= 0) lstrcpynW(format, L"$.2z", kRateChars);
  wchar_t value[32];
  // Rounding to whole hundredths first also drops the sign of a tiny negative rate: -0.001 becomes
  // the integer 0 and shows as 0.00, where formatting it directly would give -0.00.
  swprintf(value, 32, L"%.2f", RoundAway(rate * 100) / 100.0);
  std::wstring text = format;
  const size_t at = text.find(L"$.2z");
  // The placeholder's 4 characters are swapped for the number as plain text, so the loaded string
  // is not run as a printf format. A string without the placeholder is shown unchanged.
  if (at != std::wstring::npos) text.replace(at, 4, value);
  return text;
}

int TextWidth(HDC dc, const wchar_t* text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  return size.cx;
}

int XOf(const RECT& r, int32_t position, int32_t minimum, int32_t maximum) {
  return QzSlider_XOfValue(&r, minimum, maximum, position);
}

int32_t PositionAt(const RECT& r, int x, int32_t minimum, int32_t maximum) {
  return QzSlider_ValueAtX(&r, minimum, maximum, x);
}

// The kernel's trackbar draws a rate slider: its groove (centred on normal
// speed for the shuttle), the thumb at the position in the skin's shuttle
// thumb or in the face colour.
void DrawRateSlider(HDC dc, const RECT& band, int32_t minimum, int32_t maximum, int32_t position, bool centred,
                    COLORREF face, bool held) {
  // The control exists for this one paint only. It is set up from the arguments, drawn and
  // released, so the list state remains the one place where the position comes from.
  QzSlider control{};
  if (FAILED(TrackbarInst_Init(&control, 0, &band, nullptr, 0, nullptr, nullptr))) return;
  QzSlider_Message(&control, kSliderMsgSetMinimum, 0, minimum);
  QzSlider_Message(&control, kSliderMsgSetMaximum, 0, maximum);
  QzSlider_Message(&control, kSliderMsgSetCentred, 0, centred ? 1 : 0);
  QzSlider_Message(&control, kSliderMsgSetPosition, 0, position);
  QzSlider_Message(&control, kSliderMsgSetFace, face, 0);
  if (centred) QzSlider_SetThumbImageList(&control, g_skinBitmaps.glyphs[kSkinGlyphSpeedThumbs].lists[0], nullptr);
  control.dragging = held ? TRUE : FALSE;
  QzSlider_Draw(&control, dc);
  FaderInst_Deinit(&control);
}

}  // namespace

PlayRateMapping PlayRate_Mapping() {
  PlayRateMapping mapping;
  mapping.linear = g_appPrefs.linearScrub != 0;
  mapping.upperBound = g_appPrefs.audioSpeedUpperBound;
  mapping.maxScrub = g_appPrefs.maxScrubSpeed;
  return mapping;
}

int32_t Rate_ToSliderPosition(double rate, const PlayRateMapping& m) {
  const double magnitude = std::fabs(rate);
  int32_t position = 0;
  if (m.linear) {
    // Up to upperBound the position grows in proportion, and the rates above it share the 288
    // positions after 1248. With an upperBound of 4 and a maxScrub of 20, rate 12 gives (12 - 4) *
    // 288 / 16 + 1248 = 1392.
    if (magnitude <= m.upperBound) position = RoundAway(magnitude * kNormalRateRange / m.upperBound);
    else position = RoundAway((magnitude - m.upperBound) * 288 / (m.maxScrub - m.upperBound)) + 1248;
  } else if (rate != 0) {
    // Octaves of the rate as a 32-bit float: exponent and the mantissa's top 8 bits.
    const float f = static_cast<float>(magnitude);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof(bits));
    // Each doubling of the rate is 256 positions. Rate 1.0 has exponent 127, so it lands at 5 *
    // 256 = 1280. Rate 1.5 adds 128 from the mantissa and gives 1408, and rate 2.0 gives 1536.
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF);
    position = (exponent - 122) * 256 + static_cast<int32_t>((bits >> 15) & 0xFF);
  }
  return rate < 0 ? -position : position;
}

double Rate_FromSliderPosition(int32_t position, const PlayRateMapping& m) {
  // The work is done on the magnitude and the sign is put back at the end, so both directions snap
  // at the same distances.
  const int32_t p = std::abs(position);
  double rate = 0;
  if (m.linear) {
    // A flat stretch: every position from kNormalRateRange to 1248 gives exactly upperBound, which
    // makes that rate easy to hit.
    if (p >= kNormalRateRange && p <= 1248) {
      rate = m.upperBound;
    } else if (p > 1248) {
      // Above the flat stretch the rate is rounded to a whole number. With bounds of 4 and 20,
      // position 1300 works out at about 6.89 and gives 7, so converting there and back need not
      // return the same position.
      rate = std::floor(m.upperBound + (m.maxScrub - m.upperBound) * (p - 1248) / 288.0 + 0.5);
    } else {
      rate = m.upperBound * p / kNormalRateRange;
      // Rates close to a quarter step are pulled onto it: 0.74 becomes 0.75, while 0.72 is 0.03
      // away and stays.
      const double snapped = std::floor(rate / kSnapStep + 0.5) * kSnapStep;
      if (std::fabs(rate - snapped) <= kSnapReach) rate = snapped;
    }
  } else if (p != 0) {
    int32_t q = p;
    // Near the top the positions gather on three stops: 1153 to 1344 give 1.0, 1345 to 1472 give
    // 1.5 and 1473 to 1536 give 2.0. Position 1200, for example, becomes 1280.
    if (q > 1472 && q <= 1536) q = 1536;
    else if (q > 1344 && q <= 1472) q = 1408;
    else if (q > 1152 && q <= 1344) q = 1280;
    // The reverse of the split in Rate_ToSliderPosition: 1280 >> 8 is 5, the exponent becomes 127
    // and the float is 1.0. Both functions must keep the same 122 and the same 8 mantissa bits.
    const uint32_t bits = (static_cast<uint32_t>((q >> 8) + 122) << 23) | (static_cast<uint32_t>(q & 255) << 15);
    float f = 0;
    std::memcpy(&f, &bits, sizeof(f));
    rate = f;
  }
  return position < 0 ? -rate : rate;
}

void PlayRate_InstallRate(ITimelineRate* rate) { g_transportRate.Install(rate); }

void TrackView_SetPlaybackRate(TrackViewContext* ctx, double rate) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  // While playback that the shuttle started is running, a rate reported from outside is ignored,
  // so the shuttle keeps the rate it was pulled to.
  if (!(g_rateFlags & kRateStartedPlayback)) state->rate = rate;
  // The controls are active while a project is open to play.
  const bool active = ctx->project != nullptr;
  state->flags = active ? state->flags & ~kListRateInactive : state->flags | kListRateInactive;
  Repaint(ctx, state->rateText);
  Repaint(ctx, state->shuttle);
}

HRESULT TrackList_SetNormalRate(TrackViewContext* ctx, double rate) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return E_UNEXPECTED;
  // Written as a negated range test so that a NaN is refused as well. Zero, negative rates and
  // rates above 2.0 change nothing.
  if (!(rate > 0 && rate <= kNormalRateMax)) return S_FALSE;
  state->normalRate = rate;
  // When nothing plays, only the normal rate changes and the shown rate stays as it is.
  if (TrackView_IsPlaying(ctx)) {
    state->rate = rate;
    SetTransport(rate);
  }
  Repaint(ctx, state->rateText);
  Repaint(ctx, state->normalSlider);
  Repaint(ctx, state->shuttle);
  return S_OK;
}

HRESULT TrackList_StepPlayingRate(TrackViewContext* ctx, int direction) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return E_UNEXPECTED;
  if (direction == 0) return E_INVALIDARG;
  if (!TrackView_IsPlaying(ctx)) return S_FALSE;
  const double step = direction > 0 ? kSnapStep : -kSnapStep;
  const double bound = PlayRate_Mapping().upperBound;
  // The step is added first and the sum is then rounded to the quarter grid. From 1.1, a step up
  // gives 1.35 and then 1.25, and a step down gives 0.85 and then 0.75. The result stays within
  // upperBound in both directions.
  const double rate = std::clamp(std::round((state->rate + step) / kSnapStep) * kSnapStep, -bound, bound);
  state->rate = rate;
  SetTransport(rate);
  Repaint(ctx, state->rateText);
  Repaint(ctx, state->shuttle);
  return S_OK;
}

HRESULT TrackList_ApplyTypedRate(TrackViewContext* ctx, const wchar_t* text) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !text) return E_UNEXPECTED;
  wchar_t* end = nullptr;
  const double value = std::wcstod(text, &end);
  while (end && (*end == L' ' || *end == L'\t')) ++end;
  // The whole text has to be a number. Trailing blanks were skipped above, so "1.5 " is taken,
  // while "1.5x" and a text without digits are refused.
  if (!end || end == text || *end) return E_INVALIDARG;
  if (std::fabs(value) > PlayRate_Mapping().maxScrub) return S_FALSE;
  // Zero or a reverse rate applies to the current rate only, so the normal rate stays positive for
  // later playback.
  if (value > 0) state->normalRate = value;
  state->rate = value;
  Repaint(ctx, state->rateText);
  Repaint(ctx, state->shuttle);
  if (TrackView_IsPlaying(ctx)) SetTransport(value);
  else if (value != 0) {
    // The rate is handed over after the start, so that it is the last one set. A typed 0 does not
    // start playback.
    TrackView_HostPlay(ctx, 0);
    SetTransport(value);
  }
  return S_OK;
}

namespace {

struct RateEdit {
  TrackViewContext* ctx;
  bool done;
};

bool Blank(const wchar_t* text) {
  for (; *text; ++text)
    if (*text != L' ' && *text != L'\t') return false;
  return true;
}

void FinishRateEdit(HWND edit, RateEdit* state, bool apply) {
  // Closing the box, or showing the error message, takes the focus away and brings WM_KILLFOCUS
  // back into this function. The flag lets only the first call act.
  if (state->done) return;
  state->done = true;
  wchar_t text[kRateChars + 1] = {};
  if (apply) GetWindowTextW(edit, text, kRateChars + 1);
  // Posted and not sent, because destroying the window frees state, which is still read below. For
  // the same reason nothing may use state after the message box, whose message loop can deliver
  // this close.
  PostMessageW(edit, WM_CLOSE, 0, 0);
  if (!apply || Blank(text)) return;
  // A text that is no number changes nothing and says so; a rate past the
  // greatest scrub speed is left without a word.
  const HRESULT hr = TrackList_ApplyTypedRate(state->ctx, text);
  if (hr == E_INVALIDARG && state->ctx->window)
    QzErrorHandler_MsgBox(state->ctx->window, kRateErrorStyle, IDS_RATE_NOT_A_NUMBER, hr, text, 0);
}

LRESULT CALLBACK RateEditProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  auto* state = reinterpret_cast<RateEdit*>(data);
  switch (message) {
    // Asks for all keys, so that Enter and Escape reach the box even where dialog key handling
    // would take them.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DefSubclassProc(edit, message, wparam, lparam);
    case WM_KEYDOWN:
      if (wparam == VK_RETURN || wparam == VK_ESCAPE) {
        FinishRateEdit(edit, state, wparam == VK_RETURN);
        return 0;
      }
      break;
    case WM_CHAR:
      // Their work was done on WM_KEYDOWN. Passed on, these characters would make a single-line
      // edit control beep.
      if (wparam == L'\r' || wparam == 27) return 0;
      break;
    case WM_KILLFOCUS: FinishRateEdit(edit, state, false); break;
    case WM_CLOSE: DestroyWindow(edit); return 0;
    // The last message the window gets, and so the place where the RateEdit is freed. The call to
    // DefSubclassProc afterwards does not touch it.
    case WM_NCDESTROY:
      RemoveWindowSubclass(edit, RateEditProc, kRateEditSubclass);
      delete state;
      break;
    default: break;
  }
  return DefSubclassProc(edit, message, wparam, lparam);
}

}  // namespace

HRESULT TrackList_EditRate(TrackViewContext* ctx) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !ctx->window || !PlayRateShown(state->rateText)) return E_UNEXPECTED;
  RECT r = state->rateText;
  // The box covers the last 6 character widths of the rate text, where the number stands, and does
  // not reach further left than the text itself.
  r.left = std::max<int>(r.left, r.right - kEditChars * state->metrics.charWidth);
  auto* edit = new (std::nothrow) RateEdit{ctx, false};
  if (!edit) return E_OUTOFMEMORY;
  // The box holds the rate as the rate text shows it (read back as a rate).
  wchar_t text[32];
  swprintf(text, 32, L"%.2f", RoundAway(state->rate * 100) / 100.0);
  HWND box = CreateWindowExW(0, L"EDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, ctx->window, nullptr,
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(ctx->window, GWLP_HINSTANCE)), nullptr);
  if (!box) {
    delete edit;
    return HRESULT_FROM_WIN32(GetLastError());
  }
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(100)), FALSE);
  SendMessageW(box, EM_LIMITTEXT, kRateChars, 0);
  // From here on the window owns the RateEdit and frees it when it is destroyed. Until the window
  // exists, the failure path above has to delete it.
  SetWindowSubclass(box, RateEditProc, kRateEditSubclass, reinterpret_cast<DWORD_PTR>(edit));
  SendMessageW(box, EM_SETSEL, 0, -1);
  SetFocus(box);
  return S_OK;
}

namespace {

void KeepNormalRateInMapping(TrackListState* state) {
  if (!state) return;
  const PlayRateMapping mapping = PlayRate_Mapping();
  const int32_t linear = mapping.linear ? 1 : 0;
  if (state->rateMappingLaid && state->laidLinearScrub == linear && state->laidMaxScrub == mapping.maxScrub) return;
  // The first layout only takes note; a later change of the mapping keeps the
  // normal rate within the fastest scrub.
  // (a stored fastest scrub below 0 keeps the rate at 0 rather than handing
  // the clamp an upper bound under its lower one)
  if (state->rateMappingLaid) state->normalRate = std::clamp(state->normalRate, 0.0, std::max(0.0, mapping.maxScrub));
  state->rateMappingLaid = TRUE;
  state->laidLinearScrub = linear;
  state->laidMaxScrub = mapping.maxScrub;
}

}  // namespace

void PlayRate_Layout(TrackListState* state, const RECT* strip) {
  if (!state) return;
  KeepNormalRateInMapping(state);
  // All four rectangles are emptied first, so an early return or a strip that is too small leaves
  // no control from an older layout behind.
  state->rateText = state->shuttle = state->normalSlider = state->normalRateText = RECT{};
  if (!strip || strip->bottom - strip->top < 4) return;
  int sampleWidth = 0;
  if (HDC dc = GetDC(nullptr)) {
    HGDIOBJ old = SelectObject(dc, QzGetUIFont(100));
    wchar_t sample[kRateChars];
    if (QzLoadString(nullptr, IDS_RATE_SAMPLE, sample, kRateChars) <= 0) lstrcpynW(sample, L"Rate: -99.00", kRateChars);
    sampleWidth = TextWidth(dc, sample);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  const int top = strip->top + 1, bottom = strip->bottom - 1;
  const int mid = (top + bottom) / 2;
  // The rate text above, the normal rate's text below it at the left.
  const RECT text = {strip->left + 2, top, strip->left + 2 + state->metrics.charWidth + sampleWidth, mid};
  // The two texts are shown in full or not at all. Without them the shuttle starts at the left end
  // of the strip.
  if (text.right <= strip->right) {
    state->rateText = text;
    state->normalRateText = RECT{text.left, mid, text.right, bottom};
  }
  const int left = (PlayRateShown(state->rateText) ? state->rateText.right : strip->left) + kThumbWidth / 4;
  const int right = strip->right - kThumbWidth / 4;
  // The shuttle slider in the upper half, the normal-rate slider below it from
  // 5 pixels left of the shuttle's centre, 3/8 of its width.
  if (right - left >= 2 * kThumbWidth) {
    state->shuttle = RECT{left, top, right, mid};
    // With left at 100 and right at 500 the centre is 300, so the normal-rate slider runs from 295
    // to 295 + 150 = 445. It is left out when it would be narrower than two thumbs or pass the
    // strip's end.
    const int centre = (left + right) / 2;
    const RECT normal = {centre - 5, mid, centre - 5 + (right - left) * 3 / 8, bottom};
    if (normal.right - normal.left >= 2 * kThumbWidth && normal.right <= strip->right) state->normalSlider = normal;
  }
}

void PlayRate_Paint(HDC dc, const TrackListState* state, HFONT font) {
  const bool active = !(state->flags & kListRateInactive);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Skin_GetColor(kText));
  const bool normalDragged = (state->flags & kListNormalRateDragged) != 0;
  if (PlayRateShown(state->rateText)) {
    RECT r = state->rateText;
    const std::wstring text = RateText(IDS_RATE, state->rate);
    DrawTextW(dc, text.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The normal rate shows in its own box only while its slider is dragged.
  if (normalDragged && PlayRateShown(state->normalRateText)) {
    RECT r = state->normalRateText;
    const std::wstring text = RateText(IDS_NORMAL_RATE, state->normalRate);
    DrawTextW(dc, text.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (PlayRateShown(state->shuttle)) {
    const RECT& s = state->shuttle;
    // An inactive strip shows a bare groove without a thumb, and the normal-rate slider is not
    // drawn. Dragging and the wheel test the same flag, so nothing responds that looks switched
    // off.
    if (active) {
      DrawRateSlider(dc, s, -kShuttleRange, kShuttleRange, Rate_ToSliderPosition(state->rate, PlayRate_Mapping()), true,
                     Skin_GetColor(kFace), false);
    } else {
      const int mid = (s.top + s.bottom) / 2;
      RECT groove = {s.left, mid - 1, s.right, mid + 1};
      DrawEdge(dc, &groove, BDR_RAISEDINNER, BF_RECT);
    }
  }
  if (PlayRateShown(state->normalSlider) && active)
    DrawRateSlider(dc, state->normalSlider, 0, kNormalRateRange,
                   Rate_ToSliderPosition(state->normalRate, PlayRate_Mapping()), false, RGB(96, 160, 96), normalDragged);
  SetBkMode(dc, oldMode);
  if (oldFont) SelectObject(dc, oldFont);
}

// The normal rate's text box has no part of its own: a point in it counts as kPartBottomStrip,
// like the empty areas.
uint32_t PlayRate_PartAt(const TrackListState* state, int x, int y) {
  if (Inside(state->shuttle, x, y)) return kPartRateSlider;
  if (Inside(state->normalSlider, x, y)) return kPartNormalRateSlider;
  if (Inside(state->rateText, x, y)) return kPartRateText;
  return kPartBottomStrip;
}

void PlayRate_BeginDrag(TrackViewContext* ctx, uint32_t part, int x) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || (state->flags & kListRateInactive)) return;
  if (part == kPartRateSlider && !TrackView_IsPlaying(ctx) && HasLength(ctx)) {
    // Nothing plays: the shuttle starts playback and stops it on release.
    g_rateFlags |= kRateStartedPlayback;
    TrackView_HostPlay(ctx, 0);
  }
  PlayRate_DragTo(ctx, part, x);
}

void PlayRate_DragTo(TrackViewContext* ctx, uint32_t part, int x) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || (state->flags & kListRateInactive)) return;
  if (part == kPartRateSlider) {
    double rate = Rate_FromSliderPosition(PositionAt(state->shuttle, x, -kShuttleRange, kShuttleRange), PlayRate_Mapping());
    // Within 0.03 of normal speed the rate becomes exactly 1.0, so 0.98 turns into 1.0. Holding
    // Shift switches this pull off, but not the snapping inside Rate_FromSliderPosition. Reverse
    // rates are not pulled.
    if (!(GetKeyState(VK_SHIFT) & 0x8000) && std::fabs(rate - 1.0) <= kUnitReach) rate = 1.0;
    state->rate = rate;
    SetTransport(rate);
    Repaint(ctx, state->rateText);
    Repaint(ctx, state->shuttle);
  } else if (part == kPartNormalRateSlider) {
    // Makes PlayRate_Paint show the normal rate's text. PlayRate_EndDrag has to follow to clear
    // it.
    state->flags |= kListNormalRateDragged;
    state->normalRate = Rate_FromSliderPosition(PositionAt(state->normalSlider, x, 0, kNormalRateRange), PlayRate_Mapping());
    if (TrackView_IsPlaying(ctx)) {
      state->rate = state->normalRate;
      SetTransport(state->rate);
      Repaint(ctx, state->rateText);
    }
    Repaint(ctx, state->normalRateText);
    Repaint(ctx, state->normalSlider);
  }
}

void PlayRate_ShuttleToPosition(TrackViewContext* ctx, int32_t position) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || (state->flags & kListRateInactive)) return;
  // Repeated calls start playback once. The started flag stays up until PlayRate_EndDrag or
  // PlayRate_WheelLeave stops playback again.
  if (!TrackView_IsPlaying(ctx) && HasLength(ctx) && !(g_rateFlags & kRateStartedPlayback)) {
    g_rateFlags |= kRateStartedPlayback;
    TrackView_HostPlay(ctx, 0);
  }
  state->rate = Rate_FromSliderPosition(std::clamp(position, -kShuttleRange, kShuttleRange), PlayRate_Mapping());
  SetTransport(state->rate);
  Repaint(ctx, state->rateText);
  Repaint(ctx, state->shuttle);
}

void PlayRate_EndDrag(TrackViewContext* ctx, uint32_t part) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  // While the wheel drives the shuttle, leaving the slider ends it.
  if (part == kPartRateSlider && (g_rateFlags & kRateWheel)) return;
  if (part == kPartRateSlider) {
    // Playback that the shuttle started ends with it and the rate shows 0. Playback that was
    // already running goes on at the normal rate.
    if (g_rateFlags & kRateStartedPlayback) {
      g_rateFlags &= ~kRateStartedPlayback;
      TrackView_HostStop(ctx, 0);
      state->rate = 0;
    } else {
      state->rate = TrackView_IsPlaying(ctx) ? state->normalRate : 0;
      if (TrackView_IsPlaying(ctx)) SetTransport(state->rate);
    }
  } else if (part == kPartNormalRateSlider) {
    state->flags &= ~kListNormalRateDragged;
    // The slider pulled to its start means the ordinary rate, playing or not.
    const bool ordinary = std::fabs(state->normalRate) <= kZeroReach;
    if (ordinary) state->normalRate = 1.0;
    // The drag itself does not apply this cap. A normal rate of 0.005 has become 1.0 by now and is
    // then held to upperBound.
    state->normalRate = std::min(state->normalRate, PlayRate_Mapping().upperBound);
    if (ordinary || TrackView_IsPlaying(ctx)) state->rate = state->normalRate;
    if (TrackView_IsPlaying(ctx)) SetTransport(state->rate);
    Repaint(ctx, state->normalRateText);
  }
  Repaint(ctx, state->rateText);
  Repaint(ctx, state->shuttle);
  Repaint(ctx, state->normalSlider);
}

void PlayRate_Wheel(TrackViewContext* ctx, int delta) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || (state->flags & kListRateInactive) || delta == 0) return;
  // Only the first wheel message of a run may start playback. Later ones just move the position
  // until PlayRate_WheelLeave ends the run.
  if (!(g_rateFlags & kRateWheel)) {
    g_rateFlags |= kRateWheel;
    if (!TrackView_IsPlaying(ctx) && HasLength(ctx)) {
      g_rateFlags |= kRateStartedPlayback;
      TrackView_HostPlay(ctx, 0);
    }
  }
  // A delta smaller than one notch still moves a whole step: 40 counts as 1, -40 as -1 and 240 as
  // 2.
  const int32_t notches = delta / WHEEL_DELTA != 0 ? delta / WHEEL_DELTA : (delta > 0 ? 1 : -1);
  const int32_t position =
      std::clamp(Rate_ToSliderPosition(state->rate, PlayRate_Mapping()) + notches * kWheelStep, -kShuttleRange, kShuttleRange);
  state->rate = Rate_FromSliderPosition(position, PlayRate_Mapping());
  SetTransport(state->rate);
  Repaint(ctx, state->rateText);
  Repaint(ctx, state->shuttle);
  // The frame doubles as the end signal: when it is removed, WheelFrame calls PlayRate_WheelLeave,
  // since a wheel has no button release to wait for.
  TrackView_SetHoverFrame(ctx, &state->shuttle, kWheelHoverId, WheelFrame, nullptr);
}

bool PlayRate_IsWheelDriving() { return (g_rateFlags & kRateWheel) != 0; }

void PlayRate_WheelLeave(TrackViewContext* ctx) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !(g_rateFlags & kRateWheel)) return;
  // Cleared before the frame is removed. If the removal calls WheelFrame and so this function
  // again, the inner call returns at the test above.
  g_rateFlags &= ~kRateWheel;
  // A frame that something else has since put up is left alone.
  if (ctx->hoverId == kWheelHoverId) TrackView_SetHoverFrame(ctx, nullptr, 0, nullptr, nullptr);
  if (g_rateFlags & kRateStartedPlayback) {
    g_rateFlags &= ~kRateStartedPlayback;
    TrackView_HostStop(ctx, 0);
  }
  const bool playing = TrackView_IsPlaying(ctx);
  if (playing) SetTransport(1.0);
  state->rate = playing ? state->normalRate : 0;
  Repaint(ctx, state->rateText);
  Repaint(ctx, state->shuttle);
}
