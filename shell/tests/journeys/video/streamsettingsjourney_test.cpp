// A video clip's 3-D layout and alpha background colour as a user sets them in
// tavro.exe: the Project Media window's menu, Properties..., the media page's
// Stereoscopic 3D mode "Side by side (full)" with "Swap left/right" clicked on,
// alpha "Premultiplied" and the background colour button's picker given red
// 64, green 128, blue 255, alpha 128; OK, then Ctrl+S. The saved record holds
// the layout, the swap and the whole colour (its blue and alpha too); Ctrl+Z
// and Ctrl+S save them undone, Ctrl+Y and Ctrl+S redone; and in a new run the
// page and its picker show them again. And the page's one-button profile
// toolbar: where it stands, its tooltip, and the profile a click files, which
// a clip of the same kind opened afterwards takes its pixel aspect from.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/mediarecord.h"
#include "media/streamsettings.h"
#include "media/videoprofiles.h"
#include "mediapool/mediaprops/mediaproperties.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"
#include "ui/controls/colorpicker.h"
#include "persistence/projectsave.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kSettingsLayoutText[] = L"Side by side (full)";
constexpr int32_t kSettingsLayout = 3;  // side by side, full
constexpr wchar_t kSettingsAlphaText[] = L"Premultiplied";
constexpr int kSettingsRed = 64, kSettingsGreen = 128, kSettingsBlue = 255, kSettingsAlpha = 128;
constexpr float kSettingsChannel = 255.0f;
constexpr float kSettingsTolerance = 0.5f / 255.0f;
constexpr int32_t kProfileClipWidth = 320, kProfileClipHeight = 240;  // clip.mp4 as the journey media make it


// A shown dialog of the program's that holds the control, or null.
HWND ProgramDialogWith(const RunningProgram& program, int control, const wchar_t* titlePart = nullptr) {
  struct Look {
    DWORD process;
    int control;
    const wchar_t* titlePart;
    HWND found;
  } look{GetProcessId(program.Process()), control, titlePart, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* l = reinterpret_cast<Look*>(param);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t cls[16] = {}, title[128] = {};
        GetClassNameW(window, cls, 16);
        GetWindowTextW(window, title, 128);
        if (process == l->process && IsWindowVisible(window) && wcscmp(cls, L"#32770") == 0 &&
            (!l->titlePart || wcsstr(title, l->titlePart)) && FindControl(window, l->control)) {
          l->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&look));
  return look.found;
}

// The clip clicked in the Project Media window, its menu opened with a right
// click and Properties... chosen with its key; the media page's sheet.
HWND OpenClipProperties(RunningProgram& program) {
  HWND list = nullptr;
  if (!program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 1; })) return nullptr;
  POINT at{};
  if (!program.WaitUntil([&] { return ShownItemPoint(program, list, 0, &at); })) return nullptr;
  program.Click(list, at);
  if (!program.WaitUntil([&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 1; })) return nullptr;
  HWND sheet = nullptr;
  program.WaitUntil([&] {
    if ((sheet = ProgramDialogWith(program, kMediaPageStereo, L"Properties"))) return true;
    if (!MenuOpen()) {
      program.RightClick(list, at);
      if (!program.WaitUntil(MenuOpen, 3000)) return false;
    }
    TapKeys({'R'});  // P&roperties...
    return program.WaitUntil([&] { return (sheet = ProgramDialogWith(program, kMediaPageStereo, L"Properties")); },
                             5000);
  });
  return sheet;
}

// The background colour button clicked where it shows; its picker.
HWND OpenBackgroundPicker(RunningProgram& program, HWND sheet) {
  HWND button = FindControl(sheet, kMediaPageBackground);
  if (!button || !program.WaitUntil([&] { return IsWindowEnabled(button) != FALSE; })) return nullptr;
  RECT r{};
  GetClientRect(button, &r);
  program.Click(button, POINT{r.right / 2, r.bottom / 2});
  HWND picker = nullptr;
  program.WaitUntil([&] { return (picker = ProgramDialogWith(program, kColorPickerRed)) != nullptr; });
  return picker;
}

// The picker's colour typed as a user types it: each box filled, then left.
void TypePickerColour(HWND picker, int red, int green, int blue, int alpha) {
  const struct {
    int box;
    int value;
  } boxes[] = {{kColorPickerRed, red}, {kColorPickerGreen, green}, {kColorPickerBlue, blue}, {kColorPickerAlpha, alpha}};
  for (const auto& b : boxes) {
    HWND edit = GetDlgItem(picker, b.box);
    SetWindowTextW(edit, std::to_wstring(b.value).c_str());
    SendMessageW(picker, WM_COMMAND, MAKEWPARAM(b.box, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit));
  }
}

int PickerNumber(HWND picker, int box) { return _wtoi(WindowText(GetDlgItem(picker, box)).c_str()); }

std::wstring ComboShown(HWND combo) {
  return ComboItem(combo, static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)));
}

// What the saved project's clip holds: its video stream's 3-D layout, the
// swap of its views and matte colour (red, green, blue, alpha).
struct SavedSettings {
  bool read = false;
  int32_t layout = -1;
  int32_t swap = -1;
  float matte[4] = {};
};

SavedSettings ReadSaved(const std::wstring& path) {
  SavedSettings saved;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return saved;
  project->mediaList.ForEach(
      [](QZMEDIA* m, void* context) {
        auto* s = static_cast<SavedSettings*>(context);
        const MediaStream* video = m->GetStreamOfType(kMediaStreamVideo, 0);
        if (!video || s->read) return;
        s->read = true;
        s->layout = video->stereoLayout;
        s->swap = video->stereoSwap;
        MediaStream_MatteColour(video, s->matte);
      },
      &saved);
  Project_Destroy(project, TRUE, FALSE);
  return saved;
}

struct ExpectedSettings {
  int32_t layout;
  int32_t swap;
  float red, green, blue, alpha;
};

void ExpectSaved(const std::wstring& path, const ExpectedSettings& e, const char* when) {
  const SavedSettings saved = ReadSaved(path);
  ASSERT_TRUE(saved.read) << when << ": the saved project holds no video clip";
  EXPECT_EQ(saved.layout, e.layout) << when << ": the saved 3-D layout";
  EXPECT_EQ(saved.swap, e.swap) << when << ": the saved swap of the views";
  EXPECT_NEAR(saved.matte[0], e.red, kSettingsTolerance) << when << ": the saved background red";
  EXPECT_NEAR(saved.matte[1], e.green, kSettingsTolerance) << when << ": the saved background green";
  EXPECT_NEAR(saved.matte[2], e.blue, kSettingsTolerance) << when << ": the saved background blue";
  EXPECT_NEAR(saved.matte[3], e.alpha, kSettingsTolerance) << when << ": the saved background alpha";
}

// A project of the journeys' H.264 clip, saved by the program from its command line.
void MakeClipProject(const std::wstring& project) {
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(Quoted(MediaFolder() + L"clip.mp4") + L" -SAVEAS:" + Quoted(project) +
                          L" -EXIT"))
      << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

// The check box clicked where it shows, once it is enabled.
bool ClickCheckBox(RunningProgram& program, HWND box) {
  if (!box || !program.WaitUntil([&] { return IsWindowEnabled(box) != FALSE; })) return false;
  RECT r{};
  GetClientRect(box, &r);
  program.Click(box, POINT{r.bottom / 2, r.bottom / 2});
  return program.WaitUntil([&] { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; });
}

TEST(StreamSettingsJourney, TheClipsThreeDLayoutSwapAndBackgroundColourSurviveSaveUndoRedoAndANewRun) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"StreamSettings");
  const std::wstring project = work + L"clip.tav";
  ASSERT_NO_FATAL_FAILURE(MakeClipProject(project));
  const ExpectedSettings set{kSettingsLayout,
                             1,
                             kSettingsRed / kSettingsChannel,
                             kSettingsGreen / kSettingsChannel,
                             kSettingsBlue / kSettingsChannel,
                             kSettingsAlpha / kSettingsChannel};
  const ExpectedSettings none{0, 0, 0, 0, 0, 1.0f};
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
    program.AllowBoxes(true);
    HWND sheet = OpenClipProperties(program);
    ASSERT_NE(sheet, nullptr) << "the clip's menu opened no properties sheet; " << program.Failure();
    ASSERT_TRUE(ChooseListItemWithKeys(program, FindControl(sheet, kMediaPageStereo), kSettingsLayoutText))
        << "the 3-D layout list has no \"Side by side (full)\"";
    ASSERT_TRUE(ClickCheckBox(program, FindControl(sheet, kMediaPageStereoSwap)))
        << "the swap box took no click after a 3-D layout was chosen";
    ASSERT_TRUE(ChooseListItemWithKeys(program, FindControl(sheet, kMediaPageAlpha), kSettingsAlphaText));
    HWND picker = OpenBackgroundPicker(program, sheet);
    ASSERT_NE(picker, nullptr) << "the background colour button opened no colour picker";
    TypePickerColour(picker, kSettingsRed, kSettingsGreen, kSettingsBlue, kSettingsAlpha);
    program.ClickBoxButton(picker, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(picker); }), program);
    program.ClickBoxButton(sheet, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program) << "the sheet stayed after OK";
    program.AllowBoxes(false);

    ASSERT_TRUE(SaveWithKeys(program, project)) << program.Failure();
    ExpectSaved(project, set, "saved");
    program.PressKeys({VK_CONTROL, 'Z'});
    ASSERT_TRUE(SaveWithKeys(program, project)) << program.Failure();
    ExpectSaved(project, none, "undone");
    program.PressKeys({VK_CONTROL, 'Y'});
    ASSERT_TRUE(SaveWithKeys(program, project)) << program.Failure();
    ExpectSaved(project, set, "redone");
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  RunningProgram again;
  ASSERT_TRUE(again.StartIdle(Quoted(project))) << again.Failure();
  again.AllowBoxes(true);
  HWND sheet = OpenClipProperties(again);
  ASSERT_NE(sheet, nullptr) << "no properties sheet in the new run; " << again.Failure();
  EXPECT_EQ(ComboShown(FindControl(sheet, kMediaPageStereo)), kSettingsLayoutText) << "the 3-D layout in a new run";
  EXPECT_EQ(ComboShown(FindControl(sheet, kMediaPageAlpha)), kSettingsAlphaText) << "the alpha in a new run";
  EXPECT_EQ(SendMessageW(FindControl(sheet, kMediaPageStereoSwap), BM_GETCHECK, 0, 0), BST_CHECKED)
      << "the swap of the views in a new run";
  HWND picker = OpenBackgroundPicker(again, sheet);
  ASSERT_NE(picker, nullptr) << "the background colour button opened no colour picker in the new run";
  EXPECT_EQ(PickerNumber(picker, kColorPickerRed), kSettingsRed) << "the background red in a new run";
  EXPECT_EQ(PickerNumber(picker, kColorPickerGreen), kSettingsGreen) << "the background green in a new run";
  EXPECT_EQ(PickerNumber(picker, kColorPickerBlue), kSettingsBlue) << "the background blue in a new run";
  EXPECT_EQ(PickerNumber(picker, kColorPickerAlpha), kSettingsAlpha) << "the background alpha in a new run";
  again.ClickBoxButton(picker, IDCANCEL);
  ASSERT_STEP(again.WaitUntil([&] { return !IsWindow(picker); }), again);
  again.ClickBoxButton(sheet, IDCANCEL);
  ASSERT_STEP(again.WaitUntil([&] { return !IsWindow(sheet); }), again);
  again.AllowBoxes(false);
  again.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

// The machine's video profile file as it was, put back when the journey ends
// (a profile left there would fit later journeys' clips of the same kind).
class ProfileFileKept {
 public:
  ProfileFileKept() : path_(VideoProfiles_GetFilePath(0)) {
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    existed_ = file != INVALID_HANDLE_VALUE;
    if (!existed_) return;
    bytes_.resize(GetFileSize(file, nullptr));
    DWORD got = 0;
    if (!bytes_.empty() && !ReadFile(file, bytes_.data(), static_cast<DWORD>(bytes_.size()), &got, nullptr)) got = 0;
    bytes_.resize(got);
    CloseHandle(file);
  }
  ~ProfileFileKept() {
    if (!existed_) {
      DeleteFileW(path_.c_str());
      return;
    }
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD put = 0;
    WriteFile(file, bytes_.data(), static_cast<DWORD>(bytes_.size()), &put, nullptr);
    CloseHandle(file);
  }
  ProfileFileKept(const ProfileFileKept&) = delete;
  ProfileFileKept& operator=(const ProfileFileKept&) = delete;

 private:
  std::wstring path_;
  bool existed_ = false;
  std::vector<char> bytes_;
};

RECT RectInSheetPage(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The media page's one-button profile toolbar as a user meets it: just right
// of the Stream list and centred on it, its button's tooltip naming what it
// does, and a click filing a video profile of the clip's frame size.
TEST(StreamSettingsJourney, TheProfileToolbarNamesItsButtonAndAClickFilesTheClipsProfile) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const ProfileFileKept keep;
  const std::wstring work = WorkFolder(L"StreamProfile");
  const std::wstring project = work + L"clip.tav";
  ASSERT_NO_FATAL_FAILURE(MakeClipProject(project));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  HWND sheet = OpenClipProperties(program);
  ASSERT_NE(sheet, nullptr) << "the clip's menu opened no properties sheet; " << program.Failure();
  HWND bar = FindControl(sheet, kMediaPageProfileBar);
  ASSERT_NE(bar, nullptr) << "the media page has no profile toolbar";
  ASSERT_STEP(program.WaitUntil([&] { return IsWindowVisible(bar) != FALSE; }), program) << "the toolbar is hidden";
  const RECT list = RectInSheetPage(FindControl(sheet, kMediaPageStream)), barRect = RectInSheetPage(bar);
  EXPECT_EQ(barRect.left, list.right + 1) << "the toolbar is not just right of the Stream list";
  EXPECT_LE(std::abs((barRect.top + barRect.bottom) - (list.top + list.bottom)), 2)
      << "the toolbar is not centred on the Stream list";
  RECT button{};
  ASSERT_TRUE(program.AskRect(bar, TB_GETITEMRECT, 0, &button));
  const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  EXPECT_EQ(RestAndReadToolTip(program, bar, centre, 5000), L"Save the stream's settings as a video profile");
  const int before = VideoProfiles_Count();
  program.Click(bar, centre);
  // The program writes the entry's key line, then its attributes line: the
  // entry is read once both are there.
  VideoMediaProfile filed{};
  ASSERT_STEP(program.WaitUntil([&] {
    return VideoProfiles_Count() == before + 1 && VideoProfile_Read(before + 1, &filed) == S_OK;  // from 1
  }), program) << "the button filed no profile";
  EXPECT_EQ(filed.width, kProfileClipWidth);
  EXPECT_EQ(filed.height, kProfileClipHeight);
  EXPECT_EQ(program.OpenBox(), sheet) << "a box over the sheet: " << Narrow(program.BoxText(program.OpenBox()));
  program.ClickBoxButton(sheet, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The media page's pixel aspect list: the first entry that is not square.
std::wstring FirstNonSquareAspect(HWND combo) {
  const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const std::wstring item = ComboItem(combo, i);
    if (item.rfind(L"1.0000", 0) != 0) return item;
  }
  return L"";
}

// The clip's pixel aspect set to one not square and filed as a video profile
// (the sheet then cancelled, so the clip itself keeps its own); the same clip
// opened in a new run, as a new project's media, shows the profile's aspect.
TEST(StreamSettingsJourney, AFiledProfilesPixelAspectReachesAClipOfTheSameKindOpenedAfterwards) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const ProfileFileKept keep;
  DeleteFileW(VideoProfiles_GetFilePath(0));  // no older profile of this kind
  const std::wstring project = WorkFolder(L"StreamProfileApplied") + L"clip.tav";
  ASSERT_NO_FATAL_FAILURE(MakeClipProject(project));
  std::wstring chosen;
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    program.AllowBoxes(true);
    HWND sheet = OpenClipProperties(program);
    ASSERT_NE(sheet, nullptr) << "the clip's menu opened no properties sheet; " << program.Failure();
    HWND aspect = FindControl(sheet, kMediaPagePixelAspect);
    ASSERT_NE(aspect, nullptr);
    // The ratios are named as the project's Video page names them.
    const std::vector<std::wstring> ratios = ComboItems(aspect);
    EXPECT_NE(std::find(ratios.begin(), ratios.end(), L"1.3333 (HDV 1080)"), ratios.end());
    EXPECT_NE(std::find(ratios.begin(), ratios.end(), L"1.0000 (Square)"), ratios.end());
    ASSERT_EQ(ComboShown(aspect).rfind(L"1.0000", 0), 0u) << "the clip is not square without a profile: "
                                                          << Narrow(ComboShown(aspect));
    chosen = FirstNonSquareAspect(aspect);
    ASSERT_FALSE(chosen.empty()) << "the pixel aspect list has only square entries";
    ASSERT_TRUE(ChooseListItemWithKeys(program, aspect, chosen)) << Narrow(chosen);
    HWND bar = FindControl(sheet, kMediaPageProfileBar);
    ASSERT_NE(bar, nullptr);
    RECT button{};
    ASSERT_TRUE(program.AskRect(bar, TB_GETITEMRECT, 0, &button));
    program.Click(bar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    VideoMediaProfile filed{};
    ASSERT_STEP(program.WaitUntil([&] { return VideoProfiles_Count() == 1 && VideoProfile_Read(1, &filed) == S_OK; }),
                program)
        << "the button filed no profile";
    EXPECT_NE(filed.pixelAspect, 1.0) << "the profile filed a square pixel";
    program.ClickBoxButton(sheet, IDCANCEL);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
    program.AllowBoxes(false);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  RunningProgram again;
  ASSERT_TRUE(again.Start(Quoted(MediaFolder() + L"clip.mp4"))) << again.Failure();
  ASSERT_STEP(again.WaitForStatus(L"Idle"), again);
  again.AllowBoxes(true);
  HWND sheet = OpenClipProperties(again);
  ASSERT_NE(sheet, nullptr) << "the clip's menu opened no properties sheet; " << again.Failure();
  EXPECT_EQ(ComboShown(FindControl(sheet, kMediaPagePixelAspect)), chosen) << "the clip opened after the profile";
  again.ClickBoxButton(sheet, IDCANCEL);
  ASSERT_STEP(again.WaitUntil([&] { return !IsWindow(sheet); }), again);
  again.AllowBoxes(false);
  again.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

}  // namespace
}  // namespace journey
