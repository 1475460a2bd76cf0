// A clip dropped on the Trimmer and played there with Space shows, moving,
// where the Trimmer's video goes while the Video Preview window is open: in the
// Trimmer's own monitor when it is shown (as a new user has it), else in the
// Video Preview's picture. The picture seen comes to match ffmpeg's decode of
// the clip's first frame and then of a frame after its first colour has
// passed. With "Use toggle play toolbar button in Trimmer" on, Transport.Play
// (bound to P in the Trimmer's list of the user's key map) pressed while it
// plays stops the play: the picture goes back to where the play began and
// stays there, a stop after stop: the picture shown after each of a few
// plays and stops is the frame at the cursor, however the stop's two halves
// (the Trimmer's own and the engine's report) come in. Transport.StepForward
// and Transport.StepBack (bound in the Trimmer's list too) take the Trimmer's
// cursor to the clip's end and start: the picture shows the later colour,
// then the first.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace trimmer_play {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr wchar_t kPreviewClass[] = L"Tavro.Class.VideoPreview";
constexpr wchar_t kTogglePlayValue[] = L"11388";  // "Use toggle play toolbar button in Trimmer"
constexpr int kClipWidth = kTwoColourWidth, kClipHeight = kTwoColourHeight;
constexpr int kFirstFrame = 0, kLaterFrame = kTwoColourLaterFrame;
constexpr double kSameDb = 30.0;
constexpr wchar_t kShowMonitorValue[] = L"11013";  // the Trimmer's "Show Video Monitor"
constexpr DWORD kStoppedLookMs = 2500;  // longer than the first colour: a play still going would pass it
constexpr int kPlays = 3;               // each stop can take the other order of its two halves

constexpr int kTrimmerMonitorId = 100;  // the Trimmer's video monitor, above its strip

// The picture where the Trimmer's video shows, against the clip's two frames.
struct Seen {
  bool ok = false;
  double againstFirst = 0.0, againstLater = 0.0;
  std::string Describe() const {
    if (!ok) return "no picture";
    return std::to_string(againstFirst) + " dB against the clip's first frame, " + std::to_string(againstLater) +
           " dB against its later frame";
  }
};

Seen Against(const std::vector<uint32_t>& pixels, int w, int h, const PictureCells& first, const PictureCells& later) {
  Seen seen;
  if (w <= 0 || h <= 0 || pixels.size() != static_cast<size_t>(w) * h) return seen;
  const PictureCells cells = CellsOfPicture(pixels, w, h);
  seen.ok = true;
  seen.againstFirst = CellsPsnr(cells, first);
  seen.againstLater = CellsPsnr(cells, later);
  return seen;
}

// The Video Preview's picture as its window shows it.
Seen LookAtPreview(RunningProgram& program, const PictureCells& first, const PictureCells& later) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine)) return {};
  return Against(shown, head.width, head.height, first, later);
}

// The middle of the Trimmer's monitor as the frame shows it (the picture is
// fitted there keeping its aspect: its middle quarter is picture whatever the
// monitor's shape).
Seen LookAtMonitor(RunningProgram& program, HWND monitor, const PictureCells& first, const PictureCells& later) {
  RECT r{};
  if (!monitor || !GetClientRect(monitor, &r)) return {};
  const int w = r.right / 4, h = r.bottom / 4;
  if (w <= 0 || h <= 0) return {};
  RECT part{r.right / 2 - w / 2, r.bottom / 2 - h / 2, r.right / 2 - w / 2 + w, r.bottom / 2 - h / 2 + h};
  MapWindowPoints(monitor, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  return Against(program.AskFramePart(part), w, h, first, later);
}

constexpr wchar_t kKeyMapFile[] = L"\\Tavro Raz\\10.0\\keyboard.ini";
constexpr char kUsersKeyMap[] =
    "[QzKeyMap]\r\nName=Journey\r\n[Trimmer]\r\nTransport.Play=P\r\nTransport.StepForward=E\r\nTransport.StepBack=B\r\n";

// The toggle preference on, the monitor as the case has it and the user's key
// map while a case runs; the key map there before (or none) and neither
// preference stored afterwards.
class TogglePlayOnP {
 public:
  explicit TogglePlayOnP(bool monitor) {
    StoreNumber(kTogglePlayValue, 1);
    StoreNumber(kShowMonitorValue, monitor ? 1 : 0);
    wchar_t appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) return;
    path_ = std::wstring(appData) + kKeyMapFile;
    std::ifstream before(std::filesystem::path(path_), std::ios::binary);
    had_ = before.good();
    if (had_) kept_.assign(std::istreambuf_iterator<char>(before), std::istreambuf_iterator<char>());
    before.close();
    SHCreateDirectoryExW(nullptr, path_.substr(0, path_.find_last_of(L'\\')).c_str(), nullptr);
    std::ofstream(std::filesystem::path(path_), std::ios::binary | std::ios::trunc) << kUsersKeyMap;
  }
  ~TogglePlayOnP() {
    DeleteStored(kTogglePlayValue);
    DeleteStored(kShowMonitorValue);
    if (path_.empty()) return;
    if (had_)
      std::ofstream(std::filesystem::path(path_), std::ios::binary | std::ios::trunc) << kept_;
    else
      DeleteFileW(path_.c_str());
  }
  bool Written() const { return !path_.empty() && GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }

 private:
  std::wstring path_;
  bool had_ = false;
  std::string kept_;
};

struct Case {
  const char* name;
  bool monitor;  // the Trimmer's monitor shown: the video shows there, not in the Video Preview's picture
};
constexpr Case kCases[] = {{"the Trimmer's monitor", true}, {"the Video Preview's picture", false}};

TEST(TrimmerPlayJourney, SpaceInTheTrimmerPlaysTheClipWhereItsVideoShowsAndTogglePlayStopsIt) {
  const std::wstring work = WorkFolder(L"trimmerplay");
  const std::wstring clip = MakeTwoColourClip(work);
  ASSERT_FALSE(clip.empty()) << "ffmpeg did not make the clip";
  const PictureCells first = DecodedFrameCells(clip, kFirstFrame, kClipWidth, kClipHeight, work);
  const PictureCells later = DecodedFrameCells(clip, kLaterFrame, kClipWidth, kClipHeight, work);
  ASSERT_FALSE(first.empty() || later.empty()) << "ffmpeg did not decode the clip";

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TogglePlayOnP stored(c.monitor);
    ASSERT_TRUE(stored.Written()) << "no key map file written";
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    if (!program.FindChild(kPreviewClass)) {
      PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_VIDEO_PREVIEW, 0), 0);
      program.WaitUntil([&] { return program.FindChild(kPreviewClass) != nullptr; });
    }
    ASSERT_NE(program.FindChild(kPreviewClass), nullptr) << "View > Video Preview opened no window";
    HWND strip = ShowTrimmerWithFile(program, clip);
    ASSERT_NE(strip, nullptr) << "the clip is not in the Trimmer; " << program.Failure();
    HWND monitor = GetDlgItem(GetParent(strip), kTrimmerMonitorId);
    const auto look = [&] {
      return c.monitor ? LookAtMonitor(program, monitor, first, later) : LookAtPreview(program, first, later);
    };

    // A click on the strip's rows gives it the keys.
    RECT r{};
    GetClientRect(strip, &r);
    program.Click(strip, POINT{r.right / 2, r.bottom / 2});
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program) << "no focus";
    program.PressKeysHere({VK_HOME});
    // The dropped clip's picture may still be the one at its end (the later
    // colour): a play is judged once the picture is the start's.
    Seen seen;
    ASSERT_TRUE(program.WaitUntil([&] { return (seen = look()).againstFirst >= kSameDb; }))
        << "Home shows no first frame: " << seen.Describe() << "; " << program.Failure();

    for (int play = 1; play <= kPlays; ++play) {
      SCOPED_TRACE("play " + std::to_string(play));
      // Played from the start: the first frame shows, then the picture moves on to the later colour.
      program.PressKeysHere({VK_SPACE});
      EXPECT_TRUE(program.WaitUntil([&] { return (seen = look()).againstFirst >= kSameDb; }))
          << "the play shows no first frame: " << seen.Describe() << "; " << program.Failure();
      ASSERT_TRUE(program.WaitUntil([&] { return (seen = look()).againstLater >= kSameDb; }))
          << "the picture does not move on: " << seen.Describe() << "; " << program.Failure();

      // Play, as a toggle, stops it: the picture goes back where the play began and stays.
      program.PressKeysHere({'P'});
      EXPECT_TRUE(program.WaitUntil([&] { return (seen = look()).againstFirst >= kSameDb; }))
          << "after Play again: " << seen.Describe() << "; " << program.Failure();
      Sleep(kStoppedLookMs);
      seen = look();
      ASSERT_GE(seen.againstFirst, kSameDb) << "the stopped picture is not the frame at the cursor: " << seen.Describe();
    }

    // Transport.StepForward and StepBack (E and B in the Trimmer's list) move
    // the Trimmer's own cursor to the clip's end (past its last frame: no
    // picture there) and back to its start. A step back by the strip's Left
    // from the end shows the clip's last colour.
    program.PressKeysHere({'E'});
    EXPECT_TRUE(program.WaitUntil([&] { return (seen = look()).againstFirst < kSameDb; }))
        << "Transport.StepForward leaves the start shown: " << seen.Describe() << "; " << program.Failure();
    program.PressKeysHere({VK_LEFT});
    EXPECT_TRUE(program.WaitUntil([&] { return (seen = look()).againstLater >= kSameDb; }))
        << "Left from Transport.StepForward's end shows no later colour: " << seen.Describe() << "; "
        << program.Failure();
    program.PressKeysHere({'B'});
    EXPECT_TRUE(program.WaitUntil([&] { return (seen = look()).againstFirst >= kSameDb; }))
        << "Transport.StepBack shows no start: " << seen.Describe() << "; " << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace trimmer_play
}  // namespace journey
