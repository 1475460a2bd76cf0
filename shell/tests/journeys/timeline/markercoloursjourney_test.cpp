// The marker colours of the colour scheme through start-ups of tavro.exe on
// the tone: the stored preferences switch the colour scheme and the skins
// file on and name the file (as the Display page stores them); the
// user inserts a marker with the M key. With a skins file whose colours
// section sets only the region slot, the marker's flag and line are the
// built-in orange; with one that sets the marker slot ("UIColor130") they are
// that colour, and no orange is added.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

constexpr wchar_t kUseScheme[] = L"11217";
constexpr wchar_t kUseSkinsFile[] = L"11218";
constexpr wchar_t kSkinsFileName[] = L"11219";
constexpr uint32_t kBuiltInMarkerOrange = 0xFF8C00;
constexpr uint32_t kSchemeMarkerGreen = 0x0CC822;
// A marker's flag and its line down the track cover more than this.
constexpr size_t kMarkerPixels = 40;

std::wstring MarkerColoursJourneyFolder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"tavro-markercolours-journey\\";
}

struct MarkerRun {
  Picture before, after;
};

// A run on the tone: the frame before and after the M key put a marker at
// the cursor, once the new marker shows in `expected`.
void MarkerColoursJourneyRun(uint32_t expected, MarkerRun* run) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(L"\"" + MediaFolder() + L"tone.wav\"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  ASSERT_TRUE(SettledFramePicture(program, &run->before)) << program.Failure();
  program.PressKeys({'M'});
  EXPECT_TRUE(program.WaitUntil([&] {
    return SettledFramePicture(program, &run->after) &&
           run->after.Count(expected) >= run->before.Count(expected) + kMarkerPixels;
  })) << "no marker drawn in " << std::hex << expected << "\n"
      << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(MarkerColoursJourney, TheSkinsFilesMarkerSlotColoursTheMarker) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  StoreSnapshot snapshot;
  const std::wstring folder = MarkerColoursJourneyFolder();
  const std::wstring skins = folder + L"skins.ini";
  CreateDirectoryW(folder.c_str(), nullptr);
  StoreNumber(kUseScheme, 1);
  StoreNumber(kUseSkinsFile, 1);
  StoreText(kSkinsFileName, skins.c_str());

  MarkerRun builtIn, scheme;
  ASSERT_TRUE(WriteBytes(skins, "[Colors]\r\nUIColor131=#C911BE\r\n"));
  MarkerColoursJourneyRun(kBuiltInMarkerOrange, &builtIn);
  ASSERT_TRUE(WriteBytes(skins, "[Colors]\r\nUIColor130=#0CC822\r\n"));
  MarkerColoursJourneyRun(kSchemeMarkerGreen, &scheme);
  snapshot.Restore();
  DeleteFileW(skins.c_str());
  RemoveDirectoryW(folder.c_str());
  ASSERT_FALSE(HasFatalFailure());

  EXPECT_EQ(builtIn.after.Count(kSchemeMarkerGreen), 0u) << "the marker slot unset: no scheme colour";
  EXPECT_EQ(scheme.before.Count(kSchemeMarkerGreen), 0u) << "nothing else draws in the marker's colour";
  EXPECT_GE(scheme.after.Count(kSchemeMarkerGreen), kMarkerPixels);
  EXPECT_EQ(scheme.after.Count(kBuiltInMarkerOrange), scheme.before.Count(kBuiltInMarkerOrange))
      << "the marker no longer draws the built-in orange";
}

}  // namespace
}  // namespace journey
