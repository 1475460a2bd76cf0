#include "scripting/rootservices.h"

#include <string>

#include "framework/application.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "scripting/application.h"
#include "scripting/bstr.h"
#include "scripting/scriptprogram.h"

namespace {

enum : DISPID {
  kShowMessage = kRootServicesFirstId,
  kAddErrorDetail,
  kVersionText,
  kProgramPath,
  kLanguageId,
  kFreeDiskSpace,
  kTotalDiskSpace,
};

constexpr ScriptMember kMembers[] = {
    {L"ShowMessage", kShowMessage},   {L"AddErrorDetail", kAddErrorDetail}, {L"VersionText", kVersionText},
    {L"ProgramPath", kProgramPath},   {L"LanguageId", kLanguageId},         {L"FreeDiskSpace", kFreeDiskSpace},
    {L"TotalDiskSpace", kTotalDiskSpace},
};

// The text, and the detail when there is one below it, in a warning box over
// the main frame; returns once the user has closed it.
HRESULT ShowMessage(const ScriptArgs& args) {
  if (!args.Has(0) || args.IsNothing(0)) return E_POINTER;
  std::wstring text, detail;
  HRESULT hr = ScriptArgs_CutText(args, 0, &text);
  if (SUCCEEDED(hr) && args.Has(1) && !args.IsNothing(1)) hr = ScriptArgs_CutText(args, 1, &detail);
  if (FAILED(hr)) return hr;
  if (!detail.empty()) text += L"\r\n\r\n" + detail;
  QzErrorHandler_ShowText(ScriptProgram().FrameWindow(), nullptr, text.c_str(), MB_OK | MB_ICONWARNING);
  return S_OK;
}

HRESULT DiskSpace(bool free, const ScriptArgs& args, VARIANT* result) {
  std::wstring path;
  const HRESULT hr = ScriptArgs_CutText(args, 0, &path);
  if (FAILED(hr)) return hr;
  if (path.empty()) return E_INVALIDARG;
  ULARGE_INTEGER available{}, total{};
  if (!GetDiskFreeSpaceExW(path.c_str(), &available, &total, nullptr)) return HRESULT_FROM_WIN32(GetLastError());
  return ScriptResult_Int64(result, static_cast<int64_t>(free ? available.QuadPart : total.QuadPart));
}

}  // namespace

const ScriptMember* ScriptRootServices_Members(int* count) {
  *count = static_cast<int>(sizeof(kMembers) / sizeof(kMembers[0]));
  return kMembers;
}

HRESULT ScriptRootServices_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  if (flags == DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;  // none of them is set
  switch (id) {
    case kShowMessage:
      return ShowMessage(args);
    case kAddErrorDetail: {
      std::wstring text;
      const HRESULT hr = ScriptArgs_CutText(args, 0, &text);
      if (FAILED(hr)) return hr;
      return QzErrorHandler_DetailsAddString(kScriptReportedError, text.c_str());
    }
    case kVersionText: {
      const CQzExecInfo* info = g_pQzApp ? g_pQzApp->Description() : nullptr;
      return ScriptResult_Text(result, info ? info->versionText : L"");
    }
    case kProgramPath: {
      wchar_t path[MAX_PATH] = {};
      if (!GetModuleFileNameW(nullptr, path, MAX_PATH)) return HRESULT_FROM_WIN32(GetLastError());
      return ScriptResult_Text(result, path);
    }
    case kLanguageId:
      return ScriptResult_Long(result, static_cast<LONG>(QzLang_GetLCID(g_pQzApp ? g_pQzApp->Language() : nullptr)));
    case kFreeDiskSpace:
    case kTotalDiskSpace:
      return DiskSpace(id == kFreeDiskSpace, args, result);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
