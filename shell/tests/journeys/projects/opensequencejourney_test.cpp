// Numbered stills opened as one image sequence, as a user opens them in
// tavro.exe: Ctrl+O, the open dialog taken to the stills' folder, a click on
// the first still, the page's "open as sequence" box clicked on (it shows the
// run's first and last numbers), Open. The new media's properties come up at
// once; the user types a frame rate of 6 and presses OK. The saved project
// holds one image-sequence media of the twelve stills from the first and an
// event of their two seconds at six a second; opened again in a new run and
// rendered to uncompressed video it shows each still from its sixth of a
// second on, its colour as ffmpeg decodes the still. With one still deleted
// the render shows black for it and every other still as before, the one
// before it whole.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "mediapool/mediaprops/mediaproperties.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kOpenSequenceStills = 12;
constexpr int kOpenSequenceRate = 6;              // what the user types as the frame rate
constexpr int kOpenSequenceColourTolerance = 6;   // the stills' colours are 20 levels apart
constexpr wchar_t kOpenSequenceTemplate[] = L"NTSC Uncompressed";


std::wstring OpenSequenceStill(const std::wstring& folder, int number) {
  wchar_t name[32] = {};
  swprintf(name, 32, L"shot%04d.png", number);
  return folder + name;
}

// The centre pixel's R, G and B of a decoded picture (empty when there is none).
std::vector<int> OpenSequenceCentre(const std::vector<uint8_t>& rgb, int width, int height) {
  if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * height * 3) return {};
  const size_t at = (static_cast<size_t>(height / 2) * width + width / 2) * 3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

// The media the saved project lists and the first one's path, parsed.
struct OpenSequenceSaved {
  int count = 0;
  MetaMediaDescriptor descriptor{};
  HRESULT parsed = E_FAIL;
};

OpenSequenceSaved OpenSequenceReadSaved(const std::wstring& path) {
  OpenSequenceSaved seen;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  std::vector<QZMEDIA*> listed;
  project->mediaList.ForEach([](QZMEDIA* m, void* all) { static_cast<std::vector<QZMEDIA*>*>(all)->push_back(m); },
                             &listed);
  seen.count = static_cast<int>(listed.size());
  if (!listed.empty()) seen.parsed = MetaMediaPath_Parse(listed[0]->path, &seen.descriptor);
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(OpenSequenceJourney, CtrlOOpensNumberedStillsAsOneSequenceAtTheRateTheUserTypes) {
  const std::wstring work = WorkFolder(L"open sequence");
  const std::wstring stills = work + L"stills";
  CreateDirectoryW(stills.c_str(), nullptr);
  const std::wstring folder = stills + L"\\";
  // Twelve flat stills, each of its own colour: red 20 levels up and green
  // 20 down from one to the next.
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=black:size=160x120:rate=6",
                                      "-vf", "format=rgb24,geq=r='20*N+10':g='245-20*N':b='128'", "-frames:v",
                                      std::to_string(kOpenSequenceStills), "-start_number", "1",
                                      UnixPath(folder + L"shot%04d.png")},
                           work),
            0u);
  ASSERT_TRUE(FileExists(OpenSequenceStill(folder, kOpenSequenceStills)));
  const std::wstring empty = work + L"empty.tav", saved = work + L"sequence.tav", rendered = work + L"sequence.avi";
  DeleteFileW(saved.c_str());
  DeleteFileW(rendered.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));

  const KeyTreeSnapshot settings(L"");  // the open dialog's recent folders put back as they came
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  program.AllowBoxes(true);
  program.PressKeys({VK_CONTROL, 'O'});
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Open Project" && FileNameBox(dialog);
  })) << "no open dialog after Ctrl+O: " << program.Failure();
  // The folder's path typed and Enter: the dialog shows the stills.
  ASSERT_TRUE(TypeIntoOpenDialog(program, dialog, stills, false));
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    list = FindDescendant(dialog, L"SysListView32");
    return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == kOpenSequenceStills;
  })) << "the dialog does not list the " << kOpenSequenceStills << " stills";
  HWND box = FindControl(dialog, kOpenPageSequenceBox);
  ASSERT_NE(box, nullptr) << "the open dialog has no sequence box";
  EXPECT_FALSE(IsWindowEnabled(box)) << "the box is offered before a still is chosen";
  // A click on the first still (the list's first place, at its top left).
  program.Click(list, POINT{30, 8});
  if (!program.WaitUntil([&] { return IsWindowEnabled(box) != FALSE; }, 3000)) {
    TapKeys({VK_HOME});  // the list had the keyboard but not the item
  }
  ASSERT_TRUE(program.WaitUntil([&] { return IsWindowEnabled(box) != FALSE; }))
      << "choosing the first still does not offer the sequence; the name box holds "
      << Narrow(WindowText(FileNameBox(dialog)));
  EXPECT_EQ(WindowText(FindControl(dialog, kOpenPageFirstFrame)), L"1");
  EXPECT_EQ(WindowText(FindControl(dialog, kOpenPageLastFrame)), std::to_wstring(kOpenSequenceStills));
  RECT r{};
  GetClientRect(box, &r);
  program.Click(box, POINT{r.bottom / 2, r.bottom / 2});
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }))
      << "the click does not check the sequence box";
  {
    SheetOpen open(program);
    HWND ok = GetDlgItem(dialog, IDOK);  // the dialog's own Open button
    ASSERT_NE(ok, nullptr);
    GetClientRect(ok, &r);
    program.Click(ok, POINT{r.right / 2, r.bottom / 2});
    // The new sequence asks for its settings: its properties, the rate editable.
    HWND sheet = nullptr, rate = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      sheet = FindPropertiesSheet(program);
      rate = sheet ? FindControl(sheet, kMediaPageFrameRate) : nullptr;
      return rate && IsWindowVisible(rate);
    })) << "no media properties after the sequence was opened: " << program.Failure();
    EXPECT_TRUE(IsWindowEnabled(rate)) << "a sequence's frame rate can be typed";
    HWND edit = FindWindowExW(rate, nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    GetClientRect(edit, &r);
    program.Click(edit, POINT{r.right / 2, r.bottom / 2});
    TypeOverField(std::to_wstring(kOpenSequenceRate));
    ASSERT_TRUE(program.WaitUntil([&] { return WindowText(rate) == std::to_wstring(kOpenSequenceRate); }))
        << "the rate box holds " << Narrow(WindowText(rate));
    program.ClickBoxButton(sheet, IDOK);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet) || !IsWindowVisible(sheet); }))
        << "the properties stay after OK";
  }
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << "a box after the open";
  program.AllowBoxes(false);
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  // The saved project: one sequence from the first still, twelve stills at
  // six a second, and the event that plays it that long.
  const OpenSequenceSaved media = OpenSequenceReadSaved(saved);
  ASSERT_EQ(media.count, 1);
  ASSERT_EQ(media.parsed, S_OK);
  EXPECT_EQ(media.descriptor.kind, kMetaMediaImageSequence);
  EXPECT_EQ(media.descriptor.number, 1);
  EXPECT_EQ(media.descriptor.imageCount, kOpenSequenceStills);
  EXPECT_EQ(_wcsicmp(media.descriptor.name, OpenSequenceStill(folder, 1).c_str()), 0) << Narrow(media.descriptor.name);
  const int64_t seconds = kOpenSequenceStills / kOpenSequenceRate;
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  ASSERT_EQ(seen.events.size(), 1u);
  EXPECT_EQ(seen.events[0].length, seconds * kSecond);

  // The saved project opened again and rendered: the sequence plays at the
  // rate it was saved with (no box asks for it again).
  RunningProgram again;
  ASSERT_TRUE(again.Start(Quoted(saved) + L" -RENDERAS " +
                          Quoted(rendered + L"|" + kOpenSequenceTemplate) + L" -EXIT"))
      << again.Failure();
  EXPECT_EQ(again.WaitForExit(), 0u) << again.Failure();

  // The render: each still in ffmpeg's colours at the frame nearest its
  // start (between two stills' starts the resampling blends them).
  ASSERT_TRUE(FileExists(rendered)) << "no render";
  const ProbedVideo probed = ProbeVideo(rendered, work);
  ASSERT_GT(probed.frames, 0) << probed.Describe();
  const size_t slash = probed.rate.find('/');
  const double fps = slash == std::string::npos ? std::atof(probed.rate.c_str())
                                                : std::atof(probed.rate.c_str()) / std::atof(probed.rate.c_str() + slash + 1);
  ASSERT_GT(fps, kOpenSequenceRate) << probed.Describe();
  EXPECT_NEAR(probed.frames, seconds * fps, 1.0) << probed.Describe();
  std::vector<std::vector<int>> colours;  // ffmpeg's, by still
  for (int still = 0; still < kOpenSequenceStills; ++still) {
    colours.push_back(OpenSequenceCentre(DecodedRgbFrame(OpenSequenceStill(folder, still + 1), 0, work), 160, 120));
    ASSERT_EQ(colours.back().size(), 3u) << "still " << still + 1;
  }
  const auto startOf = [&](int still) { return static_cast<int>(std::lround(still * fps / kOpenSequenceRate)); };
  const auto expectShows = [&](const std::wstring& file, int frame, const std::vector<int>& colour, const char* what) {
    const std::vector<int> ours = OpenSequenceCentre(DecodedRgbFrame(file, frame, work), probed.width, probed.height);
    ASSERT_EQ(ours.size(), 3u) << what << ": frame " << frame;
    for (int c = 0; c < 3; ++c)
      EXPECT_LE(std::abs(ours[c] - colour[c]), kOpenSequenceColourTolerance)
          << what << ": frame " << frame << " channel " << c << ": " << ours[c] << " against " << colour[c];
  };
  for (int still = 0; still < kOpenSequenceStills; ++still)
    expectShows(rendered, startOf(still), colours[still], ("still " + std::to_string(still + 1)).c_str());

  // A still gone after the save: the project renders again with its sixth
  // of a second black and every other still whole, the one before it too
  // (its frames, blended towards the still after it, are not lost with it).
  constexpr int kGoneStill = 5;
  ASSERT_TRUE(DeleteFileW(OpenSequenceStill(folder, kGoneStill).c_str()));
  const std::wstring gone = work + L"gone.avi";
  DeleteFileW(gone.c_str());
  RunningProgram third;
  ASSERT_TRUE(third.Start(Quoted(saved) + L" -RENDERAS " +
                          Quoted(gone + L"|" + kOpenSequenceTemplate) + L" -EXIT"))
      << third.Failure();
  EXPECT_EQ(third.WaitForExit(), 0u) << third.Failure();
  ASSERT_TRUE(FileExists(gone)) << "no render without the still";
  const std::vector<int> black{0, 0, 0};
  for (int still = 0; still < kOpenSequenceStills; ++still) {
    const bool lost = still + 1 == kGoneStill;
    const std::string what = "without still " + std::to_string(kGoneStill) + ", still " + std::to_string(still + 1);
    expectShows(gone, startOf(still), lost ? black : colours[still], what.c_str());
    if (still + 2 == kGoneStill)
      for (int frame = startOf(still) + 1; frame < startOf(still + 1); ++frame)
        expectShows(gone, frame, colours[still], (what + ", before the one gone").c_str());
  }
}

}  // namespace
}  // namespace journey
