/*
 * Answers the root object's folder members: the current project's folders, the temporary folder
 * and the Windows special folders. ScriptRootFolders_Owns tells which ids belong here, and
 * ScriptRootFolders_Call relies on that, since an id it does not recognise would be treated as
 * RawProjectFolder. The temporary and special folders need no project; the other members first map
 * the script's folder number to a kind and then require a current project.
 */
#include "scripting/rootfolders.h"

#include <shlobj.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "framework/application.h"
#include "framework/appprefs.h"

#include "model/core/folderpaths.h"
#include "scripting/bstr.h"
#include "scripting/paths.h"

// Named, not anonymous: the library compiles its files in batches, and these
// names are short.
namespace root_folders {

// The ids must stay contiguous, because ownership is tested as a range ending at kLastId; a member
// added after the last one has to move kLastId too.
enum : DISPID {
  kProjectFolder = kRootFoldersFirstId,
  kRawProjectFolder,
  kSetProjectFolder,
  kTempFolder,
  kSpecialFolder,
  kLastId = kSpecialFolder,
};

constexpr ScriptMember kMembers[] = {
    {L"ProjectFolder", kProjectFolder},
    {L"RawProjectFolder", kRawProjectFolder},
    {L"SetProjectFolder", kSetProjectFolder},
    {L"TempFolder", kTempFolder},
    {L"SpecialFolder", kSpecialFolder},
};

// The special folders Windows hides by default: the program keeps a folder
// of its own, named for the product and its version, inside them.
constexpr int kHiddenFolders[] = {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA};
// The major version is the top byte and the minor the one below it: 0x07020000 gives the folder
// name 7.2.
constexpr int kVersionShift = 24, kMinorShift = 16;
constexpr uint32_t kVersionByte = 0xFF;

constexpr int kFolderKindCapture = 8;  // the folder table's kinds
constexpr int kFolderKindRender = QZFOLDER_RENDER;

// Translates the script's folder number into the kind the project functions take, and refuses
// numbers other than capture and render.
HRESULT FolderKind(const ScriptArgs& args, int* kind) {
  LONG which = 0;
  const HRESULT hr = args.Long(0, &which);
  if (FAILED(hr)) return hr;
  if (which != kScriptFolderCapture && which != kScriptFolderRender) return E_INVALIDARG;
  *kind = which == kScriptFolderCapture ? kFolderKindCapture : kFolderKindRender;
  return S_OK;
}

HRESULT SetFolder(QZPROJECT* project, int kind, const ScriptArgs& args) {
  std::wstring path;
  const HRESULT hr = ScriptArgs_CutText(args, 1, &path);
  if (FAILED(hr)) return hr;
  if (path.empty()) return E_INVALIDARG;
  // The path is stored with a closing separator, and the length is tested after it is added. A
  // path of 259 characters without one grows to 260, which is MAX_PATH, and is refused; 259 with
  // one passes.
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  if (path.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  return Project_SetFolderPathRaw(path.c_str(), project, kFolderPathForced, kind);
}

// A folder marked read-only counts as no folder, which sends SpecialFolder on to the temporary
// folder.
bool IsFolder(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_READONLY);
}

// "<folder>\<product>\<major>.<minor>", made when missing.
std::wstring ProductFolder(const wchar_t* folder) {
  const CQzExecInfo* info = g_pQzApp ? g_pQzApp->Description() : nullptr;
  // Without a product name there is nothing to name a subfolder after, so the folder comes back
  // unchanged and nothing is made.
  if (!info || !info->productName[0]) return folder;
  std::wstring path = std::wstring(folder) + L"\\" + info->productName;
  // CreateDirectoryW makes one level at a time, hence the two calls. Their results are not tested,
  // as a folder that already exists also makes them fail; the path is returned either way.
  CreateDirectoryW(path.c_str(), nullptr);
  path += L"\\" + std::to_wstring((info->version >> kVersionShift) & kVersionByte) + L"." +
          std::to_wstring((info->version >> kMinorShift) & kVersionByte);
  CreateDirectoryW(path.c_str(), nullptr);
  return path;
}

HRESULT SpecialFolder(const ScriptArgs& args, VARIANT* result) {
  LONG id = 0;
  const HRESULT hr = args.Long(0, &id);
  if (FAILED(hr)) return hr;
  // Scripts may pass only a plain folder number. The create flag is added below, and a number
  // carrying flag bits would not match the list of hidden folders.
  if (id < 0 || (id & CSIDL_FLAG_MASK)) return E_INVALIDARG;
  wchar_t folder[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, id | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    const bool hidden = std::find(std::begin(kHiddenFolders), std::end(kHiddenFolders), id) != std::end(kHiddenFolders);
    return ScriptResult_Text(result, hidden ? ProductFolder(folder).c_str() : folder);
  }
  // A folder this machine does not have: the program's own in the local
  // application data, else the temporary folder.
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder)) &&
      IsFolder(folder))
    return ScriptResult_Text(result, ProductFolder(folder).c_str());
  // This path ends in a backslash, as GetTempPathW gives it; the special folders above normally do
  // not.
  if (!GetTempPathW(MAX_PATH, folder)) return HRESULT_FROM_WIN32(GetLastError());
  return ScriptResult_Text(result, folder);
}

// The preference; the system's temporary folder while it names none.
HRESULT TempFolder(VARIANT* result) {
  // The preference is returned as it is written, without a test that the folder exists.
  if (g_appPrefs.startup.tempFolder[0]) return ScriptResult_Text(result, g_appPrefs.startup.tempFolder);
  wchar_t folder[MAX_PATH] = {};
  if (!GetTempPathW(MAX_PATH, folder)) return HRESULT_FROM_WIN32(GetLastError());
  return ScriptResult_Text(result, folder);
}

}  // namespace root_folders

const ScriptMember* ScriptRootFolders_Members(int* count) {
  using namespace root_folders;
  *count = static_cast<int>(std::size(kMembers));
  return kMembers;
}

bool ScriptRootFolders_Owns(DISPID id) {
  using namespace root_folders;
  return id >= kRootFoldersFirstId && id <= kLastId;
}

HRESULT ScriptRootFolders_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  using namespace root_folders;
  if (flags == DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
  // Answered before the folder number and the project are looked at, so both members work with no
  // project open.
  if (id == kTempFolder) return TempFolder(result);
  if (id == kSpecialFolder) return SpecialFolder(args, result);
  int kind = 0;
  const HRESULT hr = FolderKind(args, &kind);
  if (FAILED(hr)) return hr;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  // Here argument 1 is the new path; for the two reading members it is the optional create flag.
  if (id == kSetProjectFolder) return SetFolder(project, kind, args);
  // ProjectFolder(kind, [create]): the folder made when asked and missing.
  bool create = false;
  // Whatever the reason a create flag cannot be read, the script sees a type mismatch.
  if (args.Has(1) && FAILED(args.Bool(1, &create))) return DISP_E_TYPEMISMATCH;
  const BOOL make = create ? TRUE : FALSE;
  wchar_t folder[MAX_PATH] = {};
  const HRESULT got = id == kProjectFolder ? Project_GetFolderPath(folder, MAX_PATH, project, make, kind)
                                           : Project_GetFolderPathRaw(folder, MAX_PATH, project, make, kind);
  if (FAILED(got)) return got;
  return ScriptResult_Text(result, folder);
}
