// Tools > Render to New Track onto the file the Trimmer shows, as a user
// meets it: the user types that file's path into the dialog and clicks
// Render. The Trimmer lets go of the file while the render writes it (the
// render used to fail, "Access denied") and shows it again afterwards: the
// file holds the time selection's mix, sample for sample the tone's first
// second as sox reads both; the saved project has the new track playing it,
// and A in the Trimmer's strip adds the file as it is now (at most one
// second long, not the two seconds it was before the render).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kOverTrimmerPath = 1001;
constexpr int kOverTrimmerRate = 44100;
constexpr int kOverTrimmerToneSeconds = 4, kOverTrimmerOldSeconds = 2;
// One second of 16-bit stereo at the rate, with the canonical 44-byte header.
constexpr int64_t kOverTrimmerRenderedSize = 44 + int64_t(kOverTrimmerRate) * 4;

int64_t OverTrimmerSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TEST(NewTrackOverTrimmerJourney, TheTrimmersFileIsRenderedOverAndShownAgain) {
  const KeyTreeSnapshot settings(L"");  // the render formats, Trimmer history and window places put back as they came
  const std::wstring work = WorkFolder(L"new track over trimmer");
  const std::wstring tone = work + L"tone.wav", shown = work + L"shown.wav", saved = work + L"saved.tav";
  const std::vector<int16_t> wanted = WriteToneWav(tone, kOverTrimmerRate, kOverTrimmerToneSeconds, 440.0);
  WriteToneWav(shown, kOverTrimmerRate, kOverTrimmerOldSeconds, 880.0);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(tone) + L" -TIMESELECT:0;1")) << program.Failure();
  HWND strip = ShowTrimmerWithFile(program, shown);
  ASSERT_NE(strip, nullptr) << "the file is not in the Trimmer: " << program.Failure();

  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_RENDER_TO_NEW, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Render to New Track";
  })) << "no Render to New Track dialog: " << program.Failure();
  SendMessageW(GetDlgItem(dialog, kOverTrimmerPath), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  // Rendered once the file holds one second instead of two and the finished
  // render's window is closed; an error box ends the wait.
  std::wstring error;
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND box = program.OpenBox();
    if (box && program.BoxText(box).find(L"error") != std::wstring::npos) error = program.BoxText(box);
    // The finished render's window, closed as the user does.
    if (box && GetDlgItem(box, IDCANCEL) && WindowText(GetDlgItem(box, IDCANCEL)) == L"Close")
      program.ClickBoxButton(box, IDCANCEL);
    return !error.empty() || (!box && OverTrimmerSize(shown) == kOverTrimmerRenderedSize);
  })) << "the file was not rendered: " << OverTrimmerSize(shown) << " bytes; " << program.Failure();
  ASSERT_EQ(Narrow(error), "");
  // The Trimmer shows the file again; A in its strip adds the range dragged
  // across the whole strip, which shows the whole file as the Trimmer has it now.
  ASSERT_TRUE(AddTheRenderedTrimmerFileAndSave(program, shown, saved));

  ExpectRenderHoldsTone(shown, wanted, kOverTrimmerRate, 1);
  const ProjectSeen project = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(project.opened)) << std::hex << project.opened;
  ASSERT_EQ(project.CountEvents(QZTRACK_AUDIO, shown), 2) << "the new track's event and the Trimmer's add";
  for (const EventSeen& e : project.events) {
    if (lstrcmpiW(e.mediaPath.c_str(), shown.c_str()) != 0) continue;
    // The new track's event is the selection; the Trimmer's add is at most the file's new second.
    EXPECT_GT(e.length, kSecond / 2) << "an event of the file on track " << e.trackIndex << " at " << e.start;
    EXPECT_LE(e.length, kSecond) << "an event of the file on track " << e.trackIndex << " at " << e.start;
  }
}

}  // namespace
}  // namespace journey
