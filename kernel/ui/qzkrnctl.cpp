/*
 * Shared helpers for the kernel's controls: class registration, rounding between positions and
 * pixel offsets, and the request for a mouse-leave message.
 */
#include "kernel/ui/qzkrnctl.h"

#include <algorithm>

HRESULT KrnCtl_RegisterClass(const wchar_t* name, WNDPROC procedure, UINT style) {
  WNDCLASSEXW existing{sizeof(existing)};
  if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &existing)) return S_OK;
  WNDCLASSEXW wc{sizeof(wc)};
  wc.style = style;
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  if (RegisterClassExW(&wc)) return S_OK;
  // A class registered since the check above counts as success.
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

int32_t KrnCtl_PositionAlong(int32_t minimum, int32_t maximum, int length, int offset) {
  if (length <= 0 || maximum <= minimum) return minimum;
  const int64_t kept = std::clamp(offset, 0, length);
  const int64_t span = static_cast<int64_t>(maximum) - minimum;
  // Adding half the divisor rounds to the nearest position: offset 1 of 4 over 0 to 10 is 24 / 8 =
  // 3. The 64-bit span holds ranges wider than int32_t.
  return static_cast<int32_t>(minimum + (kept * span * 2 + length) / (2 * static_cast<int64_t>(length)));
}

int KrnCtl_OffsetOf(int32_t minimum, int32_t maximum, int length, int32_t position) {
  if (length <= 0 || maximum <= minimum) return 0;
  const int64_t span = static_cast<int64_t>(maximum) - minimum;
  const int64_t p = std::clamp<int64_t>(position, minimum, maximum) - minimum;
  // Position 3 in that range gives 34 / 20 = 1.
  return static_cast<int>((p * length * 2 + span) / (2 * span));
}

void KrnCtl_TrackLeave(HWND window) {
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
  TrackMouseEvent(&track);
}
