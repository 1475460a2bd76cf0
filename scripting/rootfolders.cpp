#include "scripting/rootfolders.h"

#include <iterator>
#include <string>

#include "model/core/folderpaths.h"
#include "scripting/bstr.h"
#include "scripting/paths.h"

// Named, not anonymous: the library compiles its files in batches, and these
// names are short.
namespace root_folders {

enum : DISPID {
  kProjectFolder = kRootFoldersFirstId,
  kRawProjectFolder,
  kSetProjectFolder,
  kLastId = kSetProjectFolder,
};

constexpr ScriptMember kMembers[] = {
    {L"ProjectFolder", kProjectFolder},
    {L"RawProjectFolder", kRawProjectFolder},
    {L"SetProjectFolder", kSetProjectFolder},
};

constexpr int kFolderKindCapture = 8;  // the folder table's kinds
constexpr int kFolderKindRender = QZFOLDER_RENDER;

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
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  if (path.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  return Project_SetFolderPathRaw(path.c_str(), project, 0, kind);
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
  int kind = 0;
  const HRESULT hr = FolderKind(args, &kind);
  if (FAILED(hr)) return hr;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  if (id == kSetProjectFolder) return SetFolder(project, kind, args);
  wchar_t folder[MAX_PATH] = {};
  const HRESULT got = id == kProjectFolder ? Project_GetFolderPath(folder, MAX_PATH, project, FALSE, kind)
                                           : Project_GetFolderPathRaw(folder, MAX_PATH, project, FALSE, kind);
  if (FAILED(got)) return got;
  return ScriptResult_Text(result, folder);
}
