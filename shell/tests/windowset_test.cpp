// Window sets (conversion of the older records, scaling to the monitor) and
// window layouts: layout files and slots, saving and loading through the
// frame's commands, the layouts menu and the Save Layout As dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "model/tests/mutation.h"
#include "model/tests/readlimits.h"
#include "shell/docking/dockmanager.h"
#include "shell/files/projectfiles.h"
#include "shell/docking/dockwindow.h"
#include "shell/layouts/layoutdialogs.h"
#include "shell/frame/menustate.h"
#include "shell/layouts/organizelayouts.h"
#include "interchange/open/recentfiles.h"
#include "shell/tests/framesettingsfixture.h"
#include "shell/layouts/windowlayouts.h"
#include "shell/layouts/windowset.h"
#include "shell/prefs/xmlprefsfile.h"
#include "ui/skinlook.h"
#include "ui/tests/fakeskinlook.h"

namespace {

// The version and the product name below go to the fixture's constructor, so the layout and
// recent-file tests keep their slots and lists under settings of their own.
constexpr DWORD kWindowSetVersion = 0x0A0001D5;
const wchar_t kWindowSetProduct[] = L"Tavro Window Set Test";
// The command value that the tests put in the time display's entry. It sets that entry apart from
// the tool-window entries, which hold 1000 and up in the conversion test.
constexpr uint32_t kTimeDisplayExists = 0xFFFFFFFFu;

// Each row builds the stored form of one version by hand, converts it in place and checks where
// every block landed. Older records hold fewer rectangles and entries, so whatever follows the
// rectangles has to move up to the current positions and the gaps have to read as zero.
TEST(WindowSetConvert, OlderRecordsMoveTheirRectanglesAndEntriesIntoPlace) {
  struct Case {
    uint32_t version;
    uint32_t size;
    int areas;
    int entries;
    HRESULT result;
  };
  // The size follows from the counts: 68 header bytes, 16 for each rectangle, 4 reserved, 40 for
  // each entry and 40 for the time display. Version 3 gives 68 + 160 + 4 + 840 + 40 = 1112. The
  // refused rows pair a known version with another version's size or with an odd size, or use a
  // version outside 2 to 6.
  const Case cases[] = {
      {2, 1072, 10, 20, S_OK},
      {3, 1112, 10, 21, S_OK},
      {4, 1168, 11, 22, S_OK},
      {5, 1208, 11, 23, S_OK},
      {6, 1264, 12, 24, S_OK},
      {3, 1264, 0, 0, kWindowSetBadSize},
      {3, 1111, 0, 0, kWindowSetBadSize},
      {6, 1208, 0, 0, kWindowSetBadSize},
      {1, 1072, 0, 0, kWindowSetBadVersion},
      {7, 1264, 0, 0, kWindowSetBadVersion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " size " << c.size);
    // The stored form of that version: header, rectangles, reserved word, entries, time display.
    std::vector<uint8_t> stored(sizeof(WindowSet), 0);
    // The header bytes are 1 to 68, all different and none zero, so a header that was shifted or
    // cleared shows in the comparison after the conversion.
    for (int i = 0; i < 68; ++i) stored[i] = static_cast<uint8_t>(i + 1);
    // Refused rows carry counts of zero. They get version 2's counts here, so the record has
    // contents that a conversion could disturb and the comparison for a refused record means
    // something.
    const int areas = c.areas ? c.areas : 10;
    const int entries = c.entries ? c.entries : 20;
    size_t at = 68;
    for (int a = 0; a < areas; ++a, at += sizeof(RECT)) {
      const RECT r{a, 100 + a, 200 + a, 300 + a};
      std::memcpy(&stored[at], &r, sizeof(r));
    }
    // Steps over the reserved word, which stays zero from the buffer's construction and is
    // expected to be zero after the conversion too.
    at += 4;
    for (int k = 0; k < entries; ++k, at += sizeof(WindowSetEntry)) {
      // The command 1000 + k tells which stored entry ended up in which place. In version 2 entry
      // 0 starts at byte 68 + 160 + 4 = 232, while the current form with its 12 rectangles has it
      // at 264.
      const WindowSetEntry e{1000u + k, 3, 5, 7, 9, 11, k, k, k + 10, k + 10};
      std::memcpy(&stored[at], &e, sizeof(e));
    }
    // The time display's entry comes straight after the last stored entry, so its place depends on
    // the version: byte 1032 in version 2, byte 1224 in version 6, where it ends exactly at 1264.
    const WindowSetEntry time{kTimeDisplayExists, 3, 1, 2, 3, 4, 5, 6, 7, 8};
    if (at + sizeof(time) <= stored.size()) std::memcpy(&stored[at], &time, sizeof(time));
    WindowSet set{};
    std::memcpy(&set, stored.data(), sizeof(set));
    // The conversion works in place, so a copy is needed to prove that a refused record was not
    // half converted.
    const WindowSet before = set;
    ASSERT_EQ(WindowSet_Convert(c.version, c.size, &set), c.result);
    if (FAILED(c.result)) {
      EXPECT_EQ(std::memcmp(&set, &before, sizeof(set)), 0) << "a refused record stays as it was";
      continue;
    }
    EXPECT_EQ(std::memcmp(&set, stored.data(), 68), 0);
    // Rectangles past the stored count must be zero, not remains of the entries that lay there
    // before. For version 3, which stores ten, that means indexes 10 and up; the entries get the
    // same check below from index 21.
    for (int a = 0; a < kWindowSetAreas; ++a) EXPECT_EQ(set.areaRects[a].top, a < c.areas ? 100 + a : 0) << a;
    EXPECT_EQ(set.reserved, 0u);
    for (int k = 0; k < kWindowSetKinds; ++k) EXPECT_EQ(set.entries[k].command, k < c.entries ? 1000u + k : 0u) << k;
    EXPECT_EQ(set.timeDisplay.command, kTimeDisplayExists);
    EXPECT_EQ(set.timeDisplay.bottom, 8);
  }
  EXPECT_EQ(WindowSet_Convert(6, 1264, nullptr), E_INVALIDARG);
}

// The default set is laid out for 1680 by 1050 and scaled to the given screen. The expected
// numbers are written out, so a change to the default columns or to the rounding has to be made
// here as well.
TEST(WindowSetScale, TheDefaultSetShrinksToANarrowerMonitor) {
  // A strip width that leaves the mixer column where the ratio puts it.
  const WindowSetScreen screen{1280, 1024, 75};
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  placement.showCmd = SW_SHOWMAXIMIZED;
  placement.rcNormalPosition = RECT{10, 10, 1000, 700};
  WindowSet set{};
  ASSERT_EQ(WindowSet_MakeDefault(&set, placement, screen), S_OK);
  struct Expected {
    int kind;
    int left;
  };
  // The trimmer round(458 x 1280/1680) = 349; the preview round(1003 x 1280/1680) = 764 less 6; the mixer round(1548 x 1280/1680).
  for (const Expected e : {Expected{5, 1}, Expected{1, 1}, Expected{2, 349}, Expected{4, 758}, Expected{3, 1179}}) {
    EXPECT_EQ(set.entries[e.kind].left, e.left) << "kind " << e.kind;
    // The left edge is held twice, in the entry's rectangle and packed in its second dock word.
    // Both must be scaled together, or the docks and the rectangle would disagree.
    EXPECT_EQ(DockWordB_Left(set.entries[e.kind].dockB), e.kind == 5 || e.kind == 1 ? 1 : e.left) << "kind " << e.kind;
    EXPECT_EQ(set.entries[e.kind].right, 1280) << "kind " << e.kind;
  }
  EXPECT_EQ(set.dockHeight, 348);
  EXPECT_TRUE(WindowSet_IsSound(set));
  EXPECT_EQ(std::memcmp(&set.placement, &placement, sizeof(placement)), 0);

  // A wider strip moves the columns up to the mixer's left so the mixer keeps strip + 26.
  WindowSet wide{};
  // The mixer may start no further right than 1280 - (strip + 26). A strip of 75 gives 1179, just
  // what the ratio gives, so nothing moved above. A strip of 125 gives 1129, so the mixer and the
  // trimmer both move left by 50, while kind 5 stays at the left edge.
  ASSERT_EQ(WindowSet_MakeDefault(&wide, placement, WindowSetScreen{1280, 1024, 125}), S_OK);
  EXPECT_EQ(wide.entries[3].left, 1179 - 50);
  EXPECT_EQ(wide.entries[2].left, 349 - 50);
  EXPECT_EQ(wide.entries[5].left, 1);

  // A placement larger than the monitor becomes the maximised default placement.
  placement.showCmd = SW_SHOWNORMAL;
  // The width of 1600 exceeds the monitor's 1280 although the height of 900 fits, so one side that
  // is too large is enough to replace the placement.
  placement.rcNormalPosition = RECT{0, 0, 1600, 900};
  ASSERT_EQ(WindowSet_MakeDefault(&set, placement, screen), S_OK);
  EXPECT_EQ(set.placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  const RECT expected{80, 80, 1280 - 160, 1024 - 160};
  EXPECT_TRUE(EqualRect(&set.placement.rcNormalPosition, &expected));
  // A source width of zero cannot give a ratio and is refused, as is a null set.
  EXPECT_EQ(WindowSet_ScaleToScreen(&set, 0, 1050, screen), E_INVALIDARG);
  EXPECT_EQ(WindowSet_ScaleToScreen(nullptr, 1680, 1050, screen), E_INVALIDARG);
}

// Gives the layout tests a real frame with separate settings, and helpers to write layout files of
// any version and to compare files byte by byte.
class WindowLayoutTest : public framefixture::FrameOwnSettingsTest {
 protected:
  WindowLayoutTest() : FrameOwnSettingsTest(kWindowSetProduct, kWindowSetVersion) {}
  // The recent-files list is held in memory apart from the store. The base class has to put the
  // former store back first; a load before that would read the test's own list again.
  void TearDown() override {
    FrameOwnSettingsTest::TearDown();
    RecentFiles_Load();  // the list of the store in use again
  }
  DockManager* Docks() { return Frame_GetContext()->docks; }
  // A layout file of any version and record, written as the program writes them.
  std::wstring WriteLayout(const wchar_t* name, int32_t version, const void* record, DWORD size, bool workArea = true) {
    const std::wstring path = TempPath(name);
    CXMLPrefs prefs;
    // The checks here are EXPECT and not ASSERT because the function returns a value, and a fatal
    // check can only be used in a function that returns void.
    EXPECT_EQ(prefs.Init(path.c_str()), S_OK);
    EXPECT_EQ(prefs.SetPrefBinary(L"WindowLayout", record, size), S_OK);
    EXPECT_EQ(prefs.SetPref(L"WindowLayoutVersion", version), S_OK);
    // Without a stored width and height the reader has to fall back on the current work area, and
    // one caller leaves them out to test that.
    if (workArea) {
      EXPECT_EQ(prefs.SetPref(L"width", 1280), S_OK);
      EXPECT_EQ(prefs.SetPref(L"height", 1000), S_OK);
    }
    EXPECT_EQ(prefs.Flush(), S_OK);
    return path;
  }
  // Binary mode keeps line ends as they are, so two files compare equal only when their bytes do.
  // A file that cannot be opened gives an empty string.
  static std::string FileBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(WindowLayoutTest, LayoutFilesReadBackAndRefuseWhatTheyCannotHold) {
  WindowSet set{};
  set.entries[3] = WindowSetEntry{CMD_VIEW_MIXER, kDockStateDocked, 0x5, DockWordB(1, 0, 0, true), 126, 320, 1, 1, 200, 300};
  const std::wstring six = WriteLayout(L"six.TavroWindowLayout", 6, &set, sizeof(set), false);
  int32_t version = 0, width = 0, height = 0;
  WindowSet read{};
  DWORD stored = 0;
  ASSERT_EQ(WindowLayouts_ReadFile(six.c_str(), &version, &width, &height, &read, sizeof(read), &stored), S_OK);
  EXPECT_EQ(version, 6);
  EXPECT_EQ(stored, sizeof(WindowSet));
  EXPECT_EQ(std::memcmp(&read, &set, sizeof(set)), 0);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(width, work.right - work.left) << "no stored work area: the current one";
  EXPECT_EQ(height, work.bottom - work.top);

  // Version 3 of its own size converts; of another size it is refused with the kernel's text.
  std::vector<uint8_t> three(1112, 0);
  const WindowSetEntry mixer{CMD_VIEW_MIXER, kDockStateDocked, 0x5, DockWordB(1, 0, 0, true), 126, 320, 1, 1, 200, 300};
  // Entry 3 of a version 3 record lies after the header, ten rectangles and the reserved word: 68
  // + 160 + 4 + 3 x 40 = byte 352. After the conversion it must still be entry 3.
  std::memcpy(&three[68 + 10 * 16 + 4 + 3 * 40], &mixer, sizeof(mixer));
  const std::wstring v3 = WriteLayout(L"three.TavroWindowLayout", 3, three.data(), 1112);
  ASSERT_EQ(Frame_ReadLayoutFile(&read, v3.c_str(), false), S_OK);
  // The command is checked as a plain number because layout files store it: giving the mixer's
  // command another value would break the files users already have. Entry 21 is the first one that
  // version 3 does not store, so it must be empty.
  EXPECT_EQ(read.entries[3].command, 32221u);
  EXPECT_EQ(read.entries[21].command, 0u);
  const std::wstring badThree = WriteLayout(L"bad three.TavroWindowLayout", 3, &set, sizeof(set));
  EXPECT_EQ(Frame_ReadLayoutFile(&read, badThree.c_str(), false), kWindowSetBadSize);
  boxes.clear();
  // The load tells the user about the failure itself and still returns S_OK, so the error box is
  // the sign of failure here, not the result.
  EXPECT_EQ(Frame_LoadLayoutFile(Frame_GetContext(), badThree.c_str(), false), S_OK);
  EXPECT_EQ(boxes.size(), 1u);

  // A newer version neither reads nor loads.
  const std::wstring seven = WriteLayout(L"seven.TavroWindowLayout", 7, &set, sizeof(set));
  EXPECT_EQ(WindowLayouts_ReadFile(seven.c_str(), &version, &width, &height, &read, sizeof(read), &stored),
            kWindowSetBadVersion);
  // A refused read must also report no stored bytes, so the size from the earlier successful read
  // cannot be taken for this file's.
  EXPECT_EQ(stored, 0u);
  questions.clear();
  EXPECT_EQ(Frame_LoadLayoutFile(Frame_GetContext(), seven.c_str(), false), S_OK);
  // A newer version is told through the message hook that records string ids, not through an error
  // box as for the damaged record above.
  EXPECT_EQ(questions, std::vector<UINT>{kLayoutStringNewerVersion});

  // Missing files, an empty name and files that are not layouts.
  const std::wstring missing = tempFolder + L"missing.TavroWindowLayout";
  EXPECT_EQ(WindowLayouts_GetFileVersion(missing.c_str(), &version), QZ_E_FILEMISSING);
  EXPECT_EQ(WindowLayouts_GetFileVersion(L"", &version), QZ_E_EMPTYNAME);
  EXPECT_EQ(WindowLayouts_GetFileVersion(six.c_str(), nullptr), E_INVALIDARG);
  const std::wstring garbage = TempPath(L"garbage.TavroWindowLayout");
  // Two faults at once: the binary value is not hex digits and the root element is not closed.
  std::ofstream(garbage.c_str(), std::ios::binary) << "<Prefs><Pref Name=\"WindowLayout\" Type=\"Binary\">zz</Pref>";
  EXPECT_TRUE(FAILED(WindowLayouts_ReadFile(garbage.c_str(), &version, &width, &height, &read, sizeof(read), &stored)));
  const std::wstring noVersion = TempPath(L"no version.TavroWindowLayout");
  std::ofstream(noVersion.c_str(), std::ios::binary) << "<Prefs><Pref Name=\"WindowLayout\" Type=\"Binary\">00</Pref></Prefs>";
  // A well-formed file with a record but no version counts as one of bad size, a result apart from
  // those for a missing file and an empty name.
  EXPECT_EQ(WindowLayouts_GetFileVersion(noVersion.c_str(), &version), kWindowSetBadSize);
  // Slot 10 is past the last slot and is an argument error. Slot 0 is valid but has no file yet,
  // so it answers as a missing file does.
  EXPECT_EQ(WindowLayouts_ReadSlot(10, &read, sizeof(read), &stored), E_INVALIDARG);
  EXPECT_EQ(WindowLayouts_ReadSlot(0, &read, sizeof(read), &stored), QZ_E_FILEMISSING);
}

// Seeded mutations of a real layout file: each is refused or read into a set
// the docks take only when it is sound, and what was read, written as the
// program writes layouts, reads back and writes again to the same bytes.
TEST_F(WindowLayoutTest, MutatedLayoutFilesAreRefusedOrReadToAStableForm) {
  WindowSet set{};
  set.entries[3] = WindowSetEntry{CMD_VIEW_MIXER, kDockStateDocked, 0x5, DockWordB(1, 0, 0, true), 126, 320, 1, 1, 200, 300};
  const std::wstring real = WriteLayout(L"real.TavroWindowLayout", 6, &set, sizeof(set));
  const std::string text = FileBytes(real);
  const std::vector<uint8_t> good(text.begin(), text.end());
  const std::wstring mutated = TempPath(L"mutated.TavroWindowLayout");
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 20000;
#else
  const unsigned seeds = 300;
#endif
  // The record's bytes are hex digits: odd seeds damage the file's structure,
  // even ones change digits of the record to other digits (its values).
  const size_t recordAt = text.find('>', text.find("\"WindowLayout\"")) + 1;
  // The quotes in the searched name keep the search from stopping at WindowLayoutVersion. The
  // range runs from just after the tag's closing bracket to the next opening one, which is the
  // record's hex text.
  const size_t recordEnd = text.find('<', recordAt);
  // An empty range would make the remainder in the digit edits below a division by zero.
  ASSERT_LT(recordAt, recordEnd);
  // With the table, the seeds of the long table that found a fault: 2117
  // leaves an attribute name of thousands of digits without its value.
  std::vector<unsigned> table;
  for (unsigned seed = 1; seed <= seeds; ++seed) table.push_back(seed);
  // Seed 2117 is odd, so it takes the branch that damages the file's structure.
  table.push_back(2117);
  int taken = 0;
  for (unsigned seed : table) {
    std::vector<uint8_t> bytes = good;
    if (seed % 2) {
      bytes = test_mutation::Mutate(good, seed);
    } else {
      // The generator starts from the seed, so a failing seed can be run again alone with the same
      // one to six edits. Every digit is replaced by a hex digit and the length stays the same, so
      // the file still parses and the damage reaches the record's values.
      std::mt19937 rng(seed);
      for (int edits = 1 + static_cast<int>(rng() % 6); edits > 0; --edits)
        bytes[recordAt + rng() % (recordEnd - recordAt)] = static_cast<uint8_t>("0123456789ABCDEF"[rng() % 16]);
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read below. Truncating drops the tail of a longer file left by the seed before.
    std::ofstream(mutated.c_str(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    WindowSet read{};
    HRESULT hr = E_FAIL;
    const test_mutation::ReadCost cost =
        test_mutation::MeasureRead([&] { hr = Frame_ReadLayoutFile(&read, mutated.c_str(), false); });
    // The cost of the read is held against the size of the file, so a small damaged file must not
    // cause a large allocation or a long run. This applies to refused files too.
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size())) << "seed " << seed;
    if (FAILED(hr)) continue;
    if (!WindowSet_IsSound(read)) {
      // The docks refuse it as the program would apply it.
      EXPECT_EQ(WindowSet_ApplyDocks(Docks(), read), kDockLayoutDamaged) << "seed " << seed;
      continue;
    }
    ++taken;
    // The first rewrite is compared with a second one and not with the mutated file, whose text
    // may be laid out differently while holding the same values.
    const std::wstring first = WriteLayout(L"first.TavroWindowLayout", 6, &read, sizeof(read));
    WindowSet again{};
    ASSERT_EQ(Frame_ReadLayoutFile(&again, first.c_str(), false), S_OK) << "seed " << seed;
    const std::wstring second = WriteLayout(L"second.TavroWindowLayout", 6, &again, sizeof(again));
    EXPECT_EQ(FileBytes(first), FileBytes(second)) << "seed " << seed;
    // EXPECT lets the loop go on, so this stops at the first bad seed instead of repeating the
    // failure for hundreds more.
    if (::testing::Test::HasFailure()) return;
  }
  // If every mutation were refused, the round trip above would not have run at all and the test
  // would pass without testing it.
  EXPECT_GT(taken, 0) << "no mutated layout was read whole";
}

TEST_F(WindowLayoutTest, SavingOverAnOlderLayoutAsksTwiceAndNoLeavesItUntouched) {
  std::vector<uint8_t> four(1168, 0);
  const std::wstring path = WriteLayout(L"four.TavroWindowLayout", 4, four.data(), 1168);
  ASSERT_EQ(WindowLayouts_SetSlotPath(2, path.c_str()), S_OK);
  const std::string before = FileBytes(path);
  // Two ways to say no: at the question about the older version, or yes there and no at the
  // overwrite question. The file's bytes must be the same after both.
  for (const std::vector<int>& given : {std::vector<int>{IDNO}, std::vector<int>{IDYES, IDNO}}) {
    questions.clear();
    answers = given;
    EXPECT_EQ(Frame_SaveLayoutSlot(Frame_GetContext(), 2), S_OK);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(questions.front(), kLayoutStringOlderVersion);
  }
  // The list is cleared at the start of each round, so this sees the second round alone and fixes
  // the order of the two questions.
  EXPECT_EQ(questions, (std::vector<UINT>{kLayoutStringOlderVersion, kLayoutStringOverwrite}));
  EXPECT_EQ(WindowLayouts_GetSelected(), -1);
  answers = {IDYES, IDYES};
  EXPECT_EQ(Frame_SaveLayoutSlot(Frame_GetContext(), 2), S_OK);
  int32_t version = 0;
  ASSERT_EQ(WindowLayouts_GetSlotVersion(2, &version), S_OK);
  // After two yeses the file is written in the current form: version 4 has become 6, and the slot
  // is now the selected one.
  EXPECT_EQ(version, 6);
  EXPECT_EQ(WindowLayouts_GetSelected(), 2);
  EXPECT_FALSE(Frame_IsLayoutSlotChanged(Frame_GetContext(), 2));
  // A slot number past the end is an error for saving and loading alike, while loading the empty
  // slot 5 gives S_FALSE: nothing to do, but no failure.
  EXPECT_EQ(Frame_SaveLayoutSlot(Frame_GetContext(), 10), E_UNEXPECTED);
  EXPECT_EQ(Frame_LoadLayoutSlot(Frame_GetContext(), 10), E_UNEXPECTED);
  EXPECT_EQ(Frame_LoadLayoutSlot(Frame_GetContext(), 5), S_FALSE);
}

// Saving into an empty slot by its key command, changing the windows by their
// View commands, then loading the slot back, all through WM_COMMAND.
TEST_F(WindowLayoutTest, SlotCommandsSaveAndRestoreTheArrangement) {
  layoutPath = tempFolder + L"My Layout.TavroWindowLayout";
  createdFiles.push_back(layoutPath);
  EXPECT_EQ(Send(kLayoutCommandSaveSlotFirst + 3).result, S_OK);
  // The slot has no path yet, so the command asks for a name; the fixture notes the slot it was
  // asked for and answers with layoutPath.
  EXPECT_EQ(namedSlots, std::vector<int>{3});
  EXPECT_EQ(WindowLayouts_GetSlotPath(3), layoutPath);
  EXPECT_EQ(WindowLayouts_GetSelected(), 3);
  // The arrangement is captured by value before any window changes, to be compared with what the
  // slot brings back.
  const DockLayoutTree saved = DockLayout_Capture(Docks());
  ASSERT_NE(DockManager_FindKind(Docks(), 3), nullptr);

  EXPECT_EQ(Send(CMD_VIEW_MIXER).result, S_OK);  // View.Mixer closes the mixer
  EXPECT_EQ(DockManager_FindKind(Docks(), 3), nullptr);
  EXPECT_EQ(Send(CMD_VIEW_PLUG_IN_MANAGER).result, S_OK);  // View.Plug-InManager opens a floating window
  ASSERT_NE(DockManager_FindKind(Docks(), 10), nullptr);
  EXPECT_FALSE(DockWindow_IsDocked(DockManager_FindKind(Docks(), 10)));
  EXPECT_TRUE(Frame_IsLayoutSlotChanged(Frame_GetContext(), 3));

  // The layouts menu marks the changed selected slot and checks it.
  HMENU menu = LoadMenuW(g_appState.instance, MAKEINTRESOURCEW(kMainMenuResource));
  ASSERT_NE(menu, nullptr);
  HMENU view = GetSubMenu(menu, 2);
  HMENU layouts = nullptr;
  // The layouts submenu is found by its class and not by its position, so items added to the View
  // menu do not break the test.
  for (int i = 0; i < GetMenuItemCount(view) && !layouts; ++i) {
    HMENU sub = GetSubMenu(view, i);
    if (Menu_ClassifyPopup(sub) == MENUCLASS_WINDOW_LAYOUTS) layouts = sub;
  }
  ASSERT_NE(layouts, nullptr);
  // The frame fills in texts, checks and graying when a popup is about to open. This menu is not
  // shown, so the message is sent by hand, and again after each change that should show in it.
  SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(layouts), 0);
  // An item's text without the keys the menu shows after it.
  auto itemText = [&](UINT id) {
    wchar_t text[300] = {};
    GetMenuStringW(layouts, id, text, 300, MF_BYCOMMAND);
    std::wstring label(text);
    // Without a backspace character find gives npos, and substr then returns the whole text.
    return label.substr(0, label.find(L'\b'));
  };
  // GetMenuState returns all bits set for an item that does not exist, which would pass a test for
  // a set flag. Each such test below therefore follows a text check that proves the item is there.
  auto state = [&](UINT id) { return GetMenuState(layouts, id, MF_BYCOMMAND); };
  EXPECT_EQ(itemText(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_3), L"&3 My Layout *");
  EXPECT_TRUE(state(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_3) & MF_CHECKED);
  EXPECT_EQ(itemText(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_0), L"&0 (empty)");
  EXPECT_TRUE(state(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_0) & MF_GRAYED);
  EXPECT_FALSE(state(kLayoutCommandSaveCurrent) & MF_GRAYED);
  // The shipped layouts lie beside the test program as beside tavro.exe; one
  // whose file is gone is grayed and says so.
  EXPECT_EQ(itemText(CMD_VIEW_WINDOW_LAYOUTS_LOAD_AUDIO_MIXING), L"Audio &Mixing");
  EXPECT_FALSE(state(CMD_VIEW_WINDOW_LAYOUTS_LOAD_AUDIO_MIXING) & MF_GRAYED);
  wchar_t shipped[MAX_PATH] = {};
  ASSERT_TRUE(WindowLayouts_GetBuiltInPath(0, shipped, MAX_PATH));
  // The shipped file is renamed and not deleted, since later tests and runs need it. The checks up
  // to the move back are all EXPECT, so a failing one does not leave the file aside.
  const std::wstring aside = std::wstring(shipped) + L".aside";
  ASSERT_TRUE(MoveFileW(shipped, aside.c_str()));
  SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(layouts), 0);
  EXPECT_NE(itemText(CMD_VIEW_WINDOW_LAYOUTS_LOAD_AUDIO_MIXING).find(L"could not be found"), std::wstring::npos);
  EXPECT_TRUE(state(CMD_VIEW_WINDOW_LAYOUTS_LOAD_AUDIO_MIXING) & MF_GRAYED);
  EXPECT_FALSE(state(CMD_VIEW_WINDOW_LAYOUTS_LOAD_COLOR_CORRECTION) & MF_GRAYED);
  ASSERT_TRUE(MoveFileW(aside.c_str(), shipped));
  // View items are checked by their open windows.
  SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 2);
  EXPECT_TRUE(GetMenuState(view, CMD_VIEW_PLUG_IN_MANAGER, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(view, CMD_VIEW_MIXER, MF_BYCOMMAND) & MF_CHECKED);

  EXPECT_EQ(Send(kLayoutCommandLoadSlotFirst + 3).result, S_OK);
  // Loading brings back the mixer, closes the Plug-In Manager, which was not open at the save, and
  // clears the changed mark.
  EXPECT_EQ(DockLayout_Capture(Docks()), saved);
  EXPECT_EQ(DockManager_FindKind(Docks(), 10), nullptr);
  EXPECT_FALSE(Frame_IsLayoutSlotChanged(Frame_GetContext(), 3));
  SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(layouts), 0);
  EXPECT_EQ(itemText(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_3), L"&3 My Layout");

  // Save Layout (the selected slot) asks before overwriting; the default layout deselects.
  questions.clear();
  // One answer is enough here: the slot's file is already of the current version, so the question
  // about an older one does not come up.
  answers = {IDYES};
  EXPECT_EQ(Send(kLayoutCommandSaveCurrent).result, S_OK);
  EXPECT_EQ(questions, std::vector<UINT>{kLayoutStringOverwrite});
  EXPECT_EQ(Send(kLayoutCommandLoadDefault).result, S_OK);
  EXPECT_EQ(WindowLayouts_GetSelected(), -1);
  // With no layout selected a reload has nothing to load and returns 1, a success code that is not
  // S_OK.
  EXPECT_EQ(Send(kLayoutCommandReloadSelected).result, 1);
  // The menu was loaded by the test and belongs to no window, so nothing else would free it.
  DestroyMenu(menu);
}

TEST_F(WindowLayoutTest, AToolWindowClosedAndReopenedReturnsToItsColumn) {
  DockWindow* trimmer = DockManager_FindKind(Docks(), 2);
  ASSERT_NE(trimmer, nullptr);
  ASSERT_TRUE(DockWindow_IsDocked(trimmer));
  const DockLayoutTree before = DockLayout_Capture(Docks());
  EXPECT_EQ(Send(CMD_VIEW_TRIMMER).result, S_OK);
  EXPECT_EQ(DockManager_FindKind(Docks(), 2), nullptr);
  EXPECT_EQ(Send(CMD_VIEW_TRIMMER).result, S_OK);
  // The window is looked up again by its kind because the first pointer belonged to the window
  // that was closed.
  ASSERT_NE(DockManager_FindKind(Docks(), 2), nullptr);
  EXPECT_TRUE(DockWindow_IsDocked(DockManager_FindKind(Docks(), 2)));
  EXPECT_EQ(DockLayout_Capture(Docks()).columns.size(), before.columns.size());
}

// Both layout dialogs take the skin's look when they open: their edit boxes
// and lists draw on the skin's window brush while skinned dialogs are on.
TEST_F(WindowLayoutTest, BothLayoutDialogsTakeTheSkinsLook) {
  // The look has to be installed before the loop's list is built, because that list creates both
  // dialogs at once and they take their look as they open.
  FakeSkinLook look;
  look.SkinAll();
  CQzScopedSkinLook installed(&look);
  struct Dialog {
    const char* what;
    HWND window;
    int edit;
    int list;
  };
  for (const Dialog& d : {Dialog{"Save Layout As", WindowLayouts_CreateNameSlotDialog(frame, -1), kLayoutNameEdit, 0},
                          Dialog{"Organize Layouts", WindowLayouts_CreateOrganizeDialog(frame, Frame_GetContext()),
                                 kOrganizeFolderEdit, kOrganizeFileList}}) {
    SCOPED_TRACE(d.what);
    ASSERT_NE(d.window, nullptr);
    HDC dc = GetDC(d.window);
    // Windows sends this message to a parent to get the brush for an edit box. Sending it directly
    // tests the dialog's answer without any painting; the result is the brush handle itself.
    const LRESULT edit = SendMessageW(d.window, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                      reinterpret_cast<LPARAM>(GetDlgItem(d.window, d.edit)));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(edit), look.Brush(COLOR_WINDOW));
    // A list id of 0 marks the dialog that has no list box.
    if (d.list) {
      const LRESULT list = SendMessageW(d.window, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                        reinterpret_cast<LPARAM>(GetDlgItem(d.window, d.list)));
      EXPECT_EQ(reinterpret_cast<HBRUSH>(list), look.Brush(COLOR_WINDOW));
    }
    ReleaseDC(d.window, dc);
    DestroyWindow(d.window);
  }
}

// The Save Layout As dialog driven by its controls' messages.
TEST_F(WindowLayoutTest, SaveLayoutAsProposesASlotAndChecksTheName) {
  auto open = [&](int slot) {
    HWND dialog = WindowLayouts_CreateNameSlotDialog(frame, slot);
    EXPECT_NE(dialog, nullptr);
    return dialog;
  };
  auto selection = [](HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, kLayoutShortcutCombo, CB_GETCURSEL, 0, 0));
  };
  // Every slot but 4 gets a path, so the first empty one is in the middle and a dialog that simply
  // proposed 0 or the last would fail. The files need not exist: the labels come from the paths
  // alone.
  for (int n = 0; n < kLayoutSlotCount; ++n) {
    if (n != 4) WindowLayouts_SetSlotPath(n, (tempFolder + L"L" + std::to_wstring(n) + L".TavroWindowLayout").c_str());
  }
  HWND dialog = open(-1);
  EXPECT_EQ(selection(dialog), 4) << "the first empty slot";
  wchar_t label[64] = {};
  SendDlgItemMessageW(dialog, kLayoutShortcutCombo, CB_GETLBTEXT, 4, reinterpret_cast<LPARAM>(label));
  EXPECT_STREQ(label, L"4 (empty)");
  SendDlgItemMessageW(dialog, kLayoutShortcutCombo, CB_GETLBTEXT, 7, reinterpret_cast<LPARAM>(label));
  EXPECT_STREQ(label, L"7 L7");
  DestroyWindow(dialog);
  WindowLayouts_SetSlotPath(4, (tempFolder + L"L4.TavroWindowLayout").c_str());
  dialog = open(-1);
  EXPECT_EQ(selection(dialog), 0) << "all used: slot 0";
  DestroyWindow(dialog);

  dialog = open(6);
  // A slot given by the caller is taken even though it is in use; the search for an empty one is
  // for -1.
  EXPECT_EQ(selection(dialog), 6);
  SetDlgItemTextW(dialog, kLayoutFolderEdit, tempFolder.c_str());
  // An empty name and names with a colon, a question mark or a slash, which Windows does not allow
  // in file names. Each must give exactly one message and leave the dialog waiting.
  for (const wchar_t* bad : {L"", L"a:b", L"what?", L"x/y"}) {
    questions.clear();
    SetDlgItemTextW(dialog, kLayoutNameEdit, bad);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    EXPECT_EQ(questions, std::vector<UINT>{kLayoutStringInvalidName}) << bad;
    EXPECT_EQ(WindowLayouts_DialogResult(dialog), 0) << "the dialog stays open";
  }
  HWND name = GetDlgItem(dialog, kLayoutNameEdit);
  SetWindowTextW(name, L"");
  // The name is typed one character at a time, so it goes through the edit box's own input,
  // including a letter outside ASCII.
  for (wchar_t c : std::wstring(L"Edit \u00e9")) SendMessageW(name, WM_CHAR, c, 1);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  EXPECT_EQ(WindowLayouts_DialogResult(dialog), IDOK);
  // The dialog joins the folder and the typed name and adds the extension itself.
  EXPECT_EQ(WindowLayouts_GetSlotPath(6), tempFolder + L"Edit \u00e9.TavroWindowLayout");
  EXPECT_EQ(WindowLayouts_GetSelected(), 6);
  // A finished dialog keeps its window so that its result can be read, which is why each one is
  // destroyed by hand and only after the checks on it.
  DestroyWindow(dialog);

  dialog = open(1);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(WindowLayouts_DialogResult(dialog), IDCANCEL);
  EXPECT_EQ(WindowLayouts_GetSlotPath(1), tempFolder + L"L1.TavroWindowLayout");
  DestroyWindow(dialog);
}

// View.Next and View.Prev walk the focus through the open tool windows in
// kind order, with the timeline before the first and after the last.
TEST_F(WindowLayoutTest, NextAndPreviousWindowWalkTheOpenKindsAndTheTimeline) {
  FrameContext* context = Frame_GetContext();
  ASSERT_NE(context->mainPane, nullptr);
  while (!Docks()->windows.empty()) DestroyWindow(Docks()->windows.back()->window);
  // The loop above has closed every tool window, so these three are the only stops. The gaps
  // between 2, 5 and 9 show that the walk skips kinds that are not open.
  for (int kind : {2, 5, 9}) ASSERT_NE(DockManager_OpenKind(Docks(), kind, RECT{100, 100, 400, 300}), nullptr);
  // Gives 0 for the timeline, the kind of the tool window that holds the focus, or -1 when it is
  // elsewhere. The focus often sits on a child control, so children count as their window.
  auto focusedKind = [&]() {
    HWND focus = GetFocus();
    if (focus == context->mainPane || IsChild(context->mainPane, focus)) return 0;
    for (const DockWindow* w : Docks()->windows) {
      if (w->window == focus || IsChild(w->window, focus)) return static_cast<int>(w->kind);
    }
    return -1;
  };
  SetFocus(context->mainPane);
  struct Step {
    UINT command;
    int kind;
  };
  // Forward from the timeline goes 2, 5, 9 and round to the timeline; backward from there goes 9,
  // 5, 2 and round again, so both ends are crossed in each direction.
  const Step steps[] = {{CMD_VIEW_NEXT, 2}, {CMD_VIEW_NEXT, 5}, {CMD_VIEW_NEXT, 9}, {CMD_VIEW_NEXT, 0}, {CMD_VIEW_PREV, 9}, {CMD_VIEW_PREV, 5}, {CMD_VIEW_PREV, 2}, {CMD_VIEW_PREV, 0}};
  for (const Step& step : steps) {
    EXPECT_EQ(Send(step.command).result, S_OK);
    EXPECT_EQ(focusedKind(), step.kind) << "step " << (&step - steps);
  }
}

// The Organize Layouts dialog as a user works it: clicks on the two lists'
// items and on its buttons (a disabled button does nothing), then OK or Cancel.
TEST_F(WindowLayoutTest, OrganizeLayoutsAssignsMovesAndRemovesSlotsOnlyOnOk) {
  WindowSet set{};
  WindowSet_MakeDefault(&set, WINDOWPLACEMENT{sizeof(WINDOWPLACEMENT)}, WindowSet_CurrentScreen());
  const std::wstring alpha = WriteLayout(L"Alpha.TavroWindowLayout", 6, &set, sizeof(set));
  const std::wstring beta = WriteLayout(L"Beta \u00e9.TavroWindowLayout", 6, &set, sizeof(set));
  // The record is the same sound one as in the other two files and only the version number is
  // newer, so a refusal can come from nothing else.
  const std::wstring newer = WriteLayout(L"Gamma.TavroWindowLayout", 7, &set, sizeof(set));
  ASSERT_EQ(QzSetMetricString(key, kLastOrganizeLayoutsDirMetric, tempFolder.c_str()), S_OK);
  WindowLayouts_SetSlotPath(0, beta.c_str());
  WindowLayouts_SetSelected(0);

  // Declared before the helpers, which capture it by reference, so the same helpers work on the
  // second dialog opened further down.
  HWND dialog = nullptr;
  auto clickItem = [&](int list, int index) {
    HWND box = GetDlgItem(dialog, list);
    RECT item{};
    ASSERT_NE(SendMessageW(box, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)), LB_ERR);
    // Two pixels inside the item's corner, in the list's own client coordinates as mouse messages
    // expect.
    const LPARAM at = MAKELPARAM(item.left + 2, item.top + 2);
    SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(box, WM_LBUTTONUP, 0, at);
  };
  auto press = [&](int button) { SendDlgItemMessageW(dialog, button, BM_CLICK, 0, 0); };
  auto selection = [&](int list) { return static_cast<int>(SendDlgItemMessageW(dialog, list, LB_GETCURSEL, 0, 0)); };
  auto label = [&](int list, int index) {
    wchar_t text[MAX_PATH] = {};
    SendDlgItemMessageW(dialog, list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
    return std::wstring(text);
  };
  auto enabled = [&](int button) { return IsWindowEnabled(GetDlgItem(dialog, button)) != FALSE; };

  dialog = WindowLayouts_CreateOrganizeDialog(frame, Frame_GetContext());
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOWNOACTIVATE);
  // All three files are listed, including the newer one; it is refused when it is assigned, not
  // hidden.
  ASSERT_EQ(SendDlgItemMessageW(dialog, kOrganizeFileList, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(label(kOrganizeFileList, 0), L"Alpha");
  EXPECT_EQ(label(kOrganizeFileList, 2), L"Gamma");
  EXPECT_EQ(selection(kOrganizeFileList), 0);
  EXPECT_EQ(selection(kOrganizeSlotList), 1) << "the first empty slot";
  EXPECT_EQ(label(kOrganizeSlotList, 0), L"0 Beta \u00e9");
  EXPECT_FALSE(enabled(kOrganizeRemoveButton)) << "an empty slot";

  // Uses the selections the dialog opened with: file 0 and slot 1, since slot 0 already holds
  // Beta.
  press(kOrganizeAssignButton);  // Alpha into slot 1
  EXPECT_EQ(label(kOrganizeSlotList, 1), L"1 Alpha");
  EXPECT_EQ(selection(kOrganizeSlotList), 2) << "on to the next empty slot";
  EXPECT_EQ(selection(kOrganizeFileList), 1) << "and the next file";

  questions.clear();
  clickItem(kOrganizeFileList, 2);
  press(kOrganizeAssignButton);  // a layout of a newer version
  EXPECT_EQ(questions, std::vector<UINT>{kLayoutStringNewerVersion});
  EXPECT_EQ(label(kOrganizeSlotList, 2), L"2 (empty)");

  questions.clear();
  clickItem(kOrganizeFileList, 0);
  press(kOrganizeDeleteButton);  // Alpha is in a slot of the working copy
  // Alpha is in slot 1 only within the dialog and not yet stored, and that alone must keep its
  // file from being deleted.
  EXPECT_EQ(questions, std::vector<UINT>{kOrganizeStringCannotDelete});
  EXPECT_EQ(GetFileAttributesW(alpha.c_str()) != INVALID_FILE_ATTRIBUTES, true);

  clickItem(kOrganizeSlotList, 0);
  EXPECT_FALSE(enabled(kOrganizeUpButton));
  press(kOrganizeUpButton);  // disabled: nothing moves
  EXPECT_EQ(label(kOrganizeSlotList, 0), L"0 Beta \u00e9");
  clickItem(kOrganizeSlotList, 1);
  // Moving up swaps two neighbours: Alpha goes from slot 1 to 0 and Beta from 0 to 1, and neither
  // is lost.
  press(kOrganizeUpButton);
  EXPECT_EQ(label(kOrganizeSlotList, 0), L"0 Alpha");
  EXPECT_EQ(label(kOrganizeSlotList, 1), L"1 Beta \u00e9");
  EXPECT_EQ(selection(kOrganizeSlotList), 0) << "the moved slot stays selected";
  press(kOrganizeRemoveButton);
  EXPECT_EQ(label(kOrganizeSlotList, 0), L"0 (empty)");
  EXPECT_EQ(selection(kOrganizeSlotList), 1) << "on to the next used slot";

  press(IDCANCEL);
  EXPECT_EQ(WindowLayouts_OrganizeResult(dialog), IDCANCEL);
  // The dialog changed its own copy of the slots, so after Cancel Beta is still in slot 0 and slot
  // 1 is still empty.
  EXPECT_EQ(WindowLayouts_GetSlotPath(0), beta) << "Cancel keeps the slots";
  EXPECT_TRUE(WindowLayouts_GetSlotPath(1).empty());
  EXPECT_EQ(WindowLayouts_GetSelected(), 0);
  DestroyWindow(dialog);

  dialog = WindowLayouts_CreateOrganizeDialog(frame, Frame_GetContext());
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOWNOACTIVATE);
  // Both lists are clicked before each assignment, because an assignment moves both selections on
  // by itself.
  clickItem(kOrganizeSlotList, 0);
  clickItem(kOrganizeFileList, 0);
  press(kOrganizeAssignButton);  // Alpha replaces Beta in slot 0
  clickItem(kOrganizeSlotList, 3);
  clickItem(kOrganizeFileList, 1);
  press(kOrganizeAssignButton);  // Beta into slot 3
  questions.clear();
  answers = {IDYES};
  clickItem(kOrganizeFileList, 2);
  press(kOrganizeDeleteButton);  // Gamma is in no slot: it goes
  EXPECT_EQ(questions.size(), 1u);
  // Deleting takes effect at once, before OK is pressed; unlike the slot changes, Cancel could not
  // bring the file back.
  EXPECT_EQ(GetFileAttributesW(newer.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(SendDlgItemMessageW(dialog, kOrganizeFileList, LB_GETCOUNT, 0, 0), 2);
  press(IDOK);
  EXPECT_EQ(WindowLayouts_OrganizeResult(dialog), IDOK);
  EXPECT_EQ(WindowLayouts_GetSlotPath(0), alpha);
  EXPECT_EQ(WindowLayouts_GetSlotPath(3), beta);
  // Beta was selected in slot 0 and now sits in slot 3. The selection goes with the file, so it
  // does not pass to Alpha, which took over slot 0.
  EXPECT_EQ(WindowLayouts_GetSelected(), 3) << "the selected layout followed its file";
  wchar_t folder[MAX_PATH] = {};
  QzGetMetricStringEx(key, kLastOrganizeLayoutsDirMetric, folder, MAX_PATH, L"");
  EXPECT_EQ(std::wstring(folder), tempFolder);
  DestroyWindow(dialog);

  // The View menu's command runs the dialog.
  const int shown = organizeDialogs;
  Send(CMD_VIEW_WINDOW_LAYOUTS_ORGANIZE);
  EXPECT_EQ(organizeDialogs, shown + 1);
}

}  // namespace

namespace {

using RecentFilesTest = WindowLayoutTest;

// The File menu's entries as the recent-files preferences ask.
struct RecentMenuPrefs {
  // The old values are saved in the initialiser list, before the body overwrites them, and the
  // destructor puts them back even when a failed ASSERT leaves the test early. Each object
  // therefore needs a scope as long as its preferences should hold.
  RecentMenuPrefs(int32_t enabled, uint32_t count, int32_t fullPaths)
      : enabled_(g_appPrefs.general.enableRecentFilesMenu), count_(g_appPrefs.startup.maxRecentFiles),
        fullPaths_(g_appPrefs.general.showFullPathsForRecentFiles) {
    g_appPrefs.general.enableRecentFilesMenu = enabled;
    g_appPrefs.startup.maxRecentFiles = count;
    g_appPrefs.general.showFullPathsForRecentFiles = fullPaths;
  }
  ~RecentMenuPrefs() {
    g_appPrefs.general.enableRecentFilesMenu = enabled_;
    g_appPrefs.startup.maxRecentFiles = count_;
    g_appPrefs.general.showFullPathsForRecentFiles = fullPaths_;
  }
  int32_t enabled_;
  uint32_t count_;
  int32_t fullPaths_;
};

TEST_F(RecentFilesTest, TheMenuShowsWhatThePreferencesAsk) {
  RecentFiles_Load();
  // The newest file goes first, so after these five calls the list runs from 4.tav down to 0.tav.
  for (int i = 0; i < 5; ++i) RecentFiles_Add(frame, (L"C:\\p\\" + std::to_wstring(i) + L".tav").c_str());
  HMENU file = GetSubMenu(GetMenu(frame), 0);
  ASSERT_NE(file, nullptr);
  auto entries = [&]() {
    // The entries follow the preferences when the File menu opens, so the message comes before
    // every reading; ids without an item give length 0 and are left out.
    SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    std::vector<std::wstring> texts;
    for (UINT id = kRecentFilesFirstCommand; id < kRecentFilesFirstCommand + kRecentFilesMax; ++id) {
      wchar_t text[600] = {};
      if (GetMenuStringW(file, id, text, 600, MF_BYCOMMAND) > 0) texts.emplace_back(text);
    }
    return texts;
  };
  {
    RecentMenuPrefs prefs(1, 3, 0);
    // Five files are in the list but the limit is three, so the three newest appear, numbered from
    // 1 and without their folders.
    EXPECT_EQ(entries(), (std::vector<std::wstring>{L"&1 4.tav", L"&2 3.tav", L"&3 2.tav"}));
  }
  {
    RecentMenuPrefs prefs(1, 9, 1);
    const auto all = entries();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], L"&1 C:\\p\\4.tav");
  }
  {
    RecentMenuPrefs prefs(0, 9, 1);
    EXPECT_TRUE(entries().empty());
  }
  EXPECT_EQ(RecentFiles_Count(), 5);  // the list itself is kept
}

TEST_F(RecentFilesTest, TheListKeepsTenMovesReopenedFilesUpAndOpensFromTheMenu) {
  RecentMenuPrefs prefs(1, 9, 1);
  RecentFiles_Load();
  ASSERT_EQ(RecentFiles_Count(), 0);
  // Twelve files go into a list of ten, so 0.tav and 1.tav drop off the end and 2.tav is the last
  // one left.
  for (int i = 0; i < 12; ++i) RecentFiles_Add(frame, (L"C:\\p\\" + std::to_wstring(i) + L".tav").c_str());
  ASSERT_EQ(RecentFiles_Count(), kRecentFilesMax);
  EXPECT_EQ(RecentFiles_Get(0), L"C:\\p\\11.tav");
  EXPECT_EQ(RecentFiles_Get(9), L"C:\\p\\2.tav");
  RecentFiles_Add(frame, L"c:\\P\\5.TAV");  // the same file in other case moves up
  EXPECT_EQ(RecentFiles_Count(), kRecentFilesMax);
  // The entry takes the new spelling as it moves up. It was listed already, so the count stays at
  // ten and no other file drops out.
  EXPECT_EQ(RecentFiles_Get(0), L"c:\\P\\5.TAV");
  EXPECT_EQ(RecentFiles_Get(1), L"C:\\p\\11.tav");
  RecentFiles_Load();  // back from the settings store
  EXPECT_EQ(RecentFiles_Count(), kRecentFilesMax);
  EXPECT_EQ(RecentFiles_Get(0), L"c:\\P\\5.TAV");

  // A saved project goes first; its menu entry opens it again.
  const std::wstring project = TempPath(L"recent & one.tav");
  ASSERT_EQ(App_SaveProjectAs(project.c_str()), S_OK);
  chosenPath = project;
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, S_OK);  // File.SaveAs through the dialog hook
  EXPECT_EQ(RecentFiles_Get(0), project);
  HMENU file = GetSubMenu(GetMenu(frame), 0);
  ASSERT_NE(file, nullptr);
  SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  wchar_t text[600] = {};
  GetMenuStringW(file, kRecentFilesFirstCommand, text, 600, MF_BYCOMMAND);
  // A single ampersand in a menu marks the access key, so the one in the file's name has to be
  // doubled to be shown.
  EXPECT_EQ(std::wstring(text), L"&1 " + tempFolder + L"recent && one.tav");
  int exitAt = -1, firstAt = -1;
  for (int i = 0; i < GetMenuItemCount(file); ++i) {
    if (GetMenuItemID(file, i) == CMD_FILE_EXIT) exitAt = i;
    if (GetMenuItemID(file, i) == kRecentFilesFirstCommand) firstAt = i;
  }
  // Nine entries from firstAt fill the places up to firstAt + 8, and Exit has to come after the
  // last of them.
  EXPECT_GT(exitAt, firstAt + 9 - 1);  // the nine the preferences show at most
  EXPECT_TRUE(!(GetMenuState(file, kRecentFilesFirstCommand, MF_BYCOMMAND) & MF_GRAYED));
  // An untitled project is opened first, so the title check below proves that the menu entry
  // really loaded the saved file.
  ASSERT_EQ(App_NewProject(FALSE), S_OK);
  EXPECT_EQ(Send(kRecentFilesFirstCommand).result, S_OK);
  EXPECT_FALSE(Project_IsUntitled(App_CurrentProject));

  // The first entry added again changes nothing; an open of an entry that the
  // user cancels (at the question about the open project's changes) keeps the
  // list as it was and the project open.
  auto entries = [] {
    std::vector<std::wstring> entries;
    for (int i = 0; i < RecentFiles_Count(); ++i) entries.push_back(RecentFiles_Get(i));
    return entries;
  };
  const std::vector<std::wstring> before = entries();
  RecentFiles_Add(frame, project.c_str());
  EXPECT_EQ(entries(), before);
  RecentFiles_Load();  // and the store holds the same
  EXPECT_EQ(entries(), before);
  QZPROJECT* open = App_CurrentProject;
  // The flag makes the open project count as changed, so opening another one asks first and there
  // is a question to cancel.
  Project_SetMediaChangedFlag(open, TRUE);
  questions.clear();
  answers = {IDCANCEL};
  EXPECT_NE(Send(kRecentFilesFirstCommand).result, S_OK);  // nothing opened
  EXPECT_EQ(questions, std::vector<UINT>{IDS_SAVE_CHANGES});
  EXPECT_EQ(App_CurrentProject, open);
  EXPECT_EQ(entries(), before);
  // Cleared again so that the next open does not stop at the same question.
  Project_SetMediaChangedFlag(open, FALSE);

  // A listed file that is gone gives the error box and leaves the list.
  boxes.clear();
  const int listed = RecentFiles_Count();
  // The list now starts with the saved project, then 5.TAV, then 11.tav. The second entry names a
  // file that does not exist, so it is removed and 11.tav moves up to index 1.
  const HRESULT missing = Send(kRecentFilesFirstCommand + 1).result;
  EXPECT_TRUE(FAILED(missing));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(RecentFiles_Count(), listed - 1);
  EXPECT_EQ(RecentFiles_Get(1), L"C:\\p\\11.tav");
}

}  // namespace
