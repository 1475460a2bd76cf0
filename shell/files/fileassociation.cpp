#include "shell/files/fileassociation.h"

#include "kernel/base/qzservice.h"
#include "shell/app/questionbox.h"

#include <commctrl.h>

#include <string>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/dispatch/commandtable.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"

namespace {

constexpr wchar_t kClassesKey[] = L"SOFTWARE\\Classes\\";
constexpr wchar_t kExplorerFileExts[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
constexpr wchar_t kOpenVerbKey[] = L"\\shell\\Open";
constexpr wchar_t kCommandKey[] = L"\\shell\\Open\\command";
constexpr DWORD kProgIdBytes = 32;
constexpr DWORD kTextBytes = 520;
constexpr UINT kCheckAssociationsCommand = CMD_FILE_CHECK_ASSOCIATIONS;

QzService<IFileAssocAnswers> g_answers;

// A string value, or empty when the key or value is not there.
std::wstring ReadString(HKEY root, const std::wstring& subKey, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return L"";
  wchar_t value[MAX_PATH + 8] = {};
  DWORD type = 0, size = sizeof(value) - sizeof(wchar_t);
  const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return L"";
  return value;
}

bool HasValue(HKEY root, const std::wstring& subKey, const wchar_t* name, std::wstring* value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const bool found = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (found && value) *value = ReadString(root, subKey, name);
  return found;
}

std::wstring ModulePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

std::wstring ModuleFileName() {
  const std::wstring path = ModulePath();
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void DeleteValue(HKEY root, const std::wstring& subKey, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

int AskWithCheckBox(const wchar_t* question, BOOL* notify) {
  if (IFileAssocAnswers* answers = g_answers.Installed()) return answers->AnswerAssociation(question, notify);
  int hooked = IDNO;
  if (App_InstalledBoxAnswers(IDS_ASSOC_QUESTION, MB_YESNO | MB_ICONQUESTION, &hooked)) return hooked;
  if (App_HasFlag(APPF_NO_WINDOW)) return IDNO;
  const std::wstring checkText = QzGetString(nullptr, IDS_ASSOC_NOTIFY);
  TASKDIALOGCONFIG config{sizeof(config)};
  config.hwndParent = Frame_GetWindow();
  config.dwFlags = *notify ? TDF_VERIFICATION_FLAG_CHECKED : 0;
  config.dwCommonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON;
  config.pszWindowTitle = kProductName;
  config.pszMainIcon = TD_INFORMATION_ICON;
  config.pszContent = question;
  config.pszVerificationText = checkText.c_str();
  int button = IDNO;
  BOOL checked = *notify;
  // The task dialog comes with version 6 of the common controls; without it
  // the plain question is asked.
  typedef HRESULT(WINAPI * TaskDialogProc)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
  HMODULE controls = GetModuleHandleW(L"comctl32.dll");
  auto taskDialog = controls ? reinterpret_cast<TaskDialogProc>(
                                   reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")))
                             : nullptr;
  if (!taskDialog || FAILED(taskDialog(&config, &button, nullptr, &checked))) {
    button = MessageBoxW(Frame_GetWindow(), question, kProductName, MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL);
  } else {
    *notify = checked;
  }
  return button;
}

}  // namespace

IFileAssocAnswers* FileAssoc_InstallAnswers(IFileAssocAnswers* answers) { return g_answers.Install(answers); }

bool Registry_SetString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, const wchar_t* text, DWORD bytes) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return true;  // a key that cannot be created is skipped
  RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
  RegCloseKey(key);
  return true;
}

HRESULT FileAssoc_AddEntry(FileAssocList* list, const wchar_t* extension, const wchar_t* progId,
                           const wchar_t* description) {
  if (!list) return E_POINTER;
  if (!extension || !extension[0] || !progId || !progId[0] || lstrlenW(progId) > kFileAssocProgIdMax ||
      lstrlenW(extension) >= MAX_PATH || (description && lstrlenW(description) >= MAX_PATH))
    return E_INVALIDARG;
  FileAssocEntry entry{};
  lstrcpynW(entry.progId, progId, kFileAssocProgIdMax + 1);
  lstrcpynW(entry.extension, extension, MAX_PATH);
  lstrcpynW(entry.description, description ? description : L"", MAX_PATH);
  list->push_back(entry);
  return S_OK;
}

HRESULT FileAssoc_AddProgramEntries(FileAssocList* list) {
  return FileAssoc_AddEntry(list, kProjectExtension, kProjectProgId, kProductName);
}

void FileAssoc_Check(FileAssocEntry* entry) {
  if (!entry) return;
  entry->associated = 0;
  const std::wstring extKey = std::wstring(kClassesKey) + entry->extension;
  const std::wstring progKey = std::wstring(kClassesKey) + entry->progId;
  const std::wstring explorerKey = std::wstring(kExplorerFileExts) + entry->extension;
  std::wstring value;
  if (HasValue(HKEY_CURRENT_USER, extKey, nullptr, &value) && value == entry->progId &&
      HasValue(HKEY_CURRENT_USER, progKey, nullptr, nullptr))
    entry->associated = 1;
  if (HasValue(HKEY_CURRENT_USER, explorerKey, L"Application", &value))
    entry->associated = lstrcmpiW(value.c_str(), ModulePath().c_str()) == 0;
  if (!entry->associated && HasValue(HKEY_CLASSES_ROOT, entry->extension, nullptr, &value) &&
      value == entry->progId && HasValue(HKEY_CLASSES_ROOT, entry->progId, nullptr, nullptr)) {
    entry->associated = 1;
    if (HasValue(HKEY_CURRENT_USER, explorerKey, L"Progid", &value) && value != entry->progId) entry->associated = 0;
    if (HasValue(HKEY_CURRENT_USER, explorerKey, L"Application", &value) &&
        lstrcmpiW(value.c_str(), ModuleFileName().c_str()) != 0)
      entry->associated = 0;
  }
}

void FileAssoc_Register(FileAssocEntry* entry) {
  if (!entry || entry->associated) return;
  const std::wstring extKey = std::wstring(kClassesKey) + entry->extension;
  const std::wstring progKey = std::wstring(kClassesKey) + entry->progId;
  // Fixed widths, zero-padded, as the keys have always been written.
  wchar_t progId[kProgIdBytes / sizeof(wchar_t)] = {};
  lstrcpynW(progId, entry->progId, kProgIdBytes / sizeof(wchar_t));
  Registry_SetString(HKEY_CURRENT_USER, extKey.c_str(), nullptr, progId, kProgIdBytes);
  wchar_t description[kTextBytes / sizeof(wchar_t)] = {};
  lstrcpynW(description, entry->description, kTextBytes / sizeof(wchar_t));
  Registry_SetString(HKEY_CURRENT_USER, progKey.c_str(), nullptr, description, kTextBytes);
  const wchar_t open[] = L"Open";
  Registry_SetString(HKEY_CURRENT_USER, (progKey + kOpenVerbKey).c_str(), nullptr, open, sizeof(open));
  wchar_t command[kTextBytes / sizeof(wchar_t)] = {};
  QzCchPrintF(command, kTextBytes / sizeof(wchar_t), 0, L"\"%s\" \"%%1\"", ModulePath().c_str());
  Registry_SetString(HKEY_CURRENT_USER, (progKey + kCommandKey).c_str(), nullptr, command, kTextBytes);
  const std::wstring explorerKey = std::wstring(kExplorerFileExts) + entry->extension;
  DeleteValue(HKEY_CURRENT_USER, explorerKey, L"Application");
  DeleteValue(HKEY_CURRENT_USER, explorerKey, L"Progid");
  entry->associated = 1;
}

int FileAssoc_AnyMissing(FileAssocList* list) {
  if (!list) return 0;
  for (FileAssocEntry& e : *list) {
    FileAssoc_Check(&e);
    if (!e.associated) return 1;
  }
  return 0;
}

BOOL FileAssoc_CheckAndAsk(FileAssocList* list, BOOL notify, const wchar_t* question) {
  if (!list) return notify;
  for (FileAssocEntry& e : *list) FileAssoc_Check(&e);
  std::wstring text;
  for (const FileAssocEntry& e : *list) {
    if (e.associated) continue;
    if (text.empty()) {
      wchar_t first[1024];
      QzCchPrintF(first, 1024, 0, question ? question : L"%s", kProductName);
      text = first;
    }
    text += L"\n    ";
    text += e.extension;
  }
  if (text.empty()) return notify;
  const int answer = AskWithCheckBox(text.c_str(), &notify);
  if (answer == IDYES) {
    for (FileAssocEntry& e : *list) FileAssoc_Register(&e);
  }
  return notify;
}

HRESULT FileAssocCommand_CheckAndAsk(CommandCall*) {
  // The user who turned the notice off is not asked.
  if (!g_appPrefs.startup.checkFileAssociations) return S_FALSE;
  FileAssocList list;
  const HRESULT hr = FileAssoc_AddProgramEntries(&list);
  if (FAILED(hr)) return hr;
  g_appPrefs.startup.checkFileAssociations =
      FileAssoc_CheckAndAsk(&list, g_appPrefs.startup.checkFileAssociations, QzGetString(nullptr, IDS_ASSOC_QUESTION));
  return S_OK;
}

int FileAssoc_StartupCheck() {
  if (!g_appPrefs.startup.checkFileAssociations || App_HasFlag(APPF_NO_WINDOW)) return 0;
  FileAssocList list;
  if (FAILED(FileAssoc_AddProgramEntries(&list)) || !FileAssoc_AnyMissing(&list)) return 0;
  return Frame_QueueStartupCommand(kCheckAssociationsCommand, 0);
}
