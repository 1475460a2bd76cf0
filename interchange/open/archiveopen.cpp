#include "interchange/open/archiveopen.h"

#include <cwctype>

#include "interchange/open/openfiletype.h"
#include "interchange/open/openlist.h"
#include "interchange/open/openlisthost.h"
#include "kernel/fileio/qzwholefile.h"
#include "kernel/vocabulary/results.h"
#include "ui/images/ziparchive.h"

namespace {

// Reserved names a path part may not have (with any extension).
constexpr const wchar_t* kDeviceNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"COM1", L"COM2", L"COM3", L"COM4",
                                           L"COM5", L"COM6", L"COM7", L"COM8", L"COM9", L"LPT1", L"LPT2", L"LPT3",
                                           L"LPT4", L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9"};

bool IsDeviceName(const std::wstring& part) {
  const std::wstring stem = part.substr(0, part.find(L'.'));
  for (const wchar_t* device : kDeviceNames)
    if (_wcsicmp(stem.c_str(), device) == 0) return true;
  return false;
}

// A part of a relative path that stays inside its folder.
bool IsSafePart(const std::wstring& part) {
  if (part.empty() || part == L"." || part == L".." || IsDeviceName(part)) return false;
  for (wchar_t c : part)
    if (c < 32 || wcschr(L"<>:\"|?*", c)) return false;
  // A name may not end in a dot or a blank: the system would drop them.
  return part.back() != L'.' && part.back() != L' ';
}

// Makes the folders of the target's path below `folder`.
bool MakeFoldersOf(const std::wstring& folder, const std::wstring& target) {
  for (size_t at = target.find(L'\\', folder.size()); at != std::wstring::npos; at = target.find(L'\\', at + 1)) {
    const std::wstring sub = target.substr(0, at);
    if (!CreateDirectoryW(sub.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return true;
}

// A file the user let the archive's entry overwrite takes its new bytes only
// once they are written whole: a failed write leaves the file that was there.
HRESULT WriteWhole(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  QzWholeFile file;
  const HRESULT made = file.Create(path.c_str());
  if (FAILED(made)) return made;
  return SUCCEEDED(file.Write(bytes.data(), bytes.size())) && SUCCEEDED(file.Keep()) ? S_OK : QZ_E_WRITEFAILED;
}

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

}  // namespace

std::wstring Archive_TargetOf(const std::wstring& folder, const std::wstring& name) {
  if (name.empty() || name.back() == L'/' || name.back() == L'\\') return L"";  // a folder entry
  if (name.front() == L'/' || name.front() == L'\\') return L"";             // rooted
  std::wstring relative;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of(L"/\\", start);
    if (end == std::wstring::npos) end = name.size();
    const std::wstring part = name.substr(start, end - start);
    if (!IsSafePart(part)) return L"";
    if (!relative.empty()) relative += L'\\';
    relative += part;
    start = end + 1;
  }
  const std::wstring target = WithBackslash(folder) + relative;
  return target.size() < MAX_PATH ? target : L"";
}

HRESULT Archive_ExtractProjects(const CQzZipArchive& archive, const std::wstring& folder,
                                std::vector<std::wstring>* projects) {
  if (!projects) return E_POINTER;
  const std::wstring into = WithBackslash(folder);
  for (const CQzZipArchive::Entry& entry : archive.Entries()) {
    const std::wstring target = Archive_TargetOf(into, entry.name);
    if (target.empty()) continue;  // a folder entry, or a name that would leave the folder
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const bool keep = attributes != INVALID_FILE_ATTRIBUTES &&
                      OpenList_Host().AskOverwrite(entry.name.c_str(), into.c_str()) != IDYES;
    if (!keep) {
      std::vector<uint8_t> bytes;
      HRESULT hr = archive.ExtractEntry(entry, &bytes);
      if (SUCCEEDED(hr) && !MakeFoldersOf(into, target)) hr = HRESULT_FROM_WIN32(GetLastError());
      if (SUCCEEDED(hr)) hr = WriteWhole(target, bytes);
      if (FAILED(hr)) return hr;
    }
    if (GetFileOpenType(target.c_str()) == OPENTYPE_PROJECT) projects->push_back(target);
  }
  return S_OK;
}

HRESULT Archive_Open(const wchar_t* path, BOOL* openFailed) {
  if (openFailed) *openFailed = FALSE;
  if (!path || !path[0]) return E_INVALIDARG;
  wchar_t folder[MAX_PATH] = {};
  const HRESULT chosen = OpenList_Host().ChooseArchiveFolder(folder, MAX_PATH);
  if (chosen == QZ_E_CANCELLED) return 1;
  if (FAILED(chosen)) {
    OpenList_Host().ReportArchiveFailure(path, chosen);  // no folder to extract into
    return chosen;
  }
  CQzZipArchive archive;
  HRESULT hr = archive.OpenFile(path);
  std::vector<std::wstring> projects;
  if (SUCCEEDED(hr)) hr = Archive_ExtractProjects(archive, folder, &projects);
  archive.Close();
  if (FAILED(hr)) {
    OpenList_Host().ReportArchiveFailure(path, hr);
    return hr;
  }
  if (projects.empty()) return S_OK;
  OpenList* list = nullptr;
  for (const std::wstring& project : projects) {
    hr = OpenList_Add(&list, project.c_str());
    if (FAILED(hr)) break;
  }
  if (SUCCEEDED(hr)) {
    hr = OpenList_OpenFiles(list);
    if (openFailed) *openFailed = FAILED(hr) ? TRUE : FALSE;
  }
  OpenList_Free(list);
  return hr;
}
