// Pictures of the windows the tests drive, for a person to look at: with
// TAVRO_POOL_SHOTS naming a folder (and a display, under Xvfb), the window's
// screen area is saved there as NAME.bmp. Without it nothing happens.
#pragma once

#include <windows.h>

#include <string>
#include <initializer_list>
#include <vector>

inline void SaveWindowShot(HWND window, const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  if (!window || !GetEnvironmentVariableW(L"TAVRO_POOL_SHOTS", folder, MAX_PATH)) return;
  // The window is painted and shown on the display before it is copied. The
  // thread timer of a test's dialog driver is held back meanwhile: its next
  // step waits for this one.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  for (int i = 0; i < 40; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_TIMER && !msg.hwnd) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = 24;
  const int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * h);
  GetDIBits(memory, bitmap, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(header);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  const std::wstring path = std::wstring(folder) + L"\\" + name + L".bmp";
  HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  WriteFile(out, &file, sizeof(file), &put, nullptr);
  WriteFile(out, &header, sizeof(header), &put, nullptr);
  WriteFile(out, pixels.data(), static_cast<DWORD>(pixels.size()), &put, nullptr);
  CloseHandle(out);
}

// The controls among ids that a person would not see on the window: hidden
// themselves or inside a hidden parent. Empty when all are shown.
inline std::vector<int> UnseenControls(HWND window, std::initializer_list<int> ids) {
  std::vector<int> unseen;
  for (int id : ids) {
    HWND control = GetDlgItem(window, id);
    if (!control || !IsWindowVisible(control)) unseen.push_back(id);
  }
  return unseen;
}
