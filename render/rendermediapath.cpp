/*
 * Tells whether two spellings name one file by bringing each path to a whole, long form and
 * comparing without regard to case. The project search tries the path as given, then its whole
 * form, and converts the media list's entries one by one only when both lookups fail.
 */
#include "render/rendermediapath.h"

#include <windows.h>

#include <string>

#include "media/mediarecord.h"
#include "model/core/project.h"

namespace {

// The path whole (separators made single, relative parts resolved) and, for
// a file that is there, in its long form; empty when it cannot be made.
std::wstring ComparablePath(const wchar_t* path) {
  wchar_t whole[MAX_PATH] = L"";
  const DWORD made = GetFullPathNameW(path, MAX_PATH, whole, nullptr);
  // When the buffer is too small the call returns the size needed, so a path of MAX_PATH
  // characters or more comes back empty.
  if (made == 0 || made >= MAX_PATH) return {};
  std::wstring out;
  for (const wchar_t* c = whole; *c; ++c) {
    const wchar_t ch = *c == L'/' ? L'\\' : *c;
    // The size test lets a leading pair of separators stand, so a network path keeps its start.
    if (ch == L'\\' && !out.empty() && out.back() == L'\\' && out.size() > 1) continue;
    out += ch;
  }
  wchar_t longForm[MAX_PATH] = L"";
  const DWORD longMade = GetLongPathNameW(out.c_str(), longForm, MAX_PATH);
  if (longMade > 0 && longMade < MAX_PATH) out = longForm;
  return out;
}

struct MediaPathSearch {
  std::wstring wanted;
};

int NotTheWantedPath(QZMEDIA* media, void* context) {
  const auto* search = static_cast<const MediaPathSearch*>(context);
  const std::wstring candidate = ComparablePath(media->path);
  return !candidate.empty() && lstrcmpiW(candidate.c_str(), search->wanted.c_str()) == 0 ? 0 : 1;
}

}  // namespace

bool Render_PathIsProjectMedia(const QZPROJECT* project, const wchar_t* path) {
  if (!project || !path || !path[0]) return false;
  QZMEDIA* found = nullptr;
  if (project->mediaList.FindByPath(path, &found) == S_OK) return true;
  MediaPathSearch search{ComparablePath(path)};
  if (search.wanted.empty()) return false;
  if (project->mediaList.FindByPath(search.wanted.c_str(), &found) == S_OK) return true;
  return project->mediaList.ForEach(&NotTheWantedPath, &search, &found) == S_OK;
}

bool Render_PathsNameSameFile(const wchar_t* first, const wchar_t* second) {
  if (!first || !second || !first[0] || !second[0]) return false;
  const std::wstring a = ComparablePath(first), b = ComparablePath(second);
  // Two paths that cannot be made whole are both empty and must not count as equal.
  return !a.empty() && lstrcmpiW(a.c_str(), b.c_str()) == 0;
}
