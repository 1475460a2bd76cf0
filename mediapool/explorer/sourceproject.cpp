#include "mediapool/explorer/sourceproject.h"

#include <shlwapi.h>

#include <string>

#include "framework/shelllauncher.h"
#include "kernel/base/qzservice.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"

namespace {

constexpr wchar_t kProgramName[] = L"Tavro";

// The linked projects' applications, by the project's extension.
constexpr struct {
  const wchar_t* extension;
  const wchar_t* application;
} kSourceApplications[] = {{L".tav", kProgramName}, {L".kma", L"KEMA"}, {L".kma-zip", L"KEMA"}};

constexpr wchar_t kNoSourceText[] = L"Edit Source Pro&ject";
constexpr wchar_t kSourceText[] = L"Edit Source Pro&ject (%s)";
constexpr wchar_t kSourceInApplicationText[] = L"Edit Source Pro&ject in %s (%s)";
constexpr wchar_t kProjectGoneText[] = L"The source project '%s' was not found.";
constexpr wchar_t kProjectFailedText[] = L"The source project '%s' could not be opened.";
constexpr wchar_t kProjectRunsText[] =
    L"The source project '%s' is a program or a shortcut, not a project: it is not opened.";

// Kinds the shell runs or follows rather than opens, beyond the system's
// own list (PATHEXT) and its dangerous types.
const wchar_t* const kRunnableExtensions[] = {L".exe", L".com", L".bat", L".cmd", L".pif", L".scr", L".lnk",
                                              L".url", L".hta", L".msi", L".msp", L".cpl", L".reg", L".vbs",
                                              L".vbe", L".js",  L".jse", L".wsf", L".wsh", L".ps1", L".jar"};

QzService<IMediaPoolProjectOpener> g_projectOpener;

const wchar_t* LinkedProject(const QZMEDIA* media) {
  return media && media->linkedProjectPath && media->linkedProjectPath[0] ? media->linkedProjectPath : nullptr;
}

HRESULT Refuse(HWND owner, const wchar_t* text, const wchar_t* project, HRESULT hr) {
  QzErrorHandler_ShowText(owner, nullptr, QzFormat(text, project).c_str(), MB_OK | MB_ICONERROR);
  return hr;
}

// A link is read from the media file, which may come from anywhere: a file
// the shell would run as a program is never handed to it. The extension is
// the one of the file the path reaches: the file system drops the trailing
// dots and spaces of a name ("setup.exe. " is setup.exe).
bool RunsAsProgram(const wchar_t* path) {
  std::wstring name = PathFindFileNameW(path);
  const size_t kept = name.find_last_not_of(L". ");
  name.resize(kept == std::wstring::npos ? 0 : kept + 1);
  const size_t at = name.rfind(L'.');
  if (at == std::wstring::npos) return false;
  const wchar_t* dot = name.c_str() + at;
  for (const wchar_t* runnable : kRunnableExtensions)
    if (lstrcmpiW(dot, runnable) == 0) return true;
  wchar_t listed[1024] = {};
  const DWORD chars = GetEnvironmentVariableW(L"PATHEXT", listed, ARRAYSIZE(listed));
  if (chars > 0 && chars < ARRAYSIZE(listed)) {
    for (wchar_t *context = nullptr, *one = wcstok_s(listed, L";", &context); one;
         one = wcstok_s(nullptr, L";", &context))
      if (lstrcmpiW(dot, one) == 0) return true;
  }
  return AssocIsDangerous(dot) != FALSE;
}

}  // namespace

IMediaPoolProjectOpener* MediaPool_InstallProjectOpener(IMediaPoolProjectOpener* opener) {
  return g_projectOpener.Install(opener);
}

const wchar_t* MediaPool_SourceApplicationOf(const wchar_t* projectPath) {
  if (!projectPath) return nullptr;
  // The last dot of the file name: ".kma-zip" is one extension.
  const wchar_t* name = PathFindFileNameW(projectPath);
  const wchar_t* dot = wcsrchr(name, L'.');
  if (!dot) return nullptr;
  for (const auto& a : kSourceApplications)
    if (lstrcmpiW(dot, a.extension) == 0) return a.application;
  return nullptr;
}

std::wstring MediaPool_EditSourceMenuText(const QZMEDIA* media, bool* enabled) {
  const wchar_t* project = LinkedProject(media);
  if (enabled) *enabled = project != nullptr;
  return MediaPool_EditSourceTextOf(project);
}

std::wstring MediaPool_EditSourceTextOf(const wchar_t* project) {
  if (!project || !project[0]) return kNoSourceText;
  const wchar_t* name = PathFindFileNameW(project);
  if (const wchar_t* application = MediaPool_SourceApplicationOf(project))
    return QzFormat(kSourceInApplicationText, application, name);
  return QzFormat(kSourceText, name);
}

HRESULT MediaPool_EditSourceProject(HWND owner, const QZMEDIA* media) {
  const wchar_t* project = LinkedProject(media);
  if (!project) return S_FALSE;
  const DWORD attributes = GetFileAttributesW(project);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return Refuse(owner, kProjectGoneText, project, QZ_E_MEDIANOTFOUND);
  const wchar_t* application = MediaPool_SourceApplicationOf(project);
  if (application && lstrcmpW(application, kProgramName) == 0) {
    IMediaPoolProjectOpener* opener = g_projectOpener.Installed();
    const HRESULT hr = opener ? opener->OpenProject(project) : E_NOTIMPL;
    return FAILED(hr) && hr != QZ_E_CANCELLED ? Refuse(owner, kProjectFailedText, project, hr) : hr;
  }
  // Another application's project: the one the system opens its files with.
  if (RunsAsProgram(project)) return Refuse(owner, kProjectRunsText, project, E_ACCESSDENIED);
  return ShellLauncher_Open(project) ? S_OK : Refuse(owner, kProjectFailedText, project, E_FAIL);
}
