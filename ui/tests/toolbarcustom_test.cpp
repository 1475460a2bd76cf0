// The customisable toolbar: its layout of button-table rows read from the
// settings store when it is made (damaged values giving the default), stored
// after each change the system's customise dialog reports and deleted when it
// equals the default; the dialog itself run and closed as a user would; and
// the skinned forms taking their image lists from the skin.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/base/qzmetric.h"
#include "ui/tests/uitestwindows.h"
#include "ui/toolbars/toolbar.h"
#include "ui/toolbars/toolbarskin.h"

namespace {

constexpr wchar_t kProduct[] = L"Tavro Custom Toolbar Tests";
constexpr DWORD kVersion = 0x01000000;
// The number under which the toolbar's layout is kept in the settings store.
constexpr int kMetric = 300;
constexpr int kPlay = 7003, kStop = 7004, kLoop = 7005, kRecord = 7006;

TBBUTTON Row(int command, BYTE style = BTNS_BUTTON) {
  TBBUTTON b{};
  b.iBitmap = I_IMAGENONE;
  b.idCommand = command;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = style;
  return b;
}

// Row 0 is the separator every button table starts with.
const TBBUTTON kTable[] = {Row(0, BTNS_SEP), Row(kPlay), Row(kStop), Row(kLoop, BTNS_CHECK), Row(kRecord)};
constexpr int kTableCount = 5;
// Each entry is a row of kTable and a reserved 0: rows 1, 0, 2 and 3 give Play, a separator, Stop
// and Loop. Record is in the table but not in the default, so a test can add it.
const QZTOOLBARCUSTOMENTRY kDefault[] = {{1, 0}, {0, 0}, {2, 0}, {3, 0}};
const std::vector<int> kDefaultCommands = {kPlay, 0, kStop, kLoop};

class CustomToolBar : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
    // Removes whatever a run that was cut short left behind, so each test starts with no stored
    // layout.
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ASSERT_EQ(S_OK, QzMetric_Open(kProduct, kVersion, L"Toolbars", &settings));
  }
  void TearDown() override {
    // The toolbar uses the settings handle, so it goes before the handle is closed, and the stored
    // values are deleted last.
    bar.reset();
    QzMetric_Close(settings);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
  }
  // The toolbar made as the program would make it again after a restart.
  void Make() {
    bar = std::make_unique<CQzToolBar>();
    // The settings have to be given before creation, because that is when the stored layout is
    // read. The assignment above has already destroyed the previous toolbar.
    bar->SetSettings(settings);
    ASSERT_EQ(S_OK, bar->CreateCustomizable(parent.Window(), TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, 0, 77, kTable,
                                            kTableCount, kDefault, 4, nullptr, nullptr, nullptr, kMetric));
  }
  // Lists the buttons in the order shown; a separator appears as command 0.
  std::vector<int> Commands() {
    std::vector<int> commands;
    for (int i = 0; i < bar->ButtonCount(); ++i) commands.push_back(bar->CommandAt(i));
    return commands;
  }
  bool Stored(std::vector<QZTOOLBARCUSTOMENTRY>* entries) {
    // There is room for one entry more than the limit. `bytes` goes in as the capacity and comes
    // back as the stored size; with nothing stored the result is false and `entries` is left
    // alone.
    QZTOOLBARCUSTOMENTRY buffer[kMaxCustomLayoutEntries + 1];
    DWORD bytes = sizeof(buffer);
    if (FAILED(QzGetMetricBinary(settings, kMetric, buffer, &bytes))) return false;
    entries->assign(buffer, buffer + bytes / sizeof(QZTOOLBARCUSTOMENTRY));
    return true;
  }
  // Sends to the toolbar's outer window what the control itself would send to its parent, and
  // returns the answer.
  LRESULT Notify(UINT code) {
    NMTOOLBARW n{};
    n.hdr.hwndFrom = bar->Control();
    n.hdr.idFrom = GetDlgCtrlID(bar->Control());
    n.hdr.code = code;
    return SendMessageW(bar->Window(), WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
  }

  HQZMETRIC settings = nullptr;
  RecordingParent parent{500, 200};
  std::unique_ptr<CQzToolBar> bar;
};

TEST_F(CustomToolBar, AChangedLayoutIsStoredAndReadBackAndTheDefaultDeletesIt) {
  Make();
  EXPECT_EQ(kDefaultCommands, Commands());
  EXPECT_TRUE(GetWindowLongW(bar->Control(), GWL_STYLE) & CCS_ADJUSTABLE);

  // The user moves Record in and Stop out; the control reports the change.
  const TBBUTTON record = kTable[4];
  // Record goes in at index 0 and Stop comes out, which leaves Record, Play, separator, Loop: rows
  // 4, 1, 0 and 3. The store changes only with the notice that follows.
  ASSERT_TRUE(SendMessageW(bar->Control(), TB_INSERTBUTTONW, 0, reinterpret_cast<LPARAM>(&record)));
  ASSERT_TRUE(SendMessageW(bar->Control(), TB_DELETEBUTTON, bar->IndexOf(kStop), 0));
  Notify(TBN_TOOLBARCHANGE);
  std::vector<QZTOOLBARCUSTOMENTRY> stored;
  ASSERT_TRUE(Stored(&stored));
  ASSERT_EQ(4u, stored.size());
  const int expectedRows[] = {4, 1, 0, 3};
  for (size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(expectedRows[i], stored[i].tableIndex) << i;
    EXPECT_EQ(0, stored[i].reserved) << i;
  }
  Make();
  EXPECT_EQ((std::vector<int>{kRecord, kPlay, 0, kLoop}), Commands());

  // Reset from the dialog gives the default back; saving it deletes the stored value.
  Notify(TBN_RESET);
  // The reset changes the buttons shown; the stored value is dropped by the change notice below,
  // because the layout then equals the default.
  EXPECT_EQ(kDefaultCommands, Commands());
  Notify(TBN_TOOLBARCHANGE);
  EXPECT_FALSE(Stored(&stored));
  Make();
  EXPECT_EQ(kDefaultCommands, Commands());
}

TEST_F(CustomToolBar, DamagedStoredLayoutsGiveTheDefaultOrLoseTheirUnknownRows) {
  // Every entry names the valid row 1, so the count alone is what makes this layout unacceptable.
  std::vector<QZTOOLBARCUSTOMENTRY> tooMany(kMaxCustomLayoutEntries + 1, QZTOOLBARCUSTOMENTRY{1, 0});
  // Rows 99 and -3 are outside the table and are skipped, while rows 2 and 1 keep their order and
  // give Stop and Play.
  const QZTOOLBARCUSTOMENTRY unknownRows[] = {{2, 0}, {99, 0}, {-3, 0}, {1, 0}};
  const uint8_t sevenBytes[7] = {1, 0, 0, 0, 0, 0, 0};
  const struct {
    const char* name;
    const void* bytes;
    DWORD size;
    std::vector<int> commands;
  } kCases[] = {
      {"more than 255 entries", tooMany.data(), static_cast<DWORD>(tooMany.size() * sizeof(QZTOOLBARCUSTOMENTRY)),
       kDefaultCommands},
      {"not whole entries", sevenBytes, sizeof(sevenBytes), kDefaultCommands},
      {"rows the table lacks", unknownRows, sizeof(unknownRows), {kStop, kPlay}},
  };
  for (const auto& c : kCases) {
    // Written straight to the store, past the toolbar, so creation meets the damaged bytes.
    ASSERT_EQ(S_OK, QzSetMetricBinary(settings, kMetric, c.bytes, c.size)) << c.name;
    Make();
    EXPECT_EQ(c.commands, Commands()) << c.name;
  }
}

TEST_F(CustomToolBar, TheCustomiseDialogRunsAndClosingItKeepsTheButtonsAndImages) {
  Make();
  HIMAGELIST normal = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
  HIMAGELIST disabled = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
  bar->SetImageLists(normal, nullptr, disabled);
  // The dialog is modal: the user closes it as soon as it shows.
  static HWND s_parent = nullptr;
  // Static because a hook procedure is a plain function and its lambda can capture nothing; the
  // values are set again below for repeated runs.
  static int s_dialogs = 0;
  static bool s_customizingSeen = false;
  static CQzToolBar* s_bar = nullptr;
  s_parent = parent.Window();
  s_dialogs = 0;
  s_customizingSeen = false;
  s_bar = bar.get();
  HHOOK hook = SetWindowsHookExW(
      WH_CBT,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (code == HCBT_ACTIVATE) {
          HWND window = reinterpret_cast<HWND>(wParam);
          // An owned window other than the test's parent is taken to be the dialog.
          if (window != s_parent && GetWindow(window, GW_OWNER)) {
            ++s_dialogs;
            s_customizingSeen = s_bar->IsCustomizing() != FALSE;
            // Posted and not sent, so the dialog finishes activating and closes from its own
            // message loop.
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
          }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  // Returns only after the dialog has closed, so the hook has to be in place before this call.
  bar->Customize();
  UnhookWindowsHookEx(hook);
  // Activation can happen more than once before the dialog closes, so the count is only a lower
  // bound.
  EXPECT_GE(s_dialogs, 1);
  EXPECT_TRUE(s_customizingSeen);
  EXPECT_FALSE(bar->IsCustomizing());
  EXPECT_EQ(kDefaultCommands, Commands());
  // The control was made again with the disabled images back in their place.
  EXPECT_EQ(disabled, reinterpret_cast<HIMAGELIST>(SendMessageW(bar->Control(), TB_GETDISABLEDIMAGELIST, 0, 0)));
  EXPECT_EQ(normal, reinterpret_cast<HIMAGELIST>(SendMessageW(bar->Control(), TB_GETIMAGELIST, 0, 0)));
  std::vector<QZTOOLBARCUSTOMENTRY> stored;
  EXPECT_FALSE(Stored(&stored)) << "an unchanged default layout is not stored";
  // Outside the dialog buttons may not be inserted or deleted.
  EXPECT_FALSE(Notify(TBN_QUERYDELETE));
  // The toolbar shows these lists without owning them, so it goes first and the test then destroys
  // them.
  bar.reset();
  ImageList_Destroy(normal);
  ImageList_Destroy(disabled);
}

// A skin whose three image strips are image lists.
class StripSkin : public IQzSkinElementPainter {
 public:
  StripSkin() {
    for (HIMAGELIST& list : lists) list = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
  }
  ~StripSkin() {
    for (HIMAGELIST list : lists) ImageList_Destroy(list);
  }
  void DrawElement(HDC, int32_t, int, const RECT&) override {}
  void DrawImage(HDC, int32_t, int, int, int) override {}
  SIZE ImageSize(int32_t) override { return SIZE{16, 16}; }
  int ElementWidth(int32_t) override { return 0; }
  int Metric(int32_t) override { return 0; }
  POINT PressedOffset() override { return POINT{}; }
  void DrawText(HDC, const wchar_t*, const RECT&, int) override {}
  // Elements 40, 41 and 42 give the normal, hot and disabled lists; any other id gives null. The
  // drawing and measuring methods are stubs that the interface requires.
  HIMAGELIST ImageList(int32_t element) override { return element >= 40 && element < 43 ? lists[element - 40] : nullptr; }
  HIMAGELIST lists[3];
};

TEST_F(CustomToolBar, TheSkinnedFormsTakeTheirImageListsFromTheSkin) {
  StripSkin skin;
  // The painter is installed for the whole process, so the previous one is kept and put back at
  // the end.
  IQzSkinElementPainter* previous = QzSkinElementPainter_Install(&skin);
  for (bool customizable : {false, true}) {
    bar = std::make_unique<CQzToolBar>();
    bar->SetSettings(settings);
    // The plain form starts at kTable + 1 to pass over the separator and takes two rows, Play and
    // Stop. The customisable form gets the whole table and, with nothing stored, shows the four
    // default entries.
    const HRESULT hr =
        customizable ? bar->CreateCustomizableSkinned(parent.Window(), TBSTYLE_FLAT, 0, 77, kTable, kTableCount, kDefault,
                                                      4, 40, 41, 42, kMetric)
                     : bar->CreateSkinned(parent.Window(), TBSTYLE_FLAT, 0, 77, kTable + 1, 2, 40, 41, 42);
    ASSERT_EQ(S_OK, hr) << customizable;
    EXPECT_EQ(skin.lists[0], reinterpret_cast<HIMAGELIST>(SendMessageW(bar->Control(), TB_GETIMAGELIST, 0, 0)));
    EXPECT_EQ(skin.lists[1], reinterpret_cast<HIMAGELIST>(SendMessageW(bar->Control(), TB_GETHOTIMAGELIST, 0, 0)));
    EXPECT_EQ(skin.lists[2], reinterpret_cast<HIMAGELIST>(SendMessageW(bar->Control(), TB_GETDISABLEDIMAGELIST, 0, 0)));
    // The three image strip ids land in slots 8 to 10, so slot 8 holds 40 and slot 10 holds 42.
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(40 + slot, bar->SkinElementId(8 + slot)) << customizable;
    EXPECT_EQ(customizable ? 4 : 2, bar->ButtonCount());
    bar.reset();
  }
  QzSkinElementPainter_Install(previous);
}

}  // namespace
