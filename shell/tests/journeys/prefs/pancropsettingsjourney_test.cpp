// The Event Pan/Crop window's workspace options as preferences: each option
// the user sets with the window's buttons is kept by the exit and opens the
// next run's window so; an earlier version's single record is carried over
// to the preferences once, the Internal page shows what it held, and the
// window opens with it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/pancropoptions.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace pancropsettings {
namespace {

constexpr wchar_t kMainClass[] = L"Tavro.Class.EventPanCrop.Main";
constexpr wchar_t kWorkspaceClass[] = L"Tavro.Class.EventPanCrop.Workspace";
constexpr wchar_t kStoredPlacements[] = L"101";
constexpr wchar_t kOpenLastMetric[] = L"10004";
// The window's buttons.
constexpr int kShowPane = 1250, kNormalTool = 1251, kZoomTool = 1255, kSnap = 1256, kLockAspect = 1257,
              kSizeAboutCentre = 1258, kMoveFree = 1259, kMoveX = 1260, kMoveY = 1261;
constexpr uint32_t kSnapBit = 0x1, kLockAspectBit = 0x2, kSizeAboutCentreBit = 0x4;
constexpr long kXOnly = 0, kYOnly = 1, kFree = 2;
constexpr long kZoomToolNumber = 4;

struct Buttons {
  bool snap, lockAspect, sizeAboutCentre, normalTool, zoomTool, paneShown;
  int constraintShown;  // the one constraint button shown
};

HWND ShownButton(HWND window, int id) {
  HWND button = GetDlgItem(window, id);
  return button && IsWindowVisible(button) ? button : nullptr;
}

bool Checked(HWND window, int id) {
  HWND button = GetDlgItem(window, id);
  return button && SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

Buttons Read(HWND window) {
  Buttons b{Checked(window, kSnap),     Checked(window, kLockAspect), Checked(window, kSizeAboutCentre),
            Checked(window, kNormalTool), Checked(window, kZoomTool), Checked(window, kShowPane), 0};
  for (int id : {kMoveFree, kMoveX, kMoveY}) {
    if (ShownButton(window, id)) b.constraintShown = id;
  }
  return b;
}

bool Same(const Buttons& a, const Buttons& b) {
  return a.snap == b.snap && a.lockAspect == b.lockAspect && a.sizeAboutCentre == b.sizeAboutCentre &&
         a.normalTool == b.normalTool && a.zoomTool == b.zoomTool && a.paneShown == b.paneShown &&
         a.constraintShown == b.constraintShown;
}

std::string Describe(const Buttons& b) {
  return "snap " + std::to_string(b.snap) + ", lock aspect " + std::to_string(b.lockAspect) + ", size about centre " +
         std::to_string(b.sizeAboutCentre) + ", normal tool " + std::to_string(b.normalTool) + ", zoom tool " +
         std::to_string(b.zoomTool) + ", pane " + std::to_string(b.paneShown) + ", constraint button " +
         std::to_string(b.constraintShown);
}

// The workspace's left edge in the window: the property pane's width and
// the splitter lie left of it.
long WorkspaceLeft(HWND window) {
  HWND workspace = FindWindowExW(window, nullptr, kWorkspaceClass, nullptr);
  if (!workspace || !IsWindowVisible(workspace)) return -1;
  RECT r{};
  GetWindowRect(workspace, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  return r.left;
}

// Edit > Select All, then Tools > Video > Video Event Pan/Crop: the window
// once its buttons are enabled (the event attached).
HWND OpenWindow(RunningProgram& program, const std::wstring& project) {
  if (!program.StartIdle(Quoted(project))) return nullptr;
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, 0), 0);
  HWND window = nullptr;
  program.WaitUntil([&] {
    window = FindShownProgramWindow(program, kMainClass);
    HWND snap = window ? ShownButton(window, kSnap) : nullptr;
    return snap && IsWindowEnabled(snap) && WorkspaceLeft(window) >= 0;
  });
  return window && ShownButton(window, kSnap) ? window : nullptr;
}

void CloseWithoutSaving(RunningProgram& program) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A one-event project of a still, the window's options and place as a
// first run has them.
std::wstring FreshProject(const std::wstring& name, std::wstring* still) {
  ForgetPanCropWorkspaceOptions();
  DeleteStored(kStoredPlacements);
  StoreNumber(kOpenLastMetric, 0);
  const std::wstring work = WorkFolder(name);
  *still = work + L"bars.png";
  const std::wstring project = work + L"pancrop.tav";
  MakeProjectOfMediaCopy(L"bars75.png", *still, project);
  return project;
}

TEST(PanCropSettingsJourney, EachOptionSetWithTheWindowsButtonsOpensTheNextRunsWindow) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const KeyTreeSnapshot settings{L""};  // the window keeps its options and place at the exit
  std::wstring still;
  const std::wstring project = FreshProject(L"PanCropOptionsKept", &still);
  const Buttons firstRun{false, true, true, true, false, true, kMoveFree};
  // Snap on, lock aspect and size about centre off, X only (one click on
  // "move freely"), the zoom tool, the property pane hidden.
  const Buttons set{true, false, false, false, true, false, kMoveX};
  long hiddenPaneLeft = -1;
  {
    RunningProgram program;
    HWND window = OpenWindow(program, project);
    ASSERT_NE(window, nullptr) << "no Event Pan/Crop window: " << program.Failure();
    EXPECT_TRUE(program.WaitUntil([&] { return Same(Read(window), firstRun); }))
        << "a first run's window shows " << Describe(Read(window));
    const long paneLeft = WorkspaceLeft(window);
    for (int id : {kSnap, kLockAspect, kSizeAboutCentre, kMoveFree, kZoomTool, kShowPane}) {
      HWND button = ShownButton(window, id);
      ASSERT_NE(button, nullptr) << "no button " << id;
      ClickButton(program, window, id);
    }
    ASSERT_TRUE(program.WaitUntil([&] { return Same(Read(window), set); }))
        << "after the clicks the window shows " << Describe(Read(window));
    ASSERT_TRUE(program.WaitUntil([&] { return WorkspaceLeft(window) >= 0 && WorkspaceLeft(window) < paneLeft; }))
        << "the workspace stays at " << WorkspaceLeft(window) << " with the pane hidden";
    hiddenPaneLeft = WorkspaceLeft(window);
    CloseWithoutSaving(program);
  }
  EXPECT_EQ(StoredNumber(kPanCropOptionBitsMetric), static_cast<long>(kSnapBit));
  EXPECT_EQ(StoredNumber(kPanCropConstraintMetric), kXOnly);
  EXPECT_EQ(StoredNumber(kPanCropPaneWidthMetric), 0);
  EXPECT_EQ(StoredNumber(kPanCropToolMetric), kZoomToolNumber);
  {
    RunningProgram again;
    HWND window = OpenWindow(again, project);
    ASSERT_NE(window, nullptr) << "no Event Pan/Crop window: " << again.Failure();
    EXPECT_TRUE(again.WaitUntil([&] { return Same(Read(window), set); }))
        << "the next run's window shows " << Describe(Read(window));
    EXPECT_TRUE(again.WaitUntil([&] { return WorkspaceLeft(window) == hiddenPaneLeft; }))
        << "the next run's workspace starts at " << WorkspaceLeft(window) << ", not at " << hiddenPaneLeft
        << " (the pane hidden)";
    CloseWithoutSaving(again);
  }
  DeleteFileW(project.c_str());
  DeleteFileW(still.c_str());
}

// The record an earlier version kept: option bits, constraint, open
// sections, pane width, grid divisions, tool.
struct EarlierRecord {
  int32_t optionBits, constraint, sectionBits, paneWidth, grid, tool;
};

TEST(PanCropSettingsJourney, AnEarlierVersionsRecordIsCarriedOverOnceToThePreferences) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const KeyTreeSnapshot settings{L""};
  std::wstring still;
  const std::wstring project = FreshProject(L"PanCropOptionsCarried", &still);
  const EarlierRecord earlier{static_cast<int32_t>(kSnapBit | kLockAspectBit), kYOnly, 0x41, 0, 24, kZoomToolNumber};
  StoreBytes(kEarlierPanCropOptionsMetric, &earlier, sizeof(earlier));
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnInternalPage(program, &sheet);
    ASSERT_NE(page, nullptr) << program.Failure();
    EXPECT_GE(InternalChooseRow(program, page, L"pan/crop grid", L"Pan/Crop grid divisions", L"24"), 0)
        << "the Internal page does not show the record's grid divisions";
    EXPECT_GE(InternalChooseRow(program, page, L"pan/crop move", L"Pan/Crop move constraint", L"1"), 0)
        << "the Internal page does not show the record's constraint";
    ASSERT_TRUE(CloseSheet(program, sheet, IDCANCEL)) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_FALSE(IsStored(kEarlierPanCropOptionsMetric)) << "the earlier record is still there";
  EXPECT_EQ(StoredNumber(kPanCropOptionBitsMetric), static_cast<long>(earlier.optionBits));
  EXPECT_EQ(StoredNumber(kPanCropConstraintMetric), kYOnly);
  EXPECT_EQ(StoredNumber(kPanCropSectionBitsMetric), earlier.sectionBits);
  EXPECT_EQ(StoredNumber(kPanCropPaneWidthMetric), 0);
  EXPECT_EQ(StoredNumber(kPanCropGridMetric), earlier.grid);
  EXPECT_EQ(StoredNumber(kPanCropToolMetric), kZoomToolNumber);

  // A record found again (an earlier version run in between) does not
  // overwrite what this version keeps: it goes.
  const EarlierRecord older{0, kFree, 11, 200, 16, 0};
  StoreBytes(kEarlierPanCropOptionsMetric, &older, sizeof(older));
  const Buttons carried{true, true, false, false, true, false, kMoveY};
  {
    RunningProgram again;
    HWND window = OpenWindow(again, project);
    ASSERT_NE(window, nullptr) << "no Event Pan/Crop window: " << again.Failure();
    EXPECT_TRUE(again.WaitUntil([&] { return Same(Read(window), carried); }))
        << "the window opens with " << Describe(Read(window));
    CloseWithoutSaving(again);
  }
  EXPECT_FALSE(IsStored(kEarlierPanCropOptionsMetric)) << "the record found again is still there";
  EXPECT_EQ(StoredNumber(kPanCropGridMetric), earlier.grid) << "the record found again overwrote the grid";
  DeleteFileW(project.c_str());
  DeleteFileW(still.c_str());
}

}  // namespace
}  // namespace pancropsettings
}  // namespace journey
