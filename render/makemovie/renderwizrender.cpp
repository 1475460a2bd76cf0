/*
 * Runs the wizard page where a movie is rendered or an existing file is chosen, and then hands the
 * movie on. SetActive prepares the controls each time the page is shown, OnCommand keeps the
 * shared wizard state and target in step with them, and Next either checks the existing file or
 * calls RenderWiz_RenderMovie. After that Next mails the movie, writes a web page for it or goes
 * straight to the finish page. The state's rendered flag links these steps: SetActive clears it,
 * and Next sets it once a movie is there, so a failed mail can be tried again without a second
 * render.
 */
#include "render/makemovie/renderwizrender.h"

#include <shlwapi.h>

#include <cwchar>
#include <new>
#include <string>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/fileio/qzdirectory.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzsummary.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "model/core/event.h"
#include "model/core/folderpaths.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/video/videocontext.h"
#include "render/makemovie/makemoviehost.h"
#include "render/makemovie/movieviewer.h"
#include "render/makemovie/renderwizcontrols.h"
#include "render/makemovie/renderwizformats.h"
#include "render/makemovie/renderwizkinto.h"
#include "render/makemovie/renderwizpaths.h"
#include "render/rendertemplates.h"
#include "render/makemovie/renderwizitems.h"

namespace {

using namespace renderwiz;

constexpr UINT kStringFileExists = 17579;
constexpr UINT kStringNoSpace = 47403;
constexpr UINT kStringMailTooLarge = 47404;
constexpr UINT kStringMailSubject = 47400;
constexpr UINT kRenderWizRenderStringCannotRender = 47401;
constexpr UINT kStringFileNotFound = 17630;
constexpr UINT kStringMailFailed = 17631;
constexpr UINT kStringMailIntro = 17611;
constexpr UINT kStringMailTitle = 17612;
constexpr UINT kStringMailArtist = 17613;
constexpr UINT kStringMailMadeWith = 17614;
constexpr UINT kStringMailLink = 17615;

// The second button, No, is the default, so pressing Enter does not overwrite the file.
constexpr UINT kAskOverwrite = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;  // 308
constexpr UINT kAskNoSpace = MB_OKCANCEL | MB_ICONWARNING;                 // 49
constexpr UINT kAskMailSize = MB_YESNO | MB_ICONWARNING;                   // 52
constexpr uint64_t kMailLimit = 1048576;
constexpr size_t kMailBodyChars = 2048;
constexpr size_t kMailSubjectChars = 260;
constexpr int kHelpRender = 90009;
// Counts the dot: ".mpeg" just fits. The copies into lastExtension pass one more for the
// terminator, and a longer extension is cut.
constexpr int kExtensionChars = 5;
constexpr int kPathChars = MAX_PATH;
constexpr DWORD kSaveDialogFlags = 0x808804;
constexpr DWORD kOpenDialogFlags = 0x881804;
constexpr wchar_t kDeviceMovieExtension[] = L".MP4";

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }
bool IsFolder(const wchar_t* path) {
  const DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The subject is spliced in as text, not formatted, so a percent sign in a file name stays as it
// is. Only the first "%s" is replaced, and a null subject leaves nothing in its place.
std::wstring WithSubject(UINT id, const wchar_t* subject) {
  std::wstring text = RenderWiz_String(id);
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, subject ? subject : L"");
  return text;
}

// Whether the estimate (rounded up to kilobytes) exceeds the free kilobytes of the path's disk.
bool MayNotFit(const wchar_t* path, uint64_t size) {
  wchar_t root[MAX_PATH] = L"";
  lstrcpynW(root, path, MAX_PATH);
  // Without a root or a free space figure the answer is false, so the user is not asked about a
  // disk that cannot be measured.
  if (!PathStripToRootW(root) || lstrlenW(root) < 2) return false;
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(root, &available, nullptr, nullptr)) return false;
  // The need is rounded up and the free space down, so a tight fit counts as too small: 1025 bytes
  // need 2 KB, while 2047 free bytes count as 1 KB.
  return (size + 1023) / 1024 > available.QuadPart / 1024;
}


}  // namespace

// Returns 0 for a null path and for a file that cannot be queried, which a caller cannot tell from
// an empty file.
uint64_t RenderWiz_FileSize(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!path || !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  // The high half must be widened before the shift: a high part of 1 and a low part of 0 give
  // 4294967296 bytes.
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int RenderWiz_AskAbout(HWND owner, UINT stringId, const wchar_t* subject, UINT style) {
  return RenderWiz_Box(owner, WithSubject(stringId, subject).c_str(), style);
}

// Finds the latest end over all tracks, not the end of the last event in a list: events at 0 with
// length 300 and at 100 with length 50 give 300. Events without a positive length are skipped, and
// a null project or one with no such events gives 0. The page uses "greater than 0" as its test
// for something to render.
int64_t RenderWiz_EventsEnd(QZPROJECT* project) {
  int64_t end = 0;
  const tQZLIST* tracks = project ? Project_GetTrackList(project) : nullptr;
  for (int t = 0; tracks && t < tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, t);
    for (int e = 0; track && track->events && e < track->events->count; ++e) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      if (event && event->length > 0 && event->start + event->length > end) end = event->start + event->length;
    }
  }
  return end;
}

std::wstring RenderWiz_MailSubject() {
  std::wstring subject = RenderWiz_String(kStringMailSubject);
  if (subject.size() > kMailSubjectChars) subject.resize(kMailSubjectChars);
  return subject;
}

// Puts the intro first, then a line each for title and artist when the project's summary has them,
// then the closing strings. The whole text is cut at 2048 characters, so an overlong field costs
// the end of the body first.
std::wstring RenderWiz_MailBody(QZPROJECT* project) {
  std::wstring body = RenderWiz_String(kStringMailIntro);
  HQZSUMMARY summary = project ? Project_GetSummaryInfo(project) : nullptr;
  const struct {
    // Four characters and the terminator.
    const char code[5];
    UINT label;
  } items[] = {{"INAM", kStringMailTitle}, {"IART", kStringMailArtist}};
  for (const auto& item : items) {
    const wchar_t* text = summary ? QzSummary_GetItem(summary, QzSummaryCode(item.code)) : nullptr;
    if (!text || !text[0]) continue;
    body += RenderWiz_String(item.label);
    body += text;
    body += L"\r\n";
  }
  body += RenderWiz_String(kStringMailMadeWith);
  body += L" \r \n";
  body += RenderWiz_String(kStringMailLink);
  if (body.size() > kMailBodyChars) body.resize(kMailBodyChars);
  return body;
}

// Reads the page's choices into the target, settles the output path, asks the user about whatever
// stands in the way and starts the render. Each step runs only while hr is still a success, so the
// first refusal or failure skips the rest and becomes the result. The preferences are updated only
// after a render that succeeded.
HRESULT RenderWiz_RenderMovie(RenderWizState* state, HWND page, QZPROJECT* project, RenderWizTarget* target) {
  if (!state || !page || !project || !target) return E_POINTER;
  IMakeMovieHost* host = MakeMovie_Host();
  HWND sheet = GetParent(page);
  // From here on there must be no early return: only the end of the function shows and enables the
  // sheet again and takes back the busy count.
  EnableWindow(sheet, FALSE);
  ShowWindow(sheet, SW_HIDE);
  host->AddModalBusy(1);

  HRESULT hr = S_OK;
  RenderTarget& render = target->render;
  // Clears what an earlier attempt left in the target before a class and a template are put in
  // again.
  RenderTarget_Free(&render);
  const LRESULT formatItem = SendDlgItemMessageW(page, IDC_RENDER_FORMAT, CB_GETCURSEL, 0, 0);
  if (SUCCEEDED(RenderWiz_GetSelectedFileClass(page, &render.fileClass))) {
    target->classIndex =
        static_cast<int32_t>(SendDlgItemMessageW(page, IDC_RENDER_FORMAT, CB_GETITEMDATA, static_cast<WPARAM>(formatItem), 0));
  }
  const LRESULT templateItem = SendDlgItemMessageW(page, IDC_RENDER_TEMPLATE, CB_GETCURSEL, 0, 0);
  // With nothing selected the first template is used. An index outside the list, such as -1 from a
  // failed item query, copies nothing.
  const int index = templateItem == CB_ERR
                        ? 0
                        : static_cast<int>(SendDlgItemMessageW(page, IDC_RENDER_TEMPLATE, CB_GETITEMDATA,
                                                               static_cast<WPARAM>(templateItem), 0));
  // Takes a copy, so the render does not point into the list that the page may fill again.
  if (index >= 0 && index < state->templates.count) render.format = QzFio_CopyTemplate(state->templates.items[index]);

  if (!render.fileClass || !render.format) {
    hr = E_ABORT;
  } else if (const HRESULT accessible = render.fileClass->CheckAccessible(); FAILED(accessible)) {
    // The plug-in that writes the format is missing here: say why nothing renders.
    RenderWiz_AskAbout(page, kRenderWizRenderStringCannotRender, render.format->name, MB_OK | MB_ICONWARNING);
    hr = E_ABORT;
  }

  std::wstring path;
  if (SUCCEEDED(hr)) {
    DWORD kinds = 0;
    render.fileClass->GetOutputKinds(&kinds);
    render.kinds = kinds;
    const std::wstring typed = DialogText(page, state->kind == kRenderWizKintoDevice ? IDC_KINTO_PATH : IDC_RENDER_PATH);
    // A video folder on the device takes its file name from the title box, cleaned of characters a
    // name may not hold, with a fixed extension. The folder question below is skipped for it.
    if (RenderWizKinto_IsVideoFolder(typed)) {
      path = typed + L"\\" + RenderWiz_ValidFileName(DialogText(page, IDC_KINTO_TITLE)) + kDeviceMovieExtension;
    } else {
      wchar_t folder[kPathChars] = L"";
      lstrcpynW(folder, RenderWiz_FolderOf(typed).c_str(), kPathChars);
      if (!host->ValidateFolder(page, folder, kPathChars)) {
        hr = QZ_E_CANCELLED;
      } else {
        QzCreateDirectory(folder);
        // Built from folder, not from the typed text, so whatever ValidateFolder left in the
        // buffer is what counts.
        path = std::wstring(folder) + L"\\" + RenderWiz_FileNameOf(typed);
      }
    }
    // The comparison ignores case, so retyping the same path in other letters does not mark it as
    // edited by the user.
    if (SUCCEEDED(hr) && _wcsicmp(path.c_str(), render.path) != 0) {
      lstrcpynW(render.path, path.c_str(), MAX_PATH);
      state->pathEdited = 1;
    }
  }
  // The questions come in a fixed order: overwrite, disk space, mail size. Each has its own
  // failure code except the overwrite question, which shares the cancelled code with a refused
  // folder.
  if (SUCCEEDED(hr) && Exists(render.path) &&
      RenderWiz_AskAbout(page, kStringFileExists, render.path, kAskOverwrite) != IDYES)
    hr = QZ_E_CANCELLED;
  if (SUCCEEDED(hr) && MayNotFit(render.path, state->size)) {
    wchar_t size[64] = L"";
    RenderWiz_SizeText(state->size, size, 64);
    if (RenderWiz_AskAbout(page, kStringNoSpace, size, kAskNoSpace) != IDOK) hr = QZ_E_RENDERWIZNOSPACE;
  }
  // Exactly 1048576 bytes passes without a question; one byte more asks. The size tested here is
  // the one in the state before rendering, not that of a finished file.
  if (SUCCEEDED(hr) && state->kind == kRenderWizEmail && state->size > kMailLimit) {
    wchar_t size[64] = L"";
    RenderWiz_SizeText(state->size, size, 64);
    if (RenderWiz_AskAbout(page, kStringMailTooLarge, size, kAskMailSize) == IDNO) hr = QZ_E_RENDERWIZMAILSIZE;
  }
  if (SUCCEEDED(hr)) {
    Project_SetPreviewQuality(project, Project_GetActiveVideoContext(project, FALSE), state->previewQuality, TRUE);
    // The class id and the template's name are copied before the render starts, so the bookkeeping
    // afterwards does not depend on what StartRender leaves in the target's class and format.
    const GUID classId = [&] {
      GUID id{};
      render.fileClass->GetClassId(&id);
      return id;
    }();
    const std::wstring templateName = render.format->name;
    host->EnableFrameWindows(TRUE);
    hr = host->StartRender(project, &render);
    if (SUCCEEDED(hr)) {
      g_appPrefs.makeMovie.lastFormatIndex = target->classIndex;
      Render_SetMRUTemplateName(kTemplateSlotRenderAs, classId, templateName.c_str());
      // RenderWiz_BuildDefaultPath reads this extension back to propose the last movie, and the
      // folder stored next is the one it looks up for kinds that map to QZFOLDER_RENDER.
      lstrcpynW(g_appPrefs.makeMovie.lastExtension, RenderWiz_ExtensionOf(render.path).c_str(), kExtensionChars + 1);
      Project_SetFolderPathRaw(RenderWiz_FolderOf(render.path).c_str(), project, 1, QZFOLDER_RENDER);
    }
  }
  // Reached on success and failure alike. The busy count taken at the start is given back here,
  // and the sheet becomes visible and enabled again in both cases.
  RenderWizTarget_Release(target);
  host->WaitIdle();
  ShowWindow(sheet, SW_SHOW);
  host->AddModalBusy(-1);
  EnableWindow(sheet, TRUE);
  return hr;
}

namespace {

// ---- the page ----

class CRenderWizRender final : public CRenderWizPage {
 protected:
  int HelpTopic() const override { return kHelpRender; }
  INT_PTR OnMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_INITDIALOG:
        // Leaves room for the terminator: 259 characters fill a MAX_PATH buffer, so the copies
        // made from these boxes do not cut what was typed.
        SendDlgItemMessageW(page, IDC_RENDER_PATH, EM_LIMITTEXT, kPathChars - 1, 0);
        SendDlgItemMessageW(page, IDC_RENDER_EXISTING_PATH, EM_LIMITTEXT, kPathChars - 1, 0);
        return TRUE;
      case WM_COMMAND:
        return OnCommand(page, LOWORD(wParam), HIWORD(wParam));
      case WM_NOTIFY:
        return OnRenderingPageNotify(
            page, lParam, IDD_RENDERWIZ_DEST, [this](HWND p) { return SetActive(p); }, [this](HWND p) { return Next(p); });
    }
    return FALSE;
  }

 private:
  // The kinds for which a download time is shown.
  bool WithSpeeds() const {
    const int kind = State().kind;
    return kind == kRenderWizEmail || kind == kRenderWizHardDisk || kind == kRenderWizWebPage;
  }

  // Runs at each activation, not just the first, because the kind of destination may have changed
  // on an earlier page. Options come from the preferences, and Next writes two of them back after
  // a successful render.
  INT_PTR SetActive(HWND page) {
    RenderWizState& state = State();
    RenderWizTarget& target = Target();
    target.render.loopRegionOnly = g_appPrefs.makeMovie.loopRegionOnly;
    target.render.stretchToFrame = g_appPrefs.makeMovie.stretchToFrame;
    const bool speeds = WithSpeeds();
    for (int id : {IDC_RENDER_SPEED, IDC_RENDER_DOWNLOAD_LABEL, IDC_RENDER_DOWNLOAD}) Show(page, id, speeds);
    if (speeds) {
      HWND combo = GetDlgItem(page, IDC_RENDER_SPEED);
      SendMessageW(combo, CB_RESETCONTENT, 0, 0);
      int count = 0;
      const RenderWizSpeed* rows = RenderWiz_Speeds(&count);
      for (int i = 0; i < count; ++i) {
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RenderWiz_String(rows[i].stringId)));
        // The row's rate is attached at the index the combo box returned, since a sorted box may
        // place the text elsewhere. A negative index means that the text was not added.
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), rows[i].bytesPerSecond);
      }
      SendMessageW(combo, CB_SETCURSEL, kRenderWizDefaultSpeed, 0);
    }
    const bool hardDisk = state.kind == kRenderWizHardDisk;
    for (int id : {IDC_RENDER_EXISTING_LABEL, IDC_RENDER_EXISTING_PATH, IDC_RENDER_EXISTING_BROWSE, IDC_RENDER_RENDER,
                   IDC_RENDER_EXISTING})
      Show(page, id, !hardDisk);
    // The choice between rendering and an existing file is hidden for this kind, so a choice left
    // over from another kind must not stay in force.
    if (hardDisk) state.useExistingFile = 0;
    Show(page, IDC_RENDER_ADVANCED, hardDisk && RenderWiz_EventsEnd(Project()) > 0);

    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    RenderWiz_FillFormatList(page, &state, Project(), &target);
    RenderWiz_FillTemplateList(page, &state, Project(), &target, -1);
    RenderWiz_UpdateTemplateInfo(page, &state, Project(), &target);
    // Makes the next Next render again after the page has been left and entered, even if a movie
    // was made before.
    state.rendered = 0;
    RenderWiz_BuildDefaultPath(Project(), state.moviePath, state.kind, MAX_PATH, FALSE, TRUE);
    // Proposes the last movie only if it exists and has the same extension as the current output
    // path. ".AVI" matches ".avi", while ".wmv" against ".avi" clears the box.
    if (!Exists(state.moviePath) ||
        _wcsicmp(RenderWiz_ExtensionOf(state.moviePath).c_str(), RenderWiz_ExtensionOf(target.render.path).c_str()) != 0)
      state.moviePath[0] = 0;
    SetDlgItemTextW(page, IDC_RENDER_EXISTING_PATH, state.moviePath);
    SetCursor(previous);

    // Tested before singleTarget, so a web page keeps its Back button even when the wizard was
    // opened for a single target.
    if (state.kind == kRenderWizWebPage) {
      SetButtons(kWizBack | kWizNext);
    } else if (state.singleTarget) {
      CentreSheet();
      SetButtons(kWizNext);
    } else {
      SetButtons(kWizBack | kWizNext);
    }
    UpdateControls(page);
    return Answer(0);
  }

  // Makes sure there is a movie, then delivers it by the kind of destination. Each failure answers
  // -1, which refuses the move to the next page and lets the user change something and press Next
  // again.
  INT_PTR Next(HWND page) {
    RenderWizState& state = State();
    RenderWizTarget& target = Target();
    IMakeMovieHost* host = MakeMovie_Host();
    // A file that exists is read from its box at every Next: the user may
    // have chosen another since a mail failed.
    if (state.useExistingFile) {
      const std::wstring existing = DialogText(page, IDC_RENDER_EXISTING_PATH);
      lstrcpynW(state.moviePath, existing.c_str(), MAX_PATH);
      if (existing.empty() || !Exists(state.moviePath) || IsFolder(state.moviePath)) {
        RenderWiz_StringBox(page, kStringFileNotFound, MB_OK | MB_ICONERROR);
        return Answer(-1);
      }
      // From here the size is that of the real file, so the mail question no longer rests on an
      // estimate.
      state.size = RenderWiz_FileSize(state.moviePath);
      if (state.kind == kRenderWizEmail && state.size > kMailLimit) {
        wchar_t size[64] = L"";
        RenderWiz_SizeText(state.size, size, 64);
        if (RenderWiz_AskAbout(page, kStringMailTooLarge, size, kAskMailSize) == IDNO) return Answer(-1);
      }
      state.rendered = 1;
    } else if (!state.rendered) {
      const HRESULT hr = RenderWiz_RenderMovie(&state, page, Project(), &target);
      // A render that reports success still does not count if the host has a nonzero exit code.
      if (FAILED(hr) || host->ExitCode() != 0) return Answer(-1);
      state.rendered = 1;
      lstrcpynW(state.moviePath, target.render.path, MAX_PATH);
      // Kept only after a successful render; SetActive reads both back the next time.
      g_appPrefs.makeMovie.loopRegionOnly = target.render.loopRegionOnly;
      g_appPrefs.makeMovie.stretchToFrame = target.render.stretchToFrame;
    }
    switch (state.kind) {
      case kRenderWizEmail: {
        if (!state.rendered) return Answer(-1);
        const std::wstring subject = RenderWiz_MailSubject(), body = RenderWiz_MailBody(Project());
        if (FAILED(host->SendMail(page, state.moviePath, subject.c_str(), body.c_str()))) {
          RenderWiz_StringBox(page, kStringMailFailed, MB_OK | MB_ICONERROR);
          return Answer(-1);
        }
        return GoTo(IDD_RENDERWIZ_FINISH);
      }
      case kRenderWizWebPage: {
        if (!state.rendered) return Answer(-1);
        // The page's path starts as the movie's path and is then handed to the page writer.
        lstrcpynW(state.webPagePath, state.moviePath, MAX_PATH);
        if (FAILED(MovieViewer_WritePage(&state, state.moviePath, page, Project(), state.webPagePath)))
          return Answer(-1);
        return GoTo(IDD_RENDERWIZ_FINISH);
      }
      default:
        return state.rendered ? GoTo(IDD_RENDERWIZ_FINISH) : Answer(-1);
    }
  }

  // Returning FALSE leaves a notification unhandled. A case that breaks out of the switch ends in
  // UpdateControls, so a handler that changes state or target need not refresh the controls
  // itself.
  INT_PTR OnCommand(HWND page, int id, int code) {
    RenderWizState& state = State();
    RenderWizTarget& target = Target();
    switch (id) {
      case IDC_RENDER_PATH:
        if (code != EN_KILLFOCUS) return FALSE;
        // The message was handled even though the folder was refused, hence TRUE; the target is
        // unchanged, so the controls need no update.
        if (!PathEdited(page)) return TRUE;
        break;
      case IDC_RENDER_PATH_BROWSE: {
        if (code != BN_CLICKED) return FALSE;
        // The dialog offers the output path's own extension, or that of the last render when the
        // path has none.
        std::wstring extension = RenderWiz_ExtensionOf(target.render.path);
        if (extension.empty()) extension = g_appPrefs.makeMovie.lastExtension;
        // The dialog works on a copy, so cancelling it leaves the target's path as it was.
        wchar_t path[MAX_PATH] = L"";
        lstrcpynW(path, target.render.path, MAX_PATH);
        if (RenderWiz_BrowseSaveFile(page, path, MAX_PATH, extension.c_str(), kSaveDialogFlags)) {
          lstrcpynW(target.render.path, path, MAX_PATH);
          SetDlgItemTextW(page, IDC_RENDER_PATH, path);
          SendDlgItemMessageW(page, IDC_RENDER_PATH, EM_SETSEL, 0, -1);
          state.pathEdited = 1;
        }
        RenderWiz_UpdateTemplateInfo(page, &state, Project(), &target);
        break;
      }
      case IDC_RENDER_EXISTING_BROWSE: {
        if (code != BN_CLICKED) return FALSE;
        const std::wstring filter = RenderWiz_BuildOpenFilter();
        if (RenderWiz_BrowseOpenFile(page, state.moviePath, MAX_PATH, nullptr, filter.c_str(), kOpenDialogFlags)) {
          SetDlgItemTextW(page, IDC_RENDER_EXISTING_PATH, state.moviePath);
          state.pathEdited = 1;
        }
        RenderWiz_UpdateTemplateInfo(page, &state, Project(), &target);
        break;
      }
      case IDC_RENDER_ADVANCED: {
        if (code != BN_CLICKED) return FALSE;
        // The extension and folder are stored before the hand-off, in the same places a finished
        // render stores them.
        lstrcpynW(g_appPrefs.makeMovie.lastExtension, RenderWiz_ExtensionOf(target.render.path).c_str(),
                  kExtensionChars + 1);
        Project_SetFolderPathRaw(RenderWiz_FolderOf(target.render.path).c_str(), Project(), 1, QZFOLDER_RENDER);
        if (RenderWiz_EventsEnd(Project()) > 0) HandOff(CMD_FILE_RENDER_AS);
        break;
      }
      case IDC_RENDER_FORMAT:
        if (code != CBN_SELCHANGE) return FALSE;
        // When the template list cannot be filled for the chosen format, the format list is built
        // anew and the templates are tried once more.
        if (!RenderWiz_FillTemplateList(page, &state, Project(), &target, -1)) {
          RenderWiz_FillFormatList(page, &state, Project(), &target);
          RenderWiz_FillTemplateList(page, &state, Project(), &target, -1);
        }
        break;
      case IDC_RENDER_TEMPLATE:
        if (code != CBN_SELCHANGE) return FALSE;
        RenderWiz_OnTemplateChanged(page, &state, Project(), &target);
        break;
      case IDC_RENDER_SPEED:
        if (code != CBN_SELCHANGE) return FALSE;
        RenderWiz_UpdateTemplateInfo(page, &state, Project(), &target);
        break;
      case IDC_RENDER_RENDER:
        if (code != BN_CLICKED) return FALSE;
        state.useExistingFile = 0;
        // Coming back from an existing file refreshes formats, templates and size details;
        // switching the other way only needs the flag.
        RenderWiz_FillFormatList(page, &state, Project(), &target);
        RenderWiz_FillTemplateList(page, &state, Project(), &target, -1);
        RenderWiz_UpdateTemplateInfo(page, &state, Project(), &target);
        break;
      case IDC_RENDER_EXISTING:
        if (code != BN_CLICKED) return FALSE;
        state.useExistingFile = 1;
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

  // The typed path once the box loses the focus: false when the user refused the folder.
  bool PathEdited(HWND page) {
    RenderWizState& state = State();
    RenderWizTarget& target = Target();
    const std::wstring typed = DialogText(page, IDC_RENDER_PATH);
    wchar_t folder[kPathChars] = L"";
    lstrcpynW(folder, RenderWiz_FolderOf(typed).c_str(), kPathChars);
    if (!MakeMovie_Host()->ValidateFolder(page, folder, kPathChars)) return false;
    QzCreateDirectory(folder);
    const std::wstring joined = std::wstring(folder) + L"\\" + RenderWiz_FileNameOf(typed);
    // The new path is taken only if its folder is really there after the attempt to create it;
    // otherwise the target keeps its earlier path. As in RenderWiz_RenderMovie, a difference in
    // case alone is not an edit.
    if (_wcsicmp(joined.c_str(), target.render.path) != 0 && IsFolder(folder)) {
      state.pathEdited = 1;
      lstrcpynW(target.render.path, joined.c_str(), MAX_PATH);
    }
    RenderWiz_UpdateTemplateInfo(page, &state, Project(), &target);
    return true;
  }

  // Derives each control's state from the wizard's state and target and changes neither, so it can
  // be called after any change.
  void UpdateControls(HWND page) const {
    const RenderWizState& state = State();
    const RenderWizTarget& target = Target();
    const bool existing = state.useExistingFile != 0;
    Check(page, IDC_RENDER_RENDER, !existing);
    Check(page, IDC_RENDER_EXISTING, existing);
    for (int id : {IDC_RENDER_EXISTING_LABEL, IDC_RENDER_EXISTING_PATH, IDC_RENDER_EXISTING_BROWSE})
      Enable(page, id, existing);
    for (int id : {IDC_RENDER_FORMAT_LABEL, IDC_RENDER_FORMAT, IDC_RENDER_TEMPLATE_LABEL, IDC_RENDER_TEMPLATE,
                   IDC_RENDER_DESCRIPTION_LABEL, IDC_RENDER_DESCRIPTION, IDC_RENDER_PATH_LABEL, IDC_RENDER_PATH,
                   IDC_RENDER_PATH_BROWSE, IDC_RENDER_STRETCH, IDC_RENDER_SIZE_LABEL, IDC_RENDER_SIZE,
                   IDC_RENDER_FREE_LABEL, IDC_RENDER_FREE, IDC_RENDER_SPEED, IDC_RENDER_DOWNLOAD_LABEL,
                   IDC_RENDER_DOWNLOAD})
      Enable(page, id, !existing);
    // Must follow the loop above, which would otherwise enable the empty template list again.
    if (state.noTemplates && !existing) Enable(page, IDC_RENDER_TEMPLATE, false);
    DWORD capabilities = 0;
    IQzRenderFileClass* renderClass = nullptr;
    if (SUCCEEDED(RenderWiz_GetSelectedFileClass(page, &renderClass))) {
      renderClass->GetCapabilities(&capabilities);
      // The reference is needed only for this query and is given back here, unlike in
      // RenderWiz_RenderMovie, where the target holds on to it. Without a selected class the
      // capabilities stay 0 and the markers box is disabled.
      renderClass->Release();
    }
    const bool loopRegion = target.render.length > 0;
    Enable(page, IDC_RENDER_PATH_REFERENCE, !existing && target.projectSaved);
    Enable(page, IDC_RENDER_MARKERS, !existing && (capabilities & QZRENDER_CAP_MARKERS));
    Enable(page, IDC_RENDER_LOOP_ONLY, !existing && loopRegion);
    // With an existing file chosen the option boxes are disabled and keep the marks they had.
    if (!existing) {
      Check(page, IDC_RENDER_STRETCH, target.render.stretchToFrame != 0);
      Check(page, IDC_RENDER_PATH_REFERENCE, target.render.linkMode == RENDER_LINK_EMBED);
      Check(page, IDC_RENDER_MARKERS, target.render.saveMarkers != 0);
      if (loopRegion) Check(page, IDC_RENDER_LOOP_ONLY, target.render.loopRegionOnly != 0);
    }
  }
};

}  // namespace

// Returns null when memory runs out instead of throwing, so the caller has to check.
CQzPropertyPage* RenderWizRender_Create(UINT) { return new (std::nothrow) CRenderWizRender(); }
