// The wizard's simple pages: where the movie goes (destination, device,
// upload, disc type), the project's summary and the finished page.
#include <new>
#include <string>

#include "framework/appprefs.h"
#include "kernel/fileio/qzsummary.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "render/makemovie/authoringapp.h"
#include "render/makemovie/makemoviehost.h"
#include "render/makemovie/renderwizcontrols.h"
#include "render/makemovie/renderwizsheet.h"
#include "render/makemovie/renderwizitems.h"

namespace {

using namespace renderwiz;

constexpr UINT kStringAuthoringMissing = 506;
constexpr UINT kStringAuthoringFailed = 511;
constexpr UINT kStringUnspecifiedError = 512;
constexpr UINT kStringSendToAuthoring = 513;
constexpr UINT kStringVideoFileName = 514;
constexpr UINT kStringNoPlayer = 525;

constexpr int kHelpDestination = 90012;
constexpr int kHelpDiscType = 90008;
constexpr int kHelpSummary = 90010;
constexpr int kHelpFinished = 90011;

constexpr int kSummaryChars = 260;
constexpr int kCommentChars = 1024;


// Call it for WM_NOTIFY only, where lParam points to a notification header.
UINT NotifyCode(LPARAM lParam) { return reinterpret_cast<const NMHDR*>(lParam)->code; }

// Pages that move the kind on store it as the last kind.
void Remember(RenderWizState& state) {
  state.useExistingFile = 0;
  // Copies the kind as it stands, so a page that changes the kind has to do so before calling
  // this.
  g_appPrefs.makeMovie.lastTarget = state.kind;
}

// ---- destination ----

class CRenderWizDest final : public CRenderWizPage {
 protected:
  int HelpTopic() const override { return kHelpDestination; }
  bool CentresOnOpen() const override { return true; }
  bool FitsTitleFont() const override { return true; }
  INT_PTR OnMessage(HWND page, UINT message, WPARAM, LPARAM lParam) override {
    if (message != WM_NOTIFY) return FALSE;
    switch (NotifyCode(lParam)) {
      case PSN_SETACTIVE: {
        SetButtons(0);
        // CheckDlgButton does not clear the other radio buttons of a group, so all of them are
        // cleared before one is set.
        for (int id : {IDC_DEST_HARDDISK, IDC_DEST_DISC, IDC_DEST_UPLOAD, IDC_DEST_DEVICE, IDC_DEST_EMAIL})
          Check(page, id, false);
        int chosen = IDC_DEST_HARDDISK;
        // Several kinds share one radio button: either tape camera and the handheld all select the
        // device. A kind not listed, such as kRenderWizWebPage, shows the hard disk.
        switch (State().kind) {
          case kRenderWizDvCamera: case kRenderWizHdvCamera: case kRenderWizKintoDevice: chosen = IDC_DEST_DEVICE; break;
          case kRenderWizVideoCd: case kRenderWizDataCd: case kRenderWizBluRay: case kRenderWizDvd: chosen = IDC_DEST_DISC; break;
          case kRenderWizEmail: chosen = IDC_DEST_EMAIL; break;
          case kRenderWizVideoSite: case kRenderWizCommunitySite: chosen = IDC_DEST_UPLOAD; break;
          default: break;
        }
        Check(page, chosen, true);
        SetButtons(kWizNext);
        return Answer(0);
      }
      case PSN_WIZNEXT:
      case PSN_WIZFINISH: {
        // Only e-mail and hard disk settle the kind on this page. Disc, upload and device leave it
        // unchanged for the page that follows, so in those cases the kind remembered below is the
        // earlier one.
        UINT next = 0;
        if (Checked(page, IDC_DEST_DISC)) {
          next = IDD_RENDERWIZ_BURNDISC;
        } else if (Checked(page, IDC_DEST_UPLOAD)) {
          next = IDD_RENDERWIZ_PUBLISH;
        } else if (Checked(page, IDC_DEST_DEVICE)) {
          next = IDD_RENDERWIZ_DEVICE;
        } else if (Checked(page, IDC_DEST_EMAIL)) {
          State().kind = kRenderWizEmail;
          next = IDD_RENDERWIZ_RENDER;
        } else {
          // Also reached when no radio button is checked, which makes the hard disk the fallback.
          State().kind = kRenderWizHardDisk;
          next = IDD_RENDERWIZ_RENDER;
        }
        Remember(State());
        return GoTo(next);
      }
    }
    return FALSE;
  }
};

// ---- device ----

class CRenderWizSaveToDevice final : public CRenderWizPage {
 protected:
  int HelpTopic() const override { return kHelpDestination; }
  bool CentresOnOpen() const override { return true; }
  bool FitsTitleFont() const override { return true; }
  INT_PTR OnMessage(HWND page, UINT message, WPARAM, LPARAM lParam) override {
    if (message != WM_NOTIFY) return FALSE;
    switch (NotifyCode(lParam)) {
      case PSN_SETACTIVE: {
        SetButtons(0);
        for (int id : {IDC_DEVICE_DV, IDC_DEVICE_HDV, IDC_DEVICE_HANDHELD}) Check(page, id, false);
        const int kind = State().kind;
        // Any kind other than the HDV camera and the handheld selects DV, so one button is checked
        // even when the user comes from an unrelated kind.
        Check(page, kind == kRenderWizHdvCamera ? IDC_DEVICE_HDV
                    : kind == kRenderWizKintoDevice ? IDC_DEVICE_HANDHELD : IDC_DEVICE_DV, true);
        SetButtons(kWizBack | kWizNext);
        return Answer(0);
      }
      case PSN_WIZNEXT:
      case PSN_WIZFINISH: {
        // Stays -1 for both cameras: a command of the application takes over and the wizard must
        // not move to another page. Only the handheld has a page of its own to go to.
        INT_PTR answer = Answer(-1);
        if (Checked(page, IDC_DEVICE_HDV)) {
          State().kind = kRenderWizHdvCamera;
          HandOff(CMD_TOOLS_PRINT_TO_HDV_TAPE);
        } else if (Checked(page, IDC_DEVICE_HANDHELD)) {
          State().kind = kRenderWizKintoDevice;
          answer = GoTo(IDD_RENDERWIZ_KINTO);
        } else {
          // The kind is set before the command is handed off, here and in the HDV branch.
          State().kind = kRenderWizDvCamera;
          HandOff(CMD_TOOLS_PRINT_TO_TAPE);
        }
        Remember(State());
        return answer;
      }
      case PSN_WIZBACK:
        return GoTo(IDD_RENDERWIZ_DEST);
    }
    return FALSE;
  }
};

// ---- upload ----

class CRenderWizPublish final : public CRenderWizPage {
 protected:
  int HelpTopic() const override { return kHelpDestination; }
  bool CentresOnOpen() const override { return true; }
  bool FitsTitleFont() const override { return true; }
  INT_PTR OnMessage(HWND page, UINT message, WPARAM, LPARAM lParam) override {
    if (message != WM_NOTIFY) return FALSE;
    switch (NotifyCode(lParam)) {
      case PSN_SETACTIVE:
        SetButtons(0);
        // The two conditions are opposites, so exactly one button is checked; every kind but the
        // community site selects the video site.
        Check(page, IDC_PUBLISH_COMMUNITY, State().kind == kRenderWizCommunitySite);
        Check(page, IDC_PUBLISH_VIDEOSITE, State().kind != kRenderWizCommunitySite);
        SetButtons(kWizBack | kWizNext);
        return Answer(0);
      case PSN_WIZNEXT:
      case PSN_WIZFINISH:
        if (Checked(page, IDC_PUBLISH_COMMUNITY)) {
          State().kind = kRenderWizCommunitySite;
          HandOff(CMD_FILE_PUBLISH);
        } else {
          State().kind = kRenderWizVideoSite;
          HandOff(CMD_FILE_UPLOAD);
        }
        Remember(State());
        // Both uploads run as commands of the application, so the wizard itself never advances
        // from here.
        return Answer(-1);
      case PSN_WIZBACK:
        return GoTo(IDD_RENDERWIZ_DEST);
    }
    return FALSE;
  }
};

// ---- disc type ----

class CRenderWizBurnDisc final : public CRenderWizPage {
 protected:
  int HelpTopic() const override { return kHelpDiscType; }
  bool FitsTitleFont() const override { return true; }
  INT_PTR OnMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_INITDIALOG: {
        // When the page is created, a kind that is no disc, such as the hard disk, becomes DVD, so
        // the radio buttons have something to show.
        const int kind = State().kind;
        if (kind != kRenderWizVideoCd && kind != kRenderWizDataCd && kind != kRenderWizBluRay && kind != kRenderWizDvd)
          State().kind = kRenderWizDvd;
        return TRUE;
      }
      case WM_COMMAND:
        // Unlike the destination pages, which read their radio buttons on Next, this page changes
        // the kind at each click. The kind is what counts, and the buttons are redrawn from it.
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        switch (LOWORD(wParam)) {
          case IDC_DISC_DVD: State().kind = kRenderWizDvd; break;
          case IDC_DISC_BLURAY: State().kind = kRenderWizBluRay; break;
          case IDC_DISC_VIDEOCD: State().kind = kRenderWizVideoCd; break;
          case IDC_DISC_DATACD: State().kind = kRenderWizDataCd; break;
          default: return FALSE;
        }
        SetRadios(page);
        return TRUE;
      case WM_NOTIFY:
        switch (NotifyCode(lParam)) {
          case PSN_SETACTIVE:
            // Opened for discs alone, this is the sheet's first page: it centres the sheet itself
            // and offers no Back.
            if (State().singleTarget) {
              CentreSheet();
              SetButtons(kWizNext);
            } else {
              SetButtons(kWizBack | kWizNext);
            }
            SetRadios(page);
            return Answer(0);
          case PSN_WIZBACK:
            // 0 lets the sheet step back in its own page order; the other pages here name the page
            // to return to.
            return Answer(0);
          case PSN_WIZNEXT:
          case PSN_WIZFINISH:
            return Next(page);
        }
        return FALSE;
    }
    return FALSE;
  }

 private:
  void SetRadios(HWND page) const {
    const int kind = State().kind;
    Check(page, IDC_DISC_DVD, kind == kRenderWizDvd);
    Check(page, IDC_DISC_BLURAY, kind == kRenderWizBluRay);
    Check(page, IDC_DISC_VIDEOCD, kind == kRenderWizVideoCd);
    Check(page, IDC_DISC_DATACD, kind == kRenderWizDataCd);
  }
  // The two CD kinds are handed to commands and keep the wizard where it is. What is left, DVD and
  // Blu-ray, goes on to the DVD page, but only when the authoring program is installed.
  INT_PTR Next(HWND) const {
    switch (State().kind) {
      case kRenderWizVideoCd:
        HandOff(CMD_TOOLS_BURN_VIDEO_CD);
        return Answer(-1);
      case kRenderWizDataCd:
        HandOff(CMD_TOOLS_BURN_MULTIMEDIA_CD);
        return Answer(-1);
      default:
        break;
    }
    if (AuthoringApp_IsInstalled()) return GoTo(IDD_RENDERWIZ_DVD);
    HWND sheet = SheetWindow();
    // The message box belongs to the frame window, so Windows disables only that one while it is
    // open. The sheet has to be disabled by hand, or the user could go on clicking in it behind
    // the box, and enabled again afterwards.
    EnableWindow(sheet, FALSE);
    RenderWiz_StringBox(MakeMovie_Host()->FrameWindow(), kStringAuthoringMissing, MB_OK | MB_ICONWARNING);
    EnableWindow(sheet, TRUE);
    return Answer(-1);
  }
};

// ---- summary ----

struct SummaryField {
  int control;
  // Four characters and the terminating null.
  const char code[5];
  // The longest text in characters, without the null. It must not exceed kCommentChars, because
  // Next reads each field through one buffer of that size.
  int chars;
};
// Loading, limiting and storing all run over this table, so a further field needs a row here and a
// control on the page, but no other code.
constexpr SummaryField kSummaryFields[] = {
    {IDC_INFO_TITLE, "INAM", kSummaryChars},     {IDC_INFO_ARTIST, "IART", kSummaryChars},
    {IDC_INFO_ENGINEER, "IENG", kSummaryChars},  {IDC_INFO_COPYRIGHT, "ICOP", kSummaryChars},
    {IDC_INFO_COMMENTS, "ICMT", kCommentChars},
};

class CRenderWizInfo final : public CRenderWizPage {
 protected:
  int HelpTopic() const override { return kHelpSummary; }
  INT_PTR OnMessage(HWND page, UINT message, WPARAM, LPARAM lParam) override {
    if (message == WM_INITDIALOG) {
      LoadSummary(page);
      return TRUE;
    }
    if (message != WM_NOTIFY) return FALSE;
    switch (NotifyCode(lParam)) {
      case PSN_SETACTIVE:
        // Reloaded at each activation, so the fields show the project's current summary and not
        // what was left in the controls.
        LoadSummary(page);
        SetButtons(State().singleTarget ? kWizNext : kWizBack | kWizNext);
        return Answer(0);
      case PSN_WIZNEXT:
      case PSN_WIZFINISH: {
        // The fields are stored on the way forward only. With no summary the texts are dropped and
        // the wizard still goes on.
        HQZSUMMARY summary = Project_GetSummaryInfo(Project());
        for (const SummaryField& f : kSummaryFields) {
          wchar_t text[kCommentChars + 1] = L"";
          GetDlgItemTextW(page, f.control, text, kCommentChars + 1);
          if (summary) QzSummary_SetItem(summary, QzSummaryCode(f.code), text);
        }
        return GoTo(IDD_RENDERWIZ_RENDER);
      }
      case PSN_WIZBACK:
        // Back stores nothing; text typed since the page was shown is replaced by the project's at
        // the next activation.
        return GoTo(IDD_RENDERWIZ_DEST);
    }
    return FALSE;
  }

 private:
  void LoadSummary(HWND page) const {
    HQZSUMMARY summary = Project_GetSummaryInfo(Project());
    for (const SummaryField& f : kSummaryFields) {
      SendDlgItemMessageW(page, f.control, EM_LIMITTEXT, static_cast<WPARAM>(f.chars), 0);
      // A missing summary or item shows as an empty field.
      const wchar_t* text = summary ? QzSummary_GetItem(summary, QzSummaryCode(f.code)) : nullptr;
      std::wstring shown = text ? text : L"";
      // The edit limit does not apply to text set by the program, so a longer stored text is cut
      // to what the field accepts.
      if (shown.size() > static_cast<size_t>(f.chars)) shown.resize(static_cast<size_t>(f.chars));
      SetDlgItemTextW(page, f.control, shown.c_str());
    }
  }
};

// ---- finished ----

std::wstring FolderOf(const wchar_t* path) {
  // A null path is taken as empty and gives an empty folder.
  std::wstring p = path ? path : L"";
  // Both kinds of slash count, and the last one is dropped with the name: D:\Out\a.mp4 gives
  // D:\Out. A bare file name gives an empty string.
  const size_t slash = p.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash);
}

class CRenderWizFinish final : public CRenderWizPage {
 protected:
  int HelpTopic() const override { return kHelpFinished; }
  bool FitsTitleFont() const override { return true; }
  INT_PTR OnMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        switch (LOWORD(wParam)) {
          case IDC_FINISH_PLAY: Open(false); return TRUE;
          case IDC_FINISH_BROWSE: Open(true); return TRUE;
          case IDC_FINISH_SEND: Send(); return TRUE;
        }
        return FALSE;
      case WM_NOTIFY:
        if (NotifyCode(lParam) == PSN_SETACTIVE) return SetActive(page);
        return FALSE;
    }
    return FALSE;
  }

 private:
  // For these two kinds the result is a video file and an audio file meant for the authoring
  // program, so the page offers Send in place of Play and Browse.
  bool Disc() const { return State().kind == kRenderWizBluRay || State().kind == kRenderWizDvd; }
  INT_PTR SetActive(HWND page) const {
    Show(page, IDC_FINISH_SAVE, false);
    const bool disc = Disc();
    Show(page, IDC_FINISH_BROWSE, !disc);
    Show(page, IDC_FINISH_PLAY, !disc);
    Show(page, IDC_FINISH_SEND, disc);
    Show(page, IDC_FINISH_AUDIO_LABEL, disc);
    Show(page, IDC_FINISH_AUDIO, disc);
    if (disc) {
      SetDlgItemTextW(page, IDC_RENDERWIZ_FINISH_TITLE, RenderWiz_String(kStringSendToAuthoring));
      SetDlgItemTextW(page, IDC_FINISH_MOVIE_LABEL, RenderWiz_String(kStringVideoFileName));
      SetDlgItemTextW(page, IDC_FINISH_AUDIO, State().audioPath);
      // Play and Browse are hidden for a disc, so the focus goes to the button that remains.
      SetFocus(GetDlgItem(page, IDC_FINISH_SEND));
    }
    SetDlgItemTextW(page, IDC_FINISH_MOVIE, State().moviePath);
    SetButtons(kWizFinish);
    // With nothing rendered there is no file to show, and -1 tells the sheet not to stay on this
    // page.
    return Answer(State().rendered ? 0 : -1);
  }
  void Open(bool folder) const {
    // A web page render is opened by its page and not by the movie; Browse then shows the folder
    // of that same file.
    const wchar_t* file = State().kind == kRenderWizWebPage ? State().webPagePath : State().moviePath;
    const std::wstring target = folder ? FolderOf(file) : std::wstring(file);
    IMakeMovieHost* host = MakeMovie_Host();
    // One call serves both buttons, so the same message appears whether the file or its folder
    // could not be opened.
    if (!host->OpenFile(PageWindow(), target.c_str()))
      RenderWiz_StringBox(host->FrameWindow(), kStringNoPlayer, MB_OK | MB_ICONWARNING);
  }
  void Send() const {
    IMakeMovieHost* host = MakeMovie_Host();
    wchar_t program[MAX_PATH] = L"";
    // The path is looked up at the click, so a program that can no longer be found by then gets
    // the same message as on the disc page.
    if (!AuthoringApp_GetPath(program, MAX_PATH)) {
      RenderWiz_StringBox(host->FrameWindow(), kStringAuthoringMissing, MB_OK | MB_ICONWARNING);
      return;
    }
    // The first argument tells Blu-ray from DVD; the movie and audio paths are those the render
    // left in the shared state.
    const std::wstring parameters =
        AuthoringApp_Parameters(State().kind == kRenderWizBluRay, State().moviePath, State().audioPath);
    if (host->StartProgram(PageWindow(), program, parameters.c_str())) return;
    std::wstring text = RenderWiz_String(kStringAuthoringFailed);
    // The mark is replaced by hand and the text never used as a format string, so a text without
    // "%s" is shown as it is and other percent signs do no harm.
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, RenderWiz_String(kStringUnspecifiedError));
    RenderWiz_Box(host->FrameWindow(), text.c_str(), MB_OK | MB_ICONWARNING);
  }
};

// Gives null when memory runs out instead of throwing, so the callers of the create functions
// below have to expect null.
template <typename Page>
CQzPropertyPage* Make() {
  return new (std::nothrow) Page();
}

}  // namespace

CQzPropertyPage* RenderWizDest_Create(UINT) { return Make<CRenderWizDest>(); }
CQzPropertyPage* RenderWizBurnDisc_Create(UINT) { return Make<CRenderWizBurnDisc>(); }
CQzPropertyPage* RenderWizInfo_Create(UINT) { return Make<CRenderWizInfo>(); }
CQzPropertyPage* RenderWizPublish_Create(UINT) { return Make<CRenderWizPublish>(); }
CQzPropertyPage* RenderWizSaveToDevice_Create(UINT) { return Make<CRenderWizSaveToDevice>(); }
CQzPropertyPage* RenderWizFinish_Create(UINT) { return Make<CRenderWizFinish>(); }
