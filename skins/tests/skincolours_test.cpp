// The colour scheme from the built-in tables and from skins files, including
// missing and damaged ones, which leave the built-in scheme with a log entry.
#include "skins/skincolours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/errorlog.h"
#include "kernel/ui/qzmeter.h"
#include "kernel/vocabulary/results.h"

namespace {

// The name differs from the one the bitmap tests use, so neither fixture deletes the folder of the
// other within one process.
std::wstring Folder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"tavro skins " + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// The colour sets, the UI colour slots and the scheme switch are global. They are reset before
// each test, so that it starts from the defaults, and after it, so that nothing leaks into tests
// of other fixtures.
class SkinColoursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SkinColors_Reset();
    folder = Folder();
    path = folder + L"\\test.skin";
    log.Init();
  }
  void TearDown() override {
    SkinColors_Reset();
    DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
  }
  void Write(const char* text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // An ASSERT in a helper leaves only the helper, not the test that called it. The test goes on
    // without its file, and its own checks then fail too.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // The length comes from strlen, so a text is written up to its first null byte and no further.
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
  }
  SkinColourPrefs FromFile() {
    // Both switches are on, so applying these preferences reads the test's file. The path is
    // copied into them, cut to 259 characters and a null, so the result does not depend on the
    // fixture's string.
    SkinColourPrefs prefs;
    prefs.useScheme = TRUE;
    prefs.useSkinsFile = TRUE;
    lstrcpynW(prefs.skinsFilename, path.c_str(), 260);
    return prefs;
  }
  std::wstring folder, path;
  CQzErrorLog log;
};

TEST_F(SkinColoursTest, TheBuiltInSchemeSetsTheDarkSlotsAndThePanGridSlots) {
  BOOL applied = FALSE;
  // A scheme that is not wanted is no failure: the result is S_OK and only applied tells that
  // nothing was set. Callers have to look at both.
  EXPECT_EQ(SkinColors_Load(FALSE, &applied, FALSE), S_OK);
  EXPECT_FALSE(applied);
  EXPECT_FALSE(QzIsUIColorSet(0)) << "not wanted: nothing changes";
  // The last argument is FALSE, so the built-in tables are used and the skins file settings are
  // not looked at.
  EXPECT_EQ(SkinColors_Load(TRUE, &applied, FALSE), S_OK);
  EXPECT_TRUE(applied);
  EXPECT_EQ(QzGetSysColor(0), RGB(0x37, 0x37, 0x37));
  EXPECT_EQ(QzGetSysColor(15), RGB(0x88, 0x88, 0x88));
  EXPECT_EQ(QzGetSysColor(16), RGB(0x69, 0x69, 0x69));
  EXPECT_EQ(QzGetSysColor(26), RGB(0xFF, 0x99, 0x33));
  EXPECT_EQ(QzGetSysColor(kUiColourReference | 26), RGB(0xFF, 0x99, 0x33)) << "a slot reference resolves";
  EXPECT_EQ(QzGetSysColor(kUiSlotPanGrid1), RGB(0x40, 0x40, 0x40));
  EXPECT_EQ(QzGetSysColor(kUiSlotPanGrid2), RGB(0, 0, 0));
  // The scheme does not fill every slot, and one it leaves out must report itself as not set.
  EXPECT_FALSE(QzIsUIColorSet(31));
}

TEST_F(SkinColoursTest, ASkinsFileOverridesOnlyWhatItNames) {
  Write(
      "[Colors]\r\n"
      "UIColor15=#102030\r\n"
      "EventBk=#112233\r\n"
      "MeterHighColorRangeCount=12\r\n"
      "MeterHighColorRangeValue1=0.75\r\n"
      "MeterHighColorRangeActive1=255,0,0\r\n"
      "MeterHighColorRangeActive2=#00FF00\r\n"
      "MeterLowColorRangeCount=0\r\n"
      "ExtCtlStripe3=0x00ABCDEF\r\n"
      "DrawGridInNonDataArea=1\r\n");
  // A copy taken before the file is applied, against which every colour the file does not name is
  // compared below.
  const UIColorSet before = g_customColours;
  EXPECT_EQ(SkinColors_Apply(FromFile(), &log), S_OK);
  EXPECT_TRUE(Skin_IsSchemeOn());
  EXPECT_EQ(log.Count(QZERRORLOG_ALL), 0);
  EXPECT_EQ(QzGetSysColor(15), RGB(0x10, 0x20, 0x30));
  EXPECT_FALSE(QzIsUIColorSet(0)) << "the file's scheme, not the built-in one";
  EXPECT_EQ(g_customColours.named[kColourEventBk], RGB(0x11, 0x22, 0x33));
  for (int i = 0; i < kNamedColourCount; ++i) {
    if (i != kColourEventBk) {
      EXPECT_EQ(g_customColours.named[i], before.named[i]) << SkinColors_NamedKey(i);
    }
  }
  EXPECT_EQ(g_customColours.integers[3], 1);
  // The keys count from 1 and the array from 0, so ExtCtlStripe3 lands in entry 2. A plain number
  // is stored as it stands and not turned around as a # text is.
  EXPECT_EQ(g_customColours.stripes[2], 0x00ABCDEFu);
  // A count of 12 stores 10; the first entry is read, the second has no value line and keeps its reset colours.
  EXPECT_EQ(g_customColours.highCount, 10);
  EXPECT_FLOAT_EQ(g_customColours.high[0].threshold, 0.75f);
  EXPECT_EQ(g_customColours.high[0].active, RGB(255, 0, 0));
  EXPECT_EQ(g_customColours.high[0].disabled, 0x00480091u);
  EXPECT_FLOAT_EQ(g_customColours.high[1].threshold, 0.0f);
  EXPECT_EQ(g_customColours.high[1].active, 0x007F7F7Fu);
  // A count of 0 stores 0 and leaves the entries.
  EXPECT_EQ(g_customColours.lowCount, 0);
  EXPECT_FLOAT_EQ(g_customColours.low[0].threshold, before.low[0].threshold);
}

TEST_F(SkinColoursTest, MissingOrDamagedSkinsFilesFallBackToTheBuiltInSchemeWithALogEntry) {
  struct Case {
    const char* name;
    const char* content;  // null: no file
    HRESULT expected;
  } cases[] = {
      {"missing", nullptr, QZ_E_FILEMISSING},
      {"no colours section", "[Other]\r\nUIColor1=#FFFFFF\r\n", QZ_E_MALFORMED},
      {"a UI colour that is no colour", "[Colors]\r\nUIColor15=#12\r\nEventBk=#010203\r\n", QZ_E_MALFORMED},
      {"binary garbage", "\x01\x02\xff\xfe\x00garbage[[[==\r\n\x7f", QZ_E_MALFORMED},
      {"empty file", "", QZ_E_MALFORMED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts from the defaults with an empty log and no file, so neither the colours
    // nor the entry of the round before can satisfy the checks.
    SkinColors_Reset();
    log.RemoveAll();
    DeleteFileW(path.c_str());
    if (c.content) Write(c.content);
    // The error is returned although a scheme is on afterwards, so a caller must not take a
    // failure to mean that there are no colours.
    EXPECT_EQ(SkinColors_Apply(FromFile(), &log), c.expected);
    EXPECT_TRUE(Skin_IsSchemeOn()) << "the built-in scheme is on";
    EXPECT_EQ(QzGetSysColor(0), RGB(0x37, 0x37, 0x37));
    EXPECT_EQ(QzGetSysColor(15), RGB(0x88, 0x88, 0x88)) << "nothing of the damaged file stays";
    // A damaged file is dropped as a whole. In the third case EventBk=#010203 is a good value, but
    // the bad UIColor15 beside it means that it must not be kept either.
    EXPECT_EQ(g_customColours.named[kColourEventBk], SkinColors_CustomDefaults().named[kColourEventBk]);
    ASSERT_EQ(log.Count(QZERRORLOG_ERROR), 1);
    const CQzErrorLogEntry* entry = log.GetAt(0);
    ASSERT_NE(entry, nullptr);
    // The entry carries the same result code that the call returned.
    EXPECT_EQ(static_cast<HRESULT>(entry->value1), c.expected);
  }
}

TEST_F(SkinColoursTest, AFileNameWithAnAbsentDriveIsLookedUpBesideTheProgramAndMissed) {
  g_skinColourPrefs.skinsFilename[0] = 0;
  lstrcpyW(g_skinColourPrefs.skinsFilename, L"Q:\\nowhere.skin");
  wchar_t resolved[MAX_PATH * 2];
  // The function reports that the file was not found but still fills in the path it tried, which
  // can then be shown or logged.
  EXPECT_FALSE(SkinsFile_GetPath(resolved, MAX_PATH * 2));
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring expected(program);
  // The whole name, drive letter included, is put behind the program's folder: for
  // C:\App\tests.exe that gives C:\App\Q:\nowhere.skin.
  expected = expected.substr(0, expected.find_last_of(L'\\') + 1) + L"Q:\\nowhere.skin";
  EXPECT_EQ(std::wstring(resolved), expected);
  // Starts as TRUE so that the check below proves the call clears it on failure.
  BOOL applied = TRUE;
  EXPECT_EQ(SkinColors_Load(TRUE, &applied, TRUE), QZ_E_FILEMISSING);
  EXPECT_FALSE(applied);
  EXPECT_TRUE(QzIsUIColorSet(kUiSlotPanGrid1)) << "the pan grid slots are set even then";
}

// A window standing in for a meter control: it keeps what it is sent.
struct MeterMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // The ranges are copied out while the message is being handled, as the sender's array need not
  // live longer than the call.
  std::vector<MeterColorRange> ranges;
};
// A window procedure is a plain function with no access to the fixture, so the messages are
// collected in a global that a test has to clear before it starts.
std::vector<MeterMessage> g_meterMessages;

LRESULT CALLBACK MeterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Takes in every message number from the first to the last of the meter's set messages; all
  // others go to the default handling, which the window needs to be created at all.
  if (message >= QZMETER_SETCOLORRANGES && message <= QZMETER_SETCLIPPEAK) {
    MeterMessage m{message, wParam, lParam, {}};
    if (message == QZMETER_SETCOLORRANGES) {
      const auto* ranges = reinterpret_cast<const MeterColorRange*>(lParam);
      // The high word of wParam is the number of ranges and lParam points to the first.
      m.ranges.assign(ranges, ranges + HIWORD(wParam));
    }
    g_meterMessages.push_back(m);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(SkinColoursTest, MetersTakeTheSchemesRangesAndTextColoursOnlyWhileItIsOn) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = MeterProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TestMeter";
  RegisterClassW(&wc);
  HWND meter = CreateWindowW(L"TestMeter", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(meter, nullptr);
  g_meterMessages.clear();
  // The first call is made with the scheme off and must send nothing, so a meter keeps its own
  // colours.
  Skin_ApplyMeterColors(meter);
  EXPECT_TRUE(g_meterMessages.empty()) << "the scheme is off";

  SkinColourPrefs prefs;
  prefs.useScheme = TRUE;
  ASSERT_EQ(SkinColors_Apply(prefs, &log), S_OK);
  ASSERT_TRUE(Skin_IsSchemeOn());
  Skin_ApplyMeterColors(meter);
  // The window goes before its class, since a class with a window cannot be unregistered. Both go
  // before the checks, so a failing ASSERT leaves neither behind.
  DestroyWindow(meter);
  UnregisterClassW(L"TestMeter", wc.hInstance);
  // The custom set: High 4 ranges, Low 3, then inner text, clip text and clip peak.
  ASSERT_EQ(g_meterMessages.size(), 5u);
  // 4 << 16 | 1 packs the count of 4 into the high word and the choice of the High table into the
  // low word. The Low table's message has a 0 there.
  EXPECT_EQ(g_meterMessages[0].wParam, static_cast<WPARAM>(4 << 16 | 1));
  ASSERT_EQ(g_meterMessages[0].ranges.size(), 4u);
  EXPECT_FLOAT_EQ(g_meterMessages[0].ranges[0].threshold, 0.5f);
  EXPECT_EQ(g_meterMessages[0].ranges[0].active, RGB(0xFF, 0, 0));
  EXPECT_EQ(g_meterMessages[0].ranges[3].active, RGB(0x50, 0xA5, 0xED));
  EXPECT_EQ(g_meterMessages[1].wParam, static_cast<WPARAM>(3 << 16));
  ASSERT_EQ(g_meterMessages[1].ranges.size(), 3u);
  EXPECT_FLOAT_EQ(g_meterMessages[1].ranges[0].threshold, 0.708f);
  const UIColorSet& set = g_customColours;
  const UINT order[] = {QZMETER_SETINNERTEXT, QZMETER_SETCLIPTEXT, QZMETER_SETCLIPPEAK};
  const COLORREF first[] = {set.named[kColourMeterInnerTextActive], set.named[kColourMeterClipTextBkgnd],
                            set.named[kColourMeterClipPeak]};
  // The meaning of the pair depends on the message: active and disabled colour for the inner text,
  // background and text colour for the clip text. The clip peak has one colour only and sends -1
  // as the second.
  const LPARAM second[] = {static_cast<LPARAM>(set.named[kColourMeterInnerTextDisabled]),
                           static_cast<LPARAM>(set.named[kColourMeterClipText]), -1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g_meterMessages[2 + i].message, order[i]);
    EXPECT_EQ(g_meterMessages[2 + i].wParam, first[i]);
    EXPECT_EQ(g_meterMessages[2 + i].lParam, second[i]);
  }
}

// The headers' windowless meters take the same colours.
TEST_F(SkinColoursTest, HeaderMetersTakeTheSchemesColoursOnlyWhileItIsOn) {
  // The caller supplies the memory: MeterInst_GetSize says how much, and the block starts zeroed.
  // It has to outlive the meter, so MeterInst_Deinit runs before the vector goes.
  std::vector<unsigned char> block(MeterInst_GetSize(), 0);
  auto* meter = reinterpret_cast<QzMeter*>(block.data());
  const RECT r = {0, 0, 8, 40};
  ASSERT_EQ(MeterInst_Init(meter, kMeterVertical, &r, nullptr, 0), S_OK);
  COLORREF c = 0;
  Skin_ApplyMeterColors(meter);
  // With the scheme off the meter has been given no ranges, so there is no colour for any level.
  EXPECT_FALSE(MeterInst_RangeColour(meter, true, 0.6f, &c)) << "the scheme is off";
  SkinColourPrefs prefs;
  prefs.useScheme = TRUE;
  ASSERT_EQ(SkinColors_Apply(prefs, &log), S_OK);
  Skin_ApplyMeterColors(meter);
  // The custom set: above 0.5 red, above 0.1 white; the low table above 0.708 red.
  EXPECT_TRUE(MeterInst_RangeColour(meter, true, 0.6f, &c));
  EXPECT_EQ(c, RGB(0xFF, 0, 0));
  EXPECT_TRUE(MeterInst_RangeColour(meter, true, 0.2f, &c));
  EXPECT_EQ(c, RGB(0xFF, 0xFF, 0xFF));
  EXPECT_TRUE(MeterInst_RangeColour(meter, false, 0.6f, &c));
  EXPECT_EQ(c, RGB(0xFF, 0xFF, 0xFF));
  MeterInst_Deinit(meter);
}

TEST(SkinColourValues, ColourTextsParseOrKeepTheFallback) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The path has to be a full one, because the profile functions look for a bare file name in the
  // Windows folder.
  const std::wstring path = std::wstring(temp) + L"tavro colours " + std::to_wstring(GetCurrentProcessId()) + L".ini";
  WritePrivateProfileStringW(L"C", L"hex", L"#FF8000", path.c_str());
  WritePrivateProfileStringW(L"C", L"triple", L" 1, 2 ,3 ", path.c_str());
  WritePrivateProfileStringW(L"C", L"number", L"0x00030201", path.c_str());
  WritePrivateProfileStringW(L"C", L"decimal", L"255", path.c_str());
  WritePrivateProfileStringW(L"C", L"bad", L"#GG0000", path.c_str());
  WritePrivateProfileStringW(L"C", L"range", L"300,0,0", path.c_str());
  // A call with three nulls writes out what Windows may hold in its cache for this file, so the
  // reads below see the finished file.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
  const COLORREF fallback = RGB(9, 9, 9);
  EXPECT_EQ(QzGetPrivateProfileColorref(L"C", L"hex", fallback, path.c_str()), RGB(0xFF, 0x80, 0));
  EXPECT_EQ(QzGetPrivateProfileColorref(L"C", L"triple", fallback, path.c_str()), RGB(1, 2, 3));
  // A number is a COLORREF with red in its lowest byte, so 0x00030201 is red 1, green 2, blue 3,
  // and the decimal 255 is pure red. In a # text the first two digits are red.
  EXPECT_EQ(QzGetPrivateProfileColorref(L"C", L"number", fallback, path.c_str()), RGB(1, 2, 3));
  EXPECT_EQ(QzGetPrivateProfileColorref(L"C", L"decimal", fallback, path.c_str()), RGB(255, 0, 0));
  EXPECT_EQ(QzGetPrivateProfileColorref(L"C", L"bad", fallback, path.c_str()), fallback);
  // A part above 255 is not cut down to 255; the whole text is refused and the fallback returned.
  EXPECT_EQ(QzGetPrivateProfileColorref(L"C", L"range", fallback, path.c_str()), fallback);
  EXPECT_EQ(QzGetPrivateProfileColorref(L"C", L"absent", fallback, path.c_str()), fallback);
  DeleteFileW(path.c_str());
}

}  // namespace

// The windows draw from a live copy of the running scheme's set: a skins file
// naming a track colour and the event background reaches it only with the
// program's scheme on; with it off the standard set is copied. An edit of a
// set reaches the live colours only when copied in, and the live colours go
// back into their set the other way.
TEST_F(SkinColoursTest, TheLiveColoursAreACopyOfTheRunningSchemesSet) {
  Write("[Colors]\r\nTrackColor1=#102030\r\nEventBk=#405060\r\n");
  struct Case {
    const char* name;
    BOOL useScheme;
    COLORREF track, eventBk;
  };
  const UIColorSet& standard = SkinColors_StandardDefaults();
  const Case cases[] = {
      {"scheme on", TRUE, RGB(0x10, 0x20, 0x30), RGB(0x40, 0x50, 0x60)},
      {"scheme off", FALSE, standard.envelope.colours[kEnvelopeTrackColour1], standard.named[kColourEventBk]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkinColors_Reset();
    // Changed before the scheme is applied, and in the standard set only. With the scheme off the
    // live copy must show it, which proves that the set as it stands is copied and not its
    // defaults; with it on, the custom default must appear, since the file names only the first
    // track colour.
    g_standardColours.envelope.colours[kEnvelopeTrackColour1 + 1] = RGB(7, 8, 9);
    SkinColourPrefs prefs = FromFile();
    prefs.useScheme = c.useScheme;
    ASSERT_EQ(SkinColors_Apply(prefs, &log), S_OK);
    EXPECT_EQ(Skin_IsSchemeOn(), c.useScheme);
    // A reference and not a copy, so the checks further down see each later change of the live
    // colours.
    const UIColorSet& live = SkinColors_LiveSet();
    EXPECT_EQ(live.envelope.colours[kEnvelopeTrackColour1], c.track);
    EXPECT_EQ(live.named[kColourEventBk], c.eventBk);
    EXPECT_EQ(live.envelope.colours[kEnvelopeTrackColour1 + 1],
              c.useScheme ? SkinColors_CustomDefaults().envelope.colours[kEnvelopeTrackColour1 + 1] : RGB(7, 8, 9));
    EXPECT_EQ(live.highCount, c.useScheme ? 4 : 0) << "the meter ranges come with the set";

    UIColorSet& running = SkinColors_ActiveSet();
    running.envelope.colours[kEnvelopeTrackColour1] = RGB(1, 1, 1);
    EXPECT_EQ(live.envelope.colours[kEnvelopeTrackColour1], c.track) << "not copied in yet";
    // Copying to the set overwrites the edit: the (1, 1, 1) is lost and the colour from the load
    // comes back. An edit meant to last has to be copied to the live colours first, as the next
    // steps do with (2, 2, 2).
    SkinColors_SelectState(c.useScheme, kColourStateToSet);
    EXPECT_EQ(running.envelope.colours[kEnvelopeTrackColour1], c.track) << "the live colours went back";
    running.envelope.colours[kEnvelopeTrackColour1] = RGB(2, 2, 2);
    SkinColors_SelectState(c.useScheme, kColourStateToLive);
    EXPECT_EQ(live.envelope.colours[kEnvelopeTrackColour1], RGB(2, 2, 2));
  }
  // A system colour change asks for the live colours back into the running
  // scheme's set; a copy made from the other set never lands in it (a stored
  // set read before the scheme was chosen stays as it was read).
  SkinColors_Reset();
  g_customColours.envelope.colours[kEnvelopeTrackColour1] = RGB(3, 3, 3);
  SkinColors_SelectState(TRUE, kColourStateToSet);
  EXPECT_EQ(g_customColours.envelope.colours[kEnvelopeTrackColour1], RGB(3, 3, 3));
  EXPECT_EQ(log.Count(QZERRORLOG_ALL), 0);
}
