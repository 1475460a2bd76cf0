// The extraction dialog of the drive library: the drive to read from, the
// tracks of the disc in it with check boxes (all checked at first), Refresh
// to read the drive again once a disc is in, and Extract.
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "disc/drivelib/daex.h"
#include "disc/drivelib/dialoghelp.h"
#include "disc/drivelib/discanswers.h"
#include "disc/drivelib/imagerecorder.h"
#include "kernel/vocabulary/results.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

// Lets the user pick tracks in one modal dialog and leaves the outcome in the caller's block.
// QzDAEX_Dialog builds the template in memory and passes the procedure a state on its own stack,
// which outlives the dialog because the call is modal. The start, a new drive choice, Refresh and
// a device notice lead to ShowDisc, which rewrites the block's disc and the list together. Row i
// therefore stands for toc.tracks[i], and Extract relies on that match to turn checked rows into
// track numbers.
enum : WORD {
  kDriveLabel = 1000,
  kDriveCombo = 1001,
  kTrackList = 1010,
  kDiscText = 1011,
  kRefresh = 1012,
};

constexpr wchar_t kDaexDialogTitle[] = L"Extract Audio from CD";
constexpr wchar_t kNoDiscText[] = L"There is no audio CD in the drive. Insert one and press Refresh.";
constexpr int64_t kDaexDialogSectorsPerSecond = 75;

// The block is the caller's and only borrowed. The drives stand in the combo box's order, so a
// combo index is also an index here.
struct DaexDialogDialogState {
  QzDaexParams* params;
  std::vector<ImageRecorder> drives;
};

// Minutes, seconds and left-over sectors: 13,610 sectors are 181 seconds and 35 sectors, shown as
// "03:01.35". Minutes do not roll over into hours.
std::wstring LengthText(int64_t sectors) {
  wchar_t text[32];
  _snwprintf(text, 32, L"%02lld:%02lld.%02lld", static_cast<long long>(sectors / kDaexDialogSectorsPerSecond / 60),
             static_cast<long long>(sectors / kDaexDialogSectorsPerSecond % 60), static_cast<long long>(sectors % kDaexDialogSectorsPerSecond));
  text[31] = 0;
  return text;
}

void AddColumn(HWND list, int index, const wchar_t* text, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<wchar_t*>(text);
  column.cx = width;
  SendMessageW(list, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

void SetCell(HWND list, int item, int sub, const std::wstring& text) {
  LVITEMW cell{};
  cell.iSubItem = sub;
  cell.pszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(list, LVM_SETITEMTEXTW, item, reinterpret_cast<LPARAM>(&cell));
}

// Reads the chosen drive's disc into the block and the list.
void ShowDisc(HWND dialog, DaexDialogDialogState* state) {
  HWND list = GetDlgItem(dialog, kTrackList);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  const LRESULT chosen = SendDlgItemMessageW(dialog, kDriveCombo, CB_GETCURSEL, 0, 0);
  QzDaexParams* params = state->params;
  // Emptied before the read, so that without a chosen drive the former disc's tracks do not stay
  // in the block.
  params->toc = CdToc{};
  HRESULT hr = kDiscE_NoMedium;
  if (chosen >= 0 && size_t(chosen) < state->drives.size()) {
    params->drive = state->drives[size_t(chosen)].folder;
    hr = ImageRecorder_ReadToc(params->drive, &params->toc);
  }
  // Whatever a failed read left behind is dropped, which keeps the block in step with the empty
  // list and the disabled Extract button.
  if (FAILED(hr)) params->toc = CdToc{};
  for (size_t i = 0; i < params->toc.tracks.size(); ++i) {
    const CdTocTrack& t = params->toc.tracks[i];
    wchar_t number[8];
    _snwprintf(number, 8, L"%d", t.number);
    number[7] = 0;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(i);
    item.pszText = number;
    item.lParam = t.number;
    // The row must exist before SetCell can fill its other columns, as LVM_SETITEMTEXTW inserts
    // none.
    const int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    SetCell(list, at, 1, LengthText(t.sectors));
    SetCell(list, at, 2, t.title);
    ListView_SetCheckState(list, at, TRUE);
  }
  wchar_t summary[96];
  if (params->toc.tracks.empty()) {
    // Only a bad image gets its own text; other failures, and a disc without audio tracks, are
    // shown as a missing audio CD.
    lstrcpynW(summary, hr == QZ_E_DISC_BADIMAGE ? L"The disc in the drive cannot be read." : kNoDiscText, 96);
  } else {
    _snwprintf(summary, 96, L"%u audio tracks, %s", static_cast<unsigned>(params->toc.tracks.size()),
               LengthText(params->toc.leadOutSector).c_str());
    summary[95] = 0;
  }
  SetDlgItemTextW(dialog, kDiscText, summary);
  // This looks at the disc, not at the check marks: the user can still press Extract with every
  // track unchecked.
  EnableWindow(GetDlgItem(dialog, IDOK), !params->toc.tracks.empty());
}

INT_PTR CALLBACK DaexDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<DaexDialogDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<DaexDialogDialogState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      HWND drives = GetDlgItem(dialog, kDriveCombo);
      int chosen = 0;
      for (size_t i = 0; i < state->drives.size(); ++i) {
        SendMessageW(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(state->drives[i].name.c_str()));
        // Folders are compared without regard to case; if the remembered drive is gone, the first
        // one stays chosen.
        if (lstrcmpiW(state->drives[i].folder.c_str(), state->params->drive.c_str()) == 0) chosen = static_cast<int>(i);
      }
      // Setting the selection by message sends no CBN_SELCHANGE, hence the explicit ShowDisc at
      // the end of this case.
      SendMessageW(drives, CB_SETCURSEL, chosen, 0);
      HWND list = GetDlgItem(dialog, kTrackList);
      // The check box style has to be on before ShowDisc adds rows and checks them.
      SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                   LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
      AddColumn(list, 0, L"Track", 60);
      AddColumn(list, 1, L"Length", 70);
      AddColumn(list, 2, L"Title", 220);
      ShowDisc(dialog, state);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kDriveCombo && HIWORD(wParam) == CBN_SELCHANGE) {
        ShowDisc(dialog, state);
        return TRUE;
      }
      if (LOWORD(wParam) == kRefresh) {
        ShowDisc(dialog, state);
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK) {
        HWND list = GetDlgItem(dialog, kTrackList);
        state->params->chosenTracks.clear();
        const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        // Track numbers are stored, not rows: with tracks 1, 2 and 5 listed and the second row
        // unchecked, the block gets 1 and 5.
        for (int i = 0; i < count; ++i)
          if (ListView_GetCheckState(list, i) && size_t(i) < state->params->toc.tracks.size())
            state->params->chosenTracks.push_back(state->params->toc.tracks[size_t(i)].number);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == kDiscDialogHelpButton) {
        DiscDialog_AskHelp(dialog, state->params->helpContext);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    case WM_HELP:
      // F1 anywhere in the dialog: the dialog's topic.
      DiscDialog_AskHelp(dialog, state ? state->params->helpContext : 0);
      return TRUE;
    case WM_DEVICECHANGE:
      // A disc put in or taken out: the drive is read again.
      ShowDisc(dialog, state);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

// Old picks are cleared first, so a cancelled dialog leaves none. The block's drive and toc follow
// what the user looked at and change even on a cancel. Installed answers take the dialog's place
// entirely.
HRESULT QzDAEX_Dialog(HWND owner, QzDaexParams* params) {
  if (!params) return E_POINTER;
  params->chosenTracks.clear();
  if (IDiscAnswers* answers = Disc_Answers()) return answers->AnswerExtractDialog(params);
  const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
  // The list view's window class must be registered before the dialog is created, or its creation
  // fails.
  InitCommonControlsEx(&classes);
  DaexDialogDialogState state{params, ImageRecorder_List()};
  DialogTemplateBuilder layout(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 300, 190, kDaexDialogTitle);
  layout.Add(L"Static", L"&Drive:", kDriveLabel, SS_LEFT | WS_VISIBLE, 7, 9, 40, 8);
  layout.Add(L"ComboBox", L"", kDriveCombo, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL | WS_VISIBLE, 50, 7, 185, 80);
  layout.Add(L"Button", L"&Refresh", kRefresh, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 239, 6, 54, 14);
  layout.Add(WC_LISTVIEWW, L"", kTrackList, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7, 26,
             286, 122);
  layout.Add(L"Static", L"", kDiscText, SS_LEFT | WS_VISIBLE, 7, 153, 286, 8);
  // Extract and Cancel, then Help at the right where the dialog has a topic.
  const short help = params->helpContext ? 57 : 0;
  // With a help topic Extract and Cancel move 57 units left, from 182 and 239 to 125 and 182,
  // which frees 239 for Help.
  layout.Add(L"Button", L"&Extract", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, short(182 - help), 169, 54, 14);
  layout.Add(L"Button", L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, short(239 - help), 169, 54, 14);
  if (help)
    layout.Add(L"Button", L"&Help", kDiscDialogHelpButton, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 239, 169, 54, 14);
  if (layout.Failed() || !layout.Template()) return E_OUTOFMEMORY;
  const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.Template(), owner, &DaexDialogProc,
                                                 reinterpret_cast<LPARAM>(&state));
  if (answer == -1) return HRESULT_FROM_WIN32(GetLastError());
  // Extract with nothing checked counts as a cancel, so S_OK guarantees at least one chosen track.
  if (answer != IDOK || params->chosenTracks.empty()) return QZ_E_CANCELLED;
  return S_OK;
}
