// The command button tables, their start-up fixing, tooltips, and toolbar
// layouts kept in the settings store and put on a real toolbar control.
#include "ui/toolbars/commandbuttons.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "ui/toolbars/toolbarlayouts.h"

namespace {

// Layouts are saved to the settings store under this product name, and TearDown of the layout
// fixture deletes what is stored under the same name and version. Both calls must go on using the
// same pair.
constexpr wchar_t kProduct[] = L"Tavro Toolbar Layout Tests";
constexpr DWORD kVersion = 0x01000000;

// Works on tables, a script source and an editor kind that live outside the fixture, so a change
// made by one test would be seen by the next.
class CommandButtons : public ::testing::Test {
 protected:
  // Undoes the three kinds of change the tests make. The installed script source is a local object
  // of a test body, so its pointer must not stay installed into the next test.
  void TearDown() override {
    CommandButtons_Reset();
    CommandButtons_InstallScriptSource(nullptr);
    CommandButtons_SetAudioEditorKind(0);
  }
};

TEST_F(CommandButtons, ImageIndicesAndStylesComeFromTheTablesInOrder) {
  struct Case {
    int command, image;
    BYTE style;
  };
  // These images are read before any fixing. 0x3003 still holds a strip number in its top digit
  // and the index on that strip below it, here strip 3 and image 3; the small numbers belong to
  // the main strip.
  const Case cases[] = {{CMD_FILE_NEW, 178, BTNS_BUTTON | BTNS_AUTOSIZE}, {CMD_EDIT_UNDO, 11, BTNS_DROPDOWN | BTNS_AUTOSIZE},
                        {CMD_EDIT_TOOL_NORMAL, 32, BTNS_CHECKGROUP | BTNS_AUTOSIZE}, {CMD_OPTIONS_DO_AUTO_RIPPLE, 134, BTNS_CHECK | BTNS_DROPDOWN | BTNS_AUTOSIZE},
                        {CMD_KEYFRAME_SYNC_CURSOR, 99, BTNS_CHECK | BTNS_AUTOSIZE}, {CMD_SCRIPT_NEW_TEMPLATE, 0x3003, BTNS_DROPDOWN | BTNS_AUTOSIZE},
                        {CMD_SCRIPT_RUN_FILE, 0x3000, BTNS_BUTTON | BTNS_AUTOSIZE},  // the script table comes before the last one
                        {CMD_TRACK_INVERT_PHASE, 210, BTNS_BUTTON | BTNS_AUTOSIZE}};
  for (const Case& c : cases) {
    const TBBUTTON* b = Command_FindButton(c.command);
    ASSERT_NE(nullptr, b) << c.command;
    EXPECT_EQ(c.image, b->iBitmap) << c.command;
    EXPECT_EQ(c.style, b->fsStyle) << c.command;
    EXPECT_EQ(TBSTATE_ENABLED, b->fsState) << c.command;
    // The lookup by command must agree with the button record, also while the index is still in
    // its unfixed form.
    EXPECT_EQ(c.image, Command_GetImageIndex(c.command)) << c.command;
  }
  // -1 means that there is no button to take an image from. Command 0 belongs to separators and
  // therefore counts as unknown here.
  EXPECT_EQ(-1, Command_GetImageIndex(0));
  EXPECT_EQ(-1, Command_GetImageIndex(12345));
  EXPECT_EQ(nullptr, Command_FindButton(0)) << "separators match no command";
}

TEST_F(CommandButtons, FixingResolvesStripIndicesAndRemovesWhatStartUpDoesNotOffer) {
  // The array is indexed by strip number, so slot 3 says that the images of strip 3 begin at 400.
  // Script index 0x3003 then becomes 400 + 3 = 403, and 0x3000 becomes 400.
  const int bases[kCommandStripCount + 1] = {0, 0, 0, 400, 0, 0};
  MainToolbar_FixButtonTables(bases, FALSE);
  EXPECT_EQ(403, Command_GetImageIndex(CMD_SCRIPT_NEW_TEMPLATE));
  EXPECT_EQ(400, Command_GetImageIndex(CMD_SCRIPT_RUN_FILE));
  EXPECT_EQ(178, Command_GetImageIndex(CMD_FILE_NEW)) << "main strip indices stay";
  for (int removed : {CMD_FILE_MAKE_MOVIE, CMD_FILE_UPLOAD, CMD_FILE_CREATE_SLIDE_SHOW, CMD_HELP_WELCOME_SCREEN, CMD_HELP_TUTORIAL, CMD_INSERT_GENERATED_MUSIC})
    EXPECT_EQ(nullptr, Command_FindButton(removed)) << removed;
  EXPECT_NE(nullptr, Command_FindButton(CMD_HELP_INTERACTIVE_TUTORIALS)) << "offered in place of 33227";
  // Fixing takes buttons out of the tables themselves. Without this reset the music button dropped
  // by the FALSE call would still be gone when the TRUE call is checked.
  CommandButtons_Reset();
  MainToolbar_FixButtonTables(bases, TRUE);
  EXPECT_NE(nullptr, Command_FindButton(CMD_INSERT_GENERATED_MUSIC)) << "the music generator's button when it is there";
}

TEST_F(CommandButtons, ScriptCommandsTakeTheirImagesAndNamesFromTheScriptingHost) {
  // With no source installed, a command in the script range has no button and an empty tooltip
  // rather than a null one.
  EXPECT_EQ(nullptr, Command_FindButton(CMD_SCRIPT_FIRST + 10));
  EXPECT_STREQ(L"", Command_GetTooltipText(CMD_SCRIPT_FIRST + 10));
  struct Source final : IScriptCommandSource {
    // Knows a single command. Image 0 stands for no image, which is why the lookup of
    // CMD_SCRIPT_FIRST + 11 further down finds no button.
    int ImageIndex(int command) override { return command == CMD_SCRIPT_FIRST + 10 ? 512 : 0; }
    const wchar_t* Name(int command) override { return command == CMD_SCRIPT_FIRST + 10 ? L"Normalize all" : nullptr; }
    BOOL MapStoredId(int, int*) override { return FALSE; }
  } source;
  CommandButtons_InstallScriptSource(&source);
  const TBBUTTON* b = Command_FindButton(CMD_SCRIPT_FIRST + 10);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(512, b->iBitmap);
  EXPECT_EQ(CMD_SCRIPT_FIRST + 10, b->idCommand);
  EXPECT_EQ(nullptr, Command_FindButton(CMD_SCRIPT_FIRST + 11));
  EXPECT_STREQ(L"Normalize all", Command_GetTooltipText(CMD_SCRIPT_FIRST + 10));
  // The button record already carries 512, but this lookup also wants the script strip to have a
  // base. With none set it answers -1.
  EXPECT_EQ(-1, Command_GetImageIndex(CMD_SCRIPT_FIRST + 10)) << "no script strip loaded";
  // Slot 5 is the script strip. Its base of 500 just marks the strip as present: the source's 512
  // comes back unchanged, not as 1012.
  const int bases[kCommandStripCount + 1] = {0, 0, 0, 0, 0, 500};
  MainToolbar_FixButtonTables(bases, TRUE);
  EXPECT_EQ(512, Command_GetImageIndex(CMD_SCRIPT_FIRST + 10));
}

TEST_F(CommandButtons, TooltipTexts) {
  // Two different answers for no text: a separator gives a null pointer, an unknown command an
  // empty string. Callers have to be ready for both.
  EXPECT_EQ(nullptr, Command_GetTooltipText(0));
  EXPECT_STREQ(L"New project", Command_GetTooltipText(CMD_FILE_NEW));
  EXPECT_STREQ(L"", Command_GetTooltipText(12345));
  // The text of this one command depends on the editor kind set last, so the kind must be set
  // before the text is asked for.
  CommandButtons_SetAudioEditorKind(2);
  EXPECT_STREQ(L"Open in the light audio editor", Command_GetTooltipText(CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR));
}

// Gives each test an open key in the settings store and removes the stored values afterwards, so a
// test starts from the default layouts.
class ToolbarLayouts : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, QzMetric_Open(kProduct, kVersion, L"Toolbars", &key_)); }
  // The key is closed before the values under it are deleted. The script source goes too, because
  // it is a local of the test that installed it.
  void TearDown() override {
    QzMetric_Close(key_);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    CommandButtons_InstallScriptSource(nullptr);
  }
  // Loads into a buffer of the largest allowed size, then cuts the vector to the count returned.
  // An empty layout gives an empty vector.
  std::vector<QZTOOLBARLAYOUTENTRY> Load(int toolbar) {
    std::vector<QZTOOLBARLAYOUTENTRY> entries(kMaxLayoutEntries);
    entries.resize(Toolbar_LoadLayout(key_, toolbar, entries.data(), kMaxLayoutEntries));
    return entries;
  }
  HQZMETRIC key_ = nullptr;
};

TEST_F(ToolbarLayouts, DefaultsOfEachToolbar) {
  struct Case {
    int toolbar, length, first, last;
  };
  for (const Case& c : {Case{101, 28, CMD_FILE_NEW_QUICK, CMD_HELP_WHATS_THIS}, Case{102, 11, CMD_TRANSPORT_RECORD, CMD_TIMELINE_TOOLBAR_MORE}, Case{103, 22, CMD_TRANSPORT_LOOP_PLAYBACK, CMD_TRIMMER_TOOLBAR_MORE},
                        Case{104, 8, CMD_KEYFRAME_SYNC_CURSOR, CMD_KEYFRAME_REMOVE}, Case{105, 11, CMD_TRANSPORT_RECORD, CMD_PREVIEW_TOOLBAR_MORE}, Case{106, 0, 0, 0}}) {
    const std::vector<QZTOOLBARLAYOUTENTRY> entries = Load(c.toolbar);
    ASSERT_EQ(static_cast<size_t>(c.length), entries.size()) << c.toolbar;
    // Toolbar 106 has no default buttons, and front() and back() must not be called on an empty
    // vector.
    if (!c.length) continue;
    EXPECT_EQ(c.first, entries.front().command) << c.toolbar;
    EXPECT_EQ(c.last, entries.back().command) << c.toolbar;
    EXPECT_TRUE(Toolbar_IsDefaultLayout(c.toolbar, entries.data(), c.length)) << c.toolbar;
  }
  const std::vector<QZTOOLBARLAYOUTENTRY> strip = Load(102);
  // The last entry is the overflow button itself. The first entry names that button's command as
  // the place it goes to when hidden, and carries its hide level.
  EXPECT_EQ(1, strip.back().overflowFlag);
  EXPECT_EQ(4, strip.front().hideLevel);
  EXPECT_EQ(CMD_TIMELINE_TOOLBAR_MORE, strip.front().overflowCommand);
  EXPECT_EQ(0, strip[3].hideLevel) << "play has no bracket";
}

TEST_F(ToolbarLayouts, AStoredLayoutThatFailsTheChecksGivesTheDefault) {
  const QZTOOLBARLAYOUTENTRY custom[] = {{CMD_FILE_OPEN}, {0}, {CMD_FILE_SAVE}};
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    size_t expected;
  };
  auto bytesOf = [](std::vector<QZTOOLBARLAYOUTENTRY> entries) {
    const BYTE* p = reinterpret_cast<const BYTE*>(entries.data());
    return std::vector<BYTE>(p, p + entries.size() * sizeof(QZTOOLBARLAYOUTENTRY));
  };
  // One entry cut to 15 bytes, so that the stored length is not a whole number of entries.
  std::vector<BYTE> short15 = bytesOf({{CMD_FILE_OPEN}});
  short15.resize(15);
  // A result of 28 is the default length of toolbar 101 and means the stored bytes were refused. A
  // command may appear once, but separators may repeat, so the last case keeps its four entries.
  const Case cases[] = {{"valid", bytesOf({custom, custom + 3}), 3},
                        {"15 bytes", short15, 28},
                        {"command 200", bytesOf({{CMD_FILE_OPEN}, {200}}), 28},
                        {"twice", bytesOf({{CMD_FILE_OPEN}, {CMD_FILE_SAVE}, {CMD_FILE_OPEN}}), 28},
                        {"two separators", bytesOf({{CMD_FILE_OPEN}, {0}, {0}, {CMD_FILE_SAVE}}), 4}};
  for (const Case& c : cases) {
    // Writes the raw bytes past Toolbar_SaveLayout, so that the checks made while loading are what
    // is tested.
    ASSERT_EQ(S_OK, QzSetMetricBinary(key_, 101 + kToolbarLayoutMetricBase, c.bytes.data(),
                                      static_cast<DWORD>(c.bytes.size())));
    EXPECT_EQ(c.expected, Load(101).size()) << c.what;
  }
}

TEST_F(ToolbarLayouts, SavingTheDefaultDeletesTheStoredValue) {
  const QZTOOLBARLAYOUTENTRY custom[] = {{CMD_FILE_OPEN}, {0}, {CMD_FILE_SAVE}};
  ASSERT_EQ(S_OK, Toolbar_SaveLayout(key_, 101, custom, 3));
  // Metric 300 is toolbar 101 plus kToolbarLayoutMetricBase.
  EXPECT_TRUE(QzDoesMetricExist(key_, 300));
  std::vector<QZTOOLBARLAYOUTENTRY> loaded = Load(101);
  ASSERT_EQ(3u, loaded.size());
  EXPECT_EQ(CMD_FILE_SAVE, loaded[2].command);
  std::vector<QZTOOLBARLAYOUTENTRY> defaults(kMaxLayoutEntries);
  defaults.resize(Toolbar_GetDefaultLayout(101, defaults.data(), kMaxLayoutEntries));
  // A missing value already means the default, so saving a layout equal to the default removes the
  // value instead of writing 28 entries.
  ASSERT_EQ(S_OK, Toolbar_SaveLayout(key_, 101, defaults.data(), static_cast<int>(defaults.size())));
  EXPECT_FALSE(QzDoesMetricExist(key_, 300));
  // The array holds three entries, so the count has to be refused before any entry is read.
  EXPECT_EQ(E_INVALIDARG, Toolbar_SaveLayout(key_, 101, custom, kMaxLayoutEntries + 1));
}

TEST_F(ToolbarLayouts, ScriptCommandsAreMappedAndDeletedScriptsDropped) {
  const QZTOOLBARLAYOUTENTRY stored[] = {{CMD_FILE_OPEN}, {CMD_SCRIPT_FIRST + 1}, {CMD_SCRIPT_FIRST + 2}, {CMD_FILE_SAVE}};
  // Saved while no source is installed, so the script ids go into the store as they are. Mapping
  // takes place on loading.
  ASSERT_EQ(S_OK, Toolbar_SaveLayout(key_, 101, stored, 4));
  struct Source final : IScriptCommandSource {
    int ImageIndex(int) override { return 0; }
    const wchar_t* Name(int) override { return nullptr; }
    // TRUE replaces the stored id by the current one, FALSE makes the loader drop the entry. Four
    // stored entries therefore come back as three, and CMD_FILE_SAVE moves from place 3 to place
    // 2.
    BOOL MapStoredId(int storedId, int* current) override {
      if (storedId != CMD_SCRIPT_FIRST + 1) return FALSE;  // the script of CMD_SCRIPT_FIRST + 2 was deleted
      *current = CMD_SCRIPT_FIRST + 50;
      return TRUE;
    }
  } source;
  CommandButtons_InstallScriptSource(&source);
  const std::vector<QZTOOLBARLAYOUTENTRY> loaded = Load(101);
  ASSERT_EQ(3u, loaded.size());
  EXPECT_EQ(CMD_SCRIPT_FIRST + 50, loaded[1].command);
  EXPECT_EQ(CMD_FILE_SAVE, loaded[2].command);
}

TEST_F(ToolbarLayouts, ALayoutGoesOnAToolbarAndComesBack) {
  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_POPUP, 0, 0, 400, 30, nullptr, nullptr, nullptr,
                                 nullptr);
  ASSERT_TRUE(toolbar);
  // A toolbar made with CreateWindowExW must be told the size of TBBUTTON before buttons are
  // added, since it tells the structure's version by that size.
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  const QZTOOLBARLAYOUTENTRY layout[] = {{CMD_FILE_OPEN}, {0}, {99999}, {CMD_EDIT_TOOL_NORMAL}, {CMD_EDIT_TOOL_ENVELOPE}};
  Toolbar_SetButtons(toolbar, layout, 5);
  QZTOOLBARLAYOUTENTRY back[8] = {};
  ASSERT_EQ(4, Toolbar_ReadButtons(toolbar, back, 8)) << "a command without a button is skipped";
  const int expected[] = {CMD_FILE_OPEN, 0, CMD_EDIT_TOOL_NORMAL, CMD_EDIT_TOOL_ENVELOPE};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], back[i].command) << i;
  // Setting replaces the whole row of buttons and does not append: four buttons become one.
  Toolbar_SetButtons(toolbar, layout, 1);
  EXPECT_EQ(1, Toolbar_ReadButtons(toolbar, back, 8)) << "the old buttons are gone";
  DestroyWindow(toolbar);
}

TEST_F(ToolbarLayouts, ButtonRecordsCarryHideLevelsAndOverflow) {
  QZTOOLBARBUTTONRECORD records[kMaxLayoutEntries] = {};
  // Nothing is stored for toolbar 102 in this test, so the records are built from its 11 default
  // entries, with the image added from the button tables.
  const int count = Toolbar_BuildButtons(key_, 102, records, kMaxLayoutEntries);
  ASSERT_EQ(11, count);
  EXPECT_EQ(CMD_TRANSPORT_RECORD, records[0].command);
  EXPECT_EQ(4, records[0].hideLevel);
  EXPECT_EQ(CMD_TIMELINE_TOOLBAR_MORE, records[10].command);
  EXPECT_EQ(1, records[10].overflowFlag);
  EXPECT_EQ(202, records[10].image);
}

}  // namespace
