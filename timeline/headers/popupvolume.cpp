/*
 * Runs a small dialog holding one vertical fader and feeds its movements to the track headers'
 * slider code, so the volume is changed there and not here. TrackList_RunPopupVolume drives it: it
 * marks the header button, sets the target and the anchor, creates the dialog, runs it, then
 * stores how it closed in the track list's state. While it runs, DlgProc routes WM_VSCROLL to
 * OnFader, which applies the change and reads the track's value back into the fader.
 * TrackList_PressClosedPopupVolume later uses the stored time and position to recognise the
 * closing press.
 */
#include "timeline/headers/popupvolume.h"

#include "kernel/ui/qzfader.h"
#include "kernel/ui/qztutorignore.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackcontrolchange.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

// Enter and Escape close the pop-up; button releases never do.
constexpr DWORD kPopupOptions = QZPOPUP_ENTER_CLOSES | QZPOPUP_ESCAPE_CLOSES | QZPOPUP_RELEASES_STAY;
// The template, in dialog units.
constexpr short kDialogWidth = 17, kDialogHeight = 89;
constexpr short kFaderX = 3, kFaderY = 2, kFaderWidth = 12, kFaderHeight = 86;
constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | DS_MODALFRAME | DS_FIXEDSYS;
constexpr DWORD kFaderStyle = WS_VISIBLE | WS_TABSTOP;
constexpr UINT kPlaceFlags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
// OnFader hands the fader's scroll codes to TrackHeader_OnSlider without translating them, so the
// two sets of constants must stay equal; a mismatch stops the build here.
static_assert(kFaderLineDown == kSliderStepDown && kFaderLineUp == kSliderStepUp &&
                  kFaderThumbTrack == kSliderThumbMoved && kFaderEnd == kSliderEnd && kFaderBegin == kSliderBegin,
              "the fader reports the header sliders' codes");

// The work area leaves out the taskbar. If no monitor information is available, the clip box of
// the screen DC stands in for it.
RECT WorkAreaOf(const RECT& anchor) {
  RECT work{};
  MONITORINFOEXW extended{};
  extended.cbSize = sizeof(extended);
  HMONITOR monitor = MonitorFromRect(&anchor, MONITOR_DEFAULTTOPRIMARY);
  if (monitor && GetMonitorInfoW(monitor, &extended)) return extended.rcWork;
  HDC screen = GetDC(nullptr);
  GetClipBox(screen, &work);
  ReleaseDC(nullptr, screen);
  return work;
}

// The volume value boxes and sliders of every selected audio track repaint.
void RepaintSelectedVolumes(TrackViewContext* ctx, const QZTRACK* edited) {
  if (!ctx || !ctx->window) return;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) {
    const QZTRACK* t = TrackView_TrackAt(ctx, i);
    // The edited track passes even when it is not selected, since its own header must always show
    // the new value.
    if (t->type != QZTRACK_AUDIO || (t != edited && !(t->flags & QZTRACK_F_SELECTED))) continue;
    if (HeaderLayout* h = TrackList_HeaderAt(ctx, i)) InvalidateRect(ctx->window, &h->body, FALSE);
  }
}

}  // namespace

CQzPopupTrackVolumeDlg::CQzPopupTrackVolumeDlg() : CQzHidingDialog(kPopupOptions) {}

// With a null track or view the index keeps its former value, -1 on a new dialog, and OnFader then
// ignores the fader.
void CQzPopupTrackVolumeDlg::SetTarget(TrackViewContext* v, QZTRACK* t) {
  view = v;
  track = t;
  if (t && v) trackIndex = Project_FindTrackIndex(v->project, t);
}

HRESULT CQzPopupTrackVolumeDlg::CreatePopup(HWND owner) {
  // The fader's window class has to exist before the dialog is created, because a template that
  // names an unregistered class makes the creation fail.
  const HRESULT registered = Fader_Register();
  if (FAILED(registered)) return registered;
  DialogTemplateBuilder builder(kDialogStyle, kDialogWidth, kDialogHeight, L"");
  builder.Add(kFaderClassName, L"", kPopupVolumeFaderId, kFaderStyle, kFaderX, kFaderY, kFaderWidth, kFaderHeight);
  if (builder.Failed() || !builder.Template()) return E_OUTOFMEMORY;
  return CreateIndirect(builder.Template(), owner, 0);
}

// For an anchor with left 100, top 950, right 120 and bottom 970, a work area ending at 1040 and a
// 30 by 150 pop-up, 970 + 150 passes 1040, so y becomes 950 - 150 = 800 and x is 110 - 15 = 95.
// Only the bottom edge is tested; x is not limited to the work area.
POINT PopupVolume_Placement(const RECT& anchor, const RECT& work, int width, int height) {
  int y = anchor.bottom;
  if (y + height > work.bottom) y = anchor.top - height;
  const int x = (anchor.left + anchor.right) / 2 - width / 2;
  return POINT{x, y};
}

INT_PTR CQzPopupTrackVolumeDlg::OnInitDialog(HWND dialog) {
  HWND fader = GetDlgItem(dialog, kPopupVolumeFaderId);
  // The skin's thumbs of the header sliders (the automation ones while the
  // track shows its automation values); without a skin the fader draws its own.
  const BOOL automation = track ? TrackControl_ShowsAutomation(track) : FALSE;
  SendMessageW(fader, kFaderSetThumbs, reinterpret_cast<WPARAM>(TrackHeader_ThumbImages(automation)), 0);
  const RECT work = WorkAreaOf(anchorRect);
  RECT own{};
  GetWindowRect(dialog, &own);
  // The size is taken from the created window, as the template gives it in dialog units and the
  // pixels depend on the font.
  const POINT at = PopupVolume_Placement(anchorRect, work, own.right - own.left, own.bottom - own.top);
  SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, kPlaceFlags);
  if (view && track && trackIndex >= 0) {
    // The range goes in before the position, so the track's value is set against the limits it
    // belongs to. Positions are tenths of a dB, which makes the default of 0 mean 0 dB.
    SendMessageW(fader, kFaderSetMinimum, 0, kControlDbFloor);
    SendMessageW(fader, kFaderSetMaximum, 0, kControlVolumeMax);
    SendMessageW(fader, kFaderSetDefault, 0, 0);
    SendMessageW(fader, kFaderSetPosition, 1, TrackHeader_ControlValue(track, kControlVolume));
  }
  QzTutor_SetIgnoreWndProp(dialog);
  SetFocus(fader);
  return 1;
}

void CQzPopupTrackVolumeDlg::OnDestroy(HWND dialog) { QzTutor_RemoveIgnoreWndProp(dialog); }

INT_PTR CQzPopupTrackVolumeDlg::OnFader(WPARAM wParam, LPARAM lParam) {
  if (!view || !track || trackIndex < 0) return 1;
  const int code = LOWORD(wParam);
  // The fader's codes are the header sliders' own: 9 begins the change (as a
  // touch), 5 moves it, 8 ends it, and every other code is one change of its
  // own (the line steps step the track by one tenth of a dB).
  int32_t position = 0;
  if (code != kFaderEnd && code != kFaderBegin)
    position = Fader_DefScrollProc(WM_VSCROLL, wParam, lParam, kPopupVolumeLineStep, kPopupVolumePageStep);
  // For the begin and end codes the position is just 0, as no scroll position is worked out for
  // them.
  TrackHeader_OnSlider(view, trackIndex, kControlVolume, code, position);
  // The fader shows what the track took (the range may narrow the move).
  if (code != kFaderEnd && code != kFaderBegin)
    SendMessageW(reinterpret_cast<HWND>(lParam), kFaderSetPosition, 1, TrackHeader_ControlValue(track, kControlVolume));
  RepaintSelectedVolumes(view, track);
  return 1;
}

INT_PTR CQzPopupTrackVolumeDlg::DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog);
      return 1;
    case WM_VSCROLL:
      return OnFader(wParam, lParam);
    case WM_DESTROY:
      OnDestroy(dialog);
      break;
    default:
      break;
  }
  // WM_DESTROY reaches the base class too, after the clean-up here, while WM_INITDIALOG and
  // WM_VSCROLL are finished above and never get there.
  return CQzHidingDialog::DlgProc(dialog, message, wParam, lParam);
}

BOOL TrackList_PressClosedPopupVolume(TrackViewContext* ctx) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !state->popupClosedByPress) return FALSE;
  state->popupClosedByPress = FALSE;  // one press closes it
  // A message keeps its time and screen position while queued, so the closing press matches both
  // when the button receives it. If the pop-up closed on a press at time 5000, that press gives
  // TRUE, while a new one at 5400 gives FALSE.
  return static_cast<DWORD>(GetMessageTime()) == state->popupClosingPressTime &&
         GetMessagePos() == state->popupClosingPressPos;
}

HRESULT TrackList_RunPopupVolume(TrackViewContext* ctx, int trackIndex) {
  QZTRACK* track = TrackView_TrackAt(ctx, trackIndex);
  HeaderLayout* header = TrackList_HeaderAt(ctx, trackIndex);
  if (!ctx || !ctx->window || !track || !header) return E_INVALIDARG;
  header->pressed = kPartPopupVolume;
  InvalidateRect(ctx->window, &header->popupVolume, FALSE);
  CQzPopupTrackVolumeDlg popup;
  popup.SetTarget(ctx, track);
  popup.anchorRect = header->popupVolume;
  // The anchor must be in screen coordinates before CreatePopup, because WM_INITDIALOG arrives
  // during creation and places the window from it.
  MapWindowPoints(ctx->window, nullptr, reinterpret_cast<POINT*>(&popup.anchorRect), 2);
  const HRESULT hr = popup.CreatePopup(ctx->window);
  if (SUCCEEDED(hr)) popup.Run();
  // This and the clearing of the pressed mark also happen when creation failed, so the button
  // never stays drawn as pressed.
  if (TrackListState* state = TrackList_GetState(ctx)) {
    state->popupClosedByPress = popup.ClosedByPress() ? TRUE : FALSE;
    state->popupClosingPressTime = popup.CloseTime();
    state->popupClosingPressPos = popup.ClosePos();
  }
  // The header may have been laid out again while the pop-up ran.
  if (HeaderLayout* after = TrackList_HeaderAt(ctx, trackIndex)) {
    after->pressed = 0;
    InvalidateRect(ctx->window, &after->body, FALSE);
  }
  popup.Destroy();
  return hr;
}
