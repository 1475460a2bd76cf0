// Frames between a clip's frames, as a render shows them: a clip whose frames
// flicker between a dark and a light grey (made by ffmpeg, progressive, at
// the NTSC rate) is laid on the timeline four times, each event a little
// under a second, and given the playback rate of the event's Properties and
// the choice of its Resample menu (the model calls those make), except one
// event that the user forces to resample in tavro.exe: selected with a click
// and given Force Resample by a key the user's key map binds to it, then
// saved. tavro.exe renders the project from the command line with the NTSC
// template, whose
// frames are interlaced: each field shows its own time, the second half a
// frame after the first. The first event plays the clip at its own rate: its
// frames are the clip's greys as the program renders them, the reference of
// the others. Slowed to a quarter and resampled, an event shows in each field
// the blend of the two frames around its place in the media (an eighth of a
// frame apart from field to field); with resampling disabled the frame
// before it. Played twice as fast and smart resampled, it shows the average
// of the frames its field passes over, each by the share the window covers
// (the default filter's window of one and a half output frames, halved for a
// field).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/edit/eventedges.h"
#include "model/edit/eventplacement.h"
#include "model/edit/eventsettings.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/keptkeymapfile.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

constexpr int kResampleClipFrames = 64;
constexpr int kEventFrames = 24;       // each event's length in output frames
constexpr int64_t kNtscFrame = 10010000 / 30;  // a frame at 30000/1001, to the 100-ns unit below
constexpr int kDarkGrey = 40, kLightGrey = 200;  // the clip's even and odd frames
constexpr int kFirstChecked = 4, kLastChecked = 10;  // the frames of each event compared
constexpr double kGreyTolerance = 4.0;  // levels; blends a field apart differ by 23
// Event_SetVideoSwitch's kinds of the two resample switches.
constexpr int kForceResampleSwitch = 6, kSmartResampleSwitch = 8;

// kByKey: saved disabled, then forced in the running program by the key below.
enum class Resample { kDisabled, kForced, kSmart, kByKey };

// The user's key map: Force Resample on a key of its own.
constexpr char kResampleKeyMap[] =
    "[QzKeyMap]\r\nName=Journey Resample Keys\r\n[Global]\r\nEdit.Event.ForceResample=Ctrl+Shift+F12\r\n";
constexpr int kKeyedEvent = 1;  // the event the key forces (its place among the project's events)
constexpr uint32_t kForceResampleBit = 0x80;  // of the event's video switch word
constexpr wchar_t kResampleStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kBodyBelowButton = 8;  // a point of the event's body below its FX button, off its top edge's line

// What an event shows at a place in its media (in media frames), from the
// greys of the clip's frames as the program renders them.
using Expected = std::function<double(const std::vector<double>& grey, double position)>;

struct ResampleCase {
  const char* name;
  double rate;
  Resample resample;
  Expected expected;
};

double SingleFrame(const std::vector<double>& grey, double position) { return grey.at(size_t(std::floor(position))); }

double TwoFrameBlend(const std::vector<double>& grey, double position) {
  const double k = std::floor(position), f = position - k;
  return grey.at(size_t(k)) * (1.0 - f) + grey.at(size_t(k) + 1) * f;
}

// The average of the frames a box `width` frames wide centred on the
// position's frame passes over, each by the part of it the box covers.
double BoxAverage(const std::vector<double>& grey, double position, double width) {
  const double from = position + 0.5 - width / 2, to = from + width;
  double sum = 0, weights = 0;
  for (int n = int(std::floor(from)); n < to; ++n) {
    const double covered = std::min<double>(n + 1, to) - std::max<double>(n, from);
    if (covered <= 0 || n < 0) continue;
    sum += grey.at(size_t(n)) * covered;
    weights += covered;
  }
  return sum / weights;
}

// The default filter widens the window by a half: 1.5 × 2 media frames a
// frame, halved for each field of the interlaced output.
constexpr double kTwiceFieldWindow = 1.5;

// In timeline order; the first is the reference of the others.
const ResampleCase kCases[] = {
    {"own rate", 1.0, Resample::kForced, SingleFrame},
    {"a quarter, resampled by the key", 0.25, Resample::kByKey, TwoFrameBlend},
    {"a quarter, not resampled", 0.25, Resample::kDisabled, SingleFrame},
    {"twice, smart resampled", 2.0, Resample::kSmart,
     [](const std::vector<double>& g, double p) { return BoxAverage(g, p, kTwiceFieldWindow); }},
};


void MakeFlickerClip(const std::wstring& clip, const std::wstring& work) {
  const std::string grey = "lum='if(mod(N,2)," + std::to_string(kLightGrey) + "," + std::to_string(kDarkGrey) +
                           ")':cb=128:cr=128";
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "nullsrc=size=320x240:rate=30000/1001",
                                      "-vf", "geq=" + grey + ",format=yuvj420p", "-frames:v",
                                      std::to_string(kResampleClipFrames), "-c:v", "mjpeg", "-q:v", "2", UnixPath(clip)},
                           work),
            0u);
  ASSERT_TRUE(FileExists(clip));
}

HRESULT SetResample(QZPROJECT* project, QZEVENT* event, Resample resample) {
  switch (resample) {
    case Resample::kForced: return Event_SetVideoSwitch(project, event, kForceResampleSwitch, TRUE);
    case Resample::kSmart: return Event_SetVideoSwitch(project, event, kSmartResampleSwitch, TRUE);
    case Resample::kDisabled:
    case Resample::kByKey: break;
  }
  const HRESULT force = Event_SetVideoSwitch(project, event, kForceResampleSwitch, FALSE);
  const HRESULT smart = Event_SetVideoSwitch(project, event, kSmartResampleSwitch, FALSE);
  return FAILED(force) ? force : smart;
}

// The made project's events laid end to end, kEventFrames each, with the cases' rates and switches.
void LayOutCases(const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  QZTRACK* track = FirstVideoTrack(project);
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->events && track->events->count == int(std::size(kCases))) << "events on the video track";
  std::vector<QZEVENT*> events;
  for (int i = 0; i < track->events->count; ++i) events.push_back(*QzList_Item<QZEVENT*>(track->events, i));
  // On a track of their own, so that each goes where it is put.
  QZTRACK* laid = nullptr;
  ASSERT_EQ(Project_AddTrack(&laid, project, QZTRACK_VIDEO, 0, nullptr, FALSE), S_OK);
  const int64_t length = kEventFrames * kNtscFrame;
  for (size_t k = 0; k < events.size(); ++k) {
    const int64_t at = int64_t(k) * length;
    ASSERT_EQ(Event_TrimEndTo(project, events[k], events[k]->start + length), S_OK) << kCases[k].name;
    ASSERT_EQ(Event_MoveToTrack(project, laid, events[k], at, 0), S_OK) << kCases[k].name;
    ASSERT_TRUE(SUCCEEDED(Event_SetPlaybackRate(events[k], kCases[k].rate, FALSE))) << kCases[k].name;
    ASSERT_TRUE(SUCCEEDED(SetResample(project, events[k], kCases[k].resample))) << kCases[k].name;
  }
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// The video switch words of the saved project's events, in the order the laid-out track holds them.
std::vector<uint32_t> SavedSwitches(const std::wstring& saved) {
  std::vector<uint32_t> switches;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) || !project) return switches;
  if (QZTRACK* track = FirstVideoTrack(project))
    for (int i = 0; track->events && i < track->events->count; ++i)
      switches.push_back((*QzList_Item<QZEVENT*>(track->events, i))->video.switches);
  Project_Destroy(project, TRUE, FALSE);
  return switches;
}

// tavro.exe opens `laidOut`; the user clicks the keyed event, presses the
// key bound to Force Resample and saves the project as `saved`.
void ForceResampleByKey(const std::wstring& laidOut, const std::wstring& saved) {
  KeptKeyMapFile keyMap;
  ASSERT_TRUE(keyMap.Write(kResampleKeyMap));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(laidOut))) << program.Failure();
  HWND strip = program.FindChild(kResampleStripClass);
  ASSERT_NE(strip, nullptr);
  // The FX buttons sit at the events' right ends: the keyed event lies between the one before's and its own.
  RECT before{kKeyedEvent - 1, 0, 0, 0}, button{kKeyedEvent, 0, 0, 0};
  ASSERT_TRUE(program.WaitUntil([&] {
    before = RECT{kKeyedEvent - 1, 0, 0, 0};
    button = RECT{kKeyedEvent, 0, 0, 0};
    return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &before) &&
           program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button);
  })) << "the events show no FX buttons; " << program.Failure();
  ASSERT_GT(button.left, before.right) << "the keyed event is narrower than its FX button";
  const POINT body{(before.right + button.left) / 2, button.bottom + kBodyBelowButton};
  POINT onScreen = body;
  ClientToScreen(strip, &onScreen);
  SetForegroundWindow(program.Frame());
  ASSERT_TRUE(program.WaitUntil([&] { return WindowFromPoint(onScreen) == strip; })) << "a window lies over the event";
  program.Click(strip, body);
  program.PressKeys({VK_CONTROL, VK_SHIFT, VK_F12});
  // The switch is an edit, which runs no job (no "Idle" follows it): the
  // project the program saves shows it once the key's command has run.
  bool forced = false;
  const DWORD start = GetTickCount();
  while (!forced && GetTickCount() - start < kStepTimeoutMs) {
    DeleteFileW(saved.c_str());
    ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) << program.Failure();
    const std::vector<uint32_t> switches = SavedSwitches(saved);
    forced = switches.size() > kKeyedEvent && (switches[kKeyedEvent] & kForceResampleBit) != 0;
  }
  EXPECT_TRUE(forced) << "the key did not force the clicked event to resample";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The NTSC template's output is interlaced, lower field first (the AVI does not
// say so: ffprobe calls its order unknown): its odd rows (counted from
// the top, from 0) show the frame's time, the even ones half a frame later.
struct FieldRow {
  const char* name;
  int rowParity;
  double timeInFrames;
};
constexpr FieldRow kFields[] = {{"first field", 1, 0.0}, {"second field", 0, 0.5}};

// The green levels of the middle pixel of a rendered frame in each field's
// row at the middle (the clip is grey and fills the middle).
std::vector<double> MiddleGreys(const std::wstring& rendered, int frame, const ProbedVideo& probed,
                                const std::wstring& work) {
  const std::vector<uint8_t> rgb = DecodedRgbFrame(rendered, frame, work);
  std::vector<double> greys;
  for (const FieldRow& field : kFields) {
    const int row = probed.height / 2 + (probed.height / 2 % 2 == field.rowParity ? 0 : 1);
    const size_t at = (size_t(row) * probed.width + probed.width / 2) * 3 + 1;
    greys.push_back(at < rgb.size() ? rgb[at] : -1.0);
  }
  return greys;
}

TEST(ResampleJourney, SlowedAndFastEventsShowTheBlendsOfTheirMediaFrames) {
  const std::wstring work = WorkFolder(L"ResampleJourney");
  const std::wstring clip = work + L"flicker.avi";
  ASSERT_NO_FATAL_FAILURE(MakeFlickerClip(clip, work));
  std::wstring media;
  for (size_t k = 0; k < std::size(kCases); ++k) media += Quoted(clip) + L" ";
  const std::wstring made = work + L"made.tav", laidOut = work + L"laidout.tav", saved = work + L"resample.tav",
                     rendered = work + L"resample.avi";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(media + L"-SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(LayOutCases(made, laidOut));
  ASSERT_NO_FATAL_FAILURE(ForceResampleByKey(laidOut, saved));
  const std::vector<uint32_t> switches = SavedSwitches(saved);
  ASSERT_EQ(switches.size(), std::size(kCases));
  for (size_t k = 0; k < switches.size(); ++k) {
    const bool forced = kCases[k].resample == Resample::kForced || kCases[k].resample == Resample::kByKey;
    EXPECT_EQ((switches[k] & kForceResampleBit) != 0, forced) << "the saved Force Resample of " << kCases[k].name
                                                              << " (switches 0x" << std::hex << switches[k] << ")";
  }
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  std::vector<EventSeen> laid;
  for (const EventSeen& e : seen.events)
    if (e.trackType == QZTRACK_VIDEO) laid.push_back(e);
  ASSERT_EQ(laid.size(), std::size(kCases));
  for (size_t k = 0; k < laid.size(); ++k) EXPECT_EQ(laid[k].rate, kCases[k].rate) << "the saved rate of " << kCases[k].name;
  {
    RunningProgram renderer;
    renderer.AllowBoxes(true);
    renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(renderer.Start(Quoted(saved) + L" -RENDERAS " +
                               Quoted(rendered + L"|NTSC Uncompressed") + L" -EXIT"))
        << renderer.Failure();
    EXPECT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  }
  ASSERT_TRUE(FileExists(rendered)) << "no render";
  const ProbedVideo probed = ProbeVideo(rendered, work);
  ASSERT_GE(probed.frames, int(std::size(kCases)) * kEventFrames - 1) << probed.Describe();


  // The clip's frames as the program renders them at their own rate (both fields the frame's).
  std::vector<double> grey;
  for (int n = 0; n < kEventFrames; ++n) {
    const std::vector<double> fields = MiddleGreys(rendered, n, probed, work);
    ASSERT_GE(fields[0], 0.0) << "frame " << n;
    EXPECT_EQ(fields[0], fields[1]) << "the fields of frame " << n << " at the clip's own rate";
    grey.push_back(fields[0]);
  }
  ASSERT_GT(grey[1] - grey[0], 100.0) << "the clip's dark and light frames: " << grey[0] << ", " << grey[1];
  for (size_t k = 1; k < std::size(kCases); ++k)
    for (int j = kFirstChecked; j <= kLastChecked; ++j) {
      const std::vector<double> ours = MiddleGreys(rendered, int(k) * kEventFrames + j, probed, work);
      for (size_t f = 0; f < std::size(kFields); ++f) {
        const double position = (j + kFields[f].timeInFrames) * kCases[k].rate;
        const double want = kCases[k].expected(grey, position);
        std::printf("%s, frame %d, %s (media frame %.3f): %.1f (expected %.1f)\n", kCases[k].name, j,
                    kFields[f].name, position, ours[f], want);
        EXPECT_NEAR(ours[f], want, kGreyTolerance) << kCases[k].name << ", its frame " << j << ", " << kFields[f].name;
      }
    }
  DeleteFileW(rendered.c_str());
}

}  // namespace
}  // namespace journey
