#include "plumeengine/plumepluginlog.h"

#include <cwchar>

#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"

namespace {

constexpr wchar_t kBindingName[] = L"Ofx1_1";
constexpr wchar_t kNameFormat[] = L"plume_%ls_plugin_x86-'%ls' (%d, %ls).log";
constexpr wchar_t kReserved[] = L"\\/:*?\"<>|";
constexpr int kNameChars = 512;

}  // namespace

void PlumePlugInLog_ValidateName(std::wstring* name) {
  if (!name) return;
  for (wchar_t& c : *name)
    if (c < L' ' || wcschr(kReserved, c) != nullptr) c = L'_';
}

std::wstring PlumePlugInLog_Path(const CPlumePlugInManager* manager, const wchar_t* identifier, int entry,
                                 int32_t context) {
  wchar_t scan[MAX_PATH] = {};
  if (!manager || FAILED(manager->GetScanLogPath(scan, MAX_PATH))) return {};
  wchar_t* slash = wcsrchr(scan, L'\\');
  if (!slash) return {};
  slash[1] = L'\0';
  wchar_t name[kNameChars] = {};
  _snwprintf(name, kNameChars - 1, kNameFormat, kBindingName, identifier ? identifier : L"", entry,
             PlumeContext_Name(context));
  std::wstring file(name);
  PlumePlugInLog_ValidateName(&file);
  return std::wstring(scan) + file;
}
