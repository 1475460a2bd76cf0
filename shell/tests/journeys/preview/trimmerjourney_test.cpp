// A range of a DV clip trimmed in the Trimmer and added to the timeline, end
// to end through tavro.exe: the clip dropped from the shell onto the Trimmer
// opens there; the selection's start and end are typed into the Trimmer's
// time boxes (their editors opened with Ctrl+G and Ctrl+Shift+G, the
// Trimmer's keys; the length box is the one a narrow Trimmer leaves out);
// A adds that range at the timeline's cursor; the project
// saved from the command line holds the event with that offset and length,
// and its render shows the frames ffmpeg decodes from the clip at that
// offset. The Trimmer's cursor keys make such a range too: W, Alt+Right and
// Shift+E select all but the clip's first frame. A video event opened in
// the Trimmer from the timeline brings the channels its event group takes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/hostmixer.h"
#include "audio/projectmixer.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace trimmer_range {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr WPARAM kViewTrimmer = 32220;  // View > Trimmer
constexpr wchar_t kTrimmerPaneClass[] = L"Tavro.Class.Trimmer";
constexpr wchar_t kStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kHistoryCombo = 1210;
constexpr DWORD kRenderTimeoutMs = 180000;

// The range: 30 frames of the 525/60 clip from its frame 15, typed in seconds.
constexpr int32_t kNtscNum = 30000, kNtscDen = 1001;
constexpr int64_t kRangeFrames = 30, kRangeOffset = 15;

// What the project holds, for a failure's message.
std::string Describe(const ProjectSeen& seen) {
  std::string text = "project read " + std::to_string(seen.opened) + ", " + std::to_string(seen.trackCount) +
                     " tracks, " + std::to_string(seen.markers.size()) + " markers, events:";
  for (const EventSeen& e : seen.events)
    text += " [" + std::to_string(e.trackType) + " at " + std::to_string(e.start) + " " + Narrow(e.mediaPath) + "]";
  return text;
}
constexpr wchar_t kTypedStart[] = L"0.5005";   // 15 frames
constexpr wchar_t kTypedEnd[] = L"1.5015";     // 45 frames
constexpr char kFromTheOffset[] = "trim=start_frame=15,setpts=PTS-STARTPTS";
constexpr double kMinPicturePsnr = 40.0;  // a frame off gives 34 dB
constexpr int kComparedFrames = 5;
constexpr unsigned kFrameSeeds[] = {211, 212};

int64_t NtscFrames(int64_t frames) { return frames * kSecond * kNtscDen / kNtscNum; }

// What a control of the program holds (asked of it: its caption is not what was typed).
std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return text;
}

HWND ShowTrimmer(RunningProgram& program) {
  HWND pane = program.FindChild(kTrimmerPaneClass);
  if (!pane || !IsWindowVisible(pane)) {
    PostMessageW(program.Frame(), WM_COMMAND, kViewTrimmer, 0);
    program.WaitUntil([&] { return (pane = program.FindChild(kTrimmerPaneClass)) != nullptr && IsWindowVisible(pane); });
  }
  return pane;
}

// The keys of a text, one at a time, into the window in front.
void TypeText(RunningProgram& program, const wchar_t* text) {
  for (const wchar_t* c = text; *c; ++c) program.PressKeysHere({*c == L'.' ? WORD(VK_OEM_PERIOD) : WORD(*c)});
}

// The box editor a key chord opens over the Trimmer's strip: the text typed
// and Enter pressed; false when no editor came or it did not close.
bool TypeIntoTimeBox(RunningProgram& program, HWND strip, const std::vector<WORD>& chord, const wchar_t* text) {
  program.PressKeysHere(chord);
  HWND edit = nullptr;
  if (!program.WaitUntil([&] {
        edit = FindWindowExW(strip, nullptr, L"Edit", nullptr);
        return edit && program.FocusWindow() == edit;
      })) {
    ADD_FAILURE() << "no editor in focus: editor " << edit << ", focus " << program.FocusWindow() << ", strip " << strip;
    return false;
  }
  TypeText(program, text);
  if (!program.WaitUntil([&] { return TextOf(edit) == text; })) {
    ADD_FAILURE() << "the editor holds \"" << Narrow(TextOf(edit)) << "\"";
    return false;
  }
  program.PressKeysHere({VK_RETURN});
  return program.WaitUntil([&] { return !IsWindow(edit) && program.FocusWindow() == strip; });
}

TEST(TrimmerJourney, ARangeTypedIntoTheTimeBoxesAndAddedWithARendersTheFramesFfmpegDecodesThere) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrimmerRange");
  const std::wstring clip = MediaFolder() + L"clip.dv";
  const std::wstring saved = work + L"trimmed.tav";
  const std::wstring out = work + L"out.avi";
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
    ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
    HWND pane = ShowTrimmer(program);
    ASSERT_NE(pane, nullptr) << "no Trimmer window; " << program.Failure();
    HWND strip = FindWindowExW(pane, nullptr, kStripClass, nullptr);
    HWND history = GetDlgItem(pane, kHistoryCombo);
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(history, nullptr);
    // The clip dragged from the shell onto the Trimmer opens there: its history shows it.
    RECT paneArea{};
    GetClientRect(pane, &paneArea);
    ASSERT_EQ(program.DropFiles(pane, {paneArea.right / 2, paneArea.bottom / 2}, {clip}), S_OK) << program.Failure();
    ASSERT_STEP(program.WaitUntil([&] {
                  const std::vector<std::wstring> items = ComboItems(history);
                  const LRESULT shown = SendMessageW(history, CB_GETCURSEL, 0, 0);
                  return shown >= 0 && size_t(shown) < items.size() &&
                         items[size_t(shown)].find(L"clip.dv") != std::wstring::npos;
                }),
                program)
        << "the Trimmer does not show the clip";
    RECT area{};
    GetClientRect(strip, &area);
    const POINT middle{area.right / 2, area.bottom / 2};
    // A click into the strip gives it the keys; the start and the length typed into their boxes.
    program.Click(strip, middle);
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program) << "the strip has no focus";
    ASSERT_STEP(TypeIntoTimeBox(program, strip, {VK_CONTROL, 'G'}, kTypedStart), program) << "the start box";
    ASSERT_STEP(TypeIntoTimeBox(program, strip, {VK_CONTROL, VK_SHIFT, 'G'}, kTypedEnd), program) << "the end box";
    // A: the range onto the timeline at its cursor (the start of the new project).
    program.PressKeysHere({'A'});
    // Keys are taken in order: once the start box's editor (Ctrl+G) is up, A
    // has been; Escape closes it.
    program.PressKeysHere({VK_CONTROL, 'G'});
    HWND edit = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (edit = FindWindowExW(strip, nullptr, L"Edit", nullptr)) != nullptr; }),
                program);
    program.PressKeysHere({VK_ESCAPE});
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(edit); }), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
    EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  const ProjectSeen seen = ReadProject(saved);
  const EventSeen* video = nullptr;
  int audio = 0;
  for (const EventSeen& e : seen.events) {
    if (e.trackType == QZTRACK_VIDEO) video = &e;
    else ++audio;
  }
  ASSERT_NE(video, nullptr) << Describe(seen);
  EXPECT_EQ(audio, 1) << "the clip's sound came along: " << Describe(seen);
  EXPECT_EQ(video->start, 0);
  EXPECT_NEAR(double(video->length), double(NtscFrames(kRangeFrames)), 1.0) << Describe(seen);
  EXPECT_NEAR(double(video->mediaOffset), double(NtscFrames(kRangeOffset)), 1.0) << Describe(seen);
  EXPECT_EQ(_wcsicmp(video->mediaPath.c_str(), clip.c_str()), 0) << Describe(seen);
  for (const EventSeen& e : seen.events) {
    EXPECT_EQ(e.start, video->start) << Describe(seen);
    EXPECT_EQ(e.length, video->length) << Describe(seen);
    EXPECT_EQ(e.mediaOffset, video->mediaOffset) << Describe(seen);
  }
  {
    RunningProgram render;
    render.AllowBoxes(true);
    ASSERT_TRUE(render.Start(Quoted(saved) + L" -RENDERAS " + Quoted(out) + L" -EXIT")) << render.Failure();
    ASSERT_TRUE(render.WaitUntil([&] { return WaitForSingleObject(render.Process(), 0) == WAIT_OBJECT_0; },
                                 kRenderTimeoutMs))
        << render.Failure();
    EXPECT_EQ(render.WaitForExit(), 0u);
  }
  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.width, 720) << probed.Describe();
  EXPECT_EQ(probed.height, 480) << probed.Describe();
  EXPECT_NEAR(probed.frames, kRangeFrames, 1) << probed.Describe();
  ASSERT_GT(probed.frames, kComparedFrames) << probed.Describe();
  for (unsigned seed : kFrameSeeds) {
    std::string why;
    const std::vector<int> chosen = SeededFrames(seed, probed.frames, kComparedFrames);
    const std::vector<FramePsnr> measured = ComparedFrames(out, clip, kFromTheOffset, chosen, work, &why);
    ASSERT_EQ(measured.size(), chosen.size()) << "seed " << seed << ": " << why;
    for (const FramePsnr& m : measured) {
      EXPECT_GE(m.psnr, kMinPicturePsnr) << "seed " << seed << " frame " << m.frame;
      std::printf("trimmed range seed %u frame %d: %.2f dB\n", seed, m.frame, m.psnr);
    }
  }
}

// The Trimmer's cursor keys in the program: W puts the cursor at the clip's
// start, Alt+Right one frame of the clip (29.97 fps) on, Shift+E selects from
// there to the clip's end; A adds that range, so the saved event starts one
// clip frame into the clip and runs to its end (ffprobe's frame count).
TEST(TrimmerJourney, WAltRightAndShiftEInTheStripSelectAllButTheClipsFirstFrame) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrimmerKeys");
  const std::wstring clip = MediaFolder() + L"clip.dv";
  const std::wstring saved = work + L"keys.tav";
  const ProbedVideo source = ProbeVideo(clip, work);
  ASSERT_GT(source.frames, 2) << source.Describe();
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
    ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
    HWND pane = ShowTrimmer(program);
    ASSERT_NE(pane, nullptr) << "no Trimmer window; " << program.Failure();
    HWND strip = FindWindowExW(pane, nullptr, kStripClass, nullptr);
    ASSERT_NE(strip, nullptr);
    RECT paneArea{};
    GetClientRect(pane, &paneArea);
    ASSERT_EQ(program.DropFiles(pane, {paneArea.right / 2, paneArea.bottom / 2}, {clip}), S_OK) << program.Failure();
    HWND history = GetDlgItem(pane, kHistoryCombo);
    ASSERT_STEP(program.WaitUntil([&] {
                  const LRESULT shown = SendMessageW(history, CB_GETCURSEL, 0, 0);
                  const std::vector<std::wstring> items = ComboItems(history);
                  return shown >= 0 && size_t(shown) < items.size() &&
                         items[size_t(shown)].find(L"clip.dv") != std::wstring::npos;
                }),
                program)
        << "the Trimmer does not show the clip";
    RECT area{};
    GetClientRect(strip, &area);
    program.Click(strip, {area.right / 2, area.bottom / 2});
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program) << "the strip has no focus";
    program.PressKeysHere({'W'});
    program.PressKeysHere({VK_MENU, VK_RIGHT});
    program.PressKeysHere({VK_SHIFT, 'E'});
    program.PressKeysHere({'A'});
    // Keys are taken in order: once the start box's editor is up, A has been.
    program.PressKeysHere({VK_CONTROL, 'G'});
    HWND edit = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (edit = FindWindowExW(strip, nullptr, L"Edit", nullptr)) != nullptr; }),
                program);
    program.PressKeysHere({VK_ESCAPE});
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(edit); }), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
    EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  const ProjectSeen seen = ReadProject(saved);
  const EventSeen* video = nullptr;
  for (const EventSeen& e : seen.events)
    if (e.trackType == QZTRACK_VIDEO) video = &e;
  ASSERT_NE(video, nullptr) << "no event from the Trimmer: " << Describe(seen);
  EXPECT_EQ(_wcsicmp(video->mediaPath.c_str(), clip.c_str()), 0) << Describe(seen);
  EXPECT_NEAR(double(video->mediaOffset), double(NtscFrames(1)), 1.0) << Describe(seen);
  EXPECT_NEAR(double(video->length), double(NtscFrames(source.frames - 1)), 1.0) << Describe(seen);
}

// The project's audio events take only the clip's right channel (the
// project made from the clip on the command line, the channels set in its
// file); returns false when the project could not be read or saved.
bool RightChannelOnly(const std::wstring& made, const std::wstring& edited) {
  HostMixerForEdits host;
  if (!host.Up()) return false;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(made.c_str(), &project, FALSE)) || !project) return false;
  HostMixer_TakeProject(project, nullptr);
  int set = 0;
  for (int t = 0; t < Project_GetTrackCount(project); ++t) {
    QZTRACK* track = Project_GetTrackAt(project, t);
    if (!track || track->type != QZTRACK_AUDIO || !track->events) continue;
    for (int i = 0; i < track->events->count; ++i) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
      if (!event->activeTake) continue;
      event->activeTake->firstChannel = 1;
      event->activeTake->channelCount = 1;
      ++set;
    }
  }
  const bool saved = set > 0 && SUCCEEDED(Project_SaveToPath(project, edited.c_str(), kProjectSaveNormal, nullptr, FALSE));
  Project_Destroy(project, TRUE, FALSE);
  return saved;
}

// A video event opened in the Trimmer from the timeline brings the sound its
// event group takes: the clip's events made by the command line (grouped),
// the audio event on the clip's right channel only; every event selected
// (Edit > Select All, the video event first) and the timeline's Open in
// Trimmer, the Trimmer shows the clip; A adds it to the timeline again, and
// the audio event it adds takes the one channel, as the grouped one does
// (the clip's whole pair without the group's choice).
TEST(TrimmerJourney, AVideoEventOpenedInTheTrimmerBringsTheChannelsOfItsGroup) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrimmerGroup");
  const std::wstring clip = work + L"clip.dv", made = work + L"made.tav", edited = work + L"right.tav";
  const std::wstring saved = work + L"added.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip), made));
  const ProjectSeen before = ReadProject(made);
  int videoTrack = -1, audioTrack = -1;
  for (const EventSeen& e : before.events) (e.trackType == QZTRACK_VIDEO ? videoTrack : audioTrack) = e.trackIndex;
  ASSERT_GE(videoTrack, 0) << Describe(before);
  ASSERT_GT(audioTrack, videoTrack) << "Select All takes the video event first: " << Describe(before);
  ASSERT_TRUE(RightChannelOnly(made, edited));
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(edited))) << program.Failure();
    HWND timeline = program.FindChild(kStripClass);
    ASSERT_NE(timeline, nullptr);
    HWND pane = ShowTrimmer(program);
    ASSERT_NE(pane, nullptr) << "no Trimmer window; " << program.Failure();
    HWND history = GetDlgItem(pane, kHistoryCombo);
    ASSERT_NE(history, nullptr);
    // Edit > Select All, then the event command: posted one after the other, they are taken in that order.
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
    PostMessageW(timeline, WM_COMMAND, MAKEWPARAM(CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER, 0), 0);
    ASSERT_STEP(program.WaitUntil([&] {
                  const std::vector<std::wstring> items = ComboItems(history);
                  const LRESULT shown = SendMessageW(history, CB_GETCURSEL, 0, 0);
                  return shown >= 0 && size_t(shown) < items.size() &&
                         items[size_t(shown)].find(L"clip.dv") != std::wstring::npos;
                }),
                program)
        << "the Trimmer does not show the event's clip";
    HWND strip = FindWindowExW(pane, nullptr, kStripClass, nullptr);
    ASSERT_NE(strip, nullptr);
    RECT area{};
    GetClientRect(strip, &area);
    program.Click(strip, POINT{area.right / 2, area.bottom / 2});
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program) << "the strip has no focus";
    // The whole clip: W to its start, Shift+E to its end; A adds it.
    program.PressKeysHere({'W'});
    program.PressKeysHere({VK_SHIFT, 'E'});
    program.PressKeysHere({'A'});
    // Keys are taken in order: once the start box's editor (Ctrl+G) is up, A
    // has been (the hand-over below is sent, so it would pass queued keys by).
    program.PressKeysHere({VK_CONTROL, 'G'});
    HWND edit = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (edit = FindWindowExW(strip, nullptr, L"Edit", nullptr)) != nullptr; }),
                program);
    program.PressKeysHere({VK_ESCAPE});
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(edit); }), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
    EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  const ProjectSeen after = ReadProject(saved);
  int audio = 0;
  for (const EventSeen& e : after.events) {
    if (e.trackType != QZTRACK_AUDIO) continue;
    ++audio;
    EXPECT_EQ(e.takeChannels, 1) << "an audio event at " << e.start << " takes " << e.takeChannels << " channels";
  }
  EXPECT_EQ(audio, 2) << "A added the clip's sound beside the grouped one: " << Describe(after);
}

// Files dropped together onto the Trimmer are sorted as the program's open
// list sorts them: a file no reader opens is left out (it asks nothing) and
// the clip beside it opens. (An archive among them, whose box would hold the
// drag source, is checked by the frame's tests through its drop target.)
TEST(TrimmerJourney, AFileNoReaderOpensIsLeftOutOfADroppedList) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrimmerSorted");
  const std::wstring junk = work + L"notes.dv";
  const std::wstring clip = MediaFolder() + L"clip.dv";
  ASSERT_TRUE(WriteBytes(junk, std::string(64, 'x')));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  HWND pane = ShowTrimmer(program);
  ASSERT_NE(pane, nullptr) << "no Trimmer window; " << program.Failure();
  HWND history = GetDlgItem(pane, kHistoryCombo);
  ASSERT_NE(history, nullptr);
  RECT paneArea{};
  GetClientRect(pane, &paneArea);
  ASSERT_EQ(program.DropFiles(pane, {paneArea.right / 2, paneArea.bottom / 2}, {junk, clip}), S_OK)
      << program.Failure();
  ASSERT_STEP(program.WaitUntil([&] {
                const std::vector<std::wstring> items = ComboItems(history);
                const LRESULT shown = SendMessageW(history, CB_GETCURSEL, 0, 0);
                return shown >= 0 && size_t(shown) < items.size() &&
                       items[size_t(shown)].find(L"clip.dv") != std::wstring::npos;
              }),
              program)
      << "the Trimmer does not show the clip";
  for (const std::wstring& item : ComboItems(history))
    EXPECT_EQ(item.find(L"notes.dv"), std::wstring::npos) << "the file no reader opens joined the history";
}

}  // namespace trimmer_range
}  // namespace journey
