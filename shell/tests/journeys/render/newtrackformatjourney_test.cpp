// Tools > Render to New Track as a user meets it: the dialog of the same
// name proposes a new file ("New Track n") and offers the formats that hold sound; the
// user picks AIFF at 16 bits, types the file and clicks Render. The file
// holds the tone's first second (the time selection) sample for sample as
// sox reads both, and the saved project has a second audio track playing it
// from the selection's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/render/renderasrun.h"

namespace journey {
namespace {

constexpr int kNewTrackPath = 1001, kNewTrackFormat = 1076, kNewTrackTemplate = 1071;
constexpr wchar_t kAiffTemplate[] = L"44,100 Hz, 16 Bit, Stereo";
constexpr uint32_t kNewTrackToneRate = 44100;  // the tone's and the project's
constexpr int64_t kNewTrackUnitsPerSecond = 10000000;


std::string NewTrackReadAll(const std::wstring& path) {
  std::string text;
  if (FILE* f = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    fclose(f);
  }
  return text;
}

TEST(NewTrackFormatJourney, TheSelectionsMixBecomesATrackOfTheChosenFormat) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"new track format");
  const std::wstring source = MediaFolder() + L"tone8.wav";
  const std::wstring typed = work + L"new track.aif", saved = work + L"saved.tav";
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(source) + L" -TIMESELECT:0;1")) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_RENDER_TO_NEW, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Render to New Track";
  })) << "no Render to New Track dialog: " << program.Failure();
  const std::wstring proposed = WindowText(GetDlgItem(dialog, kNewTrackPath));
  EXPECT_NE(proposed.find(L"New Track"), std::wstring::npos) << Narrow(proposed);
  for (const std::wstring& format : ComboItems(GetDlgItem(dialog, kNewTrackFormat)))
    EXPECT_EQ(format.find(L"EDL"), std::wstring::npos) << "offered: " << Narrow(format);
  std::string seen;
  ASSERT_TRUE(ChooseItem(dialog, kNewTrackFormat, L"AIFF", &seen)) << seen;
  SendMessageW(GetDlgItem(dialog, kNewTrackPath), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
  ASSERT_TRUE(ChooseItem(dialog, kNewTrackTemplate, kAiffTemplate, &seen)) << seen;
  const std::wstring out = WindowText(GetDlgItem(dialog, kNewTrackPath));
  EXPECT_EQ(out, typed);
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_EQ(WaitForTheDialogsRender(program, out, dialog), "");
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();

  // sox reads the file as 16-bit AIFF.
  ASSERT_EQ(RunHostProgram("sox", {"--i", "-b", UnixPath(out)}, work), 0u) << NewTrackReadAll(work + L"peer.log");
  EXPECT_EQ(NewTrackReadAll(work + L"peer.log").substr(0, 2), "16");
  const std::wstring ours = work + L"ours.f32", theirs = work + L"theirs.f32";
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(out), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(ours)}, work),
            0u)
      << NewTrackReadAll(work + L"peer.log");
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(source), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(theirs),
                                   "trim", "0", "1"},
                           work),
            0u)
      << NewTrackReadAll(work + L"peer.log");
  const Sound mine = ReadRawFloats(ours, kNewTrackToneRate, 2), tone = ReadRawFloats(theirs, kNewTrackToneRate, 2);
  ASSERT_EQ(mine.Frames(), tone.Frames()) << "one second of the tone";
  double worst = 0;
  size_t worstAt = 0;
  for (size_t i = 0; i < mine.samples.size(); ++i) {
    const double d = std::fabs(double(mine.samples[i]) - tone.samples[i]);
    if (d > worst) worst = d, worstAt = i;
  }
  EXPECT_EQ(worst, 0.0) << "the largest difference from sox's reading of the tone, at sample value " << worstAt;

  // The new track plays the file from the selection's start for its length.
  const ProjectSeen project = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(project.opened)) << std::hex << project.opened;
  EXPECT_EQ(project.trackCount, 2);
  ASSERT_EQ(project.CountEvents(QZTRACK_AUDIO, out), 1);
  for (const EventSeen& e : project.events) {
    if (lstrcmpiW(e.mediaPath.c_str(), out.c_str()) != 0) continue;
    EXPECT_EQ(e.trackIndex, 1);
    EXPECT_EQ(e.start, 0);
    EXPECT_EQ(e.length, kNewTrackUnitsPerSecond);
  }
}

}  // namespace
}  // namespace journey
