// Markers of an AIFF file shown in the Trimmer: a marker put with M and a
// region made with R, then Save Markers (the Trimmer's command), write them
// into the file. Every chunk the file had stays byte for byte as it was and
// the form's size counts the marker chunk added after them; the chunk holds
// the marker and the region. Shown in the Trimmer again after a new start,
// the file brings its marker line and its region's flag back.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/fileio/qzmetachunks.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr size_t kAiffFormHeaderBytes = 12;
constexpr size_t kAiffChunkHeaderBytes = 8;

std::vector<uint8_t> FileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart < (64 << 20)) {
    bytes.resize(size_t(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr) || read != bytes.size()) bytes.clear();
  }
  CloseHandle(file);
  return bytes;
}

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The markers of the AIFF file's marker chunk (none when it has none).
std::vector<QzStoredMarker> MarkerChunkOf(const std::vector<uint8_t>& file) {
  std::vector<QzStoredMarker> markers;
  for (size_t at = kAiffFormHeaderBytes; at + kAiffChunkHeaderBytes <= file.size();) {
    const uint32_t size = Be32(&file[at + 4]);
    if (std::equal(file.begin() + at, file.begin() + at + 4, "qzmk") && at + kAiffChunkHeaderBytes + size <= file.size())
      QzMetaChunk_UnpackMarkers(&file[at + kAiffChunkHeaderBytes], size, &markers);
    at += kAiffChunkHeaderBytes + size + (size & 1);
  }
  return markers;
}

HWND TrimmerPaneOf(HWND strip) {
  for (HWND w = GetAncestor(strip, GA_PARENT); w; w = GetAncestor(w, GA_PARENT)) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    if (std::wstring(name) == kTrimmerPaneClass) return w;
  }
  return nullptr;
}

TEST(TrimmerAiffMarkersJourney, MarkersSavedIntoAnAiffFileKeepItsChunksAndComeBackWhenItIsShownAgain) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrimmerAiffMarkers");
  const std::wstring copy = work + L"tone.aif";
  std::vector<uint8_t> before;
  POINT marker{};
  {
    RunningProgram program;
    HWND strip = nullptr;
    ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, work, L"tone.aif", &strip));
    before = FileBytes(copy);
    ASSERT_GT(before.size(), kAiffFormHeaderBytes);
    RECT r{};
    GetClientRect(strip, &r);
    marker = POINT{r.right / 3, r.bottom / 2};
    program.Click(strip, marker);
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
    program.PressKeysHere({'M'});
    RECT flag{};
    ASSERT_TRUE(MakeTrimmerRegion(program, strip, r.right * 2 / 3, r.right * 5 / 6, &flag))
        << "R made no region in the Trimmer's marker bar";
    // Save Markers, as the Trimmer's menu item and toolbar button give it.
    HWND trimmer = TrimmerPaneOf(strip);
    ASSERT_NE(trimmer, nullptr) << "the strip lies in no Trimmer window";
    PostMessageW(trimmer, WM_COMMAND, MAKEWPARAM(CMD_TRIMMER_SAVE_MARKERS, 0), 0);
    std::vector<QzStoredMarker> saved;
    ASSERT_STEP(program.WaitUntil([&] {
      saved = MarkerChunkOf(FileBytes(copy));
      return saved.size() == 2;
    }),
                program)
        << "Save Markers wrote " << saved.size() << " markers into the AIFF file, not the marker and the region";
    EXPECT_EQ(std::count_if(saved.begin(), saved.end(), [](const QzStoredMarker& m) { return m.region; }), 1)
        << "one of them is the region";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  // The file's own chunks are all there as they were, ours after them.
  const std::vector<uint8_t> after = FileBytes(copy);
  ASSERT_GT(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin() + 8, before.end(), after.begin() + 8))
      << "a chunk of the AIFF file changed or moved";
  EXPECT_EQ(Be32(&after[4]) + 8u, after.size()) << "the form's size does not count the marker chunk";

  // A new start: the file shown again brings its marker and its region back.
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_STEP(program.Start(L"") && program.WaitForStatus(L"Idle"), program);
  HWND strip = ShowTrimmerWithFile(program, copy);
  ASSERT_NE(strip, nullptr) << "the saved file is not in the Trimmer; " << program.Failure();
  RECT r{};
  GetClientRect(strip, &r);
  program.Click(strip, POINT{r.right / 2, r.bottom / 2});  // the cursor away from the marker
  ASSERT_STEP(program.WaitUntil(
                  [&] { return TrimmerMarkerPixelsAt(program, strip, marker) >= kTrimmerMarkerLinePixels; }),
              program)
      << "no marker line where the saved marker lies: " << TrimmerMarkerPixelsAt(program, strip, marker) << " pixels";
  RECT flag{};
  EXPECT_TRUE(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneMarkerBar, &flag); }))
      << "no region's flag on the marker bar; " << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
