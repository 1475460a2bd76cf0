/*
 * Looks for files named like the missing one while the dialog stays responsive, and writes the
 * chosen path back into the caller's buffer. One Search object, on the stack of the function that
 * runs the dialog, is shared by the dialog procedure and a worker thread. The worker walks the
 * folders and reports through posted messages: matches as heap copies, then one end message, while
 * a timer shows the folder being read. Closing stops and joins the worker before the dialog ends,
 * so the worker cannot outlive the Search object.
 */
#include "shell/files/missingsearchdialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <iterator>
#include <new>
#include <string>

#include "framework/threads.h"
#include "interchange/open/missingsearch.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "shell/app/programstate.h"
#include "shell/files/lookinbox.h"

namespace {

// The thread's news, as WM_COMMAND from this control id.
constexpr int kSearchNewsControl = 1919;
constexpr WORD kNewsEnded = 1920;       // lParam: the number of matches
constexpr WORD kNewsFirstMatch = 1921;  // lParam: its item
// A match for the list, posted with a MissingSearchMatch the dialog frees.
constexpr UINT kMatchMessage = WM_APP + 21;
constexpr UINT_PTR kStatusTimer = 10;
constexpr UINT kStatusTimerMs = 200;
constexpr int kGrowMargin = 7;  // dialog units below the status line

enum : UINT {
  IDS_LOCAL_HARD_DRIVES = 1761,  // "Local Hard Drives ("
  IDS_COLUMN_NAME = 1762,
  IDS_COLUMN_FOLDER = 1763,
  IDS_COLUMN_SIZE = 1764,
  IDS_COLUMN_TYPE = 1765,
  IDS_COLUMN_MODIFIED = 1766,
  IDS_SEARCHING = 1767,    // "Searching %s"
  IDS_FILES_FOUND = 1768,  // "%d file(s) found"
};

struct Column {
  UINT title;
  int width;
  int format;
};
constexpr Column kColumns[] = {{IDS_COLUMN_NAME, 115, LVCFMT_LEFT},
                               {IDS_COLUMN_FOLDER, 115, LVCFMT_LEFT},
                               {IDS_COLUMN_SIZE, 55, LVCFMT_RIGHT},
                               {IDS_COLUMN_TYPE, 105, LVCFMT_LEFT},
                               {IDS_COLUMN_MODIFIED, 170, LVCFMT_LEFT}};

// State of one dialog run, used by both threads. The worker reads target, lookIn and dialog
// without the lock, which works because they are set before CreateThread and left alone while it
// runs. Only current changes on one side while the other reads it, hence the lock.
struct Search final : IMissingSearchSink {
  HWND dialog = nullptr;
  // The caller's buffer, with its length in size; written only when OK takes a match.
  wchar_t* path = nullptr;
  int size = 0;
  std::wstring target, lookIn;
  CRITICAL_SECTION lock;
  std::wstring current;  // under the lock
  volatile LONG stop = 0;
  volatile LONG found = 0;
  // Null when no worker has to be joined; a new search starts only then.
  HANDLE thread = nullptr;
  bool grown = false;

  Search() { InitializeCriticalSection(&lock); }
  ~Search() { DeleteCriticalSection(&lock); }
  // Exchanging 0 for 0 changes nothing and gives an atomic read of the flag that EndThread sets
  // from the dialog's thread.
  bool Stopped() override { return InterlockedCompareExchange(&stop, 0, 0) != 0; }
  void Reading(const std::wstring& folder) override {
    EnterCriticalSection(&lock);
    current = folder;
    LeaveCriticalSection(&lock);
  }
  // Runs on the worker. The match is copied to the heap because the caller's reference need not
  // last until the dialog handles the message; once posted, the copy belongs to the dialog.
  // Posting instead of sending matters: the dialog's thread may be blocked in EndThread waiting
  // for this worker, and a sent message would then deadlock.
  void Found(const MissingSearchMatch& match) override {
    auto* posted = new (std::nothrow) MissingSearchMatch(match);
    if (!posted) return;
    if (!PostMessageW(dialog, kMatchMessage, 0, reinterpret_cast<LPARAM>(posted))) {
      delete posted;
      return;
    }
    // The increment returns the new count, so only the first posted match of a search gives 1. Its
    // news is posted after the match itself, so item 0 is handled before the dialog tries to
    // select it.
    if (InterlockedIncrement(&found) == 1)
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kSearchNewsControl, kNewsFirstMatch), 0);
  }
};

DWORD WINAPI SearchThread(void* context) {
  Thread_SetName("SearchForMediaFiles");
  auto* search = static_cast<Search*>(context);
  int matches = 0;
  const HRESULT hr = MissingSearch_Walk(MissingSearch_Roots(search->lookIn.c_str()), search->target.c_str(), search,
                                        &matches);
  // Empties the current folder before the end news, so that a late timer tick finds nothing to
  // show and leaves the final count on the status line.
  search->Reading(L"");
  PostMessageW(search->dialog, WM_COMMAND, MAKEWPARAM(kSearchNewsControl, kNewsEnded), matches);
  return SUCCEEDED(hr) ? 1 : 0;
}

HINSTANCE MissingSearchDialogResources() { return g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr); }

// The part after the last slash of either kind: "D:\Clips\a.dv" gives "a.dv". A path without a
// slash comes back whole, and null gives an empty string.
std::wstring FileNameOf(const wchar_t* path) {
  const std::wstring text = path ? path : L"";
  const size_t slash = text.find_last_of(L"\\/");
  return slash == std::wstring::npos ? text : text.substr(slash + 1);
}

void AddColumns(HWND list) {
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
    // A local copy, because pszText wants a writable buffer that lives through the insert call.
    std::wstring title = QzGetString(nullptr, kColumns[i].title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = kColumns[i].format;
    column.cx = kColumns[i].width;
    column.pszText = title.data();
    column.iSubItem = i;
    ListView_InsertColumn(list, i, &column);
  }
  SHFILEINFOW info{};
  // With SHGFI_USEFILEATTRIBUTES the name need not exist on disk. The call returns the system's
  // small image list, which is what makes the icon indexes that AddMatch gets from the shell valid
  // in this list.
  const auto images = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L".dv", FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  if (images) ListView_SetImageList(list, images, LVSIL_SMALL);
}

// Short date and time without seconds in the user's locale, converted from UTC to local time
// first; empty if the time cannot be converted.
std::wstring ModifiedText(const FILETIME& written) {
  FILETIME local{};
  SYSTEMTIME time{};
  if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &time)) return L"";
  wchar_t date[64] = {}, clock[64] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 64);
  GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, 64);
  return std::wstring(date) + L" " + clock;
}

void AddMatch(HWND list, const MissingSearchMatch& match) {
  SHFILEINFOW info{};
  SHGetFileInfoW(match.name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                 SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_SMALLICON);
  std::wstring name = match.name;
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  // Asks for the end of the list, but the later columns use the index the insert returns, which is
  // where the item really went.
  item.iItem = ListView_GetItemCount(list);
  item.pszText = name.data();
  item.iImage = info.iIcon;
  const int index = ListView_InsertItem(list, &item);
  if (index < 0) return;
  wchar_t size[32];
  // Rounds up to whole kilobytes: 1 byte shows as 1 KB, 1024 as 1 KB, 1025 as 2 KB, and an empty
  // file as 0 KB.
  QzCchPrintF(size, 32, 0, L"%I64d KB", (match.size + 1023) / 1024);
  std::wstring folder = match.folder, modified = ModifiedText(match.modified);
  ListView_SetItemText(list, index, 1, folder.data());
  ListView_SetItemText(list, index, 2, size);
  ListView_SetItemText(list, index, 3, info.szTypeName);
  ListView_SetItemText(list, index, 4, modified.data());
}

// Matches posted before the thread ended and not yet listed.
void DropPendingMatches(HWND dialog) {
  // The messages carry heap objects, so each one removed must also be deleted. This is complete
  // only after the worker has ended; before that, another match could still arrive.
  MSG message;
  while (PeekMessageW(&message, dialog, kMatchMessage, kMatchMessage, PM_REMOVE))
    delete reinterpret_cast<MissingSearchMatch*>(message.lParam);
}

// The thread told to stop and waited for: it only posts to the dialog, so
// it ends at its next entry.
void EndThread(HWND dialog, Search* search) {
  // The flag has to be set before the wait, or the wait would last for the whole walk. Clearing
  // the handle afterwards lets a second call, as when Close follows Stop, skip the join.
  InterlockedExchange(&search->stop, 1);
  if (search->thread) {
    WaitForSingleObject(search->thread, INFINITE);
    CloseHandle(search->thread);
    search->thread = nullptr;
  }
  KillTimer(dialog, kStatusTimer);
}

void SetDefault(HWND dialog, int control) { SendMessageW(dialog, DM_SETDEFID, control, 0); }

// The list and the status line appear below the rest on the first search.
void Grow(HWND dialog, Search* search) {
  // The window grows once per dialog run; later searches reuse the space.
  if (search->grown) return;
  search->grown = true;
  RECT status{}, frame{}, margin{0, 0, 0, kGrowMargin};
  GetWindowRect(GetDlgItem(dialog, kSearchStatusControl), &status);
  GetWindowRect(dialog, &frame);
  // Turns the margin from dialog units into pixels, which depend on the dialog's font.
  MapDialogRect(dialog, &margin);
  RECT client{};
  GetClientRect(dialog, &client);
  POINT bottom{0, status.bottom};
  ScreenToClient(dialog, &bottom);
  // Pixels missing below the status line. With its bottom at 400, a margin of 12 and a client
  // height of 300, the window grows by 112. Adding this to the outer height is enough, since the
  // frame keeps its thickness.
  const int grow = bottom.y + margin.bottom - client.bottom;
  if (grow > 0)
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(GetDlgItem(dialog, kSearchListControl), SW_SHOW);
  ShowWindow(GetDlgItem(dialog, kSearchStatusControl), SW_SHOW);
}

// Must run with no worker alive: it rewrites strings the worker reads and resets the flags with
// plain stores. The buttons switch to the running state first, and SearchEnded switches them back,
// also when the thread cannot be created.
void StartSearch(HWND dialog, Search* search) {
  EnableWindow(GetDlgItem(dialog, kSearchNowControl), FALSE);
  EnableWindow(GetDlgItem(dialog, kSearchLookInControl), FALSE);
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  EnableWindow(GetDlgItem(dialog, kSearchStopControl), TRUE);
  SetDefault(dialog, kSearchStopControl);
  Grow(dialog, search);
  SetDlgItemTextW(dialog, kSearchStatusControl, L"");
  ListView_DeleteAllItems(GetDlgItem(dialog, kSearchListControl));
  wchar_t lookIn[MAX_PATH] = {};
  GetDlgItemTextW(dialog, kSearchLookInControl, lookIn, MAX_PATH);
  search->lookIn = lookIn;
  search->stop = 0;
  search->found = 0;
  search->dialog = dialog;
  DWORD id = 0;
  search->thread = CreateThread(nullptr, 0, &SearchThread, search, 0, &id);
  if (!search->thread) {
    // No thread: the search ends at once with nothing found.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kSearchNewsControl, kNewsEnded), 0);
    return;
  }
  SetTimer(dialog, kStatusTimer, kStatusTimerMs, nullptr);
}

// Handles the worker's end news. The handle is already null here if Stop joined the worker or the
// thread was never created, and then there is nothing to wait for.
void SearchEnded(HWND dialog, Search* search, int matches) {
  if (search->thread) {
    WaitForSingleObject(search->thread, INFINITE);  // it has posted its last news
    CloseHandle(search->thread);
    search->thread = nullptr;
  }
  KillTimer(dialog, kStatusTimer);
  MSG message;
  // Matches still in the queue are listed, not dropped as they are when the dialog closes.
  while (PeekMessageW(&message, dialog, kMatchMessage, kMatchMessage, PM_REMOVE)) {
    auto* match = reinterpret_cast<MissingSearchMatch*>(message.lParam);
    AddMatch(GetDlgItem(dialog, kSearchListControl), *match);
    delete match;
  }
  wchar_t text[64];
  QzCchPrintF(text, 64, 0, QzGetString(nullptr, IDS_FILES_FOUND), matches);
  SetDlgItemTextW(dialog, kSearchStatusControl, text);
  EnableWindow(GetDlgItem(dialog, kSearchNowControl), TRUE);
  EnableWindow(GetDlgItem(dialog, kSearchLookInControl), TRUE);
  EnableWindow(GetDlgItem(dialog, kSearchStopControl), FALSE);
  // With matches found, the default button stays as the earlier messages left it.
  if (matches == 0) SetDefault(dialog, kSearchNowControl);
}

// OK: the selected match's full path; without a selection nothing happens.
bool TakeSelected(HWND dialog, Search* search) {
  HWND list = GetDlgItem(dialog, kSearchListControl);
  const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  if (selected < 0) return false;
  wchar_t name[MAX_PATH] = {}, folder[MAX_PATH] = {};
  ListView_GetItemText(list, selected, 0, name, MAX_PATH);
  ListView_GetItemText(list, selected, 1, folder, MAX_PATH);
  // Joins the two columns with one backslash: "D:\Clips" and "a.dv" give "D:\Clips\a.dv", while a
  // folder of "D:\" gets no second one.
  std::wstring full = folder;
  if (!full.empty() && full.back() != L'\\') full += L'\\';
  full += name;
  // Leaves room for the terminator: a buffer of 260 takes 259 characters. A longer path is
  // refused, not cut, and the dialog stays open.
  if (static_cast<int>(full.size()) >= search->size) return false;
  lstrcpynW(search->path, full.c_str(), search->size);
  return true;
}

// The order matters. The worker is joined first so that it can post nothing more, then the queued
// matches are freed, and only then does the dialog end; destroying the window would discard the
// messages without deleting what they carry.
void Close(HWND dialog, Search* search, INT_PTR result) {
  EndThread(dialog, search);
  DropPendingMatches(dialog);
  EndDialog(dialog, result);
}

INT_PTR CALLBACK SearchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      search = reinterpret_cast<Search*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      search->dialog = dialog;
      SetDlgItemTextW(dialog, kSearchNameControl, search->target.c_str());
      LookInBox_Fill(GetDlgItem(dialog, kSearchLookInControl), QzGetString(nullptr, IDS_LOCAL_HARD_DRIVES));
      AddColumns(GetDlgItem(dialog, kSearchListControl));
      EnableWindow(GetDlgItem(dialog, kSearchStopControl), FALSE);
      EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
      SetDefault(dialog, kSearchNowControl);
      SetFocus(GetDlgItem(dialog, kSearchLookInControl));
      // FALSE because the focus was set here; TRUE would let the dialog manager move it to its own
      // choice.
      return FALSE;
    }
    case kMatchMessage: {
      auto* match = reinterpret_cast<MissingSearchMatch*>(lParam);
      if (match) AddMatch(GetDlgItem(dialog, kSearchListControl), *match);
      delete match;
      return TRUE;
    }
    // Can arrive while the controls are being created, before WM_INITDIALOG has stored the Search
    // pointer, so this case must not use it.
    case WM_MEASUREITEM:
      if (LookInBox_Measure(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam), kSearchLookInControl)) {
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      break;
    case WM_DRAWITEM:
      if (LookInBox_Draw(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), kSearchLookInControl)) {
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      break;
    case WM_TIMER:
      if (wParam == kStatusTimer && search) {
        EnterCriticalSection(&search->lock);
        // Copied under the lock, with the text set after leaving it, so the worker is not held up
        // while the window repaints.
        const std::wstring current = search->current;
        LeaveCriticalSection(&search->lock);
        if (!current.empty()) {
          std::wstring text = QzGetString(nullptr, IDS_SEARCHING);
          // The folder is put in place of "%s" by a string replace, so no fixed buffer limits its
          // length.
          if (const size_t at = text.find(L"%s"); at != std::wstring::npos) text.replace(at, 2, current);
          SetDlgItemTextW(dialog, kSearchStatusControl, text.c_str());
        }
      }
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom != static_cast<UINT_PTR>(kSearchListControl)) break;
      // A double-click on empty space reports item -1 and is ignored. Posting IDOK takes the same
      // route as the button.
      if (header->code == NM_DBLCLK && reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem >= 0)
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      if (header->code == LVN_KEYDOWN && reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == VK_RETURN)
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      if (header->code == LVN_ITEMCHANGED)
        EnableWindow(GetDlgItem(dialog, IDOK), ListView_GetSelectedCount(GetDlgItem(dialog, kSearchListControl)) > 0);
      break;
    }
    case WM_COMMAND:
      if (!search) break;
      switch (LOWORD(wParam)) {
        case kSearchNowControl:
          if (!search->thread) StartSearch(dialog, search);
          return TRUE;
        case kSearchStopControl:
          // Blocks until the worker has stopped. Its end message is then still in the queue, and
          // SearchEnded restores the controls when it arrives.
          EndThread(dialog, search);
          // The thread posted its end before it ended: that message shows the end state.
          SetDefault(dialog, kSearchNowControl);
          return TRUE;
        case kSearchNewsControl:
          if (HIWORD(wParam) == kNewsFirstMatch) {
            HWND list = GetDlgItem(dialog, kSearchListControl);
            SetFocus(list);
            ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
            SetDefault(dialog, IDOK);
          } else if (HIWORD(wParam) == kNewsEnded) {
            SearchEnded(dialog, search, static_cast<int>(lParam));
          }
          return TRUE;
        case IDOK:
          if (TakeSelected(dialog, search)) Close(dialog, search, IDOK);
          return TRUE;
        case IDCANCEL:
          Close(dialog, search, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

INT_PTR MissingSearch_RunDialog(HWND owner, wchar_t* path, int size) {
  // Refuses a buffer shorter than MAX_PATH before any window opens.
  if (!path || size < MAX_PATH) return IDCANCEL;
  Search search;
  search.path = path;
  search.size = size;
  search.target = FileNameOf(path);
  const INT_PTR result = DialogBoxParamW(MissingSearchDialogResources(), MAKEINTRESOURCEW(kMissingSearchDialog), owner, &SearchProc,
                                         reinterpret_cast<LPARAM>(&search));
  // A dialog that could not be created returns 0 or -1, which the caller sees as IDCANCEL.
  return result == IDOK ? IDOK : IDCANCEL;
}
