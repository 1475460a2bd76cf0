/*
 * Collects each item's text from the combo, measures it with the control's font and sets the
 * dropped width from the widest, held between the combo's own width and its monitor's work area.
 */
#include "kernel/ui/qzcombodropwidth.h"

#include <algorithm>
#include <string>

#include "kernel/ui/qzstringellipsis.h"

int QzComboBox_FitDropDownWidth(HWND combo) {
  if (!combo || !IsWindow(combo)) return 0;
  int widest = 0, margin = 0;
  {
    const QzFieldFontDC font(combo);
    if (font.dc()) {
      TEXTMETRICW metrics{};
      GetTextMetricsW(font.dc(), &metrics);
      margin = metrics.tmAveCharWidth;
      const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // CB_ERR is negative and an empty item gives 0; neither can widen the list.
        if (length <= 0) continue;
        // The extra element holds the terminator CB_GETLBTEXT writes.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(wcslen(text.c_str()));
        widest = std::max(widest, font.Width(text));
      }
    }
  }
  RECT r{};
  GetWindowRect(combo, &r);
  // The list's scroll bar takes room beside the items.
  const int wanted = widest + margin + GetSystemMetrics(SM_CXVSCROLL);
  int width = std::max(wanted, static_cast<int>(r.right - r.left));
  // No wider than the screen the combo is on shows.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // Applied after the minimum, so the screen wins: wanted 2500 on a 1920 wide work area gives
  // 1920.
  if (GetMonitorInfoW(MonitorFromWindow(combo, MONITOR_DEFAULTTONEAREST), &monitor))
    width = std::min(width, static_cast<int>(monitor.rcWork.right - monitor.rcWork.left));
  SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
  return width;
}
