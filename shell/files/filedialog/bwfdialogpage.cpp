/*
 * Runs the page that the broadcast-wave import dialog adds to the system's open dialog. The hook
 * fills the combos from the options in the page state when the dialog starts, writes a new choice
 * straight back to those options, and describes the selected file when the selection changes. What
 * it does not answer itself goes on to the open page's hook, which also stores the state pointer
 * that the combo commands read later. A size change only queues a layout, which is applied when
 * the layout message arrives.
 */
#include "shell/files/filedialog/bwfdialogpage.h"

#include <commdlg.h>

#include <cstdio>
#include <iterator>

#include "interchange/bwf/bwfchunk.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzstringellipsis.h"
#include "shell/files/filedialog/fileinfopane.h"
#include "shell/files/filedialog/pagelayout.h"

namespace {

constexpr UINT IDS_BWF_TYPE = 18314;  // Broadcast Wave

struct OptionEntry {
  int value;
  UINT text;
};
constexpr OptionEntry kArrangements[] = {{kBwfAcrossTracks, 18311}, {kBwfAcrossTime, 18310}};
constexpr OptionEntry kOrders[] = {{kBwfByTimeStamp, 18323}, {kBwfByName, 18324}};
constexpr OptionEntry kPlacements[] = {{kBwfRulerTime, 18326}, {kBwfRelativeToCursor, 18327}};

// Null until the open page's hook has stored the pointer during WM_INITDIALOG, so callers must
// check it.
BwfDialogPageState* BwfStateOf(HWND page) { return reinterpret_cast<BwfDialogPageState*>(GetWindowLongPtrW(page, DWLP_USER)); }

// Each row carries its option value as item data, so reading the choice back depends neither on
// the row's position nor on its text. A value that matches no entry leaves the first row selected.
template <size_t N>
void FillOptionCombo(HWND page, int id, const OptionEntry (&entries)[N], int chosen) {
  HWND combo = GetDlgItem(page, id);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  LRESULT selected = 0;
  for (const OptionEntry& e : entries) {
    const wchar_t* text = QzGetString(nullptr, e.text);
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : L""));
    if (at < 0) continue;
    SendMessageW(combo, CB_SETITEMDATA, at, e.value);
    if (e.value == chosen) selected = at;
  }
  SendMessageW(combo, CB_SETCURSEL, selected, 0);
}

// Returns the item data that FillOptionCombo attached, or 0 when no row is selected (CB_GETCURSEL
// then gives CB_ERR, which is -1).
int ChosenOption(HWND page, int id) {
  HWND combo = GetDlgItem(page, id);
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  return at < 0 ? 0 : static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, at, 0));
}

// The track order means something only when each file gets a track of its own.
void EnableTrackOrder(HWND page, const BwfDialogPageState& state) {
  const bool acrossTracks = state.options.arrangement == kBwfAcrossTracks;
  EnableWindow(GetDlgItem(page, kBwfPageOrder), acrossTracks);
  EnableWindow(GetDlgItem(page, kBwfPageOrderLabel), acrossTracks);
}

// "h:mm:ss.fff" of a time in 100-ns units.
std::wstring BwfTimeText(int64_t time) {
  constexpr int64_t kPerMillisecond = 10000;
  const int64_t ms = time / kPerMillisecond;
  wchar_t text[40];
  swprintf(text, 40, L"%lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
           static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
           static_cast<long long>(ms % 1000));
  return text;
}

constexpr int kBwfFields[] = {kBwfInfoOriginator, kBwfInfoDescription, kBwfInfoDate, kBwfInfoTimeStamp};

// The general description comes first, so that the broadcast-wave type name written after it is
// the one that stays. With a null path, or a file without the information, the four fields are
// emptied and disabled, and nothing of an earlier selection remains.
void ShowBwfFile(HWND page, const wchar_t* path) {
  FileInfoPane_Show(page, path);
  const BwfFileInfo info = BwfFileInfo_Describe(path);
  if (info.found) {
    const wchar_t* type = QzGetString(nullptr, IDS_BWF_TYPE);
    SetDlgItemTextW(page, kFileInfoType, type ? type : L"");
  }
  QzSetTextWithEllipsis(GetDlgItem(page, kBwfInfoOriginator), info.originator.c_str());
  QzSetTextWithEllipsis(GetDlgItem(page, kBwfInfoDescription), info.description.c_str());
  SetDlgItemTextW(page, kBwfInfoDate, info.date.c_str());
  SetDlgItemTextW(page, kBwfInfoTimeStamp, info.timeStamp.c_str());
  for (const int id : kBwfFields) EnableWindow(GetDlgItem(page, id), info.found);
}

// The selected file (the first of several) is described.
void OnBwfSelectionChange(HWND page) {
  // The hook is given the child page's window; the CDM_ messages must go to the dialog itself, its
  // parent.
  HWND dialog = GetParent(page);
  wchar_t folder[MAX_PATH] = {}, spec[MAX_PATH] = {};
  const LRESULT specLength = SendMessageW(dialog, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(spec));
  std::wstring path;
  // The returned length counts the terminating null, and is the size needed when the buffer is too
  // small. Such a result leaves the path empty, which clears the fields.
  if (specLength > 0 && specLength < MAX_PATH) {
    std::wstring name = spec;
    // Several selected files come as quoted names in one string. For "a.wav" "b.wav" the closing
    // quote is found at index 6, and the five characters from index 1 give a.wav.
    if (!name.empty() && name[0] == L'"') {
      const size_t close = name.find(L'"', 1);
      name = close == std::wstring::npos ? name.substr(1) : name.substr(1, close - 1);
    }
    const LRESULT n = SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    if (n > 0 && !name.empty()) {
      path = folder;
      // A drive's root already ends with a backslash, other folders do not.
      if (path.back() != L'\\') path += L'\\';
      path += name;
    }
  }
  ShowBwfFile(page, path.empty() || path.size() >= MAX_PATH ? nullptr : path.c_str());
}

}  // namespace

// Anything but S_OK from the reader leaves `found` false and the texts empty. Text and time have
// separate flags, so a file can be found and still show only one of the two groups.
BwfFileInfo BwfFileInfo_Describe(const wchar_t* path) {
  BwfFileInfo out;
  BwfInfo info;
  if (!path || !path[0] || BwfFile_ReadInfo(path, &info) != S_OK) return out;
  out.found = true;
  if (info.flags & kBwfHasText) {
    out.originator = info.originator;
    out.description = info.description;
  }
  if (info.flags & kBwfHasTime) {
    out.date = info.date + L"  " + info.time;
    out.timeStamp = BwfTimeText(Bwf_TimeStamp(info));
  }
  return out;
}

// The page's rows and information box against the system dialog's controls.
constexpr PageLayoutRow kBwfRows[] = {{kBwfPageRecentLabel, kBwfPageRecentFolders},
                                      {kBwfPageArrangeLabel, kBwfPageArrange},
                                      {kBwfPageOrderLabel, kBwfPageOrder},
                                      {kBwfPagePlacementLabel, kBwfPagePlacement}};
constexpr int kBwfInfoFields[] = {kFileInfoType,       kFileInfoStreams,    kFileInfoAudio,
                                  kBwfInfoOriginator, kBwfInfoDescription, kBwfInfoTimeStamp};
constexpr PageLayoutPlan kBwfLayout = {kBwfRows, std::size(kBwfRows), kBwfPageInfoBox, kBwfInfoFields,
                                       std::size(kBwfInfoFields)};

// Breaking out of the switch hands the message to the open page's hook; returning keeps it from
// that hook. The choice of one or the other matters for each message here.
UINT_PTR CALLBACK BwfDialogPage_Hook(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
      auto* state = reinterpret_cast<BwfDialogPageState*>(ofn->lCustData);
      if (state) {
        FillOptionCombo(page, kBwfPageArrange, kArrangements, state->options.arrangement);
        FillOptionCombo(page, kBwfPageOrder, kOrders, state->options.order);
        FillOptionCombo(page, kBwfPagePlacement, kPlacements, state->options.placement);
        EnableTrackOrder(page, *state);
      }
      // Nothing is selected yet, so the null path puts the fields into their empty, disabled
      // state.
      ShowBwfFile(page, nullptr);
      PageLayout_Queue(page);
      break;  // the open page's hook keeps the state and fills the recent folders
    }
    case WM_SIZE:
      PageLayout_Queue(page);
      return 0;
    case kPageLayoutMessage:
      PageLayout_Apply(page, kBwfLayout);
      return TRUE;
    case WM_COMMAND: {
      BwfDialogPageState* state = BwfStateOf(page);
      // Commands without a state, and notifications other than a changed selection, are left to
      // the open page's hook.
      if (!state || HIWORD(wParam) != CBN_SELCHANGE) break;
      if (LOWORD(wParam) == kBwfPageArrange) {
        state->options.arrangement = static_cast<BwfArrangement>(ChosenOption(page, kBwfPageArrange));
        // The arrangement decides whether the track order applies, so the order combo follows at
        // once. Its stored choice is kept while it is disabled.
        EnableTrackOrder(page, *state);
        return TRUE;
      }
      if (LOWORD(wParam) == kBwfPageOrder) {
        state->options.order = static_cast<BwfTrackOrder>(ChosenOption(page, kBwfPageOrder));
        return TRUE;
      }
      if (LOWORD(wParam) == kBwfPagePlacement) {
        state->options.placement = static_cast<BwfPlacement>(ChosenOption(page, kBwfPagePlacement));
        return TRUE;
      }
      break;
    }
    case WM_NOTIFY: {
      const auto* notice = reinterpret_cast<const OFNOTIFYW*>(lParam);
      if (notice && notice->hdr.code == CDN_SELCHANGE) {
        OnBwfSelectionChange(page);
        return 0;  // the open page's sequence search has no place here
      }
      break;
    }
  }
  return FileDialogPage_Hook(page, message, wParam, lParam);
}
