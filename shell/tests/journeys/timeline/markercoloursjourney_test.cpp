// The marker colours of the colour scheme through start-ups of tavro.exe on
// the tone: the stored preferences switch the colour scheme and the skins
// file on and name the file (as the Display page stores them); the
// user inserts a marker with the M key. With a skins file whose colours
// section sets only the region slot, the marker's flag and line are the
// built-in orange; with one that sets the marker slot ("UIColor130") they are
// that colour, and no orange is added. The media markers drawn inside events
// (a cue point of the opened file) take the same slots.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

constexpr wchar_t kUseScheme[] = L"11051";
constexpr wchar_t kUseSkinsFile[] = L"11379";
constexpr wchar_t kSkinsFileName[] = L"11058";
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

// The tone with one cue point half a second in: a marker of the file's own,
// which the event shows as a line down its body.
constexpr uint32_t kCuePointBytes = 24;
constexpr size_t kWaveRateOffset = 24;  // the sample rate in a canonical header's fmt chunk
bool WriteMarkedTone(const std::wstring& path) {
  bool found = false;
  std::string bytes = ReadBytes(MediaFolder() + L"tone.wav", &found);
  if (!found || bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0 ||
      bytes.compare(12, 4, "fmt ") != 0)
    return false;
  auto le32 = [](std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  uint32_t rate = 0;
  for (int i = 3; i >= 0; --i) rate = rate << 8 | static_cast<uint8_t>(bytes[kWaveRateOffset + i]);
  if (bytes.size() & 1) bytes.push_back('\0');
  std::string cue = "cue ";
  le32(&cue, 4 + kCuePointBytes);
  le32(&cue, 1);                  // one point
  le32(&cue, 1);                  // its id
  le32(&cue, rate / 2);           // its place
  cue += "data";
  le32(&cue, 0);                  // chunk start
  le32(&cue, 0);                  // block start
  le32(&cue, rate / 2);           // the sample offset in the data
  bytes += cue;
  std::string size;
  le32(&size, static_cast<uint32_t>(bytes.size() - 8));
  bytes.replace(4, 4, size);
  return WriteBytes(path, bytes);
}

// A marker colour as the event shows it: plain, or brightened on a selected event.
size_t MarkPixels(const Picture& picture, uint32_t rgb) {
  auto brighten = [&](int shift) { return ((((rgb >> shift) & 0xFF) + 255) / 2) << shift; };
  return picture.Count(rgb) + picture.Count(brighten(16) | brighten(8) | brighten(0));
}

constexpr size_t kMediaMarkerPixels = 20;  // a dotted line down the event and its flag

TEST(MarkerColoursJourney, TheSkinsFilesMarkerSlotColoursTheMediaMarkersInsideEvents) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  StoreSnapshot snapshot;
  const std::wstring folder = MarkerColoursJourneyFolder();
  const std::wstring skins = folder + L"skins.ini";
  const std::wstring marked = folder + L"marked.wav";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(WriteMarkedTone(marked));
  StoreNumber(kUseScheme, 1);
  StoreNumber(kUseSkinsFile, 1);
  StoreText(kSkinsFileName, skins.c_str());
  struct Case {
    const char* what;
    const char* colours;
    uint32_t drawn, absent;
  };
  const Case cases[] = {
      {"the marker slot unset: the built-in orange", "[Colors]\r\nUIColor131=#C911BE\r\n", kBuiltInMarkerOrange,
       kSchemeMarkerGreen},
      {"the marker slot set: its green", "[Colors]\r\nUIColor130=#0CC822\r\n", kSchemeMarkerGreen,
       kBuiltInMarkerOrange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteBytes(skins, c.colours));
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.Start(L"\"" + marked + L"\"")) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
    Picture picture;
    EXPECT_TRUE(program.WaitUntil([&] {
      return SettledFramePicture(program, &picture) && MarkPixels(picture, c.drawn) >= kMediaMarkerPixels;
    })) << "the file's marker is not drawn in " << std::hex << c.drawn << "\n" << program.Failure();
    EXPECT_EQ(MarkPixels(picture, c.absent), 0u) << "drawn in " << std::hex << c.absent;
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  snapshot.Restore();
  DeleteFileW(skins.c_str());
  WIN32_FIND_DATAW found{};
  // The marked tone and what the program wrote beside it (its peaks).
  HANDLE search = FindFirstFileW((folder + L"marked*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do DeleteFileW((folder + found.cFileName).c_str());
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace journey
