/*
 * Works out where media files have gone, using text rules on paths and attempts to open files.
 * MediaPath_MovedBases compares two file paths and yields an old and a new base;
 * Media_ResolveMissingPath uses such a pair, along with the project folder and a search folder, to
 * form candidate paths and takes the first that opens. Join and Rebase return an empty string for
 * a path they cannot form and CanOpen refuses an empty one, so a missing input just drops its
 * candidate. The caller's path is written only as the last step.
 */
#include "model/edit/mediaops.h"

#include <string>
#include <vector>

#include "kernel/fileio/qzpathname.h"
#include "kernel/vocabulary/results.h"
#include "media/readers/metamediapath.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Opens the file for shared reading; folders do not count.
bool CanOpen(const std::wstring& path) {
  if (path.empty()) return false;
  // Sharing for reading alone means that a file another program holds open for writing does not
  // count as found. Folders fail because CreateFileW opens them only with
  // FILE_FLAG_BACKUP_SEMANTICS.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// A relative part that stays below the folder it is joined to: no drive or
// stream colon, no leading separator, no "." or ".." component.
bool StaysBelow(const wchar_t* part) {
  if (!part || !*part || IsSeparator(*part)) return false;
  const wchar_t* component = part;
  // The terminator ends a component just as a separator does, so the last one is tested too:
  // "a\.." is refused at its end, and so is "a\", whose last component is empty.
  for (const wchar_t* p = part;; ++p) {
    if (*p == L':') return false;
    if (*p && !IsSeparator(*p)) continue;
    const size_t length = static_cast<size_t>(p - component);
    if (length == 0 && *p) return false;  // doubled separator
    if ((length == 1 && component[0] == L'.') || (length == 2 && component[0] == L'.' && component[1] == L'.'))
      return false;
    if (!*p) return length > 0;
    component = p + 1;
  }
}

// folder + '\' + part, or empty when an input is missing or the result is too long.
std::wstring Join(const wchar_t* folder, const wchar_t* part) {
  if (!folder || !*folder || !StaysBelow(part)) return {};
  std::wstring joined(folder);
  if (!IsSeparator(joined.back())) joined += L'\\';
  joined += part;
  return joined.size() <= static_cast<size_t>(kMissingMediaPathChars) ? joined : std::wstring();
}

// The path with its old base replaced by the new one, or empty when it does
// not lie below the old base.
std::wstring Rebase(const wchar_t* path, const wchar_t* oldBase, const wchar_t* newBase) {
  if (!oldBase || !*oldBase || !newBase || !*newBase) return {};
  // Trailing separators of the base do not count: "C:\media\" has the length 8, and path[8] must
  // then be the separator that follows the base.
  int baseLength = lstrlenW(oldBase);
  while (baseLength > 0 && IsSeparator(oldBase[baseLength - 1])) --baseLength;
  if (baseLength == 0 || lstrlenW(path) <= baseLength) return {};
  if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, path, baseLength, oldBase, baseLength) != CSTR_EQUAL)
    return {};
  if (!IsSeparator(path[baseLength])) return {};  // "C:\media2" is not below "C:\media"
  return Join(newBase, path + baseLength + 1);
}

class CriticalErrorsSuppressed {
 public:
  // SetErrorMode returns the mode it replaces, and the destructor puts that back on every way out.
  // Without these flags Windows may show a dialog when a candidate lies on a drive with no disk in
  // it. The mode applies to the whole process.
  CriticalErrorsSuppressed() : saved_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
  ~CriticalErrorsSuppressed() { SetErrorMode(saved_); }
  CriticalErrorsSuppressed(const CriticalErrorsSuppressed&) = delete;
  CriticalErrorsSuppressed& operator=(const CriticalErrorsSuppressed&) = delete;

 private:
  UINT saved_;
};

// The folder components of a file's path ("C:", "a", "b" of "C:\a\b\x.wav").
std::vector<std::wstring> FolderComponents(const wchar_t* file) {
  std::vector<std::wstring> parts;
  std::wstring part;
  for (const wchar_t* p = file; *p; ++p) {
    if (!IsSeparator(*p)) {
      part += *p;
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  return parts;  // the file's own name (the last part) is not pushed
}

// Joins the first count parts. FolderComponents drops leading separators, so a share gets its two
// back here.
std::wstring JoinComponents(const std::vector<std::wstring>& parts, size_t count, bool share) {
  std::wstring joined = share ? L"\\\\" : L"";
  for (size_t i = 0; i < count; ++i) joined += (i ? L"\\" : L"") + parts[i];
  return joined;
}

bool IsShare(const wchar_t* path) { return IsSeparator(path[0]) && IsSeparator(path[1]); }

}  // namespace

HRESULT MediaPath_MovedBases(const wchar_t* oldFile, const wchar_t* newFile, wchar_t* oldBase, wchar_t* newBase,
                             int size) {
  if (!oldFile || !newFile || !oldBase || !newBase) return E_POINTER;
  if (size <= 0) return E_INVALIDARG;
  oldBase[0] = newBase[0] = 0;
  const std::vector<std::wstring> from = FolderComponents(oldFile), to = FolderComponents(newFile);
  if (from.empty() || to.empty()) return E_INVALIDARG;
  size_t keepFrom = from.size(), keepTo = to.size();
  // Shared folders are dropped from the end, but the first component stays. "C:\proj\x.wav" and
  // "D:\proj\y.wav" give "C:" and "D:", with which Rebase turns "C:\proj\z.wav" into
  // "D:\proj\z.wav".
  while (keepFrom > 1 && keepTo > 1 && lstrcmpiW(from[keepFrom - 1].c_str(), to[keepTo - 1].c_str()) == 0) {
    --keepFrom;
    --keepTo;
  }
  const std::wstring oldFolder = JoinComponents(from, keepFrom, IsShare(oldFile));
  const std::wstring newFolder = JoinComponents(to, keepTo, IsShare(newFile));
  if (lstrcmpiW(oldFolder.c_str(), newFolder.c_str()) == 0) return S_FALSE;
  if (oldFolder.size() >= static_cast<size_t>(size) || newFolder.size() >= static_cast<size_t>(size))
    return E_INVALIDARG;
  lstrcpynW(oldBase, oldFolder.c_str(), size);
  lstrcpynW(newBase, newFolder.c_str(), size);
  return S_OK;
}

HRESULT Media_ResolveMissingPath(wchar_t* path, int size, const wchar_t* projectFolder, const wchar_t* oldBase,
                                 const wchar_t* newBase, const wchar_t* searchFolder) {
  if (!path) return E_POINTER;
  if (size <= 0) return E_INVALIDARG;
  // Counted within size, because the buffer may hold no terminator and lstrlenW would then read
  // past its end.
  int length = 0;
  while (length < size && path[length]) ++length;
  if (length >= size || length == 0) return E_INVALIDARG;  // unterminated or empty

  MetaMediaDescriptor d{};
  const bool pseudo = IsMetaMediaPath(path) != FALSE;
  std::wstring file;
  if (pseudo) {
    if (FAILED(MetaMediaPath_Parse(path, &d))) return QZ_E_MALFORMED;
    if (d.kind != kMetaMediaSubClip) return S_OK;  // no file behind it
    for (const wchar_t* p = d.name; *p; ++p)
      if (*p == L'|') return S_OK;  // several sources: nothing to resolve
    file = d.name;
    if (file.empty()) return QZ_E_MALFORMED;
  } else {
    file.assign(path, static_cast<size_t>(length));
  }

  CriticalErrorsSuppressed suppressed;
  if (CanOpen(file)) return S_OK;
  const wchar_t* name = QzGetFileNamePtrW(file.c_str());
  // The order decides when several exist: the project folder comes before the re-based path, and
  // that before the search folder.
  const std::wstring candidates[] = {Join(projectFolder, name), Rebase(file.c_str(), oldBase, newBase),
                                     Join(searchFolder, name)};
  const std::wstring* found = nullptr;
  for (const std::wstring& candidate : candidates)
    if (CanOpen(candidate)) {
      found = &candidate;
      break;
    }
  if (!found) return QZ_S_MEDIANOTFOUND;

  std::wstring result = *found;
  if (pseudo) {
    // Leaves room for two more characters and the terminator, the same space that the braces take
    // in MetaMediaPath_BuildSubclip.
    if (found->size() >= kMetaMediaNameChars - 2) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    lstrcpynW(d.name, found->c_str(), kMetaMediaNameChars);
    wchar_t rebuilt[1100];
    HRESULT hr = MetaMediaPath_BuildFromParsed(&d, 1100, rebuilt);
    if (hr == S_FALSE) hr = STRSAFE_E_INSUFFICIENT_BUFFER;
    if (FAILED(hr)) return hr;
    result = rebuilt;
  }
  // Refused as a whole, because lstrcpynW would cut a longer path short and leave one that names
  // another file or none.
  if (result.size() >= static_cast<size_t>(size)) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  lstrcpynW(path, result.c_str(), size);
  return S_OK;
}
