// What a new user meets in tavro.exe: the frame opens maximised on its
// default layout with dock columns wide enough to use; a saved project
// reopens with its tracks as tall as they were (the default heights, and
// taller ones the user chose); and File > Render As offers a video format
// for a project with video, then the format and template the user chose
// last, after a restart too.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr wchar_t kFirstRunJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kTrimmerClass[] = L"Tavro.Class.Trimmer";
constexpr wchar_t kFirstRunJourneyPreviewClass[] = L"Tavro.Class.VideoPreview";
// The stored choices of Render As: the format rendered last and the
// template memory (each format's template chosen last).
constexpr wchar_t kLastFormat[] = L"10431";
constexpr wchar_t kTemplateMemory[] = L"1200";
constexpr wchar_t kFirstRunJourneyOpenLastProject[] = L"10004";
constexpr int kRenderAsPath = 1001, kRenderAsFormat = 1076, kRenderAsTemplate = 1071;
constexpr WPARAM kFileRenderAs = 32134;  // File > Render As...
constexpr DWORD kFirstRunJourneyRenderTimeoutMs = 180000;
// A column of the event area right of the events and left of the scroll bar.
constexpr int kColumnFromRight = 40;
// A row's background is at least this tall (the least row is 23 pixels).
constexpr int kLeastRowRun = 15;

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// Neither a project nor the stored choices of an earlier journey.
struct ForgetTheChoices {
  ForgetTheChoices() {
    Forget();
    StoreNumber(kFirstRunJourneyOpenLastProject, 0);
  }
  ~ForgetTheChoices() {
    Forget();
    DeleteStored(kFirstRunJourneyOpenLastProject);
  }
  static void Forget() {
    DeleteStored(kLastFormat);
    DeleteStored(kTemplateMemory);
  }
};

bool Started(RunningProgram& program, const std::wstring& arguments) {
  return program.StartIdle(arguments);
}

// The heights of the track rows the timeline shows, top first: read down one
// column of the event area, each row's background and the line below it.
std::vector<int> RowHeightsShown(RunningProgram& program, std::string* seen = nullptr) {
  HWND strip = program.FindChild(kFirstRunJourneyTrackViewClass);
  if (!strip) return {};
  RECT client{};
  GetClientRect(strip, &client);
  const int x = client.right - kColumnFromRight;
  RECT part{x, 0, x + 1, client.bottom};
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  const std::vector<uint32_t> column = program.AskFramePart(part);
  struct Run {
    uint32_t colour;
    int length;
  };
  std::vector<Run> runs;
  for (uint32_t p : column) {
    if (!runs.empty() && runs.back().colour == p) ++runs.back().length;
    else runs.push_back(Run{p, 1});
  }
  if (seen) {
    seen->clear();
    for (const Run& r : runs) *seen += " " + std::to_string(r.length) + "x" + std::to_string(r.colour);
  }
  // The rows: runs of one background each closed by a one-pixel line.
  for (size_t i = 0; i + 2 < runs.size(); ++i) {
    auto row = [&](size_t j) {
      return j + 1 < runs.size() && runs[j].colour == runs[i].colour && runs[j].length >= kLeastRowRun &&
             runs[j + 1].length == 1;
    };
    if (!row(i) || runs[i + 2].colour != runs[i].colour || runs[i + 2].length < kLeastRowRun) continue;
    std::vector<int> heights;
    for (size_t j = i; row(j); j += 2) heights.push_back(runs[j].length + 1);
    return heights;
  }
  return {};
}

std::vector<int> StoredHeights(const ProjectSeen& project) {
  std::vector<int> heights;
  for (const TrackSeen& t : project.tracks) heights.push_back(t.height);
  return heights;
}

std::string Describe(const std::vector<int>& heights) {
  std::string out = "{";
  for (int h : heights) out += " " + std::to_string(h);
  return out + " }";
}

TEST(FirstRunJourney, TheFrameOpensMaximisedWithDockColumnsWideEnoughToUse) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const ForgetTheChoices forget;
  RunningProgram program;
  ASSERT_STEP(Started(program, L""), program);
  EXPECT_TRUE(IsZoomed(program.Frame())) << "a first start opens maximised, as its default layout is made for";
  RECT frame{};
  GetClientRect(program.Frame(), &frame);
  HWND list = PoolList(program);
  ASSERT_NE(list, nullptr) << "Project Media is in the default layout";
  HWND trimmer = program.FindChild(kTrimmerClass), preview = program.FindChild(kFirstRunJourneyPreviewClass);
  ASSERT_NE(trimmer, nullptr);
  ASSERT_NE(preview, nullptr);
  // Each of the first three columns takes about a quarter of the frame, at least a sixth.
  const int least = frame.right / 6;
  for (HWND pane : {PoolWindowOf(list), trimmer, preview}) {
    RECT r{};
    GetWindowRect(pane, &r);
    wchar_t name[64] = L"";
    GetClassNameW(pane, name, 64);
    EXPECT_GE(r.right - r.left, least) << Narrow(name) << " in a frame " << frame.right << " wide";
  }
  RECT pool{}, trim{};
  GetWindowRect(PoolWindowOf(list), &pool);
  GetWindowRect(trimmer, &trim);
  EXPECT_LT(pool.right, trim.left) << "Project Media's column lies left of the Trimmer's";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(FirstRunJourney, ASavedProjectReopensWithItsTracksAsTallAsTheyWere) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const ForgetTheChoices forget;
  const std::wstring work = WorkFolder(L"rowheights");
  const std::wstring project = work + L"rows.tav";
  MakeProjectOf(L"\"" + MediaFolder() + L"clip.dv\"", project);
  const std::vector<int> made = StoredHeights(ReadProject(project));
  ASSERT_EQ(made.size(), 2u) << "a video and an audio track";
  std::vector<int> taller;
  {
    RunningProgram program;
    ASSERT_STEP(Started(program, L"\"" + project + L"\""), program);
    std::vector<int> shown;
    std::string column;
    EXPECT_TRUE(program.WaitUntil([&] { return (shown = RowHeightsShown(program, &column)) == made; }))
        << "the rows at the stored heights " << Describe(made) << ", shown " << Describe(shown) << " in" << column;
    // Taller tracks, as the user asks for them (TrackView.Zoom.MoreTrackHeight), and saved.
    program.PressKeys({VK_CONTROL, VK_SHIFT, VK_UP});
    ASSERT_STEP(program.WaitUntil([&] {
      shown = RowHeightsShown(program);
      return shown.size() == made.size() && shown[0] > made[0];
    }),
                program)
        << Describe(shown);
    const std::vector<int> before = shown;
    ASSERT_TRUE(SaveWithKeys(program, project));
    taller = StoredHeights(ReadProject(project));
    EXPECT_EQ(taller, before) << "the file keeps the heights the rows had";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_EQ(taller.size(), made.size());
  EXPECT_GT(taller[0], made[0]);
  RunningProgram again;
  ASSERT_STEP(Started(again, L"\"" + project + L"\""), again);
  std::vector<int> shown;
  EXPECT_TRUE(again.WaitUntil([&] { return (shown = RowHeightsShown(again)) == taller; }))
      << "reopened at " << Describe(taller) << ", shown " << Describe(shown);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

struct RenderAsShown {
  std::wstring format, templateName, path;
};

// File > Render As opened; what it offers, and the dialog.
HWND OpenRenderAs(RunningProgram& program, RenderAsShown* shown) {
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, kFileRenderAs, 0);
  HWND dialog = nullptr;
  if (!program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr && WindowText(dialog) == L"Render As"; }))
    return nullptr;
  auto selected = [&](int id) {
    HWND combo = GetDlgItem(dialog, id);
    return ComboItem(combo, static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)));
  };
  *shown = RenderAsShown{selected(kRenderAsFormat), selected(kRenderAsTemplate),
                         WindowText(GetDlgItem(dialog, kRenderAsPath))};
  return dialog;
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Render in the dialog as it stands, into the work folder under the name it
// offers; waits for the file, closes the progress window and the program.
void RenderAndClose(RunningProgram& program, HWND dialog, const std::wstring& work, std::wstring* rendered) {
  std::wstring path = WindowText(GetDlgItem(dialog, kRenderAsPath));
  path = work + path.substr(path.find_last_of(L"\\/") + 1);
  SendMessageW(GetDlgItem(dialog, kRenderAsPath), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  *rendered = path;
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(path) && !FileExists(path + L".rendering~"); },
                                kFirstRunJourneyRenderTimeoutMs))
      << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND box = program.OpenBox();
    if (box && box != dialog && GetDlgItem(box, IDCANCEL) && WindowText(GetDlgItem(box, IDCANCEL)) == L"Close") {
      program.ClickBoxButton(box, IDCANCEL);
      return false;
    }
    return box == nullptr;
  })) << program.Failure();
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(FirstRunJourney, RenderAsOffersVideoForAVideoProjectThenTheUsersLastChoice) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const ForgetTheChoices forget;
  const std::wstring work = WorkFolder(L"renderaschoice");
  const std::wstring media = L"\"" + MediaFolder() + L"clip.dv\"";
  {
    // A new user's project of the DV clip (the default 720 x 480 project):
    // the video format, its template for the project's frame.
    RunningProgram program;
    ASSERT_STEP(Started(program, media), program);
    RenderAsShown shown;
    HWND dialog = OpenRenderAs(program, &shown);
    ASSERT_NE(dialog, nullptr) << program.Failure();
    EXPECT_NE(shown.format.find(L".avi"), std::wstring::npos) << Narrow(shown.format);
    EXPECT_EQ(shown.templateName, L"NTSC DV");
    EXPECT_TRUE(EndsWith(shown.path, L".avi")) << Narrow(shown.path);
    std::wstring rendered;
    RenderAndClose(program, dialog, work, &rendered);
    const ProbedVideo probed = ProbeVideo(rendered, work);
    EXPECT_EQ(probed.codec, "dvvideo") << probed.Describe();
    EXPECT_EQ(probed.width, 720);
    EXPECT_EQ(probed.height, 480);
  }
  constexpr wchar_t kChosen[] = L"48,000 Hz, 24 Bit, Stereo, PCM";
  {
    // The user renders the sound alone, in a template of their choice.
    RunningProgram program;
    ASSERT_STEP(Started(program, media), program);
    RenderAsShown shown;
    HWND dialog = OpenRenderAs(program, &shown);
    ASSERT_NE(dialog, nullptr) << program.Failure();
    std::string seen;
    ASSERT_TRUE(ChooseItem(dialog, kRenderAsFormat, L".wav", &seen)) << seen;
    ASSERT_TRUE(ChooseItem(dialog, kRenderAsTemplate, kChosen, &seen)) << seen;
    std::wstring rendered;
    RenderAndClose(program, dialog, work, &rendered);
    EXPECT_TRUE(EndsWith(rendered, L".wav")) << Narrow(rendered);
  }
  // Started again, Render As offers that format and template.
  RunningProgram program;
  ASSERT_STEP(Started(program, media), program);
  RenderAsShown shown;
  HWND dialog = OpenRenderAs(program, &shown);
  ASSERT_NE(dialog, nullptr) << program.Failure();
  EXPECT_NE(shown.format.find(L".wav"), std::wstring::npos) << Narrow(shown.format);
  EXPECT_EQ(shown.templateName, kChosen);
  EXPECT_TRUE(EndsWith(shown.path, L".wav")) << Narrow(shown.path);
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog); })) << "Cancel left the Render As dialog open";
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
