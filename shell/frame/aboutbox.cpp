/*
 * Collects the versions of the program, its drive components and its file-format plug-ins into one
 * text and shows it in the about box. The help command calls App_ShowAbout, which asks
 * App_GetComponentVersions for the report, first with a buffer of the minimum size and again with
 * the reported size if that was too small. BuildReport puts the text together, and a drive
 * component whose version cannot be read still gets its line. The strings handed to the dialog
 * belong to App_ShowAbout and have to live until the box is closed.
 */
#include "shell/frame/aboutbox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/dib/qzdib.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/app/splashscreen.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/dispatch/commandtable.h"
#include "shell/frame/aboutdialog.h"
#include "shell/frame/aboutdrives.h"

namespace {

enum : UINT {
  IDS_ERROR_WORD = 18092,
  IDS_ABOUT_TITLE = 18172,
  IDS_REPORT_APPLICATION = 33125,
  IDS_REPORT_PATH = 33126,
  IDS_REPORT_DRIVES = 33127,
  IDS_REPORT_PLUGINS = 33128,
  IDS_REPORT_COMPONENT = 33129,
  IDS_REPORT_DATA_COMPONENT = 33130,
  IDS_REPORT_PLUGIN = 33131,
};

// Bytes of the stack buffer in File_GetVersionText; a file with a larger version block is treated
// as having no readable version.
constexpr DWORD kVersionBlockLimit = 4096;
const wchar_t* const kDriveLibraries[] = {L"qzcd.cdd.dll", L"qzspti.dll"};
const wchar_t kDriveData[] = L"qzcdix.cfg";

// A string that is not found becomes empty, so callers need no null check.
std::wstring AboutBoxText(UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text ? text : L"";
}

// The format is looked up at run time, so the compiler cannot check the arguments: their number,
// order and types must match the placeholders in the string.
std::wstring Format(UINT id, ...) {
  va_list args;
  va_start(args, id);
  std::wstring out = QzFormatV(AboutBoxText(id).c_str(), args);
  va_end(args);
  return out;
}

// A GUID in braces takes 38 characters plus the terminator, so 40 is enough.
std::wstring GuidText(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// Keeps the last slash so that a file name can be appended directly: C:\Apps\a.exe gives C:\Apps\.
// Without a slash the folder is empty and the names become relative.
std::wstring ProgramFolder(const wchar_t* program) {
  std::wstring folder(program);
  const size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

// A component beside the program: its version resource, or the error word.
std::wstring LibraryLine(const std::wstring& folder, const wchar_t* name) {
  wchar_t version[64];
  std::wstring path = folder + name;
  if (FAILED(File_GetVersionText(path.c_str(), version, 64))) lstrcpynW(version, AboutBoxText(IDS_ERROR_WORD).c_str(), 64);
  return Format(IDS_REPORT_COMPONENT, name, version);
}

// The drive data file: its first word is the version, its size the checksum.
std::wstring DataLine(const std::wstring& folder) {
  const std::wstring path = folder + kDriveData;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  wchar_t version[64];
  // The error word goes in first and is replaced only after a full four-byte read, so a missing or
  // shorter file keeps it. The size stays 0 if the file cannot be opened.
  lstrcpynW(version, AboutBoxText(IDS_ERROR_WORD).c_str(), 64);
  LARGE_INTEGER size{};
  if (file != INVALID_HANDLE_VALUE) {
    uint32_t word = 0;
    DWORD read = 0;
    if (ReadFile(file, &word, sizeof(word), &read, nullptr) && read == sizeof(word)) {
      QzCchPrintF(version, 64, 0, L"%d.%d.%d", (word >> 8) & 0xFFFF, word & 0xFF, word >> 16);
    }
    GetFileSizeEx(file, &size);
    CloseHandle(file);
  }
  return Format(IDS_REPORT_DATA_COMPONENT, kDriveData, version, kDriveData, size.QuadPart);
}

struct PluginEntry {
  std::wstring name;
  std::wstring extensions;
  GUID classId;
};

// Copies what the report needs out of each file class, so no interface is held after the return.
// Without a manager the list is empty, and a class that cannot be fetched is left out. A class
// whose name or extensions fail stays in the list with that text empty.
std::vector<PluginEntry> FileIoPlugins(bool sorted) {
  std::vector<PluginEntry> entries;
  IQzFileIOMgrForApp* manager = nullptr;
  if (FAILED(QzFileIOMgr_GetInstance(&manager)) || !manager) return entries;
  int32_t count = 0;
  manager->GetFileClassCount(&count);
  for (int32_t i = 0; i < count; ++i) {
    IQzReadFileClass* fileClass = nullptr;
    if (FAILED(manager->GetFileClassByIndex(i, &fileClass)) || !fileClass) continue;
    PluginEntry entry{};
    wchar_t text[260] = {};
    if (SUCCEEDED(fileClass->GetName(text, 260))) entry.name = text;
    text[0] = L'\0';
    if (SUCCEEDED(fileClass->GetExtensions(text, 260))) entry.extensions = text;
    fileClass->GetClassId(&entry.classId);
    fileClass->Release();
    entries.push_back(entry);
  }
  manager->Release();
  if (sorted) {
    // Ignores case, and stable sorting leaves plug-ins of the same name in the manager's order.
    std::stable_sort(entries.begin(), entries.end(), [](const PluginEntry& a, const PluginEntry& b) {
      return lstrcmpiW(a.name.c_str(), b.name.c_str()) < 0;
    });
  }
  return entries;
}

std::wstring BuildReport(bool verbose) {
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  wchar_t version[64];
  // The fallback ends in a line break like the text of File_GetVersionText, because the report
  // appends either one as a whole line.
  if (FAILED(File_GetVersionText(program, version, 64))) QzCchPrintF(version, 64, 0, L"%s\r\n", kVersionText);
  std::wstring report = AboutBoxText(IDS_REPORT_APPLICATION);
  report += Format(IDS_REPORT_PATH, program);
  report += version;
  report += AboutBoxText(IDS_REPORT_DRIVES);
  const std::wstring folder = ProgramFolder(program);
  for (const wchar_t* library : kDriveLibraries) report += LibraryLine(folder, library);
  report += DataLine(folder);
  report += AboutBoxText(IDS_REPORT_PLUGINS);
  // The file-format plug-ins are built into the program: its version and path are theirs.
  std::wstring pluginVersion(version);
  while (!pluginVersion.empty() && (pluginVersion.back() == L'\n' || pluginVersion.back() == L'\r')) pluginVersion.pop_back();
  int number = 1;
  // The short report is sorted by name; the verbose one keeps the manager's order, which its
  // numbers count from 1.
  for (const PluginEntry& entry : FileIoPlugins(!verbose)) {
    if (!verbose) {
      report += Format(IDS_REPORT_PLUGIN, entry.name.c_str(), pluginVersion.c_str(), program);
      continue;
    }
    report += QzFormat(L"%d  %s\r\n      version: %s      path: %s\r\n", number++, entry.name.c_str(),
                       pluginVersion.c_str(), program);
    report += QzFormat(L"      guidPlugin: %s\r\n", GuidText(entry.classId).c_str());
    report += QzFormat(L"      guidReader: %s\r\n", GuidText(entry.classId).c_str());
    report += QzFormat(L"          Name (Eng): '%s'\r\n", entry.name.empty() ? L"Error (NULL BSTR)" : entry.name.c_str());
    report += QzFormat(L"          Name (Loc): '%s'\r\n", entry.name.empty() ? L"Error (NULL BSTR)" : entry.name.c_str());
    report += QzFormat(L"          Ext: '%s'\r\n\r\n",
                       entry.extensions.empty() ? L"Error (NULL BSTR)" : entry.extensions.c_str());
  }
  return report;
}

}  // namespace

HRESULT File_GetVersionText(const wchar_t* path, wchar_t* buffer, int size) {
  if (!path || !buffer || size <= 0) return E_POINTER;
  // Emptied before the file is looked at, so after E_FAIL the caller has an empty string.
  buffer[0] = L'\0';
  DWORD handle = 0;
  const DWORD length = GetFileVersionInfoSizeW(path, &handle);
  // Must come before the read below, which fills a buffer of exactly this limit.
  if (length == 0 || length > kVersionBlockLimit) return E_FAIL;
  BYTE block[kVersionBlockLimit];
  if (!GetFileVersionInfoW(path, 0, length, block)) return E_FAIL;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoLength = 0;
  if (!VerQueryValueW(block, L"\\", reinterpret_cast<void**>(&info), &infoLength) || !info) return E_FAIL;
  // Each DWORD holds two parts, the high word first: 0x00020005 in the MS half gives "2.5".
  return QzCchPrintF(buffer, size, 0, L"%d.%d.%d.%d\r\n", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                     HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
}

HRESULT App_GetComponentVersions(wchar_t* buffer, int capacity, int* needed, BOOL verbose) {
  if (needed) *needed = 0;
  // Tested before the buffer pointer, so a call with capacity 0 and a null buffer learns the
  // minimum size instead of getting E_POINTER.
  if (capacity < kComponentReportMinimum) {
    if (needed) *needed = kComponentReportMinimum;
    return kHrBufferTooSmall;
  }
  if (!buffer) return E_POINTER;
  const std::wstring report = BuildReport(verbose != FALSE);
  const int length = static_cast<int>(report.size());
  // The terminator counts too: a report of 9000 characters needs a capacity of 9001. Nothing is
  // cut to fit; the caller gets an empty string and the size.
  if (length + 1 > capacity) {
    if (needed) *needed = length + 1;
    buffer[0] = L'\0';
    return kHrBufferTooSmall;
  }
  std::copy(report.begin(), report.end(), buffer);
  buffer[length] = L'\0';
  return S_OK;
}

int App_ShowAbout(HWND owner) {
  const bool verbose = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  HCURSOR previous = verbose ? SetCursor(LoadCursorW(nullptr, IDC_WAIT)) : nullptr;
  std::vector<wchar_t> report(kComponentReportMinimum);
  int needed = 0;
  HRESULT hr = App_GetComponentVersions(report.data(), static_cast<int>(report.size()), &needed, verbose);
  // One retry with the exact size. The report is built anew for it, so if it has grown in between,
  // the call fails again and the components page stays empty.
  if (hr == kHrBufferTooSmall && needed > 0) {
    report.assign(static_cast<size_t>(needed), L'\0');
    // The capacity is passed by value, so the callee setting needed to 0 at its start does not
    // change it.
    hr = App_GetComponentVersions(report.data(), needed, &needed, verbose);
  }
  if (verbose) SetCursor(previous);
  const std::wstring program = QzFormat(L"%s\r\n%s\r\n%s", kProductName, kVersionText, kMakerName);
  const std::wstring title = AboutBoxText(IDS_ABOUT_TITLE);
  // The drive library enumerates the drives again for the drive page.
  const std::wstring drives = AboutBox_DrivesText();
  // The splash picture heads the program page; without it the page shows
  // its lines alone.
  QZDIB* picture = nullptr;
  if (FAILED(QzDib_LoadFromResource(QzLang_GetModule(g_appState.language), kSplashImageResource, QZIMAGE_PNG,
                                    &picture))) {
    picture = nullptr;
  }
  const AboutBoxDescription description{title.c_str(), program.c_str(), SUCCEEDED(hr) ? report.data() : L"",
                                        drives.c_str(), picture};
  const int result = static_cast<int>(AboutBox_Show(owner, description));
  // The box only draws from the picture, so it is freed here, after the box has closed.
  if (picture) QzDib_Destroy(picture);
  return result;
}

HRESULT HelpCommand_About(CommandCall* call) {
  HWND owner = call && call->frame ? call->frame->frame : nullptr;
  // Closing the box by any of its buttons gives IDOK, so E_FAIL normally means that it could not
  // be made.
  return App_ShowAbout(owner) == IDOK ? S_OK : E_FAIL;
}
