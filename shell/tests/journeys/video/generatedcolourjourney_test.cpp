// Generated media as the engine reads them: a project holding a medium of
// the tests' OpenFX colour generator (plain red, its default) on a video
// track at half its compositing level, opened by tavro.exe with the plug-in
// in OFX_PLUGIN_PATH and rendered to an uncompressed AVI. The generator draws
// computer RGB: ffmpeg's decode of the render is red at half strength over
// black, R 127.5 and G and B 0 (red taken as the engine's own studio numbers
// come out at R 136). A generator that fails leaves the frames empty and is
// named in the render log. And the medium's length edited in the Video FX
// window's generator panel, as the saved project holds it; and in the
// medium's properties sheet, opened from the Project Media window.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "effectsui/videofx/generatorpanel.h"
#include "effectsui/videofx/videofxwindow.h"
#include "plumeengine/plumepluginmanager.h"
#include "kernel/vocabulary/commandids.h"
#include "mediapool/mediapoolwindow.h"
#include "mediapool/mediaprops/mediaproperties.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/generatedmediaproject.h"
#include "shell/tests/journeys/harness/generatorpanelsteps.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/testofxplugins.h"
#include "timeline/view/layout/timerulertext.h"

namespace journey {
namespace {

constexpr int64_t kSecond = 10000000;
constexpr float kHalfLevel = 0.5f;
constexpr int kGeneratedColourJourneyWidth = 720, kGeneratedColourJourneyHeight = 480;
constexpr double kExpectedRed = 127.5, kTolerance = 1.5;
constexpr int kGeneratedSheetWidth = 320;  // the frame width typed into the properties sheet
constexpr int64_t kGeneratedFrameTolerance = 400000;  // 40 ms: a frame of the program's time format
constexpr DWORD kGeneratedLengthReadMs = 10000;  // a saved file that reads wrong for this long holds the wrong lengths

// A 1 s medium on a track at half its compositing level.
const GeneratedProjectShape kGeneratedColourJourneyShape{kSecond, kHalfLevel, 0};


std::vector<uint8_t> GeneratedColourJourneyReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The saved project rendered by the program to an uncompressed AVI, and the
// mean red, green and blue of ffmpeg's decode of its middle frame.
void GeneratedColourJourneyRender(const std::wstring& work, const std::wstring& project, double mean[3]) {
  const std::wstring out = work + L"generated.avi";
  {
    const TestOfxPlugIns plugIns(L"Generators");
    ASSERT_TRUE(plugIns.Holds(L"colour.ofx")) << Narrow(plugIns.Folder());
    RunningProgram renderer;
    renderer.AllowBoxes(true);
    renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(renderer.Start(Quoted(project) + L" -RENDERAS " +
                               Quoted(out + L"|NTSC Uncompressed") + L" -EXIT"))
        << renderer.Failure();
    ASSERT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  }
  ASSERT_TRUE(FileExists(out));
  const std::wstring raw = work + L"frame.rgb";
  RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-y", "-i", UnixPath(out), "-vf",
                            "select='eq(n,15)'", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
                            UnixPath(raw)},
                 work);
  const std::vector<uint8_t> rgb = GeneratedColourJourneyReadBytes(raw);
  ASSERT_EQ(rgb.size(), size_t(kGeneratedColourJourneyWidth) * kGeneratedColourJourneyHeight * 3) << "ffmpeg's decode of " << Narrow(out);
  double sum[3] = {};
  for (size_t i = 0; i < rgb.size(); ++i) sum[i % 3] += rgb[i];
  const double pixels = double(kGeneratedColourJourneyWidth) * kGeneratedColourJourneyHeight;
  for (int c = 0; c < 3; ++c) mean[c] = sum[c] / pixels;
  DeleteFileW(out.c_str());
  DeleteFileW(raw.c_str());
}

TEST(GeneratedColourJourney, AGeneratorsRedReachesTheRenderAsRed) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"generated colour");
  const std::wstring project = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeGeneratedMediaProject(work, project, kGeneratedColourJourneyShape));
  double mean[3] = {};
  ASSERT_NO_FATAL_FAILURE(GeneratedColourJourneyRender(work, project, mean));
  std::printf("generated red at half level: R %.2f G %.2f B %.2f\n", mean[0], mean[1], mean[2]);
  EXPECT_NEAR(mean[0], kExpectedRed, kTolerance);
  EXPECT_NEAR(mean[1], 0.0, kTolerance);
  EXPECT_NEAR(mean[2], 0.0, kTolerance);
}

// A generator that fails while the program renders: the render goes on and
// ends well, the generated medium's frames empty (the track shows the black
// below it), and the render log names the generator.
TEST(GeneratedColourJourney, AFailingGeneratorLeavesItsFramesEmptyAndIsNamedInTheRenderLog) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"generated colour fails");
  const std::wstring project = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeGeneratedMediaProject(work, project, kGeneratedColourJourneyShape));
  wchar_t logPath[MAX_PATH] = {};
  {
    HRESULT hr = E_FAIL;
    CPlumePlugInManager paths(&hr);
    ASSERT_EQ(paths.GetRenderLogPath(logPath, MAX_PATH), S_OK);
  }
  DeleteFileW(logPath);
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_COLOUR_FAILS", L"1");
  double mean[3] = {-1, -1, -1};
  GeneratedColourJourneyRender(work, project, mean);
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_COLOUR_FAILS", nullptr);
  ASSERT_FALSE(::testing::Test::HasFailure());
  std::printf("failing generator at half level: R %.2f G %.2f B %.2f\n", mean[0], mean[1], mean[2]);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean[c], 0.0, kTolerance) << "channel " << c;
  const std::vector<uint8_t> log = GeneratedColourJourneyReadBytes(logPath);
  std::string narrow;  // UTF-16 or 8-bit text: the name in either
  for (uint8_t ch : log)
    if (ch) narrow += static_cast<char>(ch);
  EXPECT_NE(narrow.find("\"Solid Colour"), std::string::npos) << "the render log names the generator: " << narrow;
  EXPECT_NE(narrow.find("returned a failure"), std::string::npos) << narrow;
}

// The length of a generated medium edited as a user does: the event's
// generated-media command opens the Video FX window on the generator, a new
// length is typed into the panel's length box and the box left; the medium
// and the take that plays it (1 s long) are saved 3 s long, the event keeps
// its 1 s on the timeline. Match Event Length brings the medium back to the
// event's 1 s, and Edit > Undo takes that back, each in the file File > Save
// writes.
TEST(GeneratedColourJourney, ALengthTypedInTheGeneratorPanelResizesTheMediumAndItsTake) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"generated length");
  const std::wstring path = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeGeneratedMediaProject(work, path, kGeneratedColourJourneyShape));
  const SavedGeneratedMedium made = ReadSavedGeneratedMedium(path);
  ASSERT_EQ(made.medium, kSecond);
  ASSERT_EQ(made.take, kSecond);
  const TestOfxPlugIns plugIns(L"Generators");
  ASSERT_TRUE(plugIns.Holds(L"colour.ofx")) << Narrow(plugIns.Folder());
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(path))) << program.Failure();
  HWND panel = OpenGeneratorPanel(program);
  ASSERT_NE(panel, nullptr) << "the generated-media command showed no generator panel; " << program.Failure();
  HWND box = GetDlgItem(panel, kGenPanelLength);
  wchar_t text[64] = {};
  QzNanoTimeToText(&made.time, kSecond, text, 64);
  ASSERT_TRUE(program.WaitUntil([&] { return WindowText(box) == text; })) << Narrow(WindowText(box));
  QzNanoTimeToText(&made.time, 3 * kSecond, text, 64);
  const std::wstring typed = text;
  auto saved = [&](int64_t medium, int64_t take, const char* when) {
    const ULONGLONG before = FileWriteTime(path);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
    if (!program.WaitUntil([&] { return FileWriteTime(path) != before; }))
      return testing::AssertionFailure() << when << ": not saved; " << program.Failure();
    // The file is read once the program has written it whole and let it go.
    SavedGeneratedMedium seen;
    if (program.WaitUntil([&] {
          seen = ReadSavedGeneratedMedium(path);
          return seen.medium == medium && seen.take == take && seen.event == kSecond;
        }, kGeneratedLengthReadMs))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << when << ": the medium is " << seen.medium << " long, its take " << seen.take
                                       << ", the event " << seen.event
                                       << " (the file opens with 0x" << std::hex << seen.opened << ")";
  };
  ASSERT_TRUE(TypeIntoGeneratorBox(program, box, typed));
  EXPECT_TRUE(saved(3 * kSecond, 3 * kSecond, "the length typed"));
  HWND match = FindControl(GetParent(panel), kVfxIdMatchLength);
  ASSERT_NE(match, nullptr);
  RECT r{};
  GetClientRect(match, &r);
  program.Click(match, POINT{r.right / 2, r.bottom / 2});
  QzNanoTimeToText(&made.time, kSecond, text, 64);
  ASSERT_TRUE(program.WaitUntil([&] { return WindowText(box) == text; }))
      << "the box shows " << Narrow(WindowText(box)) << " after Match Event Length";
  EXPECT_TRUE(saved(kSecond, kSecond, "Match Event Length"));
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  EXPECT_TRUE(saved(3 * kSecond, 3 * kSecond, "Edit > Undo"));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The medium clicked in the Project Media window and its media menu's
// Properties run, a length typed into the sheet's length box and OK clicked,
// as a user does: false with what went wrong.
testing::AssertionResult GeneratedColourJourneyLengthInSheet(RunningProgram& program, const QZTIMESETTINGS& time,
                                                             int64_t to, int width = 0) {
  HWND list = nullptr;
  POINT at{};
  if (!program.WaitUntil([&] {
        return (list = PoolList(program)) && ListView_GetItemCount(list) == 1 && ShownItemPoint(program, list, 0, &at);
      }))
    return testing::AssertionFailure() << "the Project Media window does not show the medium; " << program.Failure();
  program.Click(list, at);
  if (!program.WaitUntil([&] { return ListView_GetNextItem(list, -1, LVNI_FOCUSED) == 0; }))
    return testing::AssertionFailure() << "the click focused no medium";
  const SheetOpen sheetOpen(program);
  PostMessageW(PoolWindowOf(list), WM_COMMAND, MAKEWPARAM(kPoolCmdMediaProperties, 0), 0);
  HWND sheet = nullptr, box = nullptr;
  if (!program.WaitUntil([&] {
        sheet = FindPropertiesSheet(program);
        box = sheet ? FindControl(sheet, kMediaPageLength) : nullptr;
        return box && IsWindowVisible(box);
      }))
    return testing::AssertionFailure() << "Media Properties showed no length box; " << program.Failure();
  wchar_t text[64] = {};
  if (!program.WaitUntil([&] { return !WindowText(box).empty(); }))
    return testing::AssertionFailure() << "the length box stays empty";
  RECT r{};
  GetClientRect(box, &r);
  program.Click(box, POINT{r.right / 2, r.bottom / 2});
  QzNanoTimeToText(&time, to, text, 64);
  // Typed in the box's own notation: a drop-frame time code's frames follow a semicolon.
  const std::wstring shown = WindowText(box);
  std::wstring typed = text;
  const size_t frames = typed.find_last_of(L':');
  if (shown.find(L';') != std::wstring::npos && frames != std::wstring::npos) typed[frames] = L';';
  TypeOverField(typed);
  if (!program.WaitUntil([&] { return WindowText(box) == typed; }))
    return testing::AssertionFailure() << "the box holds " << Narrow(WindowText(box)) << "; " << program.Failure();
  if (width > 0) {
    HWND side = FindControl(sheet, kMediaPageWidth);
    if (!side) return testing::AssertionFailure() << "the sheet has no width box";
    GetClientRect(side, &r);
    program.Click(side, POINT{r.right / 2, r.bottom / 2});
    TypeOverField(std::to_wstring(width));
    if (!program.WaitUntil([&] { return WindowText(side) == std::to_wstring(width); }))
      return testing::AssertionFailure() << "the width box holds " << Narrow(WindowText(side)) << "; "
                                         << program.Failure();
  }
  HWND ok = GetDlgItem(sheet, IDOK);
  if (!ok) return testing::AssertionFailure() << "the sheet has no OK button";
  GetClientRect(ok, &r);
  program.Click(ok, POINT{r.right / 2, r.bottom / 2});
  if (!program.WaitUntil([&] { return !IsWindow(sheet) || !IsWindowVisible(sheet); }))
    return testing::AssertionFailure() << "the sheet stayed after OK; " << program.Failure();
  return testing::AssertionSuccess();
}

// The generated medium's length and frame width typed into its properties
// sheet (the Project Media window's Properties) reach the medium, and the
// take that plays it follows its length as it does for the generator panel.
// Made 3 s long and 320 wide the medium and its take are saved 3 s long (the
// event keeps its 1 s) and the medium 320 wide; made half a second long the
// take is cut to the medium's half second, not left playing past its end;
// Edit > Undo brings the 3 s back, each in the file File > Save writes.
TEST(GeneratedPropertiesJourney, ALengthTypedInTheMediaPropertiesResizesTheTakesThatPlayIt) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"generated properties length");
  const std::wstring path = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeGeneratedMediaProject(work, path, kGeneratedColourJourneyShape));
  const SavedGeneratedMedium made = ReadSavedGeneratedMedium(path);
  ASSERT_EQ(made.medium, kSecond);
  ASSERT_EQ(made.take, kSecond);
  const TestOfxPlugIns plugIns(L"Generators");
  ASSERT_TRUE(plugIns.Holds(L"colour.ofx")) << Narrow(plugIns.Folder());
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(path))) << program.Failure();
  // The sheet reads the typed time in the program's time format, which may
  // put the length on a frame of its own: the medium is near the time typed,
  // the take exactly as long as the medium.
  auto saved = [&](int64_t wanted, int64_t* medium, const char* when) {
    const ULONGLONG before = FileWriteTime(path);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
    if (!program.WaitUntil([&] { return FileWriteTime(path) != before; }))
      return testing::AssertionFailure() << when << ": not saved; " << program.Failure();
    SavedGeneratedMedium seen;
    if (program.WaitUntil([&] {
          seen = ReadSavedGeneratedMedium(path);
          return std::llabs(seen.medium - wanted) <= kGeneratedFrameTolerance && seen.take == seen.medium &&
                 seen.event == kSecond && (*medium < 0 || seen.medium == *medium);
        }, kGeneratedLengthReadMs)) {
      *medium = seen.medium;
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << when << ": the medium is " << seen.medium << " long, its take " << seen.take
                                       << ", the event " << seen.event
                                       << " (the file opens with 0x" << std::hex << seen.opened << ")";
  };
  int64_t longer = -1, shorter = -1;
  ASSERT_TRUE(GeneratedColourJourneyLengthInSheet(program, made.time, 3 * kSecond, kGeneratedSheetWidth));
  EXPECT_TRUE(saved(3 * kSecond, &longer, "3 s typed"));
  EXPECT_EQ(ReadSavedGeneratedMedium(path).width, kGeneratedSheetWidth) << "the width typed with it";
  ASSERT_TRUE(GeneratedColourJourneyLengthInSheet(program, made.time, kSecond / 2));
  EXPECT_TRUE(saved(kSecond / 2, &shorter, "half a second typed"));
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  EXPECT_TRUE(saved(3 * kSecond, &longer, "Edit > Undo"));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The frame width of a generated medium typed into the Video FX window's
// generator panel is an edit of the project as any other: File > Save writes
// the medium 320 wide, Edit > Undo takes the width back (the saved file holds
// the width it had), Edit > Redo brings the 320 again, and closing the
// program then asks whether to save the changes.
TEST(GeneratedSizeJourney, AWidthTypedInTheGeneratorPanelIsAnEditUndoTakesBack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"generated width");
  const std::wstring path = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeGeneratedMediaProject(work, path, kGeneratedColourJourneyShape));
  const SavedGeneratedMedium made = ReadSavedGeneratedMedium(path);
  ASSERT_GT(made.width, 0);
  ASSERT_NE(made.width, kGeneratedSheetWidth);
  const TestOfxPlugIns plugIns(L"Generators");
  ASSERT_TRUE(plugIns.Holds(L"colour.ofx")) << Narrow(plugIns.Folder());
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(path))) << program.Failure();
  HWND panel = OpenGeneratorPanel(program);
  ASSERT_NE(panel, nullptr) << "the generated-media command showed no generator panel; " << program.Failure();
  HWND box = GetDlgItem(panel, kGenPanelWidth);
  ASSERT_TRUE(program.WaitUntil([&] { return WindowText(box) == std::to_wstring(made.width); }))
      << Narrow(WindowText(box));
  auto saved = [&](int32_t width, const char* when) {
    const ULONGLONG before = FileWriteTime(path);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
    if (!program.WaitUntil([&] { return FileWriteTime(path) != before; }))
      return testing::AssertionFailure() << when << ": not saved; " << program.Failure();
    SavedGeneratedMedium seen;
    if (program.WaitUntil([&] {
          seen = ReadSavedGeneratedMedium(path);
          return seen.width == width && seen.medium == kSecond;
        }, kGeneratedLengthReadMs))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << when << ": the medium is " << seen.width << " wide, " << seen.medium
                                       << " long (the file opens with 0x" << std::hex << seen.opened << ")";
  };
  ASSERT_TRUE(TypeIntoGeneratorBox(program, box, std::to_wstring(kGeneratedSheetWidth)));
  EXPECT_TRUE(saved(kGeneratedSheetWidth, "the width typed"));
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  EXPECT_TRUE(saved(made.width, "Edit > Undo"));
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_REDO, 0), 0);
  // The window shows the medium again after the redo: its panel is made anew.
  ASSERT_TRUE(program.WaitUntil([&] {
    panel = FindProgramWindow(program, kGeneratorPanelClassName);
    box = panel ? GetDlgItem(panel, kGenPanelWidth) : nullptr;
    return box && WindowText(box) == std::to_wstring(kGeneratedSheetWidth);
  })) << "the panel shows " << Narrow(WindowText(box)) << " after Edit > Redo";
  int asked = 0;
  program.AnswerBoxes([&](const std::wstring& text) {
    if (text.find(L"Save changes") == std::wstring::npos) return 0;
    ++asked;
    return IDNO;
  });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(asked, 1) << "closing after the redone width did not ask to save it";
}

// The Media Properties sheet of a 1 s generated medium shows its length in
// the program's time format, the one the timeline's ruler shows (time and
// frames: one second and no frames), not as a drop-frame time code.
TEST(GeneratedPropertiesJourney, TheLengthBoxShowsTheRulersTimeFormat) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"generated properties format");
  const std::wstring path = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeGeneratedMediaProject(work, path, kGeneratedColourJourneyShape));
  const SavedGeneratedMedium made = ReadSavedGeneratedMedium(path);
  ASSERT_EQ(made.medium, kSecond);
  const TestOfxPlugIns plugIns(L"Generators");
  ASSERT_TRUE(plugIns.Holds(L"colour.ofx")) << Narrow(plugIns.Folder());
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(path))) << program.Failure();
  HWND list = nullptr;
  POINT at{};
  ASSERT_TRUE(program.WaitUntil([&] {
    return (list = PoolList(program)) && ListView_GetItemCount(list) == 1 && ShownItemPoint(program, list, 0, &at);
  })) << "the Project Media window does not show the medium; " << program.Failure();
  program.Click(list, at);
  ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetNextItem(list, -1, LVNI_FOCUSED) == 0; }));
  {
    const SheetOpen sheetOpen(program);
    PostMessageW(PoolWindowOf(list), WM_COMMAND, MAKEWPARAM(kPoolCmdMediaProperties, 0), 0);
    HWND sheet = nullptr, box = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      sheet = FindPropertiesSheet(program);
      box = sheet ? FindControl(sheet, kMediaPageLength) : nullptr;
      return box && IsWindowVisible(box) && !WindowText(box).empty();
    })) << "Media Properties showed no length; " << program.Failure();
    // The ruler's format as the project saved it (a new project takes the program's).
    QZTIMESETTINGS ruler = made.time;
    ruler.rulerOffset = 0;
    wchar_t text[64] = {};
    QzNanoTimeToText(&ruler, kSecond, text, 64);
    EXPECT_EQ(WindowText(box), text) << "the ruler's format code is " << made.time.timeFormat;
    EXPECT_EQ(WindowText(box), L"00:00:01:00") << "a new project's ruler shows time and frames";
    PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet) || !IsWindowVisible(sheet); }));
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
