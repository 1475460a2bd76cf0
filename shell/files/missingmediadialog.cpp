/*
 * Puts the questions about media that are missing, found elsewhere or failing to open, each as a
 * modal dialog over the frame window. A question packs its arguments into a struct on the stack,
 * whose address the dialog procedure keeps in DWLP_USER from its initialisation until OK. The
 * answer travels back as the dialog's result, while a newly chosen file is written into the
 * caller's path buffer. When a file still has to be picked, that happens on top of the open
 * question, which ends only once there is a path.
 */
#include "shell/files/missingmediadialog.h"

#include <string>

#include "controlsurface/controlsurface.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzpathellipsis.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/files/missingsearchdialog.h"

namespace {

// Each choice's radio button.
struct ChoiceButton {
  // The dialog item to tick, enable or read.
  int control;
  int choice;
  bool recapture;  // off when nothing can recapture the file
  bool search = false;  // the file is looked for on the drives (it ends as a new path)
};
// Two buttons end in kMissingNewPath, and the order decides between them: a search by choice meets
// the locate button first.
constexpr ChoiceButton kChoiceButtons[] = {
    {kMissingMediaLocateControl, kMissingNewPath, false},
    {kMissingMediaSearchControl, kMissingNewPath, false, true},
    {kMissingMediaLeaveControl, kMissingLeaveOffline, false},
    {kMissingMediaLeaveAllControl, kMissingLeaveAllOffline, false},
    {kMissingMediaRecaptureControl, kMissingRecapture, true},
    {kMissingMediaRecaptureAllControl, kMissingRecaptureAll, true},
};

// The path is the caller's buffer, size characters long: it is shown at the start and overwritten
// when a new file is chosen.
struct MissingAsk {
  wchar_t* path;
  int size;
  int previousChoice;
  BOOL recaptureImpossible;
};

// Until the program's instance is set, the resources come from the executable's module.
HINSTANCE Resources() { return g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr); }

void InitMissing(HWND dialog, const MissingAsk& ask) {
  QzSetPathWithEllipsis(GetDlgItem(dialog, kMissingMediaPathControl), ask.path);
  int previous = ask.previousChoice;
  for (const ChoiceButton& b : kChoiceButtons) {
    if (!b.recapture || !ask.recaptureImpossible) continue;
    EnableWindow(GetDlgItem(dialog, b.control), FALSE);
    // A disabled button must not be ticked: if the last choice was to recapture and nothing can,
    // the dialog starts on locating the file.
    if (previous == b.choice) previous = kMissingNewPath;
  }
  // The first button of the previous choice: a new path preselects choosing one.
  int checked = kMissingMediaLocateControl;
  for (const ChoiceButton& b : kChoiceButtons) {
    if (b.choice != previous) continue;
    checked = b.control;
    break;
  }
  // Ticking one button clears the others only between the two ids given, so all the ids of the
  // group must lie from the locate control to the search control, whatever the table's order.
  CheckRadioButton(dialog, kMissingMediaLocateControl, kMissingMediaSearchControl, checked);
}

// OK: the choice of the ticked button; a new location is chosen in the open
// dialog first (cancelled there, the question stays).
void ChooseMissing(HWND dialog, const MissingAsk& ask) {
  // With no button ticked the loop runs out and the dialog stays open.
  for (const ChoiceButton& b : kChoiceButtons) {
    if (IsDlgButtonChecked(dialog, b.control) != BST_CHECKED) continue;
    if (b.choice != kMissingNewPath) {
      EndDialog(dialog, b.choice);
      return;
    }
    // Searched for: a file the user took there is the new path; otherwise the question stays.
    if (b.search) {
      // The search gets the caller's buffer itself, so no path is copied here after IDOK.
      const INT_PTR searched = MissingSearch_RunDialog(dialog, ask.path, ask.size);
      if (searched == IDOK) EndDialog(dialog, kMissingNewPath);
      return;
    }
    // A separate buffer, so that cancelling the open dialog leaves the path in question as it was.
    wchar_t chosen[MAX_PATH] = {};
    if (FileDialog_Choose(dialog, FILEDIALOG_LOCATE_MEDIA, ask.path, chosen, MAX_PATH) != S_OK) return;
    // A path longer than the caller's buffer is cut to size - 1 characters and still ends in a
    // null.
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

// The id of the button pressed is itself the answer. The text is needed only at initialisation, so
// nothing is stored in the dialog.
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

// ---- The media-error dialog ----

struct ErrorAsk {
  const wchar_t* why;
  // Shown first, then overwritten with the replacement's path.
  wchar_t* path;
  int size;
};

// What lies below the error text moves down when the text grows.
constexpr int kBelowTheErrorText[] = {kMediaErrorQuestionControl, kMediaErrorReplaceControl, kMediaErrorLeaveControl,
                                      kMediaErrorIgnoreAllControl, IDOK, IDCANCEL};

// The height the error text needs in its field's font beyond the field's own:
// its lines, each the font's height and external leading.
int ErrorTextGrowth(HWND field, const wchar_t* text) {
  RECT area{};
  GetClientRect(field, &area);
  HDC dc = GetDC(field);
  if (!dc) return 0;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0));
  // Without a font set on the field, the text is measured in the device context's default font.
  HGDIOBJ was = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  RECT measured{0, 0, area.right, 0};
  // Only the height is calculated, wrapped at the field's width. DT_NOPREFIX keeps an ampersand in
  // the message as a character instead of an underline mark.
  DrawTextW(dc, text, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  if (was) SelectObject(dc, was);
  ReleaseDC(field, dc);
  // Metrics that could not be read are still zero, and the division below would fail on them.
  if (metrics.tmHeight <= 0) return 0;
  // Rounded up to whole lines. With a font height of 13 and a leading of 1, a measured height of
  // 39 is 3 lines and needs 42 pixels; a field of 26 then grows by 16.
  const int lines = (measured.bottom + metrics.tmHeight - 1) / metrics.tmHeight;
  const int needed = lines * (metrics.tmHeight + metrics.tmExternalLeading);
  return needed > area.bottom ? needed - area.bottom : 0;
}

// Makes the field taller, moves the controls under it down and enlarges the dialog, all by the
// same amount, so the spacing between them stays. Text that fits changes nothing; the field never
// shrinks.
void GrowForTheErrorText(HWND dialog, const wchar_t* text) {
  HWND field = GetDlgItem(dialog, kMediaErrorTextControl);
  const int growth = field ? ErrorTextGrowth(field, text) : 0;
  if (growth <= 0) return;
  RECT r{};
  GetWindowRect(field, &r);
  SetWindowPos(field, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + growth, SWP_NOMOVE | SWP_NOZORDER);
  for (const int id : kBelowTheErrorText) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) continue;
    GetWindowRect(control, &r);
    // GetWindowRect gives screen coordinates, but a child window is placed in its parent's client
    // coordinates.
    POINT at{r.left, r.top};
    ScreenToClient(dialog, &at);
    SetWindowPos(control, nullptr, at.x, at.y + growth, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  GetWindowRect(dialog, &r);
  SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + growth, SWP_NOMOVE | SWP_NOZORDER);
}

// Without an owner the work area of the primary monitor is used. A dialog wider than its owner
// sticks out equally on both sides: 500 pixels over 400 start 50 to the left.
void CentreOnOwner(HWND dialog) {
  HWND owner = GetWindow(dialog, GW_OWNER);
  RECT area{}, own{};
  if (!owner || !GetWindowRect(owner, &area)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(dialog, &own);
  const int width = own.right - own.left, height = own.bottom - own.top;
  SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The order matters: growing keeps the top left corner and changes the height, so the dialog is
// centred last, at its final size.
void InitError(HWND dialog, const ErrorAsk& ask) {
  QzSetPathWithEllipsis(GetDlgItem(dialog, kMediaErrorPathControl), ask.path);
  SetDlgItemTextW(dialog, kMediaErrorTextControl, ask.why);
  GrowForTheErrorText(dialog, ask.why);
  CheckRadioButton(dialog, kMediaErrorReplaceControl, kMediaErrorIgnoreAllControl, kMediaErrorReplaceControl);
  CentreOnOwner(dialog);
}

// OK: a replacement is chosen in the open dialog first (cancelled there, the question stays).
void ChooseError(HWND dialog, const ErrorAsk& ask) {
  // The two choices that need no file end the dialog at once; only a replacement goes on to the
  // open dialog.
  if (IsDlgButtonChecked(dialog, kMediaErrorLeaveControl) == BST_CHECKED) {
    EndDialog(dialog, kMediaErrorLeaveOffline);
    return;
  }
  if (IsDlgButtonChecked(dialog, kMediaErrorIgnoreAllControl) == BST_CHECKED) {
    EndDialog(dialog, kMediaErrorIgnoreAll);
    return;
  }
  if (IsDlgButtonChecked(dialog, kMediaErrorReplaceControl) != BST_CHECKED) return;
  wchar_t chosen[MAX_PATH] = {};
  if (FileDialog_Choose(dialog, FILEDIALOG_REPLACE_MEDIA, ask.path, chosen, MAX_PATH) != S_OK) return;
  lstrcpynW(ask.path, chosen, ask.size);
  EndDialog(dialog, kMediaErrorReplaced);
}

INT_PTR CALLBACK MediaErrorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      InitError(dialog, *reinterpret_cast<const ErrorAsk*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        ChooseError(dialog, *reinterpret_cast<const ErrorAsk*>(GetWindowLongPtrW(dialog, DWLP_USER)));
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, kMediaErrorCancel);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// The format's two "%s" in turn.
std::wstring FormatTwo(std::wstring format, const wchar_t* first, const wchar_t* second) {
  // A null value goes in as empty text, and a format with fewer marks ends the loop early.
  for (const wchar_t* value : {first, second}) {
    const size_t at = format.find(L"%s");
    if (at == std::wstring::npos) break;
    format.replace(at, 2, value ? value : L"");
  }
  return format;
}

// Each question is enclosed by a pair of ControlSurface_SetModalDialog calls, 1 before and 0
// after. The closing call comes before the result is looked at, so it is made for a failed dialog
// too.
class Dialogs final : public IMissingMediaQuestions {
 public:
  int AskFoundElsewhere(const wchar_t* fileName, const wchar_t* folder) override {
    // Held in a local because the dialog receives only a pointer to its characters.
    const std::wstring text = FormatTwo(QzGetString(nullptr, IDS_FOUND_ELSEWHERE), fileName, folder);
    ControlSurface_SetModalDialog(1, 0);
    const INT_PTR answer = DialogBoxParamW(Resources(), MAKEINTRESOURCEW(kFoundElsewhereDialog), Frame_GetWindow(),
                                           &FoundElsewhereProc, reinterpret_cast<LPARAM>(text.c_str()));
    ControlSurface_SetModalDialog(0, 0);
    // A dialog that failed returns 0 or -1, and both count as a Cancel.
    return answer <= 0 ? IDCANCEL : static_cast<int>(answer);
  }
  // The path is changed only when the answer is kMissingNewPath.
  int AskMissing(wchar_t* path, int size, int previousChoice, BOOL recaptureImpossible) override {
    MissingAsk ask{path, size, previousChoice, recaptureImpossible};
    ControlSurface_SetModalDialog(1, 0);
    const INT_PTR answer = DialogBoxParamW(Resources(), MAKEINTRESOURCEW(kMissingMediaDialog), Frame_GetWindow(),
                                           &MissingProc, reinterpret_cast<LPARAM>(&ask));
    ControlSurface_SetModalDialog(0, 0);
    // A dialog that could not be made leaves the file offline rather than losing the project.
    return answer < 0 ? kMissingLeaveOffline : static_cast<int>(answer);
  }
  int AskMediaError(const wchar_t* errorText, wchar_t* path, int size) override {
    ErrorAsk ask{errorText, path, size};
    ControlSurface_SetModalDialog(1, 0);
    const INT_PTR answer = DialogBoxParamW(Resources(), MAKEINTRESOURCEW(kMediaErrorDialog), Frame_GetWindow(),
                                           &MediaErrorProc, reinterpret_cast<LPARAM>(&ask));
    ControlSurface_SetModalDialog(0, 0);
    // A dialog that could not be made is no answer: the resolution keeps the file offline and tells why.
    return static_cast<int>(answer);
  }
};

}  // namespace

// One object without state serves every caller; it is made at the first call and lives until the
// program ends, so the reference may be kept.
IMissingMediaQuestions& MissingMediaDialogs() {
  static Dialogs dialogs;
  return dialogs;
}
