#include "ui/propgrid/propgridslider.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "ui/dialogtemplatebuilder.h"

namespace {
constexpr DWORD kSliderStyle = WS_POPUP | WS_VISIBLE | WS_BORDER;
constexpr DWORD kTrackbarStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_BOTH | TBS_NOTICKS;
int g_runningSliders = 0;

int ClampToInt(double x) { return static_cast<int>(std::clamp(x, 0.0, static_cast<double>(INT_MAX / 2))); }
}  // namespace

int CQzPCCHDlg_Slider::PositionOf(double value, const QzPropNumberParams& params) {
  const double ticks = (value - params.minimum) * params.sliderScale;
  return ClampToInt(ticks < 0 ? -std::floor(-ticks + 0.5) : std::floor(ticks + 0.5));
}

HRESULT CQzPCCHDlg_Slider::RunPopup(const RECT& cell, HWND parent, CQzPropertyCtlControlHandler* valueHandler,
                                    int what) {
  DialogTemplateBuilder builder(kSliderStyle, WS_EX_CONTROLPARENT);
  builder.AddItem(TRACKBAR_CLASSW, kQzPropEditorControl, kTrackbarStyle);
  return RunEditor(g_runningSliders, builder, cell, parent, valueHandler, what);
}

INT_PTR CQzPCCHDlg_Slider::EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      startValue_ = value_;
      sliderFlags_ &= ~kChanged;
      HWND bar = Trackbar();
      SendMessageW(bar, TBM_SETRANGEMIN, FALSE, 0);
      SendMessageW(bar, TBM_SETRANGEMAX, FALSE, ClampToInt((params_.maximum - params_.minimum) * params_.sliderScale));
      SendMessageW(bar, TBM_SETTIC, 0, PositionOf(params_.neutral, params_));
      SendMessageW(bar, TBM_SETLINESIZE, 0, std::max(1, ClampToInt(params_.smallStep * params_.sliderScale)));
      SendMessageW(bar, TBM_SETPAGESIZE, 0, std::max(1, ClampToInt(params_.largeStep * params_.sliderScale)));
      SendMessageW(bar, TBM_SETPOS, TRUE, PositionOf(value_, params_));
      // Directly below the cell, as wide and as high as it.
      RECT cell = Cell();
      RECT below{cell.left, cell.bottom, cell.right, 2 * cell.bottom - cell.top};
      HWND parent = Parent();
      if (parent) MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&below), 2);
      PlaceOn(below);
      SetFocus(bar);
      return FALSE;
    }
    case WM_SIZE: {
      RECT client;
      GetClientRect(dialog, &client);
      MoveWindow(Trackbar(), 0, 0, client.right, client.bottom, TRUE);
      return TRUE;
    }
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lParam) == Trackbar()) {
        const int position = static_cast<int>(SendMessageW(Trackbar(), TBM_GETPOS, 0, 0));
        value_ = std::clamp(position / params_.sliderScale + params_.minimum, params_.minimum, params_.maximum);
        sliderFlags_ |= kChanged;
        Report(LOWORD(wParam) == TB_ENDTRACK ? QZPROPCHANGE_STEP : QZPROPCHANGE_LIVE);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      if (EndReason() == QZPOPUP_END_ESCAPE) {
        value_ = startValue_;
        Report(QZPROPCHANGE_WITHDRAWN);
      } else {
        Report(QZPROPCHANGE_FINAL);
      }
      break;
    default:
      break;
  }
  return CQzPropPopupEditor::EditorProc(dialog, message, wParam, lParam);
}
