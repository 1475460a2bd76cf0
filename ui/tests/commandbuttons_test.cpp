// The command button tables, their start-up fixing, tooltips, and toolbar
// layouts kept in the settings store and put on a real toolbar control.
#include "ui/commandbuttons.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/toolbarlayouts.h"

namespace {

constexpr wchar_t kProduct[] = L"Tavro Toolbar Layout Tests";
constexpr DWORD kVersion = 0x01000000;

class CommandButtons : public ::testing::Test {
 protected:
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
  const Case cases[] = {{32129, 178, BTNS_BUTTON | BTNS_AUTOSIZE}, {32159, 11, BTNS_DROPDOWN | BTNS_AUTOSIZE},
                        {32178, 32, BTNS_CHECKGROUP | BTNS_AUTOSIZE}, {32550, 134, BTNS_CHECK | BTNS_DROPDOWN | BTNS_AUTOSIZE},
                        {32722, 99, BTNS_CHECK | BTNS_AUTOSIZE}, {32633, 0x3003, BTNS_DROPDOWN | BTNS_AUTOSIZE},
                        {33118, 0x3000, BTNS_BUTTON | BTNS_AUTOSIZE},  // the script table comes before the last one
                        {32392, 210, BTNS_BUTTON | BTNS_AUTOSIZE}};
  for (const Case& c : cases) {
    const TBBUTTON* b = Command_FindButton(c.command);
    ASSERT_NE(nullptr, b) << c.command;
    EXPECT_EQ(c.image, b->iBitmap) << c.command;
    EXPECT_EQ(c.style, b->fsStyle) << c.command;
    EXPECT_EQ(TBSTATE_ENABLED, b->fsState) << c.command;
    EXPECT_EQ(c.image, Command_GetImageIndex(c.command)) << c.command;
  }
  EXPECT_EQ(-1, Command_GetImageIndex(0));
  EXPECT_EQ(-1, Command_GetImageIndex(12345));
  EXPECT_EQ(nullptr, Command_FindButton(0)) << "separators match no command";
}

TEST_F(CommandButtons, FixingResolvesStripIndicesAndRemovesWhatStartUpDoesNotOffer) {
  const int bases[kCommandStripCount + 1] = {0, 0, 0, 400, 0, 0};
  MainToolbar_FixButtonTables(bases, FALSE);
  EXPECT_EQ(403, Command_GetImageIndex(32633));
  EXPECT_EQ(400, Command_GetImageIndex(33118));
  EXPECT_EQ(178, Command_GetImageIndex(32129)) << "main strip indices stay";
  for (int removed : {32861, 33241, 33272, 33276, 33227, 33093})
    EXPECT_EQ(nullptr, Command_FindButton(removed)) << removed;
  EXPECT_NE(nullptr, Command_FindButton(33228)) << "offered in place of 33227";
  CommandButtons_Reset();
  MainToolbar_FixButtonTables(bases, TRUE);
  EXPECT_NE(nullptr, Command_FindButton(33093)) << "the music generator's button when it is there";
}

TEST_F(CommandButtons, ScriptCommandsTakeTheirImagesAndNamesFromTheScriptingHost) {
  EXPECT_EQ(nullptr, Command_FindButton(40310));
  EXPECT_STREQ(L"", Command_GetTooltipText(40310));
  struct Source final : IScriptCommandSource {
    int ImageIndex(int command) override { return command == 40310 ? 512 : 0; }
    const wchar_t* Name(int command) override { return command == 40310 ? L"Normalize all" : nullptr; }
    BOOL MapStoredId(int, int*) override { return FALSE; }
  } source;
  CommandButtons_InstallScriptSource(&source);
  const TBBUTTON* b = Command_FindButton(40310);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(512, b->iBitmap);
  EXPECT_EQ(40310, b->idCommand);
  EXPECT_EQ(nullptr, Command_FindButton(40311));
  EXPECT_STREQ(L"Normalize all", Command_GetTooltipText(40310));
  EXPECT_EQ(-1, Command_GetImageIndex(40310)) << "no script strip loaded";
  const int bases[kCommandStripCount + 1] = {0, 0, 0, 0, 0, 500};
  MainToolbar_FixButtonTables(bases, TRUE);
  EXPECT_EQ(512, Command_GetImageIndex(40310));
}

TEST_F(CommandButtons, TooltipTexts) {
  EXPECT_EQ(nullptr, Command_GetTooltipText(0));
  EXPECT_STREQ(L"New project", Command_GetTooltipText(32129));
  EXPECT_STREQ(L"", Command_GetTooltipText(12345));
  CommandButtons_SetAudioEditorKind(2);
  EXPECT_STREQ(L"Open in the light audio editor", Command_GetTooltipText(32326));
}

class ToolbarLayouts : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, QzMetric_Open(kProduct, kVersion, L"Toolbars", &key_)); }
  void TearDown() override {
    QzMetric_Close(key_);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    CommandButtons_InstallScriptSource(nullptr);
  }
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
  for (const Case& c : {Case{101, 28, 32155, 32651}, Case{102, 11, 31010, 33299}, Case{103, 22, 31015, 33404},
                        Case{104, 8, 32722, 32728}, Case{105, 11, 31010, 33412}, Case{106, 0, 0, 0}}) {
    const std::vector<QZTOOLBARLAYOUTENTRY> entries = Load(c.toolbar);
    ASSERT_EQ(static_cast<size_t>(c.length), entries.size()) << c.toolbar;
    if (!c.length) continue;
    EXPECT_EQ(c.first, entries.front().command) << c.toolbar;
    EXPECT_EQ(c.last, entries.back().command) << c.toolbar;
    EXPECT_TRUE(Toolbar_IsDefaultLayout(c.toolbar, entries.data(), c.length)) << c.toolbar;
  }
  const std::vector<QZTOOLBARLAYOUTENTRY> strip = Load(102);
  EXPECT_EQ(1, strip.back().overflowFlag);
  EXPECT_EQ(4, strip.front().hideLevel);
  EXPECT_EQ(33299, strip.front().overflowCommand);
  EXPECT_EQ(0, strip[3].hideLevel) << "play has no bracket";
}

TEST_F(ToolbarLayouts, AStoredLayoutThatFailsTheChecksGivesTheDefault) {
  const QZTOOLBARLAYOUTENTRY custom[] = {{32130}, {0}, {32132}};
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    size_t expected;
  };
  auto bytesOf = [](std::vector<QZTOOLBARLAYOUTENTRY> entries) {
    const BYTE* p = reinterpret_cast<const BYTE*>(entries.data());
    return std::vector<BYTE>(p, p + entries.size() * sizeof(QZTOOLBARLAYOUTENTRY));
  };
  std::vector<BYTE> short15 = bytesOf({{32130}});
  short15.resize(15);
  const Case cases[] = {{"valid", bytesOf({custom, custom + 3}), 3},
                        {"15 bytes", short15, 28},
                        {"command 200", bytesOf({{32130}, {200}}), 28},
                        {"twice", bytesOf({{32130}, {32132}, {32130}}), 28},
                        {"two separators", bytesOf({{32130}, {0}, {0}, {32132}}), 4}};
  for (const Case& c : cases) {
    ASSERT_EQ(S_OK, QzSetMetricBinary(key_, 101 + kToolbarLayoutMetricBase, c.bytes.data(),
                                      static_cast<DWORD>(c.bytes.size())));
    EXPECT_EQ(c.expected, Load(101).size()) << c.what;
  }
}

TEST_F(ToolbarLayouts, SavingTheDefaultDeletesTheStoredValue) {
  const QZTOOLBARLAYOUTENTRY custom[] = {{32130}, {0}, {32132}};
  ASSERT_EQ(S_OK, Toolbar_SaveLayout(key_, 101, custom, 3));
  EXPECT_TRUE(QzDoesMetricExist(key_, 300));
  std::vector<QZTOOLBARLAYOUTENTRY> loaded = Load(101);
  ASSERT_EQ(3u, loaded.size());
  EXPECT_EQ(32132, loaded[2].command);
  std::vector<QZTOOLBARLAYOUTENTRY> defaults(kMaxLayoutEntries);
  defaults.resize(Toolbar_GetDefaultLayout(101, defaults.data(), kMaxLayoutEntries));
  ASSERT_EQ(S_OK, Toolbar_SaveLayout(key_, 101, defaults.data(), static_cast<int>(defaults.size())));
  EXPECT_FALSE(QzDoesMetricExist(key_, 300));
  EXPECT_EQ(E_INVALIDARG, Toolbar_SaveLayout(key_, 101, custom, kMaxLayoutEntries + 1));
}

TEST_F(ToolbarLayouts, ScriptCommandsAreMappedAndDeletedScriptsDropped) {
  const QZTOOLBARLAYOUTENTRY stored[] = {{32130}, {40301}, {40302}, {32132}};
  ASSERT_EQ(S_OK, Toolbar_SaveLayout(key_, 101, stored, 4));
  struct Source final : IScriptCommandSource {
    int ImageIndex(int) override { return 0; }
    const wchar_t* Name(int) override { return nullptr; }
    BOOL MapStoredId(int storedId, int* current) override {
      if (storedId != 40301) return FALSE;  // the script of 40302 was deleted
      *current = 40350;
      return TRUE;
    }
  } source;
  CommandButtons_InstallScriptSource(&source);
  const std::vector<QZTOOLBARLAYOUTENTRY> loaded = Load(101);
  ASSERT_EQ(3u, loaded.size());
  EXPECT_EQ(40350, loaded[1].command);
  EXPECT_EQ(32132, loaded[2].command);
}

TEST_F(ToolbarLayouts, ALayoutGoesOnAToolbarAndComesBack) {
  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_POPUP, 0, 0, 400, 30, nullptr, nullptr, nullptr,
                                 nullptr);
  ASSERT_TRUE(toolbar);
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  const QZTOOLBARLAYOUTENTRY layout[] = {{32130}, {0}, {99999}, {32178}, {32179}};
  Toolbar_SetButtons(toolbar, layout, 5);
  QZTOOLBARLAYOUTENTRY back[8] = {};
  ASSERT_EQ(4, Toolbar_ReadButtons(toolbar, back, 8)) << "a command without a button is skipped";
  const int expected[] = {32130, 0, 32178, 32179};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], back[i].command) << i;
  Toolbar_SetButtons(toolbar, layout, 1);
  EXPECT_EQ(1, Toolbar_ReadButtons(toolbar, back, 8)) << "the old buttons are gone";
  DestroyWindow(toolbar);
}

TEST_F(ToolbarLayouts, ButtonRecordsCarryHideLevelsAndOverflow) {
  QZTOOLBARBUTTONRECORD records[kMaxLayoutEntries] = {};
  const int count = Toolbar_BuildButtons(key_, 102, records, kMaxLayoutEntries);
  ASSERT_EQ(11, count);
  EXPECT_EQ(31010, records[0].command);
  EXPECT_EQ(4, records[0].hideLevel);
  EXPECT_EQ(33299, records[10].command);
  EXPECT_EQ(1, records[10].overflowFlag);
  EXPECT_EQ(202, records[10].image);
}

}  // namespace
