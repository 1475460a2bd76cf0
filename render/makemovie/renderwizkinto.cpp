/*
 * Finds removable drives that look like the handheld or its memory card, proposes movie paths on
 * them and runs the render for the page. RenderWizKinto_ScanPaths walks the drives that Drives()
 * returns and builds the list that ScanDevices puts in the page's combo. found_ remembers whether
 * that list held a path; it decides whether the Next button is enabled and whether Next() goes on.
 * Activation and Rescan both repeat the scan and then bring the buttons and controls in line with
 * it. Next() stores the title, renders, and only after a success writes the thumbnail and the
 * preferences. The scan itself creates no folder.
 */
#include "render/makemovie/renderwizkinto.h"

#include <dbt.h>
#include <shlwapi.h>

#include <cwchar>
#include <cwctype>
#include <new>

#include "kernel/base/qzservice.h"
#include "framework/appprefs.h"
#include "kernel/fileio/qzsummary.h"
#include "model/core/projectaccessors.h"
#include "model/services/undorecorder.h"
#include "preview/previewwindow/previewsnapshots.h"
#include "render/makemovie/makemoviehost.h"
#include "render/makemovie/renderwizcontrols.h"
#include "render/makemovie/renderwizformats.h"
#include "render/makemovie/renderwizpaths.h"
#include "render/makemovie/renderwizrender.h"
#include "render/makemovie/renderwizsheet.h"
#include "render/makemovie/renderwizitems.h"

namespace {

using namespace renderwiz;

constexpr UINT kStringConnectDevice = 554;
constexpr int kHelpHandheld = 90015;
constexpr int kUndoSetTitle = 170;
constexpr int kUndoPartSummary = 24;
constexpr int kTitleChars = 260;
constexpr int kTitleReadChars = 1024;
constexpr int kDriveStringsChars = 511;
constexpr int kFirstFolderNumber = 100;
constexpr int kRestartBelow = 99;
constexpr int kLastFolderNumber = 999;
// Four digits follow the prefix in a movie name, so this is the last number that fits.
constexpr int kLastMovieNumber = 9999;
constexpr int kThumbnailWidth = 160, kThumbnailHeight = 120;
constexpr wchar_t kDeviceFolder[] = L"KINTO";
constexpr wchar_t kMovieRoot[] = L"MP_ROOT";
constexpr wchar_t kVideoFolder[] = L"VIDEO";
constexpr wchar_t kCardMark[] = L"FLASHLET.IND";
constexpr wchar_t kMovieFolderSuffix[] = L"ANV01";
constexpr wchar_t kMoviePrefix[] = L"MAQ0";
constexpr wchar_t kMovieExtension[] = L".MP4";

class SystemDrives final : public IRenderWizDrives {
 public:
  std::vector<std::wstring> Roots() override {
    std::vector<std::wstring> roots;
    wchar_t strings[kDriveStringsChars + 1] = L"";
    const DWORD length = GetLogicalDriveStringsW(kDriveStringsChars, strings);
    // The roots follow one another, each with its own terminator, and an empty string ends them:
    // "C:\", "E:\", "" becomes C: and E:. A length of 0, which the call returns on failure, gives
    // an empty list.
    for (const wchar_t* at = strings; length && at < strings + length && *at; at += lstrlenW(at) + 1)
      roots.push_back(std::wstring(at, 2));  // the letter and its colon
    return roots;
  }
  // GetDriveTypeW needs the trailing backslash that Roots() cuts off.
  UINT Type(const std::wstring& root) override { return GetDriveTypeW((root + L"\\").c_str()); }
  bool HasFreeSpace(const std::wstring& root) override {
    // Without this mode a card reader with no card in it can raise a system error box. The mode
    // belongs to the whole process, so the previous one is put back right after the call.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    ULARGE_INTEGER total{};
    // The last argument receives the free bytes of the whole drive, not its size, so a full drive
    // reads as 0 and is not offered.
    const BOOL read = GetDiskFreeSpaceExW((root + L"\\").c_str(), nullptr, nullptr, &total);
    SetErrorMode(previous);
    return read && total.QuadPart > 0;
  }
};

SystemDrives g_systemDrives;
QzService<IRenderWizDrives> g_drives;  // none: the system's drives
// Looked up on each call, so an installed replacement takes effect at the next scan.
IRenderWizDrives* Drives() {
  IRenderWizDrives* installed = g_drives.Installed();
  return installed ? installed : &g_systemDrives;
}

bool IsFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Folder E:\MP_ROOT\100ANV01 and number 8 give E:\MP_ROOT\100ANV01\MAQ00008.MP4. Callers keep the
// number at kLastMovieNumber or below; a fifth digit would make the name longer.
std::wstring MovieName(const std::wstring& folder, int number) {
  wchar_t name[MAX_PATH];
  swprintf(name, MAX_PATH, L"%ls\\%ls%04d%ls", folder.c_str(), kMoviePrefix, number, kMovieExtension);
  return name;
}

// Root E:\MP_ROOT and number 102 give E:\MP_ROOT\102ANV01.
std::wstring MovieFolder(const std::wstring& mpRoot, int number) {
  wchar_t name[MAX_PATH];
  swprintf(name, MAX_PATH, L"%ls\\%d%ls", mpRoot.c_str(), number, kMovieFolderSuffix);
  return name;
}

// The numeric value of the digits that start the text (at most `digits`).
int LeadingNumber(const wchar_t* text, int digits) {
  // Stops at the first character that is no digit: 100ANV01 read with 3 digits gives 100. Text
  // that starts with another character gives 0, which the callers take as "no number".
  int value = 0;
  for (int i = 0; i < digits && text[i] && iswdigit(text[i]); ++i) value = value * 10 + (text[i] - L'0');
  return value;
}


}  // namespace

// The interface's destructor is protected, so the drives are not deleted through it, and an
// installed object must live as long as it is in use. A null result means the system's drives were
// active; passing it back restores them.
IRenderWizDrives* RenderWizKinto_InstallDrives(IRenderWizDrives* drives) {
  IRenderWizDrives* previous = g_drives.Installed();
  g_drives.Install(drives);
  return previous;
}

bool RenderWizKinto_AddNextMovieName(const std::wstring& mpRoot, const std::wstring& entry,
                                     std::vector<std::wstring>* paths, int* count, int* highest) {
  const std::wstring folder = mpRoot + L"\\" + entry;
  const int number = LeadingNumber(entry.c_str(), 3);
  // An entry that is no folder, or whose number is missing or 0, is passed over without being
  // counted; that is no error.
  if (!IsFolder(folder) || number == 0) return true;
  // Counted before the movies are looked at, so a folder with no number left still pushes the next
  // new folder past it.
  ++*count;
  if (number > *highest) *highest = number;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"\\" + kMoviePrefix + L"????" + kMovieExtension).c_str(), &found);
  // A search that cannot start is treated as a folder without movies, and its first name is
  // offered.
  if (search == INVALID_HANDLE_VALUE) {
    paths->push_back(MovieName(folder, 1));
    return true;
  }
  int newest = 0;
  do {
    // In a do loop, continue goes on to the FindNextFileW test, so a directory with a matching
    // name is skipped and the search still advances.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // The digits start behind the prefix: MAQ00007.MP4 is read from "0007" and gives 7. Gaps are
    // not filled, so with movies 3 and 7 present the proposal is 8.
    const int movie = LeadingNumber(found.cFileName + lstrlenW(kMoviePrefix), 4);
    if (movie > newest) newest = movie;
  } while (FindNextFileW(search, &found));
  // Must be read before FindClose, which may replace the last error.
  const DWORD ended = GetLastError();
  FindClose(search);
  const int proposal = newest ? newest + 1 : 1;
  // Once movie 9999 exists the folder adds no path.
  if (proposal <= kLastMovieNumber) paths->push_back(MovieName(folder, proposal));
  return ended == ERROR_NO_MORE_FILES;
}

std::vector<std::wstring> RenderWizKinto_ScanPaths() {
  std::vector<std::wstring> paths;
  IRenderWizDrives* drives = Drives();
  for (const std::wstring& root : drives->Roots()) {
    // A and B are the floppy letters; they are dropped before the drive is touched at all.
    if (root.empty() || towupper(root[0]) <= L'B') continue;
    // The type comes first, so only removable drives are asked for their free space.
    if (drives->Type(root) != DRIVE_REMOVABLE || !drives->HasFreeSpace(root)) continue;
    const std::wstring device = root + L"\\" + kDeviceFolder, mpRoot = root + L"\\" + kMovieRoot,
                       video = root + L"\\" + kVideoFolder, card = root + L"\\" + kCardMark;
    const bool hasVideo = IsFolder(video), hasMovieRoot = IsFolder(mpRoot);
    // One of the four marks is enough. The first three must be folders; the card mark may be any
    // existing entry.
    if (!IsFolder(device) && !hasMovieRoot && !hasVideo && !Exists(card)) continue;
    // This entry is the folder itself, while the ones added below name a movie file.
    if (hasVideo) paths.push_back(video);
    int count = 0, highest = 0;
    // Becomes true as soon as one entry matches the pattern, even if it turns out not to be a
    // usable folder; count tells whether any was.
    bool searched = false;
    if (hasMovieRoot) {
      WIN32_FIND_DATAW found{};
      HANDLE search = FindFirstFileW((mpRoot + L"\\???" + kMovieFolderSuffix).c_str(), &found);
      if (search != INVALID_HANDLE_VALUE) {
        searched = true;
        do {
          // The result is not used, so an error in one folder does not end the scan of the others.
          RenderWizKinto_AddNextMovieName(mpRoot, found.cFileName, &paths, &count, &highest);
        } while (FindNextFileW(search, &found));
        FindClose(search);
      }
    }
    if (searched) {
      // New folders start at 100 to keep three digits. A highest number of 57 leads to 100, and
      // 101 leads to 102. After 999 no new folder is offered, though the existing ones stay in the
      // list.
      const int number = count == 0 || highest < kRestartBelow ? kFirstFolderNumber : highest + 1;
      if (number <= kLastFolderNumber) paths.push_back(MovieName(MovieFolder(mpRoot, number), 1));
    } else {
      // With no movie root, or nothing in it that matches, the first folder and first name are
      // proposed, such as E:\MP_ROOT\100ANV01\MAQ00001.MP4.
      paths.push_back(MovieName(MovieFolder(mpRoot, kFirstFolderNumber), 1));
    }
  }
  return paths;
}

bool RenderWizKinto_IsVideoFolder(const std::wstring& folder) {
  std::wstring path = folder;
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  const std::wstring parent = RenderWiz_FolderOf(path);
  if (RenderWiz_FileNameOf(path) != kVideoFolder || !IsFolder(path)) return false;
  // Roots come without a backslash, so the parent has to match in the form "E:", in either letter
  // case. The drive's type is not tested here.
  for (const std::wstring& root : Drives()->Roots())
    if (_wcsicmp(root.c_str(), parent.c_str()) == 0) return true;
  return false;
}

std::wstring RenderWizKinto_ThumbnailPath(const std::wstring& moviePath) {
  std::wstring base = moviePath;
  const size_t dot = base.find_last_of(L'.'), slash = base.find_last_of(L'\\');
  // Only a dot behind the last backslash starts an extension: E:\A.B\MOVIE keeps its full name.
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) base.erase(dot);
  return base + (RenderWizKinto_IsVideoFolder(RenderWiz_FolderOf(moviePath)) ? L".JPG" : L".THM");
}

namespace {

class CRenderWizRenderKINTO final : public CRenderWizPage {
 protected:
  int HelpTopic() const override { return kHelpHandheld; }
  INT_PTR OnMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_INITDIALOG: {
        HQZSUMMARY summary = Project_GetSummaryInfo(Project());
        const wchar_t* title = summary ? QzSummary_GetItem(summary, QzSummaryCode("INAM")) : nullptr;
        SendDlgItemMessageW(page, IDC_KINTO_TITLE, EM_LIMITTEXT, kTitleChars, 0);
        std::wstring shown = title ? title : L"";
        // EM_LIMITTEXT restricts what the user types, not text set by the program, so a longer
        // title is cut here.
        if (shown.size() > static_cast<size_t>(kTitleChars)) shown.resize(kTitleChars);
        SetDlgItemTextW(page, IDC_KINTO_TITLE, shown.c_str());
        return TRUE;
      }
      case WM_DEVICECHANGE:
        if (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) Rescan(page);
        return TRUE;
      case WM_COMMAND:
        return OnCommand(page, LOWORD(wParam), HIWORD(wParam));
      case WM_NOTIFY:
        return OnRenderingPageNotify(
            page, lParam, IDD_RENDERWIZ_DEVICE, [this](HWND p) { return SetActive(p); }, [this](HWND p) { return Next(p); });
    }
    return FALSE;
  }

 private:
  bool ScanDevices(HWND page) const {
    HWND combo = GetDlgItem(page, IDC_KINTO_PATH);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const std::vector<std::wstring> paths = RenderWizKinto_ScanPaths();
    for (const std::wstring& path : paths) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    // The message takes entry 0 when there is no path, so a selection in the combo proves nothing;
    // found_ has to be asked instead.
    if (paths.empty()) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RenderWiz_String(kStringConnectDevice)));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    found_ = !paths.empty();
    return found_;
  }

  // A sheet opened for a single target has no earlier page, so Back is left out there, and with no
  // device no button is enabled.
  void Buttons() const {
    if (State().singleTarget) SetButtons(found_ ? DWORD(kWizNext) : 0u);
    else SetButtons(found_ ? DWORD(kWizBack | kWizNext) : DWORD(kWizBack));
  }

  INT_PTR SetActive(HWND page) {
    RenderWizTarget& target = Target();
    // The options start from the preferences at each activation. Next() writes them back only
    // after a successful render, so choices made before a failed one are not kept.
    target.render.loopRegionOnly = g_appPrefs.makeMovie.loopRegionOnly;
    target.render.stretchToFrame = g_appPrefs.makeMovie.stretchToFrame;
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    ScanDevices(page);
    // The order matters: the templates belong to the selected format, and the template's
    // information to the selected template. The -1 requests no particular template.
    RenderWiz_FillFormatList(page, &State(), Project(), &target);
    RenderWiz_FillTemplateList(page, &State(), Project(), &target, -1);
    RenderWiz_OnTemplateChanged(page, &State(), Project(), &target);
    // Coming back to the page makes the next click on Next render again.
    State().rendered = 0;
    SetCursor(previous);
    if (State().singleTarget) CentreSheet();
    Buttons();
    UpdateControls(page);
    return Answer(0);
  }

  void Rescan(HWND page) {
    State().pathEdited = 1;
    ScanDevices(page);
    Buttons();
    RenderWiz_UpdateTemplateInfo(page, &State(), Project(), &Target());
    UpdateControls(page);
  }

  INT_PTR Next(HWND page) {
    RenderWizState& state = State();
    RenderWizTarget& target = Target();
    if (!found_) return Answer(-1);
    if (!state.rendered) {
      wchar_t title[kTitleReadChars + 1] = L"";
      GetDlgItemTextW(page, IDC_KINTO_TITLE, title, kTitleReadChars + 1);
      QZPROJECT* project = Project();
      // The summary is recorded before the title changes, so undo can bring the old one back. If
      // the undo step cannot be opened the title is stored all the same, and it also stays when
      // the render below fails.
      const bool undo = SUCCEEDED(UndoBegin(project, kUndoSetTitle, nullptr));
      if (undo) UndoRecordProjectPart(project, kUndoPartSummary, TRUE);
      if (HQZSUMMARY summary = Project_GetSummaryInfo(project)) QzSummary_SetItem(summary, QzSummaryCode("INAM"), title);
      if (undo) {
        UndoMarkModified(project);
        UndoEnd(project, FALSE);
      }
      const HRESULT hr = RenderWiz_RenderMovie(&state, page, project, &target);
      // A nonzero exit code counts as a failure even when the call succeeded. The wizard then
      // stays here with rendered still 0, so Next can try again.
      if (FAILED(hr) || MakeMovie_Host()->ExitCode() != 0) return Answer(-1);
      state.rendered = 1;
      // The finish page shows and opens the movie by this copy in the shared state.
      lstrcpynW(state.moviePath, target.render.path, MAX_PATH);
      const std::wstring thumbnail = RenderWizKinto_ThumbnailPath(target.render.path);
      VideoPreview_SaveSnapshotAs(kThumbnailWidth, kThumbnailHeight, 1, 1, thumbnail.c_str());
      g_appPrefs.makeMovie.loopRegionOnly = target.render.loopRegionOnly;
      g_appPrefs.makeMovie.stretchToFrame = target.render.stretchToFrame;
    }
    return state.rendered ? GoTo(IDD_RENDERWIZ_FINISH) : Answer(-1);
  }

  INT_PTR OnCommand(HWND page, int id, int code) {
    RenderWizState& state = State();
    RenderWizTarget& target = Target();
    switch (id) {
      case IDC_KINTO_REFRESH:
        if (code != BN_CLICKED) return FALSE;
        Rescan(page);
        return TRUE;
      case IDC_KINTO_PATH:
        if (code != CBN_SELCHANGE) return FALSE;
        RenderWiz_UpdateTemplateInfo(page, &state, Project(), &target);
        break;
      case IDC_RENDER_FORMAT:
        if (code != CBN_SELCHANGE) return FALSE;
        // On 0 the selected class reported no plug-in id. Refilling the format list selects a
        // class again, and the templates are then loaded for that one.
        if (!RenderWiz_FillTemplateList(page, &state, Project(), &target, -1)) {
          RenderWiz_FillFormatList(page, &state, Project(), &target);
          RenderWiz_FillTemplateList(page, &state, Project(), &target, -1);
        }
        break;
      case IDC_RENDER_TEMPLATE:
        if (code != CBN_SELCHANGE) return FALSE;
        RenderWiz_OnTemplateChanged(page, &state, Project(), &target);
        break;
      case IDC_RENDER_LOOP_ONLY:
      case IDC_RENDER_STRETCH:
      case IDC_RENDER_PATH_REFERENCE:
      case IDC_RENDER_MARKERS:
        if (code != BN_CLICKED) return FALSE;
        RenderWiz_ApplyRenderOption(page, id, &state, Project(), &target);
        break;
      default:
        return FALSE;
    }
    UpdateControls(page);
    return TRUE;
  }

  void UpdateControls(HWND page) const {
    const RenderWizTarget& target = Target();
    DWORD capabilities = 0;
    IQzRenderFileClass* renderClass = nullptr;
    // The class arrives with a reference that is released here. With nothing selected the
    // capabilities stay 0, which disables the markers box.
    if (SUCCEEDED(RenderWiz_GetSelectedFileClass(page, &renderClass))) {
      renderClass->GetCapabilities(&capabilities);
      renderClass->Release();
    }
    Check(page, IDC_RENDER_STRETCH, target.render.stretchToFrame != 0);
    Check(page, IDC_RENDER_PATH_REFERENCE, target.render.linkMode == RENDER_LINK_EMBED);
    Enable(page, IDC_RENDER_PATH_REFERENCE, target.projectSaved != 0);
    Check(page, IDC_RENDER_MARKERS, target.render.saveMarkers != 0);
    Enable(page, IDC_RENDER_MARKERS, (capabilities & QZRENDER_CAP_MARKERS) != 0);
    const bool loopRegion = target.render.length > 0;
    Enable(page, IDC_RENDER_LOOP_ONLY, loopRegion);
    // Without a loop region the box shows unchecked, but the target's flag is left as it was.
    Check(page, IDC_RENDER_LOOP_ONLY, loopRegion && target.render.loopRegionOnly);
    Show(page, IDC_KINTO_NOTE, true);
  }

  mutable bool found_ = false;
};

}  // namespace

CQzPropertyPage* RenderWizRenderKINTO_Create(UINT) { return new (std::nothrow) CRenderWizRenderKINTO(); }
