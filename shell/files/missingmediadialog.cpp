#include "shell/files/missingmediadialog.h"

#include <string>

#include "controlsurface/controlsurface.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/files/missingsearchdialog.h"

namespace {

// Each choice's radio button.
struct ChoiceButton {
  int control;
  int choice;
  bool recapture;  // off when nothing can recapture the file
  bool search = false;  // the file is looked for on the drives (it ends as a new path)
};
constexpr ChoiceButton kChoiceButtons[] = {
    {kMissingMediaLocateControl, kMissingNewPath, false},
    {kMissingMediaSearchControl, kMissingNewPath, false, true},
    {kMissingMediaLeaveControl, kMissingLeaveOffline, false},
    {kMissingMediaLeaveAllControl, kMissingLeaveAllOffline, false},
    {kMissingMediaRecaptureControl, kMissingRecapture, true},
    {kMissingMediaRecaptureAllControl, kMissingRecaptureAll, true},
};

struct MissingAsk {
  wchar_t* path;
  int size;
  int previousChoice;
  BOOL recaptureImpossible;
};

HINSTANCE Resources() { return g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr); }

void InitMissing(HWND dialog, const MissingAsk& ask) {
  SetDlgItemTextW(dialog, kMissingMediaPathControl, ask.path);
  int previous = ask.previousChoice;
  for (const ChoiceButton& b : kChoiceButtons) {
    if (!b.recapture || !ask.recaptureImpossible) continue;
    EnableWindow(GetDlgItem(dialog, b.control), FALSE);
    if (previous == b.choice) previous = kMissingNewPath;
  }
  // The first button of the previous choice: a new path preselects choosing one.
  int checked = kMissingMediaLocateControl;
  for (const ChoiceButton& b : kChoiceButtons) {
    if (b.choice != previous) continue;
    checked = b.control;
    break;
  }
  CheckRadioButton(dialog, kMissingMediaLocateControl, kMissingMediaSearchControl, checked);
}

// OK: the choice of the ticked button; a new location is chosen in the open
// dialog first (cancelled there, the question stays).
void ChooseMissing(HWND dialog, const MissingAsk& ask) {
  for (const ChoiceButton& b : kChoiceButtons) {
    if (IsDlgButtonChecked(dialog, b.control) != BST_CHECKED) continue;
    if (b.choice != kMissingNewPath) {
      EndDialog(dialog, b.choice);
      return;
    }
    // Searched for: a file the user took there is the new path; otherwise the question stays.
    if (b.search) {
      const INT_PTR searched = MissingSearch_RunDialog(dialog, ask.path, ask.size);
      if (searched == IDOK) EndDialog(dialog, kMissingNewPath);
      return;
    }
    wchar_t chosen[MAX_PATH] = {};
    if (FileDialog_Choose(dialog, FILEDIALOG_LOCATE_MEDIA, ask.path, chosen, MAX_PATH) != S_OK) return;
    lstrcpynW(ask.path, chosen, ask.size);
    EndDialog(dialog, kMissingNewPath);
    return;
  }
}

INT_PTR CALLBACK MissingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      InitMissing(dialog, *reinterpret_cast<const MissingAsk*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        ChooseMissing(dialog, *reinterpret_cast<const MissingAsk*>(GetWindowLongPtrW(dialog, DWLP_USER)));
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, kMissingCancel);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

INT_PTR CALLBACK FoundElsewhereProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextW(dialog, kFoundElsewhereTextControl, reinterpret_cast<const wchar_t*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDYES:
        case IDNO:
        case IDCANCEL:
        case kFoundElsewhereUseForAll:
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// The format's two "%s" in turn.
std::wstring FormatTwo(std::wstring format, const wchar_t* first, const wchar_t* second) {
  for (const wchar_t* value : {first, second}) {
    const size_t at = format.find(L"%s");
    if (at == std::wstring::npos) break;
    format.replace(at, 2, value ? value : L"");
  }
  return format;
}

class Dialogs final : public IMissingMediaQuestions {
 public:
  int AskFoundElsewhere(const wchar_t* fileName, const wchar_t* folder) override {
    const std::wstring text = FormatTwo(QzGetString(nullptr, IDS_FOUND_ELSEWHERE), fileName, folder);
    ControlSurface_SetModalDialog(1, 0);
    const INT_PTR answer = DialogBoxParamW(Resources(), MAKEINTRESOURCEW(kFoundElsewhereDialog), Frame_GetWindow(),
                                           &FoundElsewhereProc, reinterpret_cast<LPARAM>(text.c_str()));
    ControlSurface_SetModalDialog(0, 0);
    return answer <= 0 ? IDCANCEL : static_cast<int>(answer);
  }
  int AskMissing(wchar_t* path, int size, int previousChoice, BOOL recaptureImpossible) override {
    MissingAsk ask{path, size, previousChoice, recaptureImpossible};
    ControlSurface_SetModalDialog(1, 0);
    const INT_PTR answer = DialogBoxParamW(Resources(), MAKEINTRESOURCEW(kMissingMediaDialog), Frame_GetWindow(),
                                           &MissingProc, reinterpret_cast<LPARAM>(&ask));
    ControlSurface_SetModalDialog(0, 0);
    // A dialog that could not be made leaves the file offline rather than losing the project.
    return answer < 0 ? kMissingLeaveOffline : static_cast<int>(answer);
  }
};

}  // namespace

IMissingMediaQuestions& MissingMediaDialogs() {
  static Dialogs dialogs;
  return dialogs;
}
