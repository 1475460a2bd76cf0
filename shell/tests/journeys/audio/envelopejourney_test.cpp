// A track volume envelope as a user draws it: Shift+V puts the envelope on
// the focused track, its line shows across the event, and the line dragged
// up with the mouse past the top of the track raises the whole envelope to
// its highest value. Saved with Ctrl+S, the project holds that value; the
// project rendered from a second instance's command line holds the tone at
// sox's level for that gain (sox's "vol 2" and very high quality rate
// conversion of the same file, made beside the media). The pointer resting
// on the line shows the envelope's name in the program's tooltip window.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/mouseinput.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kEnvelopeJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr double kHighestVolume = 2.0;  // +6.02 dB, the top of the volume envelope
constexpr DWORD kRenderTimeoutMs = 120000;


ULONGLONG WriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// The first track's volume envelope as the saved file holds it.
struct VolumeSeen {
  HRESULT opened = E_FAIL;
  bool present = false;
  std::vector<float> values;  // its points' values
};

VolumeSeen ReadVolume(const std::wstring& path) {
  VolumeSeen seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  if (QZTRACK* track = Project_GetTrackAt(project, 0)) {
    if (Envelope* e = EnvelopeList_Find(&track->envelopes, kEnvVolume)) {
      seen.present = true;
      const tQZENVELOPE_PT* points = Envelope_Points(e);
      for (int32_t i = 0; i < Envelope_PointCount(e); ++i) seen.values.push_back(points[i].value);
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// Ctrl+S, then the file read once the program has replaced it.
bool SaveAndRead(RunningProgram& program, const std::wstring& saved, VolumeSeen* seen) {
  const ULONGLONG before = WriteTime(saved);
  program.PressKeys({VK_CONTROL, 'S'});
  return program.WaitUntil([&] {
    if (WriteTime(saved) == before) return false;
    *seen = ReadVolume(saved);
    return SUCCEEDED(seen->opened);
  });
}

// One step of the mouse at a point of the window (client coordinates),
// taken in by the program before the next.
void MouseStep(RunningProgram& program, HWND window, POINT at, DWORD flags) {
  INPUT in = MouseInputAt(window, at, flags);
  SendInput(1, &in, sizeof(INPUT));
  WaitForInputIdle(program.Process(), kInputStepMs);
}

// The user drags the line up without knowing at first where the row lies:
// down a column of the strip, every press (a few pixels apart, closer than
// the line's hit band of five pixels either side) is dragged straight up to
// `to` and let go there. The press that takes the line carries it to the top;
// the others fall on the event or an empty part of the row and, straight up,
// neither move the event to another track nor select any time.
void DragTheLineUp(RunningProgram& program, HWND strip, int x, int to) {
  RECT client{};
  GetClientRect(strip, &client);
  constexpr int kStep = 8;
  constexpr int kMoveStep = 24;
  for (int y = client.bottom - 12; y > 40; y -= kStep) {
    MouseStep(program, strip, POINT{x, y}, 0);
    MouseStep(program, strip, POINT{x, y}, MOUSEEVENTF_LEFTDOWN);
    for (int at = y - kMoveStep; at > to; at -= kMoveStep) MouseStep(program, strip, POINT{x, at}, 0);
    MouseStep(program, strip, POINT{x, to}, 0);
    MouseStep(program, strip, POINT{x, to}, MOUSEEVENTF_LEFTUP);
  }
}

// The user rests the pointer down a column of the strip, a few pixels at a
// time from `from` to `to`, until a tooltip shows; its text, or empty.
std::wstring HoverDownTheColumn(RunningProgram& program, HWND strip, int x, int from, int to) {
  constexpr int kStep = 3;
  constexpr DWORD kRestMs = 1000;
  for (int y = from; y <= to; y += kStep) {
    MouseStep(program, strip, POINT{x, y}, 0);
    MouseStep(program, strip, POINT{x + 1, y}, 0);
    HWND tip = nullptr;
    if (program.WaitUntil([&] { return (tip = ShownToolTip(program)) != nullptr; }, kRestMs)) return ToolTipText(tip);
  }
  return L"";
}

// Renders the open project from a second instance's command line and closes
// the progress window once the file is whole.
void RenderHandedOver(RunningProgram& program, const std::wstring& rendered) {
  program.AllowBoxes(true);
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(rendered)), 0u);
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(rendered) && !FileExists(rendered + L".rendering~"); },
                                kRenderTimeoutMs),
              program)
      << "; box: " << Narrow(program.BoxText(program.OpenBox()));
  if (HWND progress = program.OpenBox()) {
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(GetDlgItem(progress, IDCANCEL)) == L"Close"; }), program);
    program.ClickBoxButton(progress, IDCANCEL);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(progress); }), program);
  }
  program.AllowBoxes(false);
}

TEST(EnvelopeJourney, AVolumeLineDraggedUpRaisesTheRenderedToneAsSoxDoes) {
  const StoreSnapshot store;  // the envelopes shown are kept at the exit
  const std::wstring media = MediaFolder();
  if (media.empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"EnvelopeJourney");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((media + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring saved = work + L"envelope.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT")) << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kEnvelopeJourneyTrackViewClass);
  ASSERT_NE(strip, nullptr);

  // Shift+V in the timeline: the line appears across the event's row.
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  // Tab gives the keys to the track list; Home selects its first track.
  program.PressKeys({VK_TAB});
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_SHIFT, 'V'});
  VolumeSeen seen;
  ASSERT_TRUE(SaveAndRead(program, saved, &seen)) << program.Failure();
  ASSERT_TRUE(seen.present) << "Shift+V put no volume envelope on the track";
  ASSERT_EQ(seen.values.size(), 1u);
  EXPECT_FLOAT_EQ(seen.values[0], 1.0f) << "a new volume envelope starts at unity";

  // The line dragged up past the top of the track: the envelope goes to its highest.
  RECT client{};
  GetClientRect(strip, &client);
  DragTheLineUp(program, strip, client.right * 2 / 3, 2);
  ASSERT_TRUE(SaveAndRead(program, saved, &seen)) << program.Failure();
  ASSERT_TRUE(seen.present);
  ASSERT_FALSE(seen.values.empty());
  // At the top of the row the line reads the envelope's highest value, or
  // the one a pixel below it.
  const double gain = seen.values[0];
  EXPECT_GT(gain, 0.98 * kHighestVolume) << "the line did not go to the top of the row";
  EXPECT_LE(gain, kHighestVolume);
  for (float v : seen.values) EXPECT_FLOAT_EQ(v, float(gain)) << "the envelope is not flat";
  const ProjectSeen placed = ReadProject(saved);
  ASSERT_EQ(placed.trackCount, 1) << "a press beside the line moved the event to a new track";
  ASSERT_EQ(placed.events.size(), 1u);
  EXPECT_EQ(placed.events[0].start, 0) << "a press beside the line moved the event";

  // Resting on the line at the top of the row shows its name in a tooltip.
  EXPECT_EQ(HoverDownTheColumn(program, strip, client.right / 3, 36, 72), L"Volume");

  // The render holds the tone at sox's level for that gain (sox's twice the
  // amplitude, scaled to the gain: both are linear).
  const std::wstring rendered = work + L"raised.wav";
  ASSERT_NO_FATAL_FAILURE(RenderHandedOver(program, rendered));
  const Sound ours = ReadWave(rendered);
  Sound theirs = ReadRawFloats(media + L"tone.vol2.sox44.f32", 44100, 2);
  for (float& v : theirs.samples) v = static_cast<float>(v * gain / kHighestVolume);
  ASSERT_EQ(ours.rate, 44100u);
  ASSERT_EQ(ours.channels, 2);
  ASSERT_GT(theirs.Frames(), 0) << "the media folder holds no sox conversion of the tone";
  const int64_t edge = 4410;
  const int64_t to = std::min(ours.Frames(), theirs.Frames()) - edge;
  ASSERT_GT(to, 4 * edge);
  for (int channel = 0; channel < 2; ++channel) {
    const double mine = ToneLevelDb(ours, channel, 440.0, edge, to);
    const double sox = ToneLevelDb(theirs, channel, 440.0, edge, to);
    EXPECT_NEAR(mine, sox, 0.1) << "channel " << channel << ": " << mine << " dB against sox's " << sox << " dB";
  }
  // The samples follow sox's within the two rate converters' difference.
  double worst = 0;
  for (int64_t i = edge * 2; i < to * 2; ++i) worst = std::max(worst, double(std::fabs(ours.samples[i] - theirs.samples[i])));
  EXPECT_LT(worst, 0.01) << "the largest difference from sox's samples";

  // Closing, the user keeps the changes: the file is whole.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
