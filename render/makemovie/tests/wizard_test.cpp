// The Make Movie wizard through the frame's commands, as a user goes through
// it: the command refuses a project without content, the destination page
// starts from the kind chosen last, each choice leads to its page, the
// choices the program's other commands carry out end the wizard and post
// those commands to the frame, a disc without the authoring application
// keeps its page, and the summary page edits the project's summary.
#include <gtest/gtest.h>

#include "framework/appprefs.h"
#include "kernel/fileio/qzsummary.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/projectaccessors.h"
#include "render/makemovie/renderwizcontrols.h"
#include "render/rendercore.h"
#include "render/makemovie/tests/wizardfixture.h"

namespace wizardtest {
namespace {

constexpr wchar_t kAppPathsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\dvdtessary50.exe";

class MakeMovieWizard : public WizardTest {
 protected:
  // The frame commands posted while the wizard ran, taken from the queue undispatched.
  std::vector<UINT> PostedCommands() {
    std::vector<UINT> ids;
    MSG msg;
    while (PeekMessageW(&msg, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE)) ids.push_back(LOWORD(msg.wParam));
    return ids;
  }
};

TEST_F(MakeMovieWizard, TheCommandWaitsForAProjectWithContent) {
  bool sheetSeen = false;
  WizardScript script({Do([&](CRenderWizSheet*, HWND window) {
    sheetSeen = true;
    PostMessageW(window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  })});
  g_appPrefs.editing.legacyPathBehavior = 0;  // an untitled project is no place for a movie
  Send(CMD_FILE_MAKE_MOVIE);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], QzGetString(nullptr, 33244));  // not a command
  boxes.clear();
  Project_SetUntitled(project, FALSE);
  Send(CMD_FILE_MAKE_MOVIE);
  ASSERT_EQ(boxes.size(), 1u) << "a saved project without tracks";
  EXPECT_EQ(boxes[0], QzGetString(nullptr, 33245));  // not a command
  EXPECT_FALSE(sheetSeen);
}

// Each run of the wizard starts where the last one went.
TEST_F(MakeMovieWizard, TheDestinationPageLeadsToEachChoicesPage) {
  ASSERT_NO_FATAL_FAILURE(Content(1.0, false));
  struct Case {
    int32_t lastKind;
    int checked;  // the radio checked when the page comes up
    int choice;   // the radio the user clicks
    UINT next;    // the page it leads to
    int32_t kind; // the kind remembered (the disc page picks its own kind later)
  };
  const Case cases[] = {
      {kRenderWizKintoDevice, IDC_DEST_DEVICE, IDC_DEST_HARDDISK, IDD_RENDERWIZ_RENDER, kRenderWizHardDisk},
      {kRenderWizHardDisk, IDC_DEST_HARDDISK, IDC_DEST_DISC, IDD_RENDERWIZ_BURNDISC, kRenderWizHardDisk},
      {kRenderWizDvd, IDC_DEST_DISC, IDC_DEST_UPLOAD, IDD_RENDERWIZ_PUBLISH, kRenderWizDvd},
      {kRenderWizVideoSite, IDC_DEST_UPLOAD, IDC_DEST_DEVICE, IDD_RENDERWIZ_DEVICE, kRenderWizVideoSite},
      {kRenderWizDvCamera, IDC_DEST_DEVICE, IDC_DEST_EMAIL, IDD_RENDERWIZ_RENDER, kRenderWizEmail},
  };
  for (const Case& c : cases) {
    g_appPrefs.makeMovie.lastTarget = c.lastKind;
    bool checked = false;
    UINT reached = 0;
    WizardScript script({
        OnPage(IDD_RENDERWIZ_DEST),
        Do([&](CRenderWizSheet*, HWND window) {
          checked = IsDlgButtonChecked(PropSheet_GetCurrentPageHwnd(window), c.checked) == BST_CHECKED;
        }),
        ClickOnPage(c.choice),
        SheetButton(kSheetNext),
        [&](CRenderWizSheet* sheet, HWND window) {
          reached = CurrentPage(sheet, window);
          return reached != IDD_RENDERWIZ_DEST;
        },
        SheetButton(IDCANCEL),
    });
    Send(CMD_FILE_MAKE_MOVIE);
    EXPECT_TRUE(script.Finished() && !script.GaveUp()) << c.choice;
    EXPECT_TRUE(checked) << "last kind " << c.lastKind;
    EXPECT_EQ(reached, c.next) << c.choice;
    EXPECT_EQ(g_appPrefs.makeMovie.lastTarget, c.kind) << c.choice;
    EXPECT_EQ(host->modal, (std::vector<int>{1, 0})) << "the control surfaces hear of the wizard";
    host->modal.clear();
  }
}

// Choices the program's other commands carry out end the wizard and post the command.
TEST_F(MakeMovieWizard, HandOffsEndTheWizardAndPostTheFrameCommand) {
  ASSERT_NO_FATAL_FAILURE(Content(1.0, false));
  struct Case {
    UINT wizard;
    std::vector<std::pair<UINT, int>> clicks;  // on each page, the radio to take before Next
    UINT command;
  };
  const Case cases[] = {
      {CMD_FILE_MAKE_MOVIE, {{IDD_RENDERWIZ_DEST, IDC_DEST_DEVICE}, {IDD_RENDERWIZ_DEVICE, IDC_DEVICE_DV}},
       CMD_TOOLS_PRINT_TO_TAPE},
      {CMD_FILE_MAKE_MOVIE, {{IDD_RENDERWIZ_DEST, IDC_DEST_DEVICE}, {IDD_RENDERWIZ_DEVICE, IDC_DEVICE_HDV}},
       CMD_TOOLS_PRINT_TO_HDV_TAPE},
      {CMD_FILE_MAKE_MOVIE, {{IDD_RENDERWIZ_DEST, IDC_DEST_UPLOAD}, {IDD_RENDERWIZ_PUBLISH, IDC_PUBLISH_COMMUNITY}},
       CMD_FILE_PUBLISH},
      {CMD_FILE_MAKE_MOVIE, {{IDD_RENDERWIZ_DEST, IDC_DEST_UPLOAD}, {IDD_RENDERWIZ_PUBLISH, IDC_PUBLISH_VIDEOSITE}},
       CMD_FILE_UPLOAD},
      {CMD_FILE_CREATE_CD, {{IDD_RENDERWIZ_CREATECD, IDC_DISC_VIDEOCD}}, CMD_TOOLS_BURN_VIDEO_CD},
      {CMD_FILE_CREATE_CD, {{IDD_RENDERWIZ_CREATECD, IDC_DISC_DATACD}}, CMD_TOOLS_BURN_MULTIMEDIA_CD},
  };
  for (const Case& c : cases) {
    std::vector<WizardScript::Step> steps;
    for (const auto& [page, radio] : c.clicks) {
      steps.push_back(OnPage(page));
      steps.push_back(ClickOnPage(radio));
      steps.push_back(SheetButton(kSheetNext));
    }
    WizardScript script(steps);
    PostedCommands();
    Send(c.wizard);
    EXPECT_TRUE(script.Finished() && !script.GaveUp()) << c.command;
    EXPECT_EQ(CRenderWizSheet::Running(), nullptr);
    EXPECT_EQ(PostedCommands(), std::vector<UINT>{c.command});
  }
}

TEST_F(MakeMovieWizard, ADiscWithoutTheAuthoringApplicationKeepsItsPage) {
  ASSERT_NO_FATAL_FAILURE(Content(1.0, false));
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kAppPathsKey);
  g_appPrefs.makeMovie.lastTarget = kRenderWizBluRay;
  UINT stayed = 0;
  bool bluRayChecked = false;
  WizardScript script({
      OnPage(IDD_RENDERWIZ_DEST),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_BURNDISC),
      Do([&](CRenderWizSheet*, HWND window) {
        bluRayChecked = IsDlgButtonChecked(PropSheet_GetCurrentPageHwnd(window), IDC_DISC_BLURAY) == BST_CHECKED;
      }),
      ClickOnPage(IDC_DISC_DVD),
      SheetButton(kSheetNext),
      Do([&](CRenderWizSheet* sheet, HWND window) { stayed = CurrentPage(sheet, window); }),
      SheetButton(IDCANCEL),
  });
  Send(CMD_FILE_MAKE_MOVIE);
  EXPECT_TRUE(script.Finished() && !script.GaveUp());
  EXPECT_TRUE(bluRayChecked) << "the kind chosen last";
  EXPECT_EQ(stayed, IDD_RENDERWIZ_BURNDISC);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], QzGetString(nullptr, 506));
}

// The Web Page wizard starts on the summary: what the user types there is the project's.
TEST_F(MakeMovieWizard, TheSummaryPageEditsTheProjectsSummary) {
  ASSERT_NO_FATAL_FAILURE(Content(1.0, false));
  QzSummary_SetItem(Project_GetSummaryInfo(project), QzSummaryCode("IART"), L"Ann");
  std::wstring artistShown;
  UINT afterBack = 0;
  WizardScript script({
      OnPage(IDD_RENDERWIZ_INFO),
      Do([&](CRenderWizSheet*, HWND window) {
        HWND page = PropSheet_GetCurrentPageHwnd(window);
        artistShown = TextOf(GetDlgItem(page, IDC_INFO_ARTIST));
        Type(GetDlgItem(page, IDC_INFO_TITLE), L"Summer Trip");
        Type(GetDlgItem(page, IDC_INFO_COMMENTS), L"Two weeks & a day");
        HELPINFO help{sizeof(help)};
        SendMessageW(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
      }),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_RENDER),
      SheetButton(kSheetBack),  // a wizard of one target keeps its render page
      Do([&](CRenderWizSheet* sheet, HWND window) { afterBack = CurrentPage(sheet, window); }),
      SheetButton(IDCANCEL),
  });
  Send(CMD_FILE_PUBLISH_WEB_PAGE);
  EXPECT_TRUE(script.Finished() && !script.GaveUp());
  EXPECT_EQ(artistShown, L"Ann");
  HQZSUMMARY summary = Project_GetSummaryInfo(project);
  EXPECT_STREQ(QzSummary_GetItem(summary, QzSummaryCode("INAM")), L"Summer Trip");
  EXPECT_STREQ(QzSummary_GetItem(summary, QzSummaryCode("ICMT")), L"Two weeks & a day");
  EXPECT_EQ(afterBack, IDD_RENDERWIZ_RENDER);
  ASSERT_EQ(host->help.size(), 1u);
  EXPECT_EQ(host->help[0], 90010);
}

// The render page's option boxes are the target's: each click is kept as
// the box shows it (a box the format or the project does not offer stays off).
TEST_F(MakeMovieWizard, TheRenderOptionsFollowTheirBoxes) {
  ASSERT_NO_FATAL_FAILURE(Content(1.0, false));
  struct Seen {
    int id;
    bool enabled = false;
    bool checkedAfter = false;
    bool kept = false;
  };
  std::vector<Seen> seen = {{IDC_RENDER_LOOP_ONLY}, {IDC_RENDER_STRETCH}, {IDC_RENDER_PATH_REFERENCE},
                            {IDC_RENDER_MARKERS}};
  auto keptOf = [](const RenderWizTarget& t, int id) {
    switch (id) {
      case IDC_RENDER_LOOP_ONLY: return t.render.loopRegionOnly != 0;
      case IDC_RENDER_STRETCH: return t.render.stretchToFrame != 0;
      case IDC_RENDER_PATH_REFERENCE: return t.render.linkMode == RENDER_LINK_EMBED;
      default: return t.render.saveMarkers != 0;
    }
  };
  WizardScript script({
      OnPage(IDD_RENDERWIZ_INFO),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_RENDER),
      Do([&](CRenderWizSheet* sheet, HWND window) {
        HWND page = PropSheet_GetCurrentPageHwnd(window);
        for (Seen& box : seen) {
          HWND button = GetDlgItem(page, box.id);
          box.enabled = button && IsWindowEnabled(button);
          if (!box.enabled) continue;
          SendMessageW(button, BM_CLICK, 0, 0);
          box.checkedAfter = IsDlgButtonChecked(page, box.id) == BST_CHECKED;
          box.kept = keptOf(sheet->Target(), box.id);
        }
      }),
      SheetButton(IDCANCEL),
  });
  Send(CMD_FILE_PUBLISH_WEB_PAGE);
  EXPECT_TRUE(script.Finished() && !script.GaveUp());
  int clicked = 0;
  for (const Seen& box : seen) {
    if (!box.enabled) continue;
    ++clicked;
    EXPECT_EQ(box.kept, box.checkedAfter) << "box " << box.id;
  }
  EXPECT_TRUE(seen[1].enabled) << "stretch is offered for every format";
  EXPECT_GE(clicked, 1);
}

}  // namespace
}  // namespace wizardtest

namespace wizardtest {
namespace {

// With TAVRO_MAKEMOVIE_SHOTS naming a folder: the pages as the screen shows
// them, saved there as bitmaps (render/makemovie/tests/shots.sh runs this
// under Xvfb with Wine's X11 driver).
class WizardPictures : public WizardTest {
 protected:
  WizardScript::Step Shot(const wchar_t* name) {
    const std::wstring file = folder_ + L"\\" + name + L".bmp";
    return Do([file](CRenderWizSheet*, HWND window) {
      SetForegroundWindow(window);
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      const DWORD until = GetTickCount() + 400;
      while (static_cast<int>(until - GetTickCount()) > 0) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(20);
      }
      RECT r{};
      GetWindowRect(window, &r);
      PaintBitmap shot(r.right - r.left, r.bottom - r.top);
      HDC screen = GetDC(nullptr);
      BitBlt(shot.dc(), 0, 0, shot.width(), shot.height(), screen, r.left, r.top, SRCCOPY);
      ReleaseDC(nullptr, screen);
      EXPECT_TRUE(shot.Save(file));
    });
  }
  std::wstring folder_;
};

TEST_F(WizardPictures, EveryPageForTheShots) {
  wchar_t folder[MAX_PATH] = L"";
  if (!GetEnvironmentVariableW(L"TAVRO_MAKEMOVIE_SHOTS", folder, MAX_PATH)) GTEST_SKIP() << "no shots folder";
  folder_ = folder;
  ASSERT_NO_FATAL_FAILURE(Content(2.0, true));
  QzSummary_SetItem(Project_GetSummaryInfo(project), QzSummaryCode("INAM"), L"Summer Trip");
  g_appPrefs.makeMovie.lastTarget = kRenderWizHardDisk;
  WizardScript makeMovie({
      OnPage(IDD_RENDERWIZ_DEST), Shot(L"wizard-1-destination"),
      ClickOnPage(IDC_DEST_HARDDISK), SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_RENDER),
      [](CRenderWizSheet*, HWND window) {
        return ChooseEntry(PropSheet_GetCurrentPageHwnd(window), IDC_RENDER_FORMAT, L"Video for Windows") &&
               ChooseEntry(PropSheet_GetCurrentPageHwnd(window), IDC_RENDER_TEMPLATE, L"PAL DV");
      },
      Shot(L"wizard-2-render-settings"), SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_FINISH), Shot(L"wizard-3-finished"), SheetButton(kSheetFinish),
  });
  Send(CMD_FILE_MAKE_MOVIE);
  EXPECT_TRUE(makeMovie.Finished() && !makeMovie.GaveUp());
  WizardScript webPage({OnPage(IDD_RENDERWIZ_INFO), Shot(L"wizard-4-web-page-summary"), SheetButton(IDCANCEL)});
  Send(CMD_FILE_PUBLISH_WEB_PAGE);
  g_appPrefs.makeMovie.lastTarget = kRenderWizDvd;
  WizardScript disc({OnPage(IDD_RENDERWIZ_DEST), ClickOnPage(IDC_DEST_DISC), SheetButton(kSheetNext),
                     OnPage(IDD_RENDERWIZ_BURNDISC), Shot(L"wizard-5-disc-type"), SheetButton(IDCANCEL)});
  Send(CMD_FILE_MAKE_MOVIE);
  WizardScript device({OnPage(IDD_RENDERWIZ_DEST), ClickOnPage(IDC_DEST_DEVICE), SheetButton(kSheetNext),
                       OnPage(IDD_RENDERWIZ_DEVICE), ClickOnPage(IDC_DEVICE_HANDHELD), SheetButton(kSheetNext),
                       OnPage(IDD_RENDERWIZ_KINTO), Shot(L"wizard-6-handheld"), SheetButton(IDCANCEL)});
  Send(CMD_FILE_MAKE_MOVIE);
}

}  // namespace
}  // namespace wizardtest
