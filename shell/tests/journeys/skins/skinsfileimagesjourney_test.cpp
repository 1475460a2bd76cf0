// The skins file's images through start-ups of tavro.exe on the tone: the
// stored preferences switch the skins file on and name it, its icons
// section gives the track headers a picture of one green. As it stands the
// headers show that green; with the colour flag after the name (", 4") they
// take the scheme's colour at the picture's lightness, the green gone; with
// the inverted flag too (", 12") at the inverted lightness, which for this
// dark green is lighter. The section's time face ("TimeFontFaceName": DejaVu
// Serif here, where the preference names a face without serifs) draws the
// digits of the time display's window (dragged out of the box above the track
// list on to the dock area) in that face.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

constexpr wchar_t kUseSkinsFile[] = L"11379";
constexpr wchar_t kSkinsFileName[] = L"11058";
constexpr wchar_t kStoredPlacements[] = L"65636";
// The stored window set and the time display's own place, forgotten before
// and after each run so that the time display starts in its box.
constexpr wchar_t kStoredWindowSet[] = L"101";
constexpr wchar_t kStoredTimeDisplayPlace[] = L"3000";
constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kDockAreaClass[] = L"Tavro.Class.DockArea";
constexpr wchar_t kToolWindowClass[] = L"Tavro.Class.Doc";
constexpr wchar_t kTimeDisplayTitle[] = L"Time Display";
constexpr uint32_t kHeaderGreen = 0x20A040;
constexpr int kHeaderSize = 8;
// The headers of one track cover far more than this.
constexpr size_t kHeaderPixels = 2000;
// The time display's digits in another face change at least this many pixels.
constexpr size_t kTimeFacePixels = 20;

std::wstring SkinsFileImagesJourneyFolder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"tavro-skinsfile-journey\\";
}

bool WriteSkinsFile(const std::wstring& folder, const char* headerValue, const char* timeFace) {
  std::string text = "[Colors]\r\n[Icons]\r\nTrackHeader=";
  text += headerValue;
  text += "\r\n";
  if (timeFace) text += std::string("TimeFontFaceName=") + timeFace + "\r\n";
  return WriteBytes(folder + L"skins.ini", text);
}

void ForgetPlaces() {
  DeleteStored(kStoredPlacements);
  DeleteStored(kStoredWindowSet);
  DeleteStored(kStoredTimeDisplayPlace);
}

struct DockedSearch {
  HWND found;
};

BOOL CALLBACK FindDockedTimeDisplay(HWND window, LPARAM data) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  wchar_t parent[64] = {};
  GetClassNameW(GetParent(window), parent, 64);
  if (lstrcmpW(name, kToolWindowClass) == 0 && lstrcmpW(parent, kDockAreaClass) == 0 &&
      WindowText(window) == kTimeDisplayTitle) {
    reinterpret_cast<DockedSearch*>(data)->found = window;
    return FALSE;
  }
  return TRUE;
}

// The time display dragged out of its box by the grip on to the dock area,
// where it docks as a window of its own; what that window shows.
void DragOutTheTimeDisplay(RunningProgram& program, Picture* time, RECT* areaRect) {
  HWND strip = program.FindChild(kTrackViewClass);
  HWND area = program.FindChild(kDockAreaClass);
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(area, nullptr);
  GetWindowRect(area, areaRect);
  POINT drop{areaRect->left + (areaRect->right - areaRect->left) / 3, areaRect->top + 40};
  ScreenToClient(strip, &drop);
  program.Drag(strip, POINT{8, 12}, drop);
  DockedSearch search{nullptr};
  ASSERT_TRUE(program.WaitUntil([&] {
    EnumChildWindows(program.Frame(), &FindDockedTimeDisplay, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  })) << program.Failure();
  Picture previous;
  // Read until two reads agree: the window lays its digits out once shown.
  ASSERT_TRUE(program.WaitUntil([&] {
    if (!AskWindowPicture(program, search.found, time)) return false;
    const bool same = time->width > 0 && *time == previous;
    previous = *time;
    return same;
  })) << program.Failure();
}

// A run on the tone: the frame's picture, and with `time` the docked time
// display's.
void SkinsFileImagesJourneyRun(Picture* picture, Picture* time = nullptr, RECT* areaRect = nullptr) {
  ForgetPlaces();
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(L"\"" + MediaFolder() + L"tone.wav\"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  ASSERT_TRUE(SettledFramePicture(program, picture)) << program.Failure();
  if (time) DragOutTheTimeDisplay(program, time, areaRect);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  ForgetPlaces();
}

// The colour most of the pixels that are the header green in `plain` have in
// `other`, with its share of them.
uint32_t ColourWhereGreenWas(const Picture& plain, const Picture& other, double* share) {
  std::map<uint32_t, size_t> counts;
  size_t total = 0;
  for (size_t i = 0; i < plain.pixels.size() && i < other.pixels.size(); ++i) {
    if (plain.pixels[i] != kHeaderGreen) continue;
    ++counts[other.pixels[i]];
    ++total;
  }
  uint32_t best = 0;
  size_t most = 0;
  for (const auto& [colour, count] : counts) {
    if (count > most) best = colour, most = count;
  }
  *share = total ? static_cast<double>(most) / total : 0.0;
  return best;
}

int Lightness(uint32_t c) { return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)); }

TEST(SkinsFileImagesJourney, FlaggedImagesTakeTheSchemesColourAndTheTimeFaceDrawsTheTime) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  StoreSnapshot snapshot;
  const std::wstring folder = SkinsFileImagesJourneyFolder();
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(WriteSolidBitmap(folder + L"header.bmp", kHeaderSize, kHeaderSize, kHeaderGreen));
  StoreNumber(kUseSkinsFile, 1);
  StoreText(kSkinsFileName, (folder + L"skins.ini").c_str());

  Picture plain, coloured, inverted, timeInFace, timeAsBefore;
  // The dock area each time display docked in, named when the sizes differ.
  RECT areaInFace{}, areaAsBefore{};
  ASSERT_TRUE(WriteSkinsFile(folder, "header.bmp", nullptr));
  SkinsFileImagesJourneyRun(&plain);
  ASSERT_TRUE(WriteSkinsFile(folder, "header.bmp, 4", "DejaVu Serif"));
  SkinsFileImagesJourneyRun(&coloured, &timeInFace, &areaInFace);
  ASSERT_TRUE(WriteSkinsFile(folder, "header.bmp, 12", nullptr));
  SkinsFileImagesJourneyRun(&inverted, &timeAsBefore, &areaAsBefore);
  snapshot.Restore();
  DeleteFileW((folder + L"skins.ini").c_str());
  DeleteFileW((folder + L"header.bmp").c_str());
  RemoveDirectoryW(folder.c_str());
  ASSERT_FALSE(HasFatalFailure());

  ASSERT_GT(plain.Count(kHeaderGreen), kHeaderPixels) << "the skins file's picture draws the track headers";
  EXPECT_EQ(coloured.Count(kHeaderGreen), 0u) << "the colour flag takes the green away";
  EXPECT_EQ(inverted.Count(kHeaderGreen), 0u);
  double colouredShare = 0, invertedShare = 0;
  const uint32_t colouredHeader = ColourWhereGreenWas(plain, coloured, &colouredShare);
  const uint32_t invertedHeader = ColourWhereGreenWas(plain, inverted, &invertedShare);
  EXPECT_GT(colouredShare, 0.9) << "one colour where the green was";
  EXPECT_GT(invertedShare, 0.9);
  EXPECT_GT(Lightness(invertedHeader), Lightness(colouredHeader)) << std::hex << colouredHeader << " " << invertedHeader;

  // The time display's window: the same size in both runs, its digits in
  // the skins file's face in the one and in the preference's in the other.
  const auto areas = [](const RECT& a, const RECT& b) {
    return "dock areas " + std::to_string(a.left) + "," + std::to_string(a.top) + "-" + std::to_string(a.right) + "," +
           std::to_string(a.bottom) + " and " + std::to_string(b.left) + "," + std::to_string(b.top) + "-" +
           std::to_string(b.right) + "," + std::to_string(b.bottom);
  };
  ASSERT_EQ(timeInFace.width, timeAsBefore.width) << areas(areaInFace, areaAsBefore);
  ASSERT_EQ(timeInFace.height, timeAsBefore.height) << areas(areaInFace, areaAsBefore);
  const size_t background = std::max(timeAsBefore.Count(timeAsBefore.pixels.front()), size_t{1});
  EXPECT_LT(background, timeAsBefore.pixels.size()) << "the window shows digits";
  size_t differing = 0;
  for (size_t i = 0; i < timeInFace.pixels.size(); ++i) differing += timeInFace.pixels[i] != timeAsBefore.pixels[i];
  EXPECT_GT(differing, kTimeFacePixels) << "the time's digits are drawn in the skins file's face";
}

}  // namespace
}  // namespace journey
