#include "kernel/ui/qzpathellipsis.h"

#include <shlwapi.h>

#include <vector>

namespace {

constexpr wchar_t kStringEllipsis[] = L"...";

int TextWidth(HDC dc, const std::wstring& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// The room for text inside the field: its client width less the edit margins.
int Room(HWND field) {
  RECT client{};
  GetClientRect(field, &client);
  const DWORD margins = static_cast<DWORD>(SendMessageW(field, EM_GETMARGINS, 0, 0));
  return client.right - client.left - LOWORD(margins) - HIWORD(margins);
}

}  // namespace

std::wstring QzCalcPathEllipsis(HWND field, const wchar_t* path) {
  std::wstring text = path ? path : L"";
  if (!field || text.empty()) return text;
  const int room = Room(field);
  if (room <= 0) return text;
  HDC dc = GetDC(field);
  if (!dc) return text;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(field, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  if (TextWidth(dc, text) > room) {
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.resize(text.size() + 4, 0);  // PathCompactPath may add its ellipsis
    if (PathCompactPathW(dc, buffer.data(), static_cast<UINT>(room))) text = buffer.data();
    if (TextWidth(dc, text) > room) {
      // A file name wider than the field: cut at the end.
      while (!text.empty() && TextWidth(dc, text + kStringEllipsis) > room) text.pop_back();
      text += kStringEllipsis;
    }
  }
  if (previous) SelectObject(dc, previous);
  ReleaseDC(field, dc);
  return text;
}

void QzSetPathWithEllipsis(HWND field, const wchar_t* path) {
  if (field) SetWindowTextW(field, QzCalcPathEllipsis(field, path).c_str());
}
