/*
 * Builds a small modal dialog in memory, shows an event's takes in its list box and hands the
 * picked rows back as numbers. TakeChooser_Run lays out the controls and passes a ChooserState to
 * ChooserProc, which calls Fill at start and Collect on OK. The forDelete flag decides the row
 * numbering, the selection style and the texts, so the code that counts, names and reads the rows
 * has to agree on it.
 */
#include "timeline/edit/openers/takechooser.h"

#include "kernel/text/qzlang.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

// Dialog units. The list ends at 20 + 82 = 102 and the buttons start at 130 - 21 = 109, so a
// change of height stretches the list and keeps the gap of 7.
constexpr short kWidth = 180, kHeight = 130;
constexpr int kTextChars = 300;

// Lives on TakeChooser_Run's stack for the modal run; `at` is in screen coordinates by then, and
// `chosen` is the caller's vector.
struct ChooserState {
  const QZEVENT* event;
  BOOL forDelete;
  POINT at;
  std::vector<int>* chosen;
};

const wchar_t* Text(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

// Three takes give four rows when choosing, with "(None)" first, and three when deleting.
int EntryCount(const ChooserState& s) {
  return Event_GetTakeCount(s.event) + (s.forDelete ? 0 : 1);
}

void Fill(HWND dialog, const ChooserState& s) {
  HWND list = GetDlgItem(dialog, kTakeChooserList);
  wchar_t text[kTextChars];
  for (int i = 0; i < EntryCount(s); ++i) {
    TakeChooser_EntryText(s.event, s.forDelete, i, text, kTextChars);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // Active take 2 is row 3, because "(None)" shifts the takes by one. Deleting starts with nothing
  // selected.
  if (!s.forDelete) SendMessageW(list, LB_SETCURSEL, Event_GetActiveTakeIndex(s.event) + 1, 0);
}

void Collect(HWND dialog, const ChooserState& s) {
  HWND list = GetDlgItem(dialog, kTakeChooserList);
  s.chosen->clear();
  for (int i = 0; i < EntryCount(s); ++i) {
    // LB_GETSEL gives -1 on an error, hence the test for above 0. With no selection LB_GETCURSEL
    // gives -1, which matches no row and leaves the result empty.
    const bool on = s.forDelete ? SendMessageW(list, LB_GETSEL, i, 0) > 0 : SendMessageW(list, LB_GETCURSEL, 0, 0) == i;
    if (on) s.chosen->push_back(i);
  }
}

INT_PTR CALLBACK ChooserProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* s = reinterpret_cast<ChooserState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      s = reinterpret_cast<ChooserState*>(lparam);
      Fill(dialog, *s);
      SetWindowPos(dialog, nullptr, s->at.x, s->at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      SetFocus(GetDlgItem(dialog, kTakeChooserList));
      // FALSE keeps the focus just set on the list; TRUE would let the dialog manager move it.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || (LOWORD(wparam) == kTakeChooserList && HIWORD(wparam) == LBN_DBLCLK)) {
        Collect(dialog, *s);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void TakeChooser_EntryText(const QZEVENT* event, BOOL forDelete, int entry, wchar_t* text, int capacity) {
  if (!forDelete && entry == 0) {
    lstrcpynW(text, Text(IDS_TAKE_NONE, L"(None)"), capacity);
    return;
  }
  const QZTAKE* take = Event_GetTake(event, forDelete ? entry : entry - 1);
  lstrcpynW(text, take && take->name && *take->name ? take->name : Text(IDS_TAKE_UNNAMED, L"<Unnamed Take>"),
            capacity);
}

bool TakeChooser_Run(HWND owner, POINT at, const QZEVENT* event, BOOL forDelete, std::vector<int>* chosen) {
  if (!event || !chosen) return false;
  const wchar_t* title = forDelete ? Text(IDS_DELETE_TAKES_TITLE, L"Delete Takes") : Text(IDS_CHOOSE_TAKE_TITLE, L"Take Chooser");
  const wchar_t* prompt =
      forDelete ? Text(IDS_DELETE_TAKES_PROMPT, L"Delete take(s):") : Text(IDS_CHOOSE_TAKE_PROMPT, L"Choose active take:");
  DialogTemplateBuilder builder(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, kWidth, kHeight, title);
  builder.Add(L"Static", prompt, kTakeChooserPrompt, SS_LEFT | WS_VISIBLE, 7, 7, kWidth - 14, 10);
  // No LBS_SORT: a row's position is its entry number. LBS_NOTIFY is what delivers the double
  // click that ChooserProc takes as OK.
  const DWORD listStyle = WS_BORDER | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                          (forDelete ? LBS_EXTENDEDSEL : 0);
  builder.Add(L"ListBox", L"", kTakeChooserList, listStyle, 7, 20, kWidth - 14, kHeight - 48);
  builder.Add(L"Button", L"OK", IDOK, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, kWidth - 118, kHeight - 21, 52, 14);
  builder.Add(L"Button", L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, kWidth - 59, kHeight - 21, 52,
              14);
  const DLGTEMPLATE* dialogTemplate = builder.Template();
  if (!dialogTemplate) return false;
  if (owner) ClientToScreen(owner, &at);
  ChooserState state{event, forDelete, at, chosen};
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate, owner, ChooserProc,
                                                 reinterpret_cast<LPARAM>(&state));
  // A dialog that could not be created (-1) reads as a cancel, and `chosen` is then untouched.
  return result == IDOK;
}
