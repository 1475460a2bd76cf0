// The file-type icons of the pool's views: the shell's large icon for a media
// without a picture in the thumbnail view, its small icon beside the name in
// the list and the details grid; asked by name only (no file is touched),
// kept per file extension while the window lives.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>
#include <string>

#include "media/mediarecord.h"
#include "mediapool/mediapoolitem.h"
#include "mediapool/mediapoolwindow.h"

namespace {

constexpr int kNameChars = 260;
constexpr int kListNameMargin = 10;  // beside the icon and the name in the list mode's column

std::wstring ExtensionKey(const wchar_t* name) {
  std::wstring extension = PathFindExtensionW(name);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  return extension;
}

HICON IconFor(MediaPoolWindow* pool, const wchar_t* name) {
  const std::wstring extension = ExtensionKey(name);
  auto found = pool->fileIcons.find(extension);
  if (found != pool->fileIcons.end()) return found->second;
  SHFILEINFOW info{};
  const DWORD_PTR got = SHGetFileInfoW(name, FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                                       SHGFI_ICON | SHGFI_LARGEICON | SHGFI_USEFILEATTRIBUTES);
  HICON icon = got ? info.hIcon : nullptr;
  pool->fileIcons.emplace(extension, icon);  // a name the shell has no icon for is not asked again
  return icon;
}

}  // namespace

void MediaPool_DrawFileIcon(MediaPoolWindow* pool, HDC dc, const RECT& box, QZMEDIA* media) {
  if (!pool || !media) return;
  wchar_t name[kNameChars] = {};
  media->GetDisplayName(name, kNameChars);
  HICON icon = name[0] ? IconFor(pool, name) : nullptr;
  if (!icon) return;
  const int w = GetSystemMetrics(SM_CXICON), h = GetSystemMetrics(SM_CYICON);
  DrawIconEx(dc, (box.left + box.right - w) / 2, (box.top + box.bottom - h) / 2, icon, w, h, 0, nullptr, DI_NORMAL);
}

void MediaPool_FreeFileIcons(MediaPoolWindow* pool) {
  if (!pool) return;
  for (auto& [extension, icon] : pool->fileIcons)
    if (icon) DestroyIcon(icon);
  pool->fileIcons.clear();
  pool->smallIcons.clear();
}

HIMAGELIST MediaPool_SmallFileImages() {
  SHFILEINFOW info{};
  return reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"file", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                                                     SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
}

int MediaPool_SmallFileIcon(MediaPoolWindow* pool, QZMEDIA* media) {
  if (!pool || !media) return I_IMAGENONE;
  wchar_t name[kNameChars] = {};
  media->GetDisplayName(name, kNameChars);
  if (!name[0]) return I_IMAGENONE;
  const std::wstring extension = ExtensionKey(name);
  auto found = pool->smallIcons.find(extension);
  if (found != pool->smallIcons.end()) return found->second;
  SHFILEINFOW info{};
  const bool got = SHGetFileInfoW(name, FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                                  SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES) != 0;
  const int index = got ? info.iIcon : I_IMAGENONE;
  pool->smallIcons.emplace(extension, index);
  return index;
}

void MediaPool_FitListColumn(MediaPoolWindow* pool) {
  if (!pool || !pool->list || pool->viewMode != kPoolViewList) return;
  HDC dc = GetDC(pool->list);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(pool->list, WM_GETFONT, 0, 0)));
  int widest = 0;
  for (const MediaPoolItem* item : pool->shown) {
    const wchar_t* text = MediaPoolItem_GetColumnText(item, kColName);
    SIZE size{};
    if (text && *text) GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  SelectObject(dc, old);
  ReleaseDC(pool->list, dc);
  ListView_SetColumnWidth(pool->list, 0, widest + GetSystemMetrics(SM_CXSMICON) + kListNameMargin);
}
