/*
 * Turns a look-in text into drive roots, then walks those roots breadth first and passes files
 * whose name equals the target to the caller's sink. The queue holds folder paths that end in a
 * backslash, so a wildcard or an entry name can be appended directly. The sink is called from
 * inside the walk, on the calling thread.
 */
#include "interchange/open/missingsearch.h"

#include <deque>
#include <new>

namespace {

constexpr wchar_t kEveryEntry[] = L"*.*";
// "C:\": a root's folder keeps its backslash.
constexpr size_t kRootLength = 3;

bool IsDotEntry(const wchar_t* name) { return name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2])); }

std::wstring FolderShown(const std::wstring& folder) {
  // "C:\" comes back whole, while "C:\Clips\" becomes "C:\Clips".
  if (folder.size() <= kRootLength) return folder;
  return folder.substr(0, folder.size() - 1);
}

}  // namespace

std::vector<std::wstring> MissingSearch_Roots(const wchar_t* lookIn) {
  std::vector<std::wstring> roots;
  if (!lookIn) return roots;
  // Testing p[0] first keeps an empty text from being read past its end.
  for (const wchar_t* p = lookIn; p[0] && p[1]; ++p) {
    if (p[1] != L':' || p[0] == L':') continue;
    wchar_t letter = p[0];
    if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - L'a' + L'A');
    // Only letters pass, so "1:" gives nothing, and "c:,C:" gives "C:\" once.
    if (letter < L'A' || letter > L'Z') continue;
    const std::wstring root = std::wstring(1, letter) + L":\\";
    bool known = false;
    for (const std::wstring& r : roots) known = known || r == root;
    if (!known) roots.push_back(root);
  }
  return roots;
}

HRESULT MissingSearch_Walk(const std::vector<std::wstring>& roots, const wchar_t* target, IMissingSearchSink* sink,
                           int* matches) {
  // Set before the argument check, so a refused call also leaves zero.
  if (matches) *matches = 0;
  if (!target || !target[0] || !sink) return E_INVALIDARG;
  int found = 0;
  try {
    std::deque<std::wstring> folders;
    for (const std::wstring& root : roots) {
      if (root.empty() || root.size() >= MAX_PATH) continue;
      folders.push_back(root.back() == L'\\' ? root : root + L"\\");
      while (!folders.empty()) {
        const std::wstring folder = std::move(folders.front());
        folders.pop_front();
        sink->Reading(folder);
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileExW((folder + kEveryEntry).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                       nullptr, 0);
        // A folder that cannot be listed is passed over and does not change the result.
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
          if (sink->Stopped()) {
            FindClose(find);
            if (matches) *matches = found;
            return S_FALSE;
          }
          // In a do-while, continue goes to the FindNextFileW condition, so a skipped entry still
          // moves the search on.
          if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Linked folders are not followed; a path too long is left out.
            if (IsDotEntry(entry.cFileName) || (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
            std::wstring sub = folder + entry.cFileName + L"\\";
            if (sub.size() < MAX_PATH) folders.push_back(std::move(sub));
          } else if (CompareStringOrdinal(entry.cFileName, -1, target, -1, TRUE) == CSTR_EQUAL) {
            MissingSearchMatch match;
            match.folder = FolderShown(folder);
            match.name = entry.cFileName;
            // Widened before the shift, or the high half would be lost: high 1 and low 5 give
            // 4294967301.
            match.size = (static_cast<int64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
            match.modified = entry.ftLastWriteTime;
            ++found;
            sink->Found(match);
          }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
      }
    }
  } catch (const std::bad_alloc&) {
    if (matches) *matches = found;
    return E_OUTOFMEMORY;
  }
  if (matches) *matches = found;
  return S_OK;
}
