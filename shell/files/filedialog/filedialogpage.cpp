#include "shell/files/filedialog/filedialogpage.h"

#include <commdlg.h>

#include <cwchar>
#include <iterator>
#include <string>

#include "kernel/fileio/formats/mediasniff.h"
#include "shell/files/filedialog/fileinfopane.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "media/readers/metamediapath.h"
#include "media/readers/imagesequencenames.h"
#include "shell/files/filedialog/pagelayout.h"
#include "shell/files/filedialog/recentfolders.h"

namespace {

FileDialogPageState* StateOf(HWND page) { return reinterpret_cast<FileDialogPageState*>(GetWindowLongPtrW(page, DWLP_USER)); }

bool IsStillImage(const wchar_t* path) {
  uint8_t head[kQzSniffBytes];
  const uint32_t bytes = QzSniff_ReadHead(path, head, kQzSniffBytes);
  if (!bytes) return false;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  const int64_t size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return QzSniff_StillImage(head, bytes, size) >= QZPROBE_LIKELY;
}

int64_t LastFrame(const FileDialogOpenAs& s) { return s.firstNumber + s.frameCount - 1; }

void SetNumber(HWND page, int id, int64_t value) {
  wchar_t text[24];
  swprintf(text, 24, L"%lld", static_cast<long long>(value));
  SetDlgItemTextW(page, id, text);
}

// -1 when the field holds no number.
int64_t ReadNumber(HWND page, int id) {
  wchar_t text[24] = {};
  GetDlgItemTextW(page, id, text, 24);
  if (!text[0]) return -1;
  wchar_t* end = nullptr;
  const long long value = wcstoll(text, &end, 10);
  return end && !*end && value >= 0 ? value : -1;
}

// The sequence's controls follow what is selected: enabled for one numbered
// still with a next file, else cleared and disabled.
void ShowSequence(HWND page, FileDialogPageState* state) {
  const bool found = state->found.frameCount > 1;
  EnableWindow(GetDlgItem(page, kOpenPageSequenceBox), found);
  EnableWindow(GetDlgItem(page, kOpenPageFirstFrame), found);
  EnableWindow(GetDlgItem(page, kOpenPageLastFrame), found);
  if (!found) {
    CheckDlgButton(page, kOpenPageSequenceBox, BST_UNCHECKED);
    SetDlgItemTextW(page, kOpenPageFirstFrame, L"");
    SetDlgItemTextW(page, kOpenPageLastFrame, L"");
    return;
  }
  SetNumber(page, kOpenPageFirstFrame, state->found.firstNumber);
  SetNumber(page, kOpenPageLastFrame, LastFrame(state->found));
}

void OnSelectionChange(HWND page, FileDialogPageState* state) {
  state->found = FileDialogOpenAs{};
  HWND dialog = GetParent(page);
  wchar_t spec[MAX_PATH] = {};
  // Several names come quoted; a sequence starts at one still.
  const LRESULT specLength = SendMessageW(dialog, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(spec));
  wchar_t path[MAX_PATH] = {};
  if (specLength > 0 && specLength < MAX_PATH && !wcschr(spec, L'"') &&
      SendMessageW(dialog, CDM_GETFILEPATH, MAX_PATH, reinterpret_cast<LPARAM>(path)) > 0) {
    FileDialog_FindImageSequence(path, &state->found);
  }
  FileInfoPane_Show(page, path[0] ? path : nullptr);
  ShowSequence(page, state);
}

// The last frame must lie after the first and within the files found.
int64_t CheckedLastFrame(HWND page, const FileDialogPageState* state) {
  const int64_t last = ReadNumber(page, kOpenPageLastFrame);
  const FileDialogOpenAs& s = state->found;
  if (last > s.firstNumber && last < s.firstNumber + s.frameCount) return last;
  SetNumber(page, kOpenPageLastFrame, LastFrame(s));
  return LastFrame(s);
}

// The system dialog's file name field: the combo box of the explorer style, or its edit.
constexpr int kNameCombo = 0x47C, kNameEdit = 0x480;

int NameField(HWND dialog) { return GetDlgItem(dialog, kNameCombo) ? kNameCombo : kNameEdit; }

constexpr UINT kRestoreName = WM_APP + 1;

int RecentComboId(const FileDialogPageState* state) {
  return state && state->recentCombo ? state->recentCombo : kOpenPageRecentFolders;
}
HWND RecentCombo(HWND page) { return GetDlgItem(page, RecentComboId(StateOf(page))); }

std::wstring FolderOf(HWND dialog) {
  wchar_t folder[MAX_PATH] = {};
  const LRESULT n = SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
  return n > 0 && n <= MAX_PATH ? folder : L"";
}

// A recent folder chosen: the typed name is kept, the folder goes into the
// name field and the dialog is told to go there as Enter would.
void OnRecentFolder(HWND page, FileDialogPageState* state) {
  HWND combo = RecentCombo(page);
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  const LRESULT length = at >= 0 ? SendMessageW(combo, CB_GETLBTEXTLEN, at, 0) : CB_ERR;
  if (length <= 0 || length >= MAX_PATH) return;
  wchar_t folder[MAX_PATH] = {};
  SendMessageW(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(folder));
  HWND dialog = GetParent(page);
  GetDlgItemTextW(dialog, NameField(dialog), state->keptName, MAX_PATH);
  if (_wcsicmp(state->keptName, folder) == 0) state->keptName[0] = 0;
  SendMessageW(dialog, CDM_SETCONTROLTEXT, NameField(dialog), reinterpret_cast<LPARAM>(folder));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// The dialog went to a folder: it is shown in the combo box when listed, and
// a name kept by a recent-folder jump goes back into the name field.
void OnFolderChange(HWND page, FileDialogPageState* state) {
  HWND dialog = GetParent(page);
  const std::wstring folder = FolderOf(dialog);
  HWND combo = RecentCombo(page);
  const LRESULT at = folder.empty() ? CB_ERR
                                    : SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(folder.c_str()));
  SendMessageW(combo, CB_SETCURSEL, at, 0);
  // The dialog empties its name field once it has gone there: the name goes back after that.
  if (state->keptName[0]) PostMessageW(page, kRestoreName, 0, 0);
}

void RestoreName(HWND page, FileDialogPageState* state) {
  if (!state->keptName[0]) return;
  HWND dialog = GetParent(page);
  SendMessageW(dialog, CDM_SETCONTROLTEXT, NameField(dialog), reinterpret_cast<LPARAM>(state->keptName));
  state->keptName[0] = 0;
}

// The open page's rows and information box against the system dialog's controls.
constexpr PageLayoutRow kOpenRows[] = {{kOpenPageRecentLabel, kOpenPageRecentFolders}};
constexpr int kOpenInfoFields[] = {kFileInfoType, kFileInfoStreams, kFileInfoAudio, kFileInfoVideo};
constexpr PageLayoutPlan kOpenLayout = {kOpenRows, std::size(kOpenRows), kOpenPageInfoBox, kOpenInfoFields,
                                        std::size(kOpenInfoFields)};

// The folder of what the user chose: the chosen file's own folder (a full
// path typed in the name field names another folder than the one shown), the
// folder a multiple choice starts with, else the folder the dialog shows.
std::wstring ChosenFolder(HWND dialog, const OPENFILENAMEW* chosen) {
  if (chosen && chosen->lpstrFile && chosen->lpstrFile[0]) {
    const std::wstring file = chosen->lpstrFile;
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return file;
    const size_t slash = file.find_last_of(L"\\/");
    if (slash != std::wstring::npos && slash > 0) {
      std::wstring folder = file.substr(0, slash);
      if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
      return folder;
    }
  }
  return FolderOf(dialog);
}

void OnFileOk(HWND page, FileDialogPageState* state, const OPENFILENAMEW* chosen) {
  RecentFolders_AddIfFolder(RecentCombo(page), kOpenRecentFolders, ChosenFolder(GetParent(page), chosen).c_str());
  if (!state->result) return;
  *state->result = FileDialogOpenAs{};
  if (state->found.frameCount < 2 || IsDlgButtonChecked(page, kOpenPageSequenceBox) != BST_CHECKED) return;
  const int64_t last = CheckedLastFrame(page, state);
  *state->result = state->found;
  state->result->imageSequence = TRUE;
  state->result->frameCount = static_cast<int32_t>(last - state->found.firstNumber + 1);
}

}  // namespace

bool FileDialog_FindImageSequence(const wchar_t* path, FileDialogOpenAs* found) {
  if (!path || !found) return false;
  *found = FileDialogOpenAs{};
  const int64_t first = ImageSequence_GetNumber(path, true);
  if (first < 0 || !IsStillImage(path)) return false;
  int width = 0;
  const int64_t last = ImageSequence_FindLastNumber(path, &width);
  if (last <= first || last - first + 1 > INT32_MAX) return false;
  found->firstNumber = first;
  found->frameCount = static_cast<int32_t>(last - first + 1);
  found->numberWidth = width;
  return true;
}

HRESULT FileDialog_ImageSequencePath(const wchar_t* path, const FileDialogOpenAs& openAs, wchar_t* out, int capacity) {
  if (!path || !out || capacity <= 0) return E_POINTER;
  if (openAs.frameCount < 1 || openAs.firstNumber < 0) return E_INVALIDARG;
  MetaMediaDescriptor d{};
  d.kind = kMetaMediaImageSequence;
  if (swprintf(d.name, kMetaMediaNameChars, L"{%ls}", path) < 0) return E_INVALIDARG;
  d.number = openAs.firstNumber;
  d.variant = -1;
  d.imageCount = openAs.frameCount;
  d.sequenceValue = openAs.numberWidth;
  const HRESULT hr = MetaMediaPath_Build(&d, capacity, out);
  return hr == S_OK ? S_OK : (FAILED(hr) ? hr : E_INVALIDARG);  // a cut path would name other media
}

UINT_PTR CALLBACK FileDialogPage_Hook(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
      SetWindowLongPtrW(page, DWLP_USER, ofn->lCustData);
      RecentFolders_FillCombo(kOpenRecentFolders, RecentCombo(page));
      if (FileDialogPageState* state = StateOf(page)) ShowSequence(page, state);
      // The system dialog places its own controls after this message.
      if (GetDlgItem(page, kOpenPageInfoBox)) PageLayout_Queue(page);
      return TRUE;
    }
    case WM_SIZE:
      if (GetDlgItem(page, kOpenPageInfoBox)) PageLayout_Queue(page);
      break;
    case kPageLayoutMessage:
      if (GetDlgItem(page, kOpenPageInfoBox)) PageLayout_Apply(page, kOpenLayout);
      return TRUE;
    case WM_NOTIFY: {
      FileDialogPageState* state = StateOf(page);
      const auto* notice = reinterpret_cast<const OFNOTIFYW*>(lParam);
      if (!state || !notice) break;
      if (notice->hdr.code == CDN_SELCHANGE) OnSelectionChange(page, state);
      else if (notice->hdr.code == CDN_FILEOK) OnFileOk(page, state, notice->lpOFN);
      else if (notice->hdr.code == CDN_FOLDERCHANGE) OnFolderChange(page, state);
      break;
    }
    case kRestoreName:
      if (FileDialogPageState* state = StateOf(page)) RestoreName(page, state);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == RecentComboId(StateOf(page)) && HIWORD(wParam) == CBN_SELENDOK) {
        if (FileDialogPageState* state = StateOf(page)) OnRecentFolder(page, state);
      }
      if (LOWORD(wParam) == kOpenPageLastFrame && HIWORD(wParam) == EN_KILLFOCUS) {
        if (FileDialogPageState* state = StateOf(page); state && state->found.frameCount > 1) CheckedLastFrame(page, state);
      }
      break;
  }
  return 0;
}
