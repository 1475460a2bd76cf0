#include "shell/startup/resetquestion.h"

#include <commctrl.h>

#include <string>

#include "kernel/text/qzlang.h"
#include "shell/app/appservices.h"
#include "shell/app/programstate.h"
#include "shell/app/questionbox.h"
#include "shell/app/shellstrings.h"

namespace {

constexpr UINT kResetStyle = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
constexpr SHORT kKeyDown = static_cast<SHORT>(0x8000);

bool Held(int key) { return (GetAsyncKeyState(key) & kKeyDown) != 0; }

typedef HRESULT(WINAPI* TaskDialogIndirectProc)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// The task dialog comes with version 6 of the common controls; without it
// the plain question is asked (and nothing more can be deleted).
TaskDialogIndirectProc TaskDialogOfCommonControls() {
  HMODULE controls = GetModuleHandleW(L"comctl32.dll");
  if (!controls) return nullptr;
  return reinterpret_cast<TaskDialogIndirectProc>(
      reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
}

ResetChoice ChoiceOf(int button, BOOL deleteAll) {
  if (button != IDYES) return ResetChoice::kKeep;
  return deleteAll ? ResetChoice::kDeleteAllSettings : ResetChoice::kResetPreferences;
}

}  // namespace

ResetChoice ResetQuestion_AskAtStart() {
  if (App_HasFlag(APPF_NO_WINDOW)) return ResetChoice::kKeep;
  if (!Held(VK_SHIFT) || !Held(VK_CONTROL)) return ResetChoice::kKeep;
  int button = IDNO;
  if (App_InstalledBoxAnswers(IDS_RESET_PREFERENCES, kResetStyle, &button)) return ChoiceOf(button, FALSE);
  const std::wstring question = QzGetString(nullptr, IDS_RESET_PREFERENCES);
  const std::wstring checkText = QzGetString(nullptr, IDS_RESET_DELETE_CACHE);
  const wchar_t* title = g_appState.title[0] ? g_appState.title : kProductName;
  TASKDIALOGCONFIG config{sizeof(config)};
  config.dwFlags = TDF_USE_HICON_MAIN;
  config.dwCommonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON;
  config.nDefaultButton = IDNO;
  config.pszWindowTitle = title;
  config.hMainIcon = LoadIconW(nullptr, IDI_QUESTION);
  config.pszContent = question.c_str();
  config.pszVerificationText = checkText.c_str();
  BOOL deleteAll = FALSE;
  TaskDialogIndirectProc taskDialog = TaskDialogOfCommonControls();
  if (!taskDialog || FAILED(taskDialog(&config, &button, nullptr, &deleteAll))) {
    deleteAll = FALSE;
    button = MessageBoxW(nullptr, question.c_str(), title, kResetStyle);
  }
  return ChoiceOf(button, deleteAll);
}

bool ResetQuestion_Apply(ResetChoice choice) {
  if (choice == ResetChoice::kKeep) return false;
  // A tree that cannot be deleted whole still has its preferences reset.
  if (choice == ResetChoice::kDeleteAllSettings) App_DeleteAllSettings(kProductName);
  return true;
}
