// A range of a DV clip with sound added from the Trimmer with all its
// streams, end to end through tavro.exe, as a user does it: the timeline's
// cursor typed into its cursor box (Alt+0, Ctrl+G), the clip dropped on the
// Trimmer, the range dragged with the mouse across the Trimmer's strip, A.
// The project saved from the command line holds one video and one audio
// event of the clip, both at the cursor over the same range of the clip; the
// sound's two edges cut into the clip, so each has the audio quick fade
// (the picture has none: the video quick fade is off); and a render of the
// project shows, from the cursor on, the frames ffmpeg decodes from the clip
// over that range. Shift+A lays such a range to end at the cursor, and with
// the legacy paths off an untitled project takes no add; Fit to Fill
// stretches it over a timeline selection or says why it cannot; Ctrl+C and
// Ctrl+V in the timeline paste it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "model/core/track.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace trimmer_add_streams {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr wchar_t kMainStripClass[] = L"UlvoFerrantInc_TrackView";
// "Last open project": each start begins with a new project.
constexpr wchar_t kLastOpenProjectValue[] = L"10006";
constexpr DWORD kRenderTimeoutMs = 180000;

// A new project's frames: 30000/1001 a second, as the clip's, which the
// Trimmer's ruler counts too.
constexpr double kProjectRate = 30000.0 / 1001.0;
// The cursor typed into the timeline's cursor box (time and frames): 2 s and
// no frames; the render's frame 60 is the first after it.
constexpr wchar_t kTypedCursor[] = L"2.00";
constexpr int64_t kCursorTime = 2 * kSecond;
constexpr int64_t kCursorFrame = 60;
constexpr int kClipChannels = 2;
constexpr double kMinPicturePsnr = 40.0;  // a frame off gives about 34 dB
constexpr int kComparedFrames = 4;
constexpr unsigned kFrameSeeds[] = {311, 312};

double FrameTicks() { return double(kSecond) / kProjectRate; }

std::string Describe(const ProjectSeen& seen) {
  std::string text = std::to_string(seen.trackCount) + " tracks, events:";
  for (const EventSeen& e : seen.events)
    text += " [type " + std::to_string(e.trackType) + " at " + std::to_string(e.start) + " for " +
            std::to_string(e.length) + " from " + std::to_string(e.mediaOffset) + ", fades " +
            std::to_string(e.fadeIn) + "/" + std::to_string(e.fadeOut) + ", " + std::to_string(e.takeChannels) +
            " channels of " + Narrow(e.mediaPath) + "]";
  return text;
}

HWND EditorIn(HWND strip) {
  HWND edit = FindWindowExW(strip, nullptr, L"Edit", nullptr);
  return edit && IsWindowVisible(edit) ? edit : nullptr;
}

// A time typed into the main timeline's box that `chord` opens (Ctrl+G the
// cursor, Ctrl+Shift+G the selection's end), Enter taking it.
bool TypeTimelineBox(RunningProgram& program, HWND timeline, const std::vector<WORD>& chord, const wchar_t* time) {
  program.PressKeys(chord);
  if (!program.WaitUntil([&] { return EditorIn(timeline) != nullptr; })) return false;
  for (const wchar_t* c = time; *c; ++c) program.PressKeys({*c == L'.' ? WORD(VK_OEM_PERIOD) : WORD(*c)});
  if (!program.WaitUntil([&] { return EditorIn(timeline) && WindowText(EditorIn(timeline)) == time; })) return false;
  program.PressKeys({VK_RETURN});
  return program.WaitUntil([&] { return EditorIn(timeline) == nullptr && program.FocusWindow() == timeline; });
}

// Alt+0 gives the main timeline the keys; Ctrl+G opens its cursor box, the
// time is typed and Enter takes it.
bool TypeTimelineCursor(RunningProgram& program, HWND timeline) {
  program.PressKeys({VK_MENU, '0'});
  if (!program.WaitUntil([&] { return program.FocusWindow() == timeline; })) return false;
  return TypeTimelineBox(program, timeline, {VK_CONTROL, 'G'}, kTypedCursor);
}

// The program started (on `arguments`: a project to open, or none for a new
// one); the cursor typed; the clip dropped on the Trimmer, a range dragged
// across the strip and the add's keys pressed; the project saved and the
// program ended.
void AddRangeFromTrimmer(const std::wstring& clip, const std::wstring& saved, const std::wstring& arguments = L"",
                         const std::vector<WORD>& addKeys = {'A'}) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) {
    if (text.find(L"audio proxy") != std::wstring::npos) return IDOK;
    return text.find(L"Save") != std::wstring::npos ? IDNO : 0;
  });
  ASSERT_TRUE(program.StartIdle(arguments)) << program.Failure();
  HWND timeline = program.FindChild(kMainStripClass);
  ASSERT_NE(timeline, nullptr);
  ASSERT_STEP(TypeTimelineCursor(program, timeline), program) << "the cursor box took no time";
  HWND strip = ShowTrimmerWithFile(program, clip);
  ASSERT_NE(strip, nullptr) << "the clip is not in the Trimmer; " << program.Failure();
  RECT r{};
  GetClientRect(strip, &r);
  program.Drag(strip, POINT{r.right / 3, r.bottom / 2}, POINT{r.right / 2, r.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program) << "the strip has no focus";
  program.PressKeysHere(addKeys);
  // Keys are taken in order: once the start box's editor (Ctrl+G) is up,
  // the add is over; Escape closes it.
  program.PressKeysHere({VK_CONTROL, 'G'});
  ASSERT_STEP(program.WaitUntil([&] { return EditorIn(strip) != nullptr; }), program) << "no start box editor";
  HWND edit = EditorIn(strip);
  program.PressKeysHere({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(edit) || !IsWindowVisible(edit); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
}

TEST(TrimmerAddStreamsJourney, ARangeDraggedInTheTrimmerAddsPictureAndSoundAtTheCursorWithQuickFadesAtTheCuts) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  DeleteStored(kLastOpenProjectValue);
  const std::wstring work = WorkFolder(L"TrimmerAddStreams");
  const std::wstring clip = MediaFolder() + L"clip.dv";
  const std::wstring saved = work + L"added.tav", out = work + L"added.avi";
  ASSERT_NO_FATAL_FAILURE(AddRangeFromTrimmer(clip, saved));

  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << "the saved project does not open";
  const EventSeen* video = nullptr;
  const EventSeen* audio = nullptr;
  int others = 0;
  for (const EventSeen& e : seen.events) {
    if (_wcsicmp(e.mediaPath.c_str(), clip.c_str()) != 0) ++others;
    else if (e.trackType == QZTRACK_VIDEO && !video) video = &e;
    else if (e.trackType == QZTRACK_AUDIO && !audio) audio = &e;
    else ++others;
  }
  ASSERT_NE(video, nullptr) << "no picture added: " << Describe(seen);
  ASSERT_NE(audio, nullptr) << "no sound added: " << Describe(seen);
  EXPECT_EQ(others, 0) << Describe(seen);
  EXPECT_EQ(audio->takeChannels, kClipChannels) << Describe(seen);
  // Both at the typed cursor, over one range of the clip.
  EXPECT_EQ(video->start, kCursorTime) << Describe(seen);
  EXPECT_EQ(audio->start, video->start) << Describe(seen);
  EXPECT_EQ(audio->length, video->length) << Describe(seen);
  EXPECT_EQ(audio->mediaOffset, video->mediaOffset) << Describe(seen);
  // The range dragged from a third of the strip to its middle: inside the
  // clip at both ends, on the clip's frames.
  ASSERT_GT(video->mediaOffset, 0) << Describe(seen);
  ASSERT_GT(video->length, 0) << Describe(seen);
  constexpr int64_t kClipLength = 2 * kSecond;  // ffmpeg's two seconds
  EXPECT_LT(video->mediaOffset + video->length, kClipLength) << Describe(seen);
  const double offsetFrames = double(video->mediaOffset) / FrameTicks();
  const double lengthFrames = double(video->length) / FrameTicks();
  // A frame's start in units, rounded down: within a unit of the frame.
  EXPECT_NEAR(offsetFrames, std::round(offsetFrames), 1.0 / FrameTicks()) << Describe(seen);
  EXPECT_NEAR(lengthFrames, std::round(lengthFrames), 1.0 / FrameTicks()) << Describe(seen);
  // The sound cuts into the clip at both ends: a quick fade at each.
  const int64_t quickFade = AppPrefs{}.audioQuickFadeLength;
  EXPECT_EQ(audio->fadeIn, quickFade) << Describe(seen);
  EXPECT_EQ(audio->fadeOut, quickFade) << Describe(seen);
  EXPECT_EQ(video->fadeIn, 0) << Describe(seen);
  EXPECT_EQ(video->fadeOut, 0) << Describe(seen);

  {
    RunningProgram render;
    render.AllowBoxes(true);
    ASSERT_TRUE(render.Start(Quoted(saved) + L" -RENDERAS " + Quoted(out) + L" -EXIT")) << render.Failure();
    ASSERT_TRUE(render.WaitUntil([&] { return WaitForSingleObject(render.Process(), 0) == WAIT_OBJECT_0; },
                                 kRenderTimeoutMs))
        << render.Failure();
    EXPECT_EQ(render.WaitForExit(), 0u);
  }
  const int rangeFrames = int(std::lround(lengthFrames));
  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.width, 720) << probed.Describe();
  EXPECT_EQ(probed.height, 480) << probed.Describe();
  EXPECT_NEAR(probed.frames, kCursorFrame + rangeFrames, 1) << probed.Describe();
  ASSERT_GT(rangeFrames, kComparedFrames) << Describe(seen);
  // The clip from the range's frame on, after as many frames as the cursor
  // is into the project: frame N of the render against frame N of that.
  const std::string fromTheRange = "trim=start_frame=" + std::to_string(std::lround(offsetFrames)) +
                                   ",setpts=PTS-STARTPTS,tpad=start=" + std::to_string(kCursorFrame);
  for (unsigned seed : kFrameSeeds) {
    std::vector<int> chosen = SeededFrames(seed, rangeFrames, kComparedFrames);
    for (int& frame : chosen) frame += int(kCursorFrame);
    std::string why;
    const std::vector<FramePsnr> measured = ComparedFrames(out, clip, fromTheRange, chosen, work, &why);
    ASSERT_EQ(measured.size(), chosen.size()) << "seed " << seed << ": " << why;
    for (const FramePsnr& m : measured) {
      EXPECT_GE(m.psnr, kMinPicturePsnr) << "seed " << seed << " frame " << m.frame;
      std::printf("trimmer add seed %u frame %d: %.2f dB\n", seed, m.frame, m.psnr);
    }
  }
}

// The Trimmer menu's place of Fit to Fill (after the two adds), which has no
// key of its own.
constexpr int kFitToFillItem = 2;

// The program started anew; the timeline's cursor and the end of its
// selection typed; the clip dropped on the Trimmer and a range dragged
// across the strip; Fit to Fill picked from the Trimmer's menu with the
// arrow keys; the project saved and the program ended. The box shown, if
// any, answered OK and its text kept in `box`.
void FitRangeFromTrimmer(const std::wstring& clip, const std::wstring& saved, const wchar_t* selectionEnd,
                         std::wstring* box) {
  RunningProgram program;
  box->clear();
  program.AnswerBoxes([&](const std::wstring& text) {
    if (text.find(L"audio proxy") != std::wstring::npos) return IDOK;
    if (text.find(L"Save") != std::wstring::npos) return IDNO;
    *box = text;
    return IDOK;
  });
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  HWND timeline = program.FindChild(kMainStripClass);
  ASSERT_NE(timeline, nullptr);
  ASSERT_STEP(TypeTimelineCursor(program, timeline), program) << "the cursor box took no time";
  ASSERT_STEP(TypeTimelineBox(program, timeline, {VK_CONTROL, VK_SHIFT, 'G'}, selectionEnd), program)
      << "the selection's end box took no time";
  HWND strip = ShowTrimmerWithFile(program, clip);
  ASSERT_NE(strip, nullptr) << "the clip is not in the Trimmer; " << program.Failure();
  RECT r{};
  GetClientRect(strip, &r);
  program.Drag(strip, POINT{r.right / 3, r.bottom / 2}, POINT{r.right / 2, r.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program) << "the strip has no focus";
  const POINT at{r.right / 2, r.bottom / 2};
  ASSERT_STEP(program.WaitUntil([&] {
                if (PopupMenuUp()) return true;
                program.RightClick(strip, at);
                return program.WaitUntil(PopupMenuUp, 3000);
              }),
              program)
      << "no menu on the Trimmer's strip";
  for (int i = 0; i <= kFitToFillItem; ++i) TapKeys({VK_DOWN});
  TapKeys({VK_RETURN});
  ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program);
  // The command has run once the strip's start box editor comes (keys are
  // taken in order, the box's answer first); Escape closes the editor.
  ASSERT_STEP(program.WaitUntil([&] { return !program.OpenBox(); }), program);
  // A click that came while the box's loop was still ending went to a
  // disabled frame: click again, as a user would, until the strip has the focus.
  ASSERT_STEP(program.WaitUntil([&] {
                if (program.FocusWindow() == strip) return true;
                program.Click(strip, at);
                return program.WaitUntil([&] { return program.FocusWindow() == strip; }, 3000);
              }),
              program)
      << "the strip has no focus";
  program.PressKeysHere({VK_CONTROL, 'G'});
  ASSERT_STEP(program.WaitUntil([&] { return EditorIn(strip) != nullptr; }), program) << "no start box editor";
  HWND edit = EditorIn(strip);
  program.PressKeysHere({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(edit) || !IsWindowVisible(edit); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
}

// The events of the clip a project holds.
std::vector<EventSeen> ClipEvents(const ProjectSeen& seen, const std::wstring& clip) {
  std::vector<EventSeen> events;
  for (const EventSeen& e : seen.events)
    if (_wcsicmp(e.mediaPath.c_str(), clip.c_str()) == 0) events.push_back(e);
  return events;
}

// Shift+A lays the range so that it ends at the cursor. With the legacy
// paths off (the stored preference, read at start-up) an untitled project
// has no folder of its own for media, so A adds nothing to it; the same
// project saved and opened again (titled) takes the add.
TEST(TrimmerAddStreamsJourney, ShiftAEndsTheRangeAtTheCursorAndAnUntitledProjectTakesNoneWithoutLegacyPaths) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  constexpr wchar_t kLegacyPathsValue[] = L"11110";
  const std::wstring work = WorkFolder(L"TrimmerAddUpTo");
  const std::wstring clip = MediaFolder() + L"clip.dv";
  const std::wstring upTo = work + L"upto.tav", none = work + L"none.tav", titled = work + L"titled.tav";

  DeleteStored(kLastOpenProjectValue);
  ASSERT_NO_FATAL_FAILURE(AddRangeFromTrimmer(clip, upTo, L"", {VK_SHIFT, 'A'}));
  const ProjectSeen ended = ReadProject(upTo);
  ASSERT_TRUE(SUCCEEDED(ended.opened));
  const std::vector<EventSeen> endedEvents = ClipEvents(ended, clip);
  ASSERT_EQ(endedEvents.size(), 2u) << "picture and sound: " << Describe(ended);
  for (const EventSeen& e : endedEvents) {
    EXPECT_GT(e.length, 0) << Describe(ended);
    EXPECT_EQ(e.start + e.length, kCursorTime) << "the range ends at the cursor: " << Describe(ended);
    EXPECT_GT(e.mediaOffset, 0) << Describe(ended);
    EXPECT_EQ(e.mediaOffset, endedEvents[0].mediaOffset) << Describe(ended);
  }

  StoreNumber(kLegacyPathsValue, 0);
  DeleteStored(kLastOpenProjectValue);
  ASSERT_NO_FATAL_FAILURE(AddRangeFromTrimmer(clip, none));
  const ProjectSeen untitled = ReadProject(none);
  ASSERT_TRUE(SUCCEEDED(untitled.opened)) << "the untitled project was not saved";
  EXPECT_TRUE(ClipEvents(untitled, clip).empty()) << "an untitled project took the add: " << Describe(untitled);

  ASSERT_TRUE(CopyFileW(upTo.c_str(), titled.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(AddRangeFromTrimmer(clip, titled, Quoted(titled)));
  const ProjectSeen reopened = ReadProject(titled);
  ASSERT_TRUE(SUCCEEDED(reopened.opened));
  EXPECT_EQ(ClipEvents(reopened, clip).size(), endedEvents.size() + 2) << "the titled project took no add: "
                                                                         << Describe(reopened);
}

// With a selection on the timeline as well as in the Trimmer, Fit to Fill
// (the Trimmer's menu) stretches the Trimmer's range over the timeline's:
// picture and sound over the timeline selection, played at the rate that
// fits. A rate beyond a quarter to four times is refused with a box that
// says so, and nothing is added.
TEST(TrimmerAddStreamsJourney, FitToFillStretchesTheRangeOverTheTimelineSelectionOrSaysWhyItCannot) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  const std::wstring work = WorkFolder(L"TrimmerFitToFill");
  const std::wstring clip = MediaFolder() + L"clip.dv";
  constexpr double kLeastRate = 0.25, kMostRate = 4.0;
  const struct {
    const char* name;
    const wchar_t* selectionEnd;  // typed; the selection runs from the cursor (2 s)
    int64_t selectionLength;
    bool fits;
  } cases[] = {
      {"a second of the timeline", L"3.00", kSecond, true},
      {"three seconds: under a quarter of the speed", L"5.00", 3 * kSecond, false},
  };
  for (const auto& c : cases) {
    const std::wstring saved = work + L"fit" + std::to_wstring(&c - cases) + L".tav";
    DeleteStored(kLastOpenProjectValue);
    std::wstring box;
    ASSERT_NO_FATAL_FAILURE(FitRangeFromTrimmer(clip, saved, c.selectionEnd, &box)) << c.name;
    const ProjectSeen seen = ReadProject(saved);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << c.name;
    const std::vector<EventSeen> events = ClipEvents(seen, clip);
    if (!c.fits) {
      EXPECT_TRUE(events.empty()) << c.name << ": " << Describe(seen);
      EXPECT_NE(box.find(L"quarter"), std::wstring::npos) << c.name << ": the box said \"" << Narrow(box) << "\"";
      continue;
    }
    EXPECT_TRUE(box.empty()) << c.name << ": " << Narrow(box);
    ASSERT_EQ(events.size(), 2u) << c.name << ": picture and sound: " << Describe(seen);
    for (const EventSeen& e : events) {
      EXPECT_EQ(e.start, kCursorTime) << c.name << ": " << Describe(seen);
      EXPECT_EQ(e.length, c.selectionLength) << c.name << ": " << Describe(seen);
      EXPECT_DOUBLE_EQ(e.rate, events[0].rate) << c.name << ": " << Describe(seen);
      EXPECT_GT(e.mediaOffset, 0) << c.name << ": " << Describe(seen);
    }
    // The rate plays the dragged range, a whole number of frames, over the selection.
    const double rangeFrames = events[0].rate * double(c.selectionLength) / FrameTicks();
    EXPECT_GE(events[0].rate, kLeastRate) << c.name;
    EXPECT_LE(events[0].rate, kMostRate) << c.name;
    EXPECT_LT(events[0].rate, 1.0) << c.name << ": the dragged range is shorter than a second";
    EXPECT_NEAR(rangeFrames, std::round(rangeFrames), 1e-3) << c.name << ": " << Describe(seen);
  }
}

// Ctrl+C in the Trimmer copies the dragged range as events; Ctrl+V in the
// timeline puts picture and sound at its cursor, typed after the copy.
TEST(TrimmerAddStreamsJourney, CtrlCInTheTrimmerAndCtrlVInTheTimelinePastePictureAndSoundAtTheCursor) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  DeleteStored(kLastOpenProjectValue);
  const std::wstring work = WorkFolder(L"TrimmerCopy");
  const std::wstring clip = MediaFolder() + L"clip.dv";
  const std::wstring saved = work + L"pasted.tav";
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) {
      if (text.find(L"audio proxy") != std::wstring::npos) return IDOK;
      return text.find(L"Save") != std::wstring::npos ? IDNO : 0;
    });
    ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
    HWND timeline = program.FindChild(kMainStripClass);
    ASSERT_NE(timeline, nullptr);
    HWND strip = ShowTrimmerWithFile(program, clip);
    ASSERT_NE(strip, nullptr) << "the clip is not in the Trimmer; " << program.Failure();
    RECT r{};
    GetClientRect(strip, &r);
    program.Drag(strip, POINT{r.right / 3, r.bottom / 2}, POINT{r.right / 2, r.bottom / 2});
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program) << "the strip has no focus";
    program.PressKeysHere({VK_CONTROL, 'C'});
    // Keys are taken in order: the cursor typed into the timeline comes
    // after the copy.
    ASSERT_STEP(TypeTimelineCursor(program, timeline), program) << "the cursor box took no time";
    program.PressKeys({VK_CONTROL, 'V'});
    program.AllowBoxes(false);
    // The paste is in once a save after it holds it.
    ASSERT_TRUE(program.WaitUntil([&] {
      if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) return false;
      return ClipEvents(ReadProject(saved), clip).size() >= 2;
    })) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  const ProjectSeen seen = ReadProject(saved);
  const std::vector<EventSeen> events = ClipEvents(seen, clip);
  ASSERT_EQ(events.size(), 2u) << "picture and sound: " << Describe(seen);
  EXPECT_NE(events[0].trackType, events[1].trackType) << Describe(seen);
  for (const EventSeen& e : events) {
    EXPECT_EQ(e.start, kCursorTime) << Describe(seen);
    EXPECT_EQ(e.length, events[0].length) << Describe(seen);
    EXPECT_EQ(e.mediaOffset, events[0].mediaOffset) << Describe(seen);
    EXPECT_GT(e.mediaOffset, 0) << "the range starts a third into the clip: " << Describe(seen);
    EXPECT_GT(e.length, 0) << Describe(seen);
    EXPECT_LT(e.mediaOffset + e.length, 2 * kSecond) << Describe(seen);
  }
}

}  // namespace trimmer_add_streams
}  // namespace journey
