// A control surface on a MIDI cable, as a user meets it: on the External
// control page of the preferences the user adds "MIDI Fader Device" (the
// tests' MIDI fader driver, in "External Control Drivers" beside the
// program), OK, and switches the devices on with Options > External Control;
// the device claims the test prefix's MIDI device "Tavro Loopback 1" both
// ways (its two ports switched on on the MIDI page, as the stored settings
// say). A fader move made by mido and played into the device's input
// (controller 7, value 100) moves track 1's volume to the gain of fader
// position 100/127, which the saved project holds; the program's own change
// of that volume (Ctrl+Z) goes back out of the device as controller 7 with
// the new position times 127, which mido reads from what the device
// received; so does each step of the track header's fader (Ctrl+Left in the
// track list) and its drag with the mouse. The header shows each value: its
// volume text changes with the device's move and comes back with the undo,
// and the drag's value tip shows the gain the saved project holds. The
// metronome, which clicks on the outputs switched on, lets go of the one the
// device claimed, so the device's sends reach the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <commctrl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/harness/externalcontroldevice.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace surfacemidi {  // named: the journeys are built as unity files
namespace {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr wchar_t kLoopbackDevice[] = L"Tavro Loopback 1";
using externalcontrol::FaderDevicePreferences;
using externalcontrol::kFirstDeviceSlot;
using externalcontrol::kMidiFaderClassText;
using externalcontrol::SavedFirstTrackGain;
constexpr int kMovedValue = 100;
constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr POINT kFirstHeader{8, 90};  // a point of the first track's header, left of its name
constexpr int kHeaderPresses = 3;
// The first header's volume text (with the start of its fader's line) and
// the fader's thumb while the volume is within a dB of unity (client points
// of the track view).
constexpr RECT kVolumeText{16, 68, 72, 84};
constexpr POINT kVolumeThumb{123, 76};
constexpr int kThumbDrag = 12;  // pixels the user drags the thumb to the left


std::string FileText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The gain of a track fader's position above unity on the surfaces' law:
// 7/9 is unity, the top a track's +6 dB, in decibels linear between.
double TrackGainAboveUnity(float position) {
  const double db = 6.0 * (double(position) - 7.0 / 9.0) / (2.0 / 9.0);
  return std::pow(10.0, db / 20.0);
}

// The fader position of a gain between -10 dB and unity on the surfaces'
// law: 8/15 at -10 dB, 7/9 at unity, in decibels linear between.
double TrackPositionBelowUnity(double gain) {
  const double db = 20.0 * std::log10(gain);
  return 7.0 / 9.0 + db / 10.0 * (7.0 / 9.0 - 8.0 / 15.0);
}

// The fader position of a gain on the surfaces' law, from its anchors: the
// floor -60 dB at 0, -30 dB at 0.3, -10 dB at 8/15, unity at 7/9 and a
// track's +6 dB at 1, in decibels linear between.
double SurfacePosition(double gain) {
  struct Anchor { double db, position; };
  constexpr Anchor kAnchors[] = {{-60.0, 0.0}, {-30.0, 0.3}, {-10.0, 8.0 / 15.0}, {0.0, 7.0 / 9.0}, {6.0, 1.0}};
  const double db = gain > 0 ? 20.0 * std::log10(gain) : -1e9;
  if (db <= kAnchors[0].db) return 0.0;
  for (size_t i = 1; i < std::size(kAnchors); ++i)
    if (db <= kAnchors[i].db)
      return kAnchors[i - 1].position + (db - kAnchors[i - 1].db) / (kAnchors[i].db - kAnchors[i - 1].db) *
                                            (kAnchors[i].position - kAnchors[i - 1].position);
  return 1.0;
}

// The header's text of a gain: tenths of a dB cut toward zero once nudged a
// hundredth of a dB away from it ("-0.7 dB", "0.2 dB").
std::wstring HeaderDbText(double gain) {
  if (gain == 1.0) return L"0.0 dB";
  const double tenths = 200.0 * std::log10(gain);
  const int cut = static_cast<int>(gain > 1.0 ? tenths + 0.1 : tenths - 0.1);
  wchar_t text[32];
  swprintf(text, 32, L"%ls%d.%d dB", cut < 0 ? L"-" : L"", std::abs(cut) / 10, std::abs(cut) % 10);
  return text;
}

// The text a part of the track view shows, as the program paints it: its
// dark pixels within their bounding box, one string a row ('#' dark), so that
// the same text compares equal wherever the header's layout puts it. Empty
// when the part could not be read or shows no text.
std::vector<std::string> ViewText(RunningProgram& program, HWND view, RECT part) {
  MapWindowPoints(view, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  const std::vector<uint32_t> pixels = program.AskFramePart(part);
  const int width = part.right - part.left, height = part.bottom - part.top;
  if (pixels.size() != size_t(width) * height) return {};
  // The sum of a pixel's channels below which it is text (the fader's line is lighter).
  constexpr int kDark = 3 * 90;
  auto dark = [&](int x, int y) {
    const uint32_t p = pixels[size_t(y) * width + x];
    return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF) < kDark;
  };
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (dark(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = y;
  std::vector<std::string> rows;
  for (int y = top; y <= bottom; ++y) {
    std::string row;
    for (int x = left; x <= right; ++x) row += dark(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

class FaderEnvironment {
 public:
  explicit FaderEnvironment(const std::wstring& log) { SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str()); }
  ~FaderEnvironment() { SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr); }
};

// The gear, by mido. "move": the feed the device plays into its input, the
// volume controller of channel 1 at the value given. "read": the volume
// controllers of channel 1 that the device's output received, as mido's
// parser reads the capture, one value a line.
constexpr char kFaderGearScript[] = R"(import os, sys
import mido

mode, path = sys.argv[1], sys.argv[2]
if mode == 'move':
    data = mido.Message('control_change', channel=0, control=7, value=int(sys.argv[3])).bytes()
    with open(path + '.part', 'w') as out:
        out.write('0 %s\n' % ' '.join('%02X' % b for b in data))
    os.replace(path + '.part', path)
    sys.exit(0)
stream = []
for line in open(path):
    stream += [int(h, 16) for h in line.split()[1:]]
parser = mido.Parser()
parser.feed(stream)
for m in parser:
    if m.type == 'control_change' and m.channel == 0 and m.control == 7:
        print(m.value)
)";

// The volume values mido read from the capture, in the order they came.
std::vector<int> ValuesSent(const std::wstring& work, const std::wstring& capture) {
  const std::wstring out = work + L"values.txt";
  DeleteFileW(out.c_str());
  if (!FileExists(capture)) return {};
  if (RunHostProgram("/usr/bin/python3", {UnixPath(work + L"gear.py"), "read", UnixPath(capture)}, work) != 0) return {};
  std::vector<int> values;
  std::istringstream lines(FileText(work + L"peer.log"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && isdigit(static_cast<unsigned char>(line[0]))) values.push_back(std::stoi(line));
  return values;
}

TEST(ControlSurfaceJourney, AMidiFaderDeviceMovesTrackOnesFaderAndHearsTheProgramsChanges) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  ASSERT_TRUE(HasMidiOutDevice(kLoopbackDevice))
      << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"surface midi fader");
  const std::wstring capture = work + L"capture.txt", feed = work + L"feed.txt", log = work + L"driver";
  const std::wstring moved = work + L"moved.tav";
  for (const std::wstring& f : {capture, feed, log + L"-fader.txt", moved}) DeleteFileW(f.c_str());
  WriteText(work + L"gear.py", kFaderGearScript);
  FaderDevicePreferences preferences;
  FaderEnvironment environment(log);
  CaptureNamed named(capture);
  FeedNamed fed(feed);

  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = StartOnPage(program, Quoted(tone), externalcontrol::kAddDeviceId, &sheet);
  ASSERT_NE(page, nullptr) << "no External control page; " << program.Failure();
  ASSERT_TRUE(externalcontrol::AddOfferedFaderDevice(program, page));
  ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
  ASSERT_STEP(program.WaitUntil([&] { return StoredText(kFirstDeviceSlot) == kMidiFaderClassText; }), program)
      << "the device's driver in the first slot";
  ASSERT_STEP(program.WaitUntil([&] { return FileText(log + L"-fader.txt").find("claimed ") != std::string::npos; }),
              program)
      << "the device was not made";
  // Options > External Control switches the devices on.
  program.PressKeys({VK_MENU, 'O'});
  TapKeys({'X'});
  ASSERT_STEP(program.WaitUntil([&] { return FileText(log + L"-fader.txt").find("active 1") != std::string::npos; }),
              program)
      << FileText(log + L"-fader.txt");
  EXPECT_NE(FileText(log + L"-fader.txt").find("claimed 0x00000000 0x00000000"), std::string::npos)
      << "the device did not claim both ports: " << FileText(log + L"-fader.txt");

  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);
  const std::vector<std::string> unityText = ViewText(program, strip, kVolumeText);
  ASSERT_FALSE(unityText.empty()) << "the header's volume text at unity";

  // The gear's fader: track 1's volume at the position's gain, and the device hears the change.
  ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3",
                               {UnixPath(work + L"gear.py"), "move", UnixPath(feed), std::to_string(kMovedValue)}, work))
      << FileText(work + L"peer.log");
  ASSERT_STEP(program.WaitUntil([&] { return FileText(log + L"-fader.txt").find("sent 100 ") != std::string::npos; }),
              program)
      << FileText(log + L"-fader.txt") << (FileExists(feed) ? " (the feed was never played)" : "");
  EXPECT_NE(FileText(log + L"-fader.txt").find("wrote 100 0x00000000"), std::string::npos)
      << FileText(log + L"-fader.txt");
  // Each saved file is read once the program has run the save's line to its
  // end: the file takes its name while the save still writes it.
  ASSERT_STEP(program.HandOverAndWait(L"-SAVEAS:" + Quoted(moved)), program);
  EXPECT_NEAR(SavedFirstTrackGain(moved), TrackGainAboveUnity(float(kMovedValue) / 127.0f), 1e-6);
  // The header's volume text shows the move.
  EXPECT_TRUE(program.WaitUntil([&] {
    const std::vector<std::string> now = ViewText(program, strip, kVolumeText);
    return !now.empty() && now != unityText;
  })) << "the header's volume text did not change with the device's move";

  // Ctrl+Z in the program: unity gain, position 7/9, sent as round(7/9 x 127) = 99.
  program.PressKeys({VK_CONTROL, 'Z'});
  std::vector<int> values;
  ASSERT_STEP(program.WaitUntil([&] {
    values = ValuesSent(work, capture);
    return !values.empty() && values.back() == 99;
  }), program) << FileText(log + L"-fader.txt");
  // The move's own change went back before (a change the device read at the start may come first).
  EXPECT_NE(std::find(values.begin(), values.end(), kMovedValue), values.end()) << "the move's change was not sent back";
  EXPECT_TRUE(program.WaitUntil([&] { return ViewText(program, strip, kVolumeText) == unityText; }))
      << "the header's volume text did not come back to unity's";

  // The track header's fader from the keyboard: a click on the header, then
  // Ctrl+Left three times (a tenth of a dB each); the device sends the
  // position of the gain the saved project holds.
  program.Click(strip, kFirstHeader);
  for (int i = 0; i < kHeaderPresses; ++i) program.PressKeys({VK_CONTROL, VK_LEFT});
  const std::wstring lowered = work + L"lowered.tav";
  DeleteFileW(lowered.c_str());
  double gain = -1;
  ASSERT_STEP(program.WaitUntil([&] {
    // Saved again until the three steps are in it.
    DeleteFileW(lowered.c_str());
    if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(lowered))) return false;
    gain = SavedFirstTrackGain(lowered);
    return gain > 0 && std::fabs(20.0 * std::log10(gain) + kHeaderPresses * 0.1) < 1e-3;
  }), program) << "the header's steps: gain " << gain;
  const int expected = int(std::lround(TrackPositionBelowUnity(gain) * 127.0));
  ASSERT_STEP(program.WaitUntil([&] {
    values = ValuesSent(work, capture);
    return !values.empty() && values.back() == expected;
  }), program) << "expected " << expected << ", sent " << (values.empty() ? -1 : values.back());

  // The header's fader dragged with the mouse: its value tip shows the gain
  // the saved project holds, and the device sends that gain's position.
  const double stepped = gain;
  const POINT dragged{kVolumeThumb.x - kThumbDrag, kVolumeThumb.y};
  program.Drag(strip, kVolumeThumb, dragged, false);
  // The tip follows the held thumb: on a busy machine the program may still
  // be taking the drag's moves, so the tip is read once it has settled.
  std::wstring tip, before;
  constexpr DWORD kTipSettleMs = 250;
  EXPECT_TRUE(program.WaitUntil([&] {
    tip = ShownToolTipText(program);
    if (tip.empty() || tip != before) {
      before = tip;
      Sleep(kTipSettleMs);
      return false;
    }
    return true;
  })) << "no value tip while the fader is held";
  program.LetGo(strip, dragged);
  const std::wstring draggedFile = work + L"dragged.tav";
  double draggedGain = -1;
  ASSERT_STEP(program.WaitUntil([&] {
    DeleteFileW(draggedFile.c_str());
    if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(draggedFile))) return false;
    draggedGain = SavedFirstTrackGain(draggedFile);
    return draggedGain > 0 && draggedGain < stepped;
  }), program) << "the drag did not lower the fader: gain " << draggedGain;
  EXPECT_EQ(tip, HeaderDbText(draggedGain));
  const int draggedValue = int(std::lround(SurfacePosition(draggedGain) * 127.0));
  ASSERT_STEP(program.WaitUntil([&] {
    values = ValuesSent(work, capture);
    return !values.empty() && values.back() == draggedValue;
  }), program) << "expected " << draggedValue << ", sent " << (values.empty() ? -1 : values.back());
  printf("MIDI fader: moved to %d; the header's steps gave gain %.6f, sent as %d; the drag %.6f (%ls), sent as %d\n",
         kMovedValue, gain, expected, draggedGain, tip.c_str(), draggedValue);
  program.AllowBoxes(false);
  EXPECT_EQ(program.HandOver(L"-EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
}

}  // namespace
}  // namespace surfacemidi
}  // namespace journey
