// The Project Media window's Replace in tavro.exe: a project whose only
// event plays a sub-clip (one second in, half a second long) of a 440 Hz
// take. The user right-clicks the take in the pool, chooses Replace and types
// the path of a 1 kHz take into the open dialog. The sub-clip then plays the
// new take over the same span: the saved project holds the sub-clip over the
// new file and nothing of the old one, and the project rendered to a wave
// file has sox's 1 kHz of that span and no 440 Hz left.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/mediaops.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/eventfree.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/projects/poolreplacesteps.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace {

constexpr DWORD kPoolReplaceRenderMs = 120000;


// The paths of the saved project's media.
std::vector<std::wstring> PoolReplaceSavedMedia(const std::wstring& path) {
  std::vector<std::wstring> paths;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return paths;
  project->mediaList.ForEach(
      [](QZMEDIA* m, void* c) { static_cast<std::vector<std::wstring>*>(c)->push_back(m->path); }, &paths);
  Project_Destroy(project, TRUE, FALSE);
  return paths;
}

TEST(PoolReplaceJourney, ReplacingATakeMakesItsSubclipPlayTheNewTakeOverTheSameSpan) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolReplace");
  const std::wstring first = work + L"alpha take.wav", second = work + L"beta take.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), first.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), second.c_str(), FALSE));
  const std::wstring made = work + L"made.tav", project = work + L"answer.tav", saved = work + L"replaced.tav";
  const std::wstring rendered = work + L"replaced.wav", reference = work + L"beta span.f32";
  DeleteFileW(rendered.c_str());
  MakeProjectOf(Quoted(first), made);
  ASSERT_TRUE(PrepareSubclipProject(made, first, project));

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  std::string failure;
  HWND open = OpenReplaceDialogOnTheTake(program, &list, &failure);
  ASSERT_NE(open, nullptr) << failure;
  wchar_t title[600] = {};
  GetWindowTextW(open, title, 600);
  ASSERT_NE(std::wstring(title).find(L"alpha take.wav"), std::wstring::npos)
      << "the dialog's title names the old take: " << Narrow(title);
  ASSERT_TRUE(ChooseInOpenDialog(program, open, second));
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << "a box after the replace";
  program.AllowBoxes(false);

  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) << program.Failure();
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(rendered) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();

  // The saved project: the sub-clip over the new take, the span kept, the old take gone.
  int subclips = 0;
  for (const std::wstring& path : PoolReplaceSavedMedia(saved)) {
    EXPECT_EQ(path.find(L"alpha take"), std::wstring::npos) << "the old take stays in the project: " << Narrow(path);
    MetaMediaDescriptor d{};
    if (!IsMetaMediaPath(path.c_str()) || FAILED(MetaMediaPath_Parse(path.c_str(), &d))) continue;
    ++subclips;
    EXPECT_EQ(d.kind, kMetaMediaSubClip);
    EXPECT_EQ(_wcsicmp(d.name, second.c_str()), 0) << Narrow(d.name);
    EXPECT_EQ(d.starts[0], kPoolSubclipSpan[0]);
    EXPECT_EQ(d.length, kPoolSubclipSpan[1]);
  }
  EXPECT_EQ(subclips, 1);

  // The render against sox's cut of the new take at the render's rate.
  const Sound ours = ReadWave(rendered);
  ASSERT_GT(ours.Frames(), 0) << "no render";
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(second), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference),
                                   "trim", "1", "0.5", "rate", "-v", std::to_string(ours.rate)},
                           work),
            0u);
  const Sound theirs = ReadRawFloats(reference, ours.rate, 2);
  EXPECT_LE(std::llabs(ours.Frames() - theirs.Frames()), static_cast<int64_t>(ours.rate / 100))
      << ours.Frames() << " frames against sox's " << theirs.Frames();
  const int64_t edge = ours.rate / 20;
  const int64_t to = std::min(ours.Frames(), theirs.Frames()) - edge;
  ASSERT_GT(to, 4 * edge);
  for (int channel = 0; channel < std::min(ours.channels, 2); ++channel) {
    const double mine = ToneLevelDb(ours, channel, 1000.0, edge, to);
    const double sox = ToneLevelDb(theirs, channel, 1000.0, edge, to);
    EXPECT_NEAR(mine, sox, 0.1) << "channel " << channel << ": the new take's 1 kHz at " << mine
                                << " dB against sox's " << sox;
    EXPECT_LT(ToneLevelDb(ours, channel, 440.0, edge, to), -60.0) << "the old take's 440 Hz is still heard";
  }
  DeleteFileW(made.c_str());
  DeleteFileW(project.c_str());
}

}  // namespace
}  // namespace journey
