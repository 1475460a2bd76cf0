// The Trimmer's keys before the Global list's: with a key map in which the
// user has bound R, the Trimmer's Insert Region key, to Options > Snap to
// Markers in the Global list, R typed in the Trimmer's strip still makes a
// region there and leaves snapping alone (the marker's line stays over the
// rows), while R typed in Project Media's list reaches the Global binding and
// turns snapping to markers off (the line leaves the rows).
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kSnapToMarkersValue[] = L"10193";
constexpr wchar_t kKeyMapFile[] = L"\\Tavro Raz\\10.0\\keyboard.ini";
constexpr char kUsersKeyMap[] = "[QzKeyMap]\r\nName=Journey\r\n[Global]\r\nOptions.SnapToMarkers=R\r\n";

std::wstring KeyMapPath() {
  wchar_t appData[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) return L"";
  return std::wstring(appData) + kKeyMapFile;
}

// The user's key map file while the journey runs; the one there before (or
// none) afterwards. Snapping to markers as a new user has it, before and after.
class UsersKeyMap {
 public:
  UsersKeyMap() : path_(KeyMapPath()) {
    DeleteStored(kSnapToMarkersValue);
    std::ifstream before(std::filesystem::path(path_), std::ios::binary);
    had_ = before.good();
    if (had_) kept_.assign(std::istreambuf_iterator<char>(before), std::istreambuf_iterator<char>());
    before.close();
    std::wstring folder = path_.substr(0, path_.find_last_of(L'\\'));
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    std::ofstream(std::filesystem::path(path_), std::ios::binary | std::ios::trunc) << kUsersKeyMap;
  }
  ~UsersKeyMap() {
    if (had_)
      std::ofstream(std::filesystem::path(path_), std::ios::binary | std::ios::trunc) << kept_;
    else
      DeleteFileW(path_.c_str());
    DeleteStored(kSnapToMarkersValue);
  }
  bool Written() const { return !path_.empty() && GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }

 private:
  std::wstring path_;
  bool had_ = false;
  std::string kept_;
};

TEST(TrimmerKeyMapJourney, TheTrimmersKeysComeBeforeTheUsersGlobalBindings) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const UsersKeyMap keys;
  ASSERT_TRUE(keys.Written()) << "no key map file written";
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, WorkFolder(L"TrimmerKeyMap"), L"tone.wav", &strip));
  HWND pool = PoolList(program);
  ASSERT_NE(pool, nullptr) << "no Project Media window";

  // A selection over the first half, then R: a region, the marker bar's only item.
  RECT r{};
  GetClientRect(strip, &r);
  RECT flag{};
  ASSERT_TRUE(MakeTrimmerRegion(program, strip, r.right / 8, r.right / 2, &flag))
      << "R typed in the Trimmer made no region (the user's Global binding took it)";

  // A marker at three quarters of the strip, whose line shows while snapping
  // to markers is still on; the cursor then moves away from it.
  const POINT marker{r.right * 3 / 4, r.bottom / 2};
  program.Click(strip, marker);
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeysHere({'M'});
  program.Click(strip, POINT{r.right * 5 / 8, marker.y});
  ASSERT_STEP(program.WaitUntil(
                  [&] { return TrimmerMarkerPixelsAt(program, strip, marker) >= kTrimmerMarkerLinePixels; }),
              program)
      << "no marker line over the rows where M put the marker: R typed in the Trimmer turned snapping to markers off";

  // The same key in Project Media's list is the user's Global binding.
  program.Click(pool, POINT{4, 4});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == pool; }), program);
  program.PressKeysHere({'R'});
  ASSERT_STEP(program.WaitUntil([&] { return TrimmerMarkerPixelsAt(program, strip, marker) == 0; }), program)
      << "R typed in Project Media did not reach Options > Snap to Markers of the user's key map";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
