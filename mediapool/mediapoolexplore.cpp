/*
 * Opens the folder of a media's source file in the shell, and shows a message naming that folder
 * when this fails; a media without a usable folder is passed over silently with S_FALSE.
 */
#include "mediapool/mediapoolexplore.h"

#include <string>

#include "framework/shelllauncher.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "media/mediarecord.h"

namespace {

constexpr UINT IDS_EXPLORE_FAILED = 17385;
constexpr wchar_t kExploreFailed[] = L"An error occurred while exploring '%s'.";

// "C:\Media\clip.avi" gives "C:\Media"; a name without a slash, or with its only slash in front,
// gives an empty string.
std::wstring FolderOf(const wchar_t* path) {
  std::wstring folder(path);
  const size_t slash = folder.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  folder.resize(slash == 2 && folder[1] == L':' ? slash + 1 : slash);  // "C:\" keeps its slash
  return folder;
}

}  // namespace

HRESULT MediaPool_ExploreFolder(HWND owner, const QZMEDIA* media) {
  if (!media) return S_FALSE;
  wchar_t path[kMediaPathChars] = {};
  media->GetName(path, kMediaPathChars, kMediaNameSource);
  const std::wstring folder = path[0] ? FolderOf(path) : std::wstring();
  if (folder.empty()) return S_FALSE;
  if (ShellLauncher_Explore(folder.c_str())) return S_OK;
  const wchar_t* text = QzGetString(nullptr, IDS_EXPLORE_FAILED);
  std::wstring message = text && *text ? text : kExploreFailed;
  // Plain replacement keeps percent signs in the folder name literal.
  const size_t at = message.find(L"%s");
  if (at != std::wstring::npos) message.replace(at, 2, folder);
  QzErrorHandler_ShowText(owner, nullptr, message.c_str(), MB_OK | MB_ICONEXCLAMATION);
  return E_FAIL;
}
