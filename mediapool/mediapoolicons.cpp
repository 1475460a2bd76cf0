// The file-type icon a media without a picture shows in the pool's thumbnail
// view: the shell's large icon for its name, asked by name only (no file is
// touched), kept per file extension while the window lives.
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cwctype>
#include <string>

#include "media/mediarecord.h"
#include "mediapool/mediapoolwindow.h"

namespace {

constexpr int kNameChars = 260;

HICON IconFor(MediaPoolWindow* pool, const wchar_t* name) {
  std::wstring extension = PathFindExtensionW(name);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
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
}
