/*
 * Copies a window's client pixels through a memory bitmap into a byte record, behind an 8-byte
 * size header. The entry for other windows first checks that the window belongs to this process,
 * then uses the same copy. Both empty the record early, so a failed call leaves no old picture in
 * it.
 */
#include "shell/frame/framepicture.h"

#include <cstring>

HRESULT FramePicture_Describe(HWND frame, const RECT* part, std::vector<uint8_t>* record) {
  if (!record) return E_POINTER;
  record->clear();
  if (!frame || !IsWindow(frame)) return E_INVALIDARG;
  RECT client{};
  GetClientRect(frame, &client);
  // A part reaching past the client area is clipped: {700, 0, 900, 100} in an 800 by 600 client
  // gives 100 by 100.
  if (part && !IntersectRect(&client, &client, part)) return E_INVALIDARG;
  const int width = client.right - client.left, height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return E_FAIL;
  HDC window = GetDC(frame);
  if (!window) return E_FAIL;
  HDC memory = CreateCompatibleDC(window);
  BITMAPINFO info{};
  // The negative height stores the top row first; 32-bit rows need no padding, so one memcpy takes
  // them all.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  HRESULT hr = section ? S_OK : E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) {
    HGDIOBJ old = SelectObject(memory, section);
    // The picture is the windows' own painting: a text caret blinking on the
    // screen (the timeline's edit cursor) is left out.
    const bool caretHidden = HideCaret(nullptr) != FALSE;
    if (!BitBlt(memory, 0, 0, width, height, window, client.left, client.top, SRCCOPY)) hr = E_FAIL;
    // GDI may batch the blit, so it is flushed before the bits are read directly.
    GdiFlush();
    if (caretHidden) ShowCaret(nullptr);
    if (SUCCEEDED(hr)) {
      const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
      record->resize(8 + pixels);
      const int32_t size[2] = {width, height};
      memcpy(record->data(), size, 8);
      memcpy(record->data() + 8, bits, pixels);
    }
    // The section must leave the DC before DeleteObject can free it.
    SelectObject(memory, old);
  }
  if (section) DeleteObject(section);
  if (memory) DeleteDC(memory);
  ReleaseDC(frame, window);
  return hr;
}

HRESULT FramePicture_DescribeOwnWindow(HWND window, const RECT* part, std::vector<uint8_t>* record) {
  if (!record) return E_POINTER;
  record->clear();
  DWORD process = 0;
  if (!window || !IsWindow(window)) return E_INVALIDARG;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return E_ACCESSDENIED;
  return FramePicture_Describe(window, part, record);
}
