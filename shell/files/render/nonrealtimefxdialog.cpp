/*
 * Lets the user edit an audio graph's plug-in chain in a modal dialog and answers how to go on:
 * choose a format, take the default one, or cancel. Adding and removing act on the caller's graph
 * at once and are committed one by one, so Cancel does not undo them. After either step FillChain
 * reads the chain back from the graph. g_open holds the window while it is up, which limits the
 * dialog to one at a time.
 */
#include "shell/files/render/nonrealtimefxdialog.h"

#include <string>
#include <vector>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/text/qzlang.h"
#include "shell/app/programstate.h"

namespace {

constexpr UINT kDialogHint = 1932;
constexpr int kDialogLeft = 10, kDialogTop = 10;

// Lives on the stack of NonRealTimeFxDlg_Run, which is enough because the modal call returns only
// after the dialog is gone. An index into classes is also the row in the plug-in list, so that
// list must keep the order in which it was filled.
struct NonRealTimeFxDialogDialogState {
  QZEVENT* event;
  CQzAudioGraph* graph;
  std::vector<QZPLUGINNODE> classes;
};

HWND g_open = nullptr;

// The graph's plug-ins in chain order.
void FillChain(HWND dialog, NonRealTimeFxDialogDialogState* s) {
  HWND list = GetDlgItem(dialog, IDC_NONREALTIME_CHAIN);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  CQzAudioFilterEnum* walk = nullptr;
  if (FAILED(s->graph->EnumFilters(&walk)) || !walk) return;
  IQzAudioFilter* filter = nullptr;
  ULONG got = 0;
  while (walk->Next(1, &filter, &got) == S_OK && got == 1) {
    // Position filters are left out, so a row number counts only the other filters. RemoveChosen
    // has to skip the same ones to find the right effect.
    if (!filter->IsPositionFilter())
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(filter->GetName()));
    filter->Release();
  }
  walk->Release();
  EnableWindow(GetDlgItem(dialog, IDC_NONREALTIME_REMOVE), SendMessageW(list, LB_GETCOUNT, 0, 0) > 0);
}

void AddChosen(HWND dialog, NonRealTimeFxDialogDialogState* s) {
  const LRESULT i = SendDlgItemMessageW(dialog, IDC_NONREALTIME_PLUGINS, LB_GETCURSEL, 0, 0);
  if (i == LB_ERR || size_t(i) >= s->classes.size()) return;
  const QZPLUGINNODE& node = s->classes[size_t(i)];
  // Commit runs only after a successful add; the chain is listed again in both cases.
  if (SUCCEEDED(s->graph->AddByClassId(node.id, node.name, -1))) s->graph->Commit();
  FillChain(dialog, s);
}

// Removes the chosen effect (the n-th plug-in of the chain).
void RemoveChosen(HWND dialog, NonRealTimeFxDialogDialogState* s) {
  const LRESULT chosen = SendDlgItemMessageW(dialog, IDC_NONREALTIME_CHAIN, LB_GETCURSEL, 0, 0);
  if (chosen == LB_ERR) return;
  CQzAudioFilterEnum* walk = nullptr;
  if (FAILED(s->graph->EnumFilters(&walk)) || !walk) return;
  IQzAudioFilter* filter = nullptr;
  ULONG got = 0;
  LRESULT n = 0;
  IQzAudioFilter* found = nullptr;
  while (!found && walk->Next(1, &filter, &got) == S_OK && got == 1) {
    // The count advances only for filters that are not position filters. In a chain of position
    // filter, A, position filter, B, row 1 is B. The match leaves through continue, which skips
    // the Release below and keeps its reference until it has been removed from the graph.
    if (!filter->IsPositionFilter() && n++ == chosen) {
      found = filter;
      continue;
    }
    filter->Release();
  }
  // The enumerator is let go before the graph is changed, so no walk is open during the removal.
  walk->Release();
  if (found) {
    s->graph->RemoveFilter(found);
    s->graph->Commit();
    found->Release();
  }
  FillChain(dialog, s);
}

INT_PTR CALLBACK NonRealTimeFxDialogDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  NonRealTimeFxDialogDialogState* s = reinterpret_cast<NonRealTimeFxDialogDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<NonRealTimeFxDialogDialogState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      g_open = dialog;
      SetWindowPos(dialog, nullptr, kDialogLeft, kDialogTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      QzPlugIn_GetClasses(&s->classes);
      for (const QZPLUGINNODE& node : s->classes)
        SendDlgItemMessageW(dialog, IDC_NONREALTIME_PLUGINS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node.name));
      if (!s->classes.empty()) SendDlgItemMessageW(dialog, IDC_NONREALTIME_PLUGINS, LB_SETCURSEL, 0, 0);
      EnableWindow(GetDlgItem(dialog, IDC_NONREALTIME_ADD), !s->classes.empty());
      const wchar_t* hint = QzGetString(nullptr, kDialogHint);
      if (hint && *hint) SetDlgItemTextW(dialog, IDC_NONREALTIME_STATUS, hint);
      FillChain(dialog, s);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_NONREALTIME_PLUGINS:
          if (HIWORD(wParam) == LBN_DBLCLK) AddChosen(dialog, s);
          return TRUE;
        case IDC_NONREALTIME_ADD:
          AddChosen(dialog, s);
          return TRUE;
        case IDC_NONREALTIME_REMOVE:
          RemoveChosen(dialog, s);
          return TRUE;
        case IDOK:
          EndDialog(dialog, kNonRealTimeFxChooseFormat);
          return TRUE;
        case IDC_NONREALTIME_DEFAULT:
          EndDialog(dialog, kNonRealTimeFxDefaultFormat);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, kNonRealTimeFxCancelled);
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      // Cleared here rather than at the EndDialog calls, so every way of closing the window frees
      // the slot for the next run.
      if (g_open == dialog) g_open = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int NonRealTimeFxDlg_Run(HWND owner, QZEVENT* event, CQzAudioGraph* graph) {
  // A call while the dialog is open closes it instead of opening a second one: the posted IDCANCEL
  // ends the first run as cancelled, and this call reports the same. This is tested before the
  // graph, so it works with a null graph too.
  if (g_open) {
    PostMessageW(g_open, WM_COMMAND, IDCANCEL, 0);
    return kNonRealTimeFxCancelled;
  }
  if (!graph) return kNonRealTimeFxCancelled;
  NonRealTimeFxDialogDialogState state{event, graph, {}};
  HINSTANCE instance = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
  const INT_PTR answer = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_NONREALTIME_FX), owner, NonRealTimeFxDialogDialogProc,
                                         reinterpret_cast<LPARAM>(&state));
  // Other values, including the 0 or -1 of a dialog that failed to open, are turned into the
  // cancelled answer.
  return answer == kNonRealTimeFxChooseFormat || answer == kNonRealTimeFxDefaultFormat ? int(answer)
                                                                                        : kNonRealTimeFxCancelled;
}

// Null while no dialog is open.
HWND NonRealTimeFxDlg_Window() { return g_open; }
