// Preferences an earlier version stored under other ids, met by tavro.exe at
// its start: the scroll-bar bitmap options (11700, 11701), the colour scheme
// switch (11378), the skins file's name (11386) and its colours section
// (11220), stored as that version stored them. The program started on a
// saved project of the tone keeps each under its own id and none under the
// earlier one, and works with them: the strip's horizontal bar is drawn from
// the skins file's sheet by the option of the colour mode, the frame takes the
// colours of the section named, and the Internal page shows the option the
// colour mode does not use as it was stored.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/skins/scrollsheet.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace movedprefids {
namespace {

constexpr wchar_t kOpenLast[] = L"10004";
constexpr wchar_t kUseSkinsFile[] = L"11379";
// The colours section the stored name picks; the file has no "Colors" section,
// so the frame shows its colour only when the name is read.
constexpr char kSectionName[] = "SheetColors";
constexpr uint32_t kSectionColour = 0x1F6E43;
constexpr int kSectionSlots = 31;  // UIColor0 to UIColor30
// The frame painted in the section's colour covers more than this.
constexpr size_t kSectionPixels = 2000;

// Where the earlier version stored a preference, and its own id.
struct MovedId {
  const wchar_t* earlier;
  const wchar_t* own;
};
constexpr MovedId kBarsSkinned{L"11700", L"11060"};   // "... from Bitmaps if Tavro Colors"
constexpr MovedId kBarsStandard{L"11701", L"11078"};  // "... from Bitmaps if Standard Colors"
constexpr MovedId kUseScheme{L"11378", L"11051"};     // "Use Tavro Color Scheme"
constexpr MovedId kSkinsFileName{L"11386", L"11058"};
constexpr MovedId kColoursSection{L"11220", L"11053"};

struct MovedCase {
  const char* name;
  long scheme;
  long barsSkinned, barsStandard;
  // The row of the option the colour mode does not use, and what it shows.
  const wchar_t* otherFilter;
  const wchar_t* otherName;
  const wchar_t* otherShown;
  bool sectionColours;  // the frame takes the section's colours (the scheme on)
};
constexpr MovedCase kMovedCases[] = {
    {"the program's colours", 1, 1, 1, L"bitmaps if standard colors",
     L"Draw Trackview Scrollbars from Bitmaps if Standard Colors", L"1", true},
    {"the standard colours", 0, 0, 1, L"bitmaps if tavro colors",
     L"Draw Trackview Scrollbars from Bitmaps if Tavro Colors", L"0", false},
};

std::wstring MovedFolder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"tavro-movedprefids-journey\\";
}

std::string SectionText() {
  char colour[16];
  wsprintfA(colour, "#%06X", kSectionColour);
  std::string text = std::string("[") + kSectionName + "]\r\n";
  for (int slot = 0; slot < kSectionSlots; ++slot) text += "UIColor" + std::to_string(slot) + "=" + colour + "\r\n";
  return text;
}

void StoreAtEarlier(const MovedId& id, long number) {
  DeleteStored(id.own);
  StoreNumber(id.earlier, static_cast<DWORD>(number));
}
void StoreAtEarlier(const MovedId& id, const std::wstring& text) {
  DeleteStored(id.own);
  StoreText(id.earlier, text.c_str());
}

TEST(MovedPrefIdsJourney, PreferencesStoredUnderEarlierIdsAreKeptUnderTheirOwnAndTakeEffect) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring folder = MovedFolder();
  struct RemoveFiles {
    std::wstring folder;
    ~RemoveFiles() { RemoveScrollSheetSkin(folder); }
  } removeFiles{folder};
  ASSERT_TRUE(WriteScrollSheetSkin(folder, SectionText()));
  const std::wstring skins = folder + L"skins.ini";
  const std::wstring section(kSectionName, kSectionName + sizeof(kSectionName) - 1);
  // A saved project of the tone: the runs end with no question to save.
  const std::wstring saved = WorkFolder(L"moved pref ids") + L"tone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  for (const MovedCase& k : kMovedCases) {
    SCOPED_TRACE(k.name);
    const StoreSnapshot snapshot;
    StoreNumber(kOpenLast, 0);
    StoreNumber(kUseSkinsFile, 1);
    StoreAtEarlier(kUseScheme, k.scheme);
    StoreAtEarlier(kSkinsFileName, skins);
    StoreAtEarlier(kColoursSection, section);
    StoreAtEarlier(kBarsSkinned, k.barsSkinned);
    StoreAtEarlier(kBarsStandard, k.barsStandard);
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    // The store as the start left it: each value under its own id only.
    EXPECT_EQ(StoredNumber(kUseScheme.own), k.scheme);
    EXPECT_EQ(StoredText(kSkinsFileName.own), skins);
    EXPECT_EQ(StoredText(kColoursSection.own), section);
    EXPECT_EQ(StoredNumber(kBarsSkinned.own), k.barsSkinned);
    EXPECT_EQ(StoredNumber(kBarsStandard.own), k.barsStandard);
    for (const MovedId* id : {&kUseScheme, &kSkinsFileName, &kColoursSection, &kBarsSkinned, &kBarsStandard}) {
      EXPECT_EQ(StoredNumber(id->earlier), -1) << "still stored under " << std::wstring(id->earlier);
      EXPECT_TRUE(StoredText(id->earlier).empty());
    }
    EXPECT_GT(ScrollSheetShareOfBar(program, true), kScrollSheetDrawnShare)
        << "the option of the colour mode, stored on, does not draw the bar from the sheet";
    if (k.sectionColours) {
      Picture frame;
      EXPECT_TRUE(program.WaitUntil([&] {
        return SettledFramePicture(program, &frame) && frame.Count(kSectionColour) > kSectionPixels;
      })) << "the frame does not take the colours of the section named: " << frame.Count(kSectionColour) << " pixels\n"
          << program.Failure();
    }
    HWND sheet = nullptr;
    HWND page = OpenInternalPage(program, &sheet);
    ASSERT_NE(page, nullptr) << program.Failure();
    EXPECT_GE(InternalChooseRow(program, page, k.otherFilter, k.otherName, k.otherShown), 0)
        << "the Internal page does not show the stored value: " << program.Failure();
    EXPECT_TRUE(CloseSheet(program, sheet, IDCANCEL)) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace movedprefids
}  // namespace journey
