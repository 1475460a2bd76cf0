/*
 * Checks a path in two stages and builds a cleaned copy on the way. The root must be an existing
 * folder with free space; the rest is then walked component by component, each one cleaned and
 * each parent folder looked up. Nothing is created, and folders that do not exist yet are
 * accepted. The prompting variant compares the copy with the input to decide whether the user must
 * be asked.
 */
#include "shell/files/pathvalidate.h"

#include <string>

#include "shell/app/questionbox.h"

namespace {

enum : UINT {
  IDS_INVALID_PATH = 485,
  IDS_CORRECT_PATH = 487,
};

// Separators and the colon are in the set, so only single components may be cleaned: a whole
// "C:\a" would become "C__a".
constexpr wchar_t kForbidden[] = L"<>:\"/\\|?*";

bool IsForbidden(wchar_t c) {
  if (c < 32) return true;
  for (const wchar_t* f = kForbidden; *f; ++f) {
    if (*f == c) return true;
  }
  return false;
}

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

void Path_GetRoot(const wchar_t* path, wchar_t* root, int size) {
  if (!root || size <= 0) return;
  root[0] = L'\0';
  if (!path) return;
  std::wstring result;
  // A slash must follow the colon: "C:" and "C:file" yield an empty root.
  if (path[0] && path[1] == L':' && IsSlash(path[2])) {
    result.assign(path, 2);
    result += L'\\';
  } else if (IsSlash(path[0]) && IsSlash(path[1])) {
    // \\server\share\ : the fourth backslash ends the root.
    int slashes = 0;
    const wchar_t* p = path;
    for (; *p; ++p) {
      if (IsSlash(*p) && ++slashes == 4) break;
    }
    result.assign(path, static_cast<size_t>(p - path));
    // "\\server" has only two slashes and names no share, so it yields an empty root.
    if (slashes < 3) result.clear();
    if (!result.empty()) result += L'\\';
  }
  lstrcpynW(root, result.c_str(), size);
}

BOOL Path_CleanComponent(wchar_t* component) {
  if (!component) return FALSE;
  BOOL changed = FALSE;
  for (wchar_t* c = component; *c; ++c) {
    if (IsForbidden(*c)) {
      *c = L'_';
      changed = TRUE;
    }
  }
  int length = lstrlenW(component);
  // Dots and spaces are stripped in any mix: "name. ." becomes "name".
  while (length > 0 && (component[length - 1] == L'.' || component[length - 1] == L' ')) {
    component[--length] = L'\0';
    changed = TRUE;
  }
  return changed;
}

BOOL Path_Validate(const wchar_t* path, wchar_t* corrected, int size) {
  if (corrected && size > 0) corrected[0] = L'\0';
  if (!path || !corrected || size <= 0) return FALSE;
  wchar_t root[MAX_PATH];
  Path_GetRoot(path, root, MAX_PATH);
  // The shortest drive root, "C:\", has three characters; this turns away paths without a root.
  if (lstrlenW(root) <= 2) return FALSE;
  const DWORD rootAttributes = GetFileAttributesW(root);
  if (rootAttributes == INVALID_FILE_ATTRIBUTES || !(rootAttributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  ULARGE_INTEGER freeBytes{};
  if (!GetDiskFreeSpaceExW(root, &freeBytes, nullptr, nullptr) || freeBytes.QuadPart == 0) return FALSE;

  std::wstring result(root);
  const wchar_t* p = path + lstrlenW(root);
  while (*p) {
    const wchar_t* end = p;
    while (*end && !IsSlash(*end)) ++end;
    std::wstring component(p, static_cast<size_t>(end - p));
    std::wstring cleaned = component;
    Path_CleanComponent(cleaned.data());
    // The cleaning shortens the text but not the string's own length; without the resize, null
    // characters would end up inside the result.
    cleaned.resize(wcslen(cleaned.c_str()));
    result += cleaned;
    // The last component is cleaned but not looked up, so it may name an existing file.
    if (!*end) break;  // the last component ends the walk
    // A folder of the path must not be a file, nor a read-only folder.
    const DWORD attributes = GetFileAttributesW(result.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_READONLY))) {
      return FALSE;
    }
    // Forward slashes come out as backslashes, so "C:/a/b" becomes "C:\a\b" and counts as
    // corrected.
    result += L'\\';
    p = end + 1;
  }
  // Equal length is refused too, as the terminator needs a place: 10 characters need a size of 11.
  if (static_cast<int>(result.size()) >= size) return FALSE;
  lstrcpynW(corrected, result.c_str(), size);
  return TRUE;
}

BOOL Path_ValidateWithPrompt(HWND owner, wchar_t* path, int size) {
  if (!path || size <= 0) return FALSE;
  std::wstring corrected(static_cast<size_t>(size), L'\0');
  if (!Path_Validate(path, corrected.data(), size)) {
    App_AskQuestion(owner, IDS_INVALID_PATH, MB_OK | MB_ICONWARNING);
    return FALSE;
  }
  if (lstrcmpW(corrected.c_str(), path) == 0) return TRUE;
  if (App_AskQuestionAbout(owner, IDS_CORRECT_PATH, corrected.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES) {
    return FALSE;
  }
  // This fits, because Path_Validate was given the same size as its limit.
  lstrcpynW(path, corrected.c_str(), size);
  return TRUE;
}
