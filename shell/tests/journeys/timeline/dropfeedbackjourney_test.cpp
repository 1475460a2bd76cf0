// A sound dragged from the shell over the running program's timeline shows
// where it would go while the button is still down: an outline two pixels
// thick drawn by inverting what the strip shows there (along the top of the
// event area over the time ruler, inside the track's row over a track).
// Pressing Escape ends the drag: the outline goes to the last pixel and the
// project keeps the one event it had. A camera clip dragged across time over
// an audio track with no video track above it shows a mark along the row's
// top, where a new video track goes in, with its sound's outline inside the
// audio track's row; dropped, the picture lands on that new track above and
// the sound on the audio track, in one step that Ctrl+Z takes back.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr wchar_t kDropFeedbackStripClass[] = L"UlvoFerrantInc_TrackView";
// The bars above the tracks begin at the strip's top.
constexpr int kDropFeedbackBarsY = 3;
// How much of the strip the pictures take, right of the pointer and below the strip's top.
constexpr int kDropFeedbackPartLeft = 24;
constexpr int kDropFeedbackPartWidth = 160;
constexpr int kDropFeedbackPartHeight = 140;
// How long the strip's picture must stay the same before a drag starts.
constexpr DWORD kDropFeedbackSettleMs = 500;
// How long the strip may take to repaint what the drag showed.
constexpr DWORD kDropFeedbackRepaintMs = 10000;


// The hand that drags: once the cursor shows that the strip takes the file,
// the picture is taken with the button still down, then Escape ends the
// drag. While the strip has not taken it, the pointer leaves the window and
// comes back now and then (the system looks for a target only as the
// pointer enters a window).
class LookingDropSource final : public IDropSource {
 public:
  LookingDropSource(RunningProgram& program, HWND window, POINT at, const RECT& part)
      : program_(program), window_(window), at_(at), part_(part) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDropSource) {
      *out = static_cast<IDropSource*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override {
    const DWORD now = GetTickCount();
    if (now - start_ > kGiveUpMs) return DRAGDROP_S_CANCEL;
    if (accepted_) {
      seen = program_.AskFramePart(part_);
      return DRAGDROP_S_CANCEL;  // Escape
    }
    if (away_) {
      SetCursorPos(at_.x, at_.y);
      away_ = false;
      back_ = false;
      entered_ = now;
    } else if (!back_) {
      back_ = true;
    } else if (now - entered_ >= kEnterAgainMs) {
      RECT r{};
      GetWindowRect(window_, &r);
      SetCursorPos(r.left - 2 >= GetSystemMetrics(SM_XVIRTUALSCREEN) ? r.left - 2 : r.right + 1, at_.y);
      away_ = true;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    if (effect != DROPEFFECT_NONE && back_ && !away_) accepted_ = true;
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  bool Accepted() const { return accepted_; }
  std::vector<uint32_t> seen;  // the picture while dragging

 private:
  static constexpr DWORD kGiveUpMs = 20000;
  static constexpr DWORD kEnterAgainMs = 1000;
  RunningProgram& program_;
  HWND window_;
  POINT at_;
  RECT part_;
  bool accepted_ = false;
  bool away_ = false;
  bool back_ = true;
  DWORD start_ = GetTickCount();
  DWORD entered_ = start_;
};

// What a drag of the file to a strip point showed in the part of the frame,
// before it (the pointer already there), during it and after Escape.
struct DraggedLook {
  std::vector<uint32_t> before, during, after;
  bool accepted = false;
};

DraggedLook DragAndLookOnce(RunningProgram& program, HWND strip, POINT at, const std::wstring& file,
                            const RECT& part) {
  DraggedLook look;
  program.MoveMouse(strip, at);
  // What the strip still draws as the program settles (the tone's waveform
  // as its peaks come in) is done before the drag.
  program.WaitUntil([&] {
    const std::vector<uint32_t> earlier = program.AskFramePart(part);
    Sleep(kDropFeedbackSettleMs);
    look.before = program.AskFramePart(part);
    return !look.before.empty() && look.before == earlier;
  });
  POINT screen = at;
  ClientToScreen(strip, &screen);
  SetCursorPos(screen.x, screen.y);
  IDataObject* data = NewShellFileDrag({file});
  LookingDropSource source(program, strip, screen, part);
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_LINK, &effect);
  data->Release();
  look.accepted = source.Accepted();
  look.during = source.seen;
  // The strip repaints once the drag has left it.
  program.WaitUntil([&] {
    look.after = program.AskFramePart(part);
    return look.after == look.before;
  }, kDropFeedbackRepaintMs);
  return look;
}

// A drag during which the strip drew something else under the outline (the
// tone's peaks still coming in on a loaded machine) shows no plain outline:
// the drag is made again once the strip is steady.
constexpr int kDropFeedbackDragTries = 3;

DraggedLook DragAndLook(RunningProgram& program, HWND strip, POINT at, const std::wstring& file, const RECT& part) {
  DraggedLook look;
  for (int attempt = 0; attempt < kDropFeedbackDragTries; ++attempt) {
    look = DragAndLookOnce(program, strip, at, file, part);
    if (look.after == look.before) break;
  }
  return look;
}

// The box around the pixels the drag changed, and whether each of them
// shows the inverse of what was there.
struct ChangedPixels {
  int count = 0;
  bool allInverted = true;
  RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
};

ChangedPixels Compare(const DraggedLook& look, int width) {
  ChangedPixels changed;
  for (size_t i = 0; i < look.before.size() && i < look.during.size(); ++i) {
    if (look.before[i] == look.during[i]) continue;
    ++changed.count;
    changed.allInverted = changed.allInverted && look.during[i] == (~look.before[i] & 0xFFFFFFu);
    const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
    changed.box = RECT{std::min<LONG>(changed.box.left, x), std::min<LONG>(changed.box.top, y),
                       std::max<LONG>(changed.box.right, x + 1), std::max<LONG>(changed.box.bottom, y + 1)};
  }
  return changed;
}

bool Inverted(const DraggedLook& look, int width, int x, int y) {
  const size_t i = static_cast<size_t>(y) * width + x;
  return look.during[i] == (~look.before[i] & 0xFFFFFFu);
}

// The program started on the tone's project, and where its drags look: a point of the strip's bars
// right of the tone's event and of the edit cursor that no other window
// covers, and the part of the frame from a little left of it.
struct DropSpot {
  HWND strip = nullptr;
  POINT at{};
  RECT part{};
};

// A project of one audio track holding the tone (copied into the work
// folder), made by the program before the journey's own starts.
void MakeDropToneProject(const std::wstring& work, const std::wstring& saved) {
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
      << maker.Failure();
  ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

void StartOnDropToneProject(RunningProgram& program, const std::wstring& saved, DropSpot* spot) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << "the project is open: " << program.Failure();
  spot->strip = program.FindChild(kDropFeedbackStripClass);
  ASSERT_NE(spot->strip, nullptr);
  RECT client{};
  GetClientRect(spot->strip, &client);
  POINT at{client.right * 2 / 3, kDropFeedbackBarsY};
  for (; at.x > client.right / 3; at.x -= 10) {
    POINT screen = at;
    ClientToScreen(spot->strip, &screen);
    if (WindowFromPoint(screen) == spot->strip) break;
  }
  POINT corner{at.x - kDropFeedbackPartLeft, 0};
  MapWindowPoints(spot->strip, program.Frame(), &corner, 1);
  spot->at = at;
  spot->part = RECT{corner.x, corner.y, corner.x + kDropFeedbackPartWidth, corner.y + kDropFeedbackPartHeight};
}

std::vector<EventSeen> DropEventsOfMedia(const ProjectSeen& project, const std::wstring& media) {
  std::vector<EventSeen> out;
  for (const EventSeen& e : project.events)
    if (lstrcmpiW(e.mediaPath.c_str(), media.c_str()) == 0) out.push_back(e);
  return out;
}

}  // namespace

TEST(DropFeedbackJourney, ADraggedSoundShowsAnInvertedOutlineWhereItWouldGoAndEscapeLeavesNoTrace) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"DropFeedback");
  const std::wstring dragged = work + L"dragged.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), dragged.c_str(), FALSE));
  const std::wstring saved = work + L"outline.tav";
  ASSERT_NO_FATAL_FAILURE(MakeDropToneProject(work, saved));
  RunningProgram program;
  DropSpot spot;
  ASSERT_NO_FATAL_FAILURE(StartOnDropToneProject(program, saved, &spot));
  HWND strip = spot.strip;
  const POINT at = spot.at;
  const RECT& part = spot.part;

  // Over the time ruler: one outline along the event area's top.
  const DraggedLook overRuler = DragAndLook(program, strip, at, dragged, part);
  ASSERT_TRUE(overRuler.accepted) << program.Failure();
  ASSERT_EQ(overRuler.during.size(), overRuler.before.size()) << program.Failure();
  const ChangedPixels top = Compare(overRuler, kDropFeedbackPartWidth);
  ASSERT_GT(top.count, 0) << "an outline shows while dragging";
  EXPECT_TRUE(top.allInverted) << "the outline inverts what lies there";
  EXPECT_LE(top.box.left, kDropFeedbackPartLeft + 1) << "it starts at the pointer";
  EXPECT_GT(top.box.bottom - top.box.top, 4) << "along the area's top";
  EXPECT_LT(top.box.bottom - top.box.top, 12) << "along the area's top";
  EXPECT_TRUE(overRuler.after == overRuler.before) << "Escape takes the outline away";
  const int areaTop = top.box.top;

  // Over the track's row: an outline inside the row, two pixels thick.
  const POINT overTrack{at.x, areaTop + 20};
  const DraggedLook onRow = DragAndLook(program, strip, overTrack, dragged, part);
  ASSERT_TRUE(onRow.accepted) << program.Failure();
  ASSERT_EQ(onRow.during.size(), onRow.before.size()) << program.Failure();
  const ChangedPixels row = Compare(onRow, kDropFeedbackPartWidth);
  ASSERT_GT(row.count, 0) << "an outline shows while dragging";
  EXPECT_TRUE(row.allInverted) << "the outline inverts what lies there";
  EXPECT_EQ(row.box.top, areaTop + 3) << "inside the track's row";
  EXPECT_GT(row.box.bottom - row.box.top, 20) << "as tall as the row";
  const int x = std::min<int>(row.box.left + 6, kDropFeedbackPartWidth - 1);
  EXPECT_TRUE(Inverted(onRow, kDropFeedbackPartWidth, x, row.box.top));
  EXPECT_TRUE(Inverted(onRow, kDropFeedbackPartWidth, x, row.box.top + 1)) << "two pixels thick";
  EXPECT_EQ(onRow.during[(row.box.top + 2) * kDropFeedbackPartWidth + x],
            onRow.before[(row.box.top + 2) * kDropFeedbackPartWidth + x]) << "and no more";
  EXPECT_TRUE(onRow.after == onRow.before) << "Escape takes the outline away";

  // Nothing was dropped: the saved project keeps the tone's one event.
  ASSERT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
  ProjectSeen kept;
  ASSERT_TRUE(program.WaitUntil([&] {
    kept = ReadProject(saved);
    return kept.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  }));
  ASSERT_TRUE(SUCCEEDED(kept.opened));
  EXPECT_EQ(kept.trackCount, 1);
  EXPECT_EQ(kept.events.size(), 1u);
  EXPECT_EQ(program.Close(), 0u);
}

TEST(DropAcrossTimeJourney, ACameraClipOverAnAudioTrackGoesOntoANewVideoTrackAboveItAndTheAudioTrack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"DropAcrossTime");
  const std::wstring camera = work + L"camera.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), camera.c_str(), FALSE));
  const std::wstring saved = work + L"across.tav";
  ASSERT_NO_FATAL_FAILURE(MakeDropToneProject(work, saved));
  RunningProgram program;
  DropSpot spot;
  ASSERT_NO_FATAL_FAILURE(StartOnDropToneProject(program, saved, &spot));

  // Over the time ruler the outline runs along the event area's top: where the tone's row begins.
  const DraggedLook overRuler = DragAndLook(program, spot.strip, spot.at, camera, spot.part);
  ASSERT_TRUE(overRuler.accepted) << program.Failure();
  const ChangedPixels top = Compare(overRuler, kDropFeedbackPartWidth);
  ASSERT_GT(top.count, 0) << "an outline shows while dragging";
  const int areaTop = top.box.top;

  // Over the tone's audio row: the picture's mark on the row's top edge (the
  // part of it below the line between the rows), the sound's outline inside the row.
  const POINT overTrack{spot.at.x, areaTop + 20};
  const DraggedLook onRow = DragAndLook(program, spot.strip, overTrack, camera, spot.part);
  ASSERT_TRUE(onRow.accepted) << program.Failure();
  const ChangedPixels row = Compare(onRow, kDropFeedbackPartWidth);
  ASSERT_GT(row.count, 0) << "the drag shows where the clip goes";
  EXPECT_TRUE(row.allInverted) << "by inverting what lies there";
  EXPECT_EQ(row.box.top, areaTop) << "the mark along the row's top";
  const int x = std::min<int>(row.box.left + 6, kDropFeedbackPartWidth - 1);
  EXPECT_TRUE(Inverted(onRow, kDropFeedbackPartWidth, x, areaTop)) << "a mark where the new video track goes in";
  EXPECT_TRUE(Inverted(onRow, kDropFeedbackPartWidth, x, areaTop + 1)) << "a mark where the new video track goes in";
  EXPECT_EQ(onRow.during[(areaTop + 2) * kDropFeedbackPartWidth + x], onRow.before[(areaTop + 2) * kDropFeedbackPartWidth + x])
      << "the mark is no outline of a row";
  EXPECT_TRUE(Inverted(onRow, kDropFeedbackPartWidth, x, areaTop + 3)) << "the sound's outline inside the tone's row";

  ASSERT_EQ(program.DropFiles(spot.strip, overTrack, {camera}), S_OK) << program.Failure();
  const ProjectSeen dropped = SavedWithKeys(program, saved);
  ASSERT_EQ(dropped.tracks.size(), 2u);
  EXPECT_EQ(dropped.tracks[0].type, QZTRACK_VIDEO) << "a new video track above the audio track";
  EXPECT_EQ(dropped.tracks[1].type, QZTRACK_AUDIO);
  const std::vector<EventSeen> clip = DropEventsOfMedia(dropped, camera);
  ASSERT_EQ(clip.size(), 2u);
  const EventSeen& picture = clip[0].trackType == QZTRACK_VIDEO ? clip[0] : clip[1];
  const EventSeen& sound = clip[0].trackType == QZTRACK_VIDEO ? clip[1] : clip[0];
  EXPECT_EQ(picture.trackIndex, 0);
  EXPECT_EQ(sound.trackIndex, 1) << "the sound on the tone's track";
  EXPECT_EQ(picture.start, sound.start);
  const std::vector<EventSeen> tone = DropEventsOfMedia(dropped, work + L"tone.wav");
  ASSERT_EQ(tone.size(), 1u);
  EXPECT_EQ(tone[0].trackIndex, 1) << "the tone's track moved down under the new one";
  EXPECT_LE(tone[0].start + tone[0].length, sound.start) << "the sound after the tone";

  // One undo step takes the new track and both events away.
  program.PressKeys({VK_CONTROL, 'Z'});
  const ProjectSeen undone = SavedWithKeys(program, saved);
  EXPECT_EQ(undone.trackCount, 1);
  EXPECT_TRUE(DropEventsOfMedia(undone, camera).empty());
  EXPECT_EQ(DropEventsOfMedia(undone, work + L"tone.wav").size(), 1u);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace journey
