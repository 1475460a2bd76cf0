// A render asked for while the project plays, as a user meets it: Tools >
// Render to New Track stops the play before its dialog opens (Cancel then
// leaves the project as it was), and File > Render As stops it as its render
// starts, so the file is made of the project at rest and what was playing is
// not heard on top of it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STOPS_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kStopsToneSeconds = 30;  // longer than the journey plays
constexpr int kStopsToneRate = 48000;
constexpr int64_t kStopsPlayedFor = kSecond / 2;
constexpr wchar_t kStopsWaveTemplate[] = L"48,000 Hz, 16 Bit, Stereo, PCM";

struct StopsPlaySeen {
  bool playing = false;
  int64_t position = 0;
};

StopsPlaySeen StopsLookAtPlayback(RunningProgram& program) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  StopsPlaySeen seen;
  const bool ok = SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine);
  seen.playing = ok && head.playing != 0;
  seen.position = head.transportPosition;
  return seen;
}

// Starts the play and waits until it has played a little.
bool StopsPlay(RunningProgram& program, StopsPlaySeen* seen) {
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  return program.WaitUntil([&] {
    *seen = StopsLookAtPlayback(program);
    return seen->playing && seen->position >= kStopsPlayedFor;
  });
}

TEST(RenderStopsPlayJourney, RenderToNewTrackAndRenderAsStopThePlayFirst) {
  const KeyTreeSnapshot settings(L"");  // the render formats and window places its run keeps put back as they came
  const std::wstring work = WorkFolder(L"render stops play");
  const std::wstring tone = work + L"tone.wav", out = work + L"rendered.wav";
  WriteToneWav(tone, kStopsToneRate, kStopsToneSeconds);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(tone) + L" -TIMESELECT:0;1")) << program.Failure();

  // Render to New Track: stopped by the time its dialog shows.
  StopsPlaySeen seen;
  ASSERT_STOPS_STEP(StopsPlay(program, &seen), program) << "the project does not play: at " << seen.position;
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_RENDER_TO_NEW, 0);
  HWND dialog = nullptr;
  ASSERT_STOPS_STEP(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Render to New Track";
  }), program) << "no Render to New Track dialog";
  seen = StopsLookAtPlayback(program);
  EXPECT_FALSE(seen.playing) << "Render to New Track opens while the project plays on, at " << seen.position;
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_STOPS_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  program.AllowBoxes(false);

  // Render As: the play stops as the render starts.
  ASSERT_STOPS_STEP(StopsPlay(program, &seen), program) << "the project does not play again: at " << seen.position;
  std::wstring rendered;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L".wav", kStopsWaveTemplate, out, &rendered, &dialog), "");
  ASSERT_EQ(WaitForTheDialogsRender(program, rendered, dialog), "");
  seen = StopsLookAtPlayback(program);
  EXPECT_FALSE(seen.playing) << "the project plays on through its render, at " << seen.position;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
