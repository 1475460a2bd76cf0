/*
 * Builds the folders, file names and extensions that the wizard's pages use, along with small
 * whole-file helpers and the calls that open the host's file dialogs. Both path builders work the
 * same way: FolderAndName picks a folder and a bare name, an extension is chosen, and Join puts
 * the pieces together before the result is copied over the caller's buffer. With keep set, that
 * buffer is input as well as output, so it must already hold a terminated path.
 */
#include "render/makemovie/renderwizpaths.h"

#include <cwchar>

#include "framework/appprefs.h"
#include "kernel/fileio/qzwholefile.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/text/qzlang.h"
#include "model/core/folderpaths.h"
#include "model/core/projectaccessors.h"
#include "render/makemovie/makemoviehost.h"
#include "render/makemovie/renderwizsheet.h"

namespace {

constexpr UINT kStringUntitled = 16925;
constexpr UINT kStringAllFiles = 17558;
constexpr UINT kStringStreamTypes = 524;
constexpr wchar_t kInvalidNameCharacters[] = L"\\/:*?\"<>|";

// The kind's folder or, when the project gives none, the project's own folder.
std::wstring KindFolder(QZPROJECT* project, int kind) {
  wchar_t folder[MAX_PATH] = L"";
  RenderWiz_GetDefaultFolder(folder, TRUE, project, MAX_PATH, kind);
  return folder;
}

// The name part of a path, up to its last dot.
std::wstring BaseName(const std::wstring& path) {
  std::wstring name = RenderWiz_FileNameOf(path);
  // The last dot decides, so "trip.v2.avi" gives "trip.v2". A name whose only dot comes first,
  // such as ".avi", gives an empty string.
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}

// Both results are copies, so the callers can write over buffer afterwards. Without keep, buffer
// is not read at all.
void FolderAndName(QZPROJECT* project, const wchar_t* buffer, int kind, BOOL keep, std::wstring* folder,
                   std::wstring* name) {
  if (keep) {
    *folder = RenderWiz_FolderOf(buffer);
    *name = BaseName(buffer);
    return;
  }
  const wchar_t* projectPath = project ? Project_GetFilePath(project) : nullptr;
  *name = projectPath && projectPath[0] ? BaseName(projectPath) : std::wstring(QzGetString(nullptr, kStringUntitled));
  // Reached when the project's name starts with its only dot or the language string is empty;
  // without it the output would be an extension with no name.
  if (name->empty()) *name = L"Untitled";
  *folder = KindFolder(project, kind);
}

std::wstring Join(std::wstring folder, const std::wstring& name, const std::wstring& extension) {
  // FolderOf drops the last separator, so "C:\a.avi" arrives here as "C:" and needs the backslash
  // back. An empty folder gets none, which leaves a relative name instead of one at the root of
  // the drive.
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder + RenderWiz_ValidFileName(name) + extension;
}

}  // namespace

int RenderWiz_FolderKind(int kind) {
  switch (kind) {
    case kRenderWizDvCamera:
    case kRenderWizHdvCamera: return 19;
    case kRenderWizVideoCd:
    case kRenderWizDataCd: return 18;
    case kRenderWizBluRay: return 17;
    case kRenderWizKintoDevice: return 20;
    case kRenderWizDvd: return 16;
    default: return QZFOLDER_RENDER;
  }
}

HRESULT RenderWiz_GetDefaultFolder(wchar_t* buffer, BOOL create, QZPROJECT* project, int size, int kind) {
  if (!buffer) return E_INVALIDARG;
  if (size <= 0) return E_INVALIDARG;
  // Cleared first because the test after the call goes by the buffer's content, not by the result
  // code.
  buffer[0] = 0;
  HRESULT hr = Project_GetFolderPath(buffer, size, project, create, RenderWiz_FolderKind(kind));
  if (buffer[0]) return hr;
  // No folder of the kind: beside the project, else where the program runs.
  const wchar_t* projectPath = project ? Project_GetFilePath(project) : nullptr;
  std::wstring folder = projectPath && projectPath[0] ? RenderWiz_FolderOf(projectPath) : std::wstring();
  if (folder.empty()) {
    wchar_t current[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, current);
    folder = current;
  }
  // lstrcpynW cuts to size - 1 characters and terminates. S_FALSE still counts as success, but
  // tells the caller that the folder is a fallback.
  lstrcpynW(buffer, folder.c_str(), size);
  return S_FALSE;
}

void RenderWiz_BuildOutputPath(QZPROJECT* project, wchar_t* buffer, int size, int kind,
                               IQzRenderFileClass* renderClass, const QZTEMPLATE* format, BOOL keep) {
  if (!buffer || size <= 0) return;
  std::wstring folder, name;
  FolderAndName(project, buffer, kind, keep, &folder, &name);
  // The template's override: its first token from its first dot on.
  std::wstring extension;
  // For "*.mpg;*.mpeg" the token is "*.mpg" and the extension ".mpg". An override without a dot in
  // its first token leaves the extension empty, so the class's default is used below.
  if (format && format->extension[0]) {
    std::wstring token = format->extension;
    const size_t semi = token.find(L';');
    if (semi != std::wstring::npos) token.erase(semi);
    const size_t dot = token.find(L'.');
    if (dot != std::wstring::npos) extension = token.substr(dot);
  }
  if (extension.empty() && renderClass) {
    wchar_t own[32] = L"";
    QzFio_GetDefaultRendererExtension(renderClass, nullptr, own, 32);
    extension = own;
  }
  lstrcpynW(buffer, Join(folder, name, extension).c_str(), size);
}

void RenderWiz_BuildDefaultPath(QZPROJECT* project, wchar_t* buffer, int kind, int size, BOOL keep,
                                BOOL addLastExtension) {
  if (!buffer || size <= 0) return;
  std::wstring folder, name;
  FolderAndName(project, buffer, kind, keep, &folder, &name);
  const std::wstring extension = addLastExtension ? g_appPrefs.makeMovie.lastExtension : L"";
  lstrcpynW(buffer, Join(folder, name, extension).c_str(), size);
}

// Replaces one character by one, so the length stays the same: "a:b?" becomes "a_b_". Separators
// are replaced too, which keeps a title or project name from adding folders to the path.
std::wstring RenderWiz_ValidFileName(const std::wstring& name) {
  std::wstring valid = name;
  for (wchar_t& c : valid)
    if (c < L' ' || wcschr(kInvalidNameCharacters, c)) c = L'_';
  return valid;
}

std::wstring RenderWiz_FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring RenderWiz_FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring RenderWiz_ExtensionOf(const std::wstring& path) {
  const std::wstring name = RenderWiz_FileNameOf(path);
  // Searches the file name only, so a dot in a folder, as in "C:\v1.2\clip", is not taken for an
  // extension.
  const size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

bool RenderWiz_ReadFile(const std::wstring& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // Files of 1 GB (1073741824 bytes) or more are refused before any memory is taken, which also
  // keeps the size within the DWORD that ReadFile takes.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (1 << 30);
  if (ok) {
    bytes->assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // An empty file succeeds without a read. A read that returns fewer bytes than the size counts
    // as a failure, and the string's content is then not to be used.
    ok = bytes->empty() || (ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
                            read == bytes->size());
  }
  CloseHandle(file);
  return ok;
}

bool RenderWiz_WriteFile(const std::wstring& path, const std::string& bytes) {
  return SUCCEEDED(QzFile_WriteWhole(path.c_str(), bytes.data(), bytes.size()));
}

std::wstring RenderWiz_BuildOpenFilter() {
  std::wstring filter;
  filter += QzGetString(nullptr, kStringAllFiles);
  filter += L"\t*.*\t";
  filter += QzGetString(nullptr, kStringStreamTypes);
  filter += L"\t*.mpg;*.mov;*.avi;*.wmv;*.rm;*.rmvb;*.mp4\t";
  return filter;
}

BOOL RenderWiz_BrowseSaveFile(HWND owner, wchar_t* path, int size, const wchar_t* extension, DWORD flags) {
  if (!path || size <= 0) return FALSE;
  const std::wstring ext = extension ? extension : L"";
  // For ".avi" both the text and the pattern are "*.avi"; without an extension both are "*", which
  // matches every file.
  const std::wstring filter = L"*" + ext + L"\t*" + ext + L"\t";
  const std::wstring folder = RenderWiz_FolderOf(path);
  return MakeMovie_Host()->ChooseFile(owner, TRUE, path, size, filter.c_str(), ext.c_str(), folder.c_str(), flags);
}

BOOL RenderWiz_BrowseOpenFile(HWND owner, wchar_t* path, int size, const wchar_t* folder, const wchar_t* filter,
                              DWORD flags) {
  if (!path || size <= 0) return FALSE;
  return MakeMovie_Host()->ChooseFile(owner, FALSE, path, size, filter, nullptr, folder, flags);
}
