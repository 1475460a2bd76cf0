// The list chooser's play and stop buttons: clicks on the list and on the
// toolbar's buttons preview the selected item's stream through the
// transport, and closing the dialog stops the preview it started (and no
// other). With TAVRO_POOL_SHOTS naming a folder (under Xvfb) the dialog is
// saved there as a picture.
#include <commctrl.h>

#include <string>
#include <vector>

#include "effectsui/listchooser.h"
#include "effectsui/tests/chooserdriver.h"
#include "effectsui/tests/fxchainfixture.h"
#include "media/mediarecord.h"
#include "mediapool/tests/windowshot.h"
#include "model/tests/servicefakes.h"

namespace fx_test {
namespace {

// Hears what the dialog asks of the transport, in order.
struct PreviewLog final : FakeTransport {
  HRESULT PlayMediaPreview(QZMEDIA* media, int32_t audio, int32_t video, void* owner) override {
    calls.push_back(Call{L"play", media, audio, video});
    previewing = owner != nullptr;
    return S_OK;
  }
  void StopPreview() override {
    calls.push_back(Call{L"stop", nullptr, 0, 0});
    previewing = false;
  }
  struct Call {
    std::wstring what;
    QZMEDIA* media;
    int32_t audio, video;
  };
  std::vector<Call> calls;
};

class ListChooserTest : public FxChainTest {
 protected:
  void SetUp() override {
    FxChainTest::SetUp();
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\takes\\one.wav", &sound_), S_OK);
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\takes\\two.avi", &picture_), S_OK);
    items_ = {ListChooserMediaItem{sound_, 2, 1}, ListChooserMediaItem{picture_, 3, 0}};
    previous_ = ModelServices_GetTransport();
    ModelServices_SetTransport(&log_);
  }
  void TearDown() override {
    ListChooser_InstallWatcher(nullptr);
    ModelServices_SetTransport(previous_);
    FxChainTest::TearDown();
  }

  // Items 0 and 1 carry media; item 2 has no data.
  static LRESULT Items(LPARAM user, int operation, int index, wchar_t* text, int size) {
    auto* self = reinterpret_cast<ListChooserTest*>(user);
    switch (operation) {
      case kListChooserCount: return 3;
      case kListChooserText:
        lstrcpynW(text, index == 0 ? L"Take 1" : index == 1 ? L"Take 2" : L"Silence", size);
        return index == 2 ? 1 : 0;
      case kListChooserData: return reinterpret_cast<LRESULT>(&self->items_[static_cast<size_t>(index)]);
      default: return 0;
    }
  }
  // Runs the chooser with `drive(dialog, this)` once it is up.
  BOOL RunChooser(void (*drive)(HWND dialog, void* context)) {
    QzWindowWatcherCall<HWND> watcher([drive, this](HWND dialog) { drive(dialog, this); });
    ListChooser_InstallWatcher(&watcher);
    ListChooserRequest request{};
    request.user = reinterpret_cast<LPARAM>(this);
    request.flags = kListChooserSingle | kListChooserPlayButtons;
    request.title = L"Choose Take";
    request.label = L"Takes:";
    request.callback = &Items;
    request.owner = frame_;
    request.anchor = RECT{300, 300, 300, 300};
    const BOOL chosen = ListChooser_Run(&request);
    ListChooser_InstallWatcher(nullptr);
    return chosen;
  }
  static void ClickRow(HWND dialog, int row) {
    HWND list = GetDlgItem(dialog, kListChooserIdList);
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    PostClick(list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  static void ClickTool(HWND dialog, int button) {
    HWND bar = GetDlgItem(dialog, kListChooserIdToolbar);
    ASSERT_NE(bar, nullptr);
    RECT r{};
    ASSERT_TRUE(SendMessageW(bar, TB_GETITEMRECT, button, reinterpret_cast<LPARAM>(&r)));
    PostClick(bar, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  std::vector<std::wstring> Calls() const {
    std::vector<std::wstring> out;
    for (const auto& c : log_.calls) {
      std::wstring line = c.what;
      if (c.media) line += L" " + std::wstring(c.media == sound_ ? L"one" : L"two") + L" " +
                           std::to_wstring(c.audio) + L" " + std::to_wstring(c.video);
      out.push_back(line);
    }
    return out;
  }

  QZMEDIA* sound_ = nullptr;
  QZMEDIA* picture_ = nullptr;
  std::vector<ListChooserMediaItem> items_;
  PreviewLog log_;
  IModelTransport* previous_ = nullptr;

 public:
  std::vector<int> unseen;  // controls the dialog does not show
  std::vector<std::wstring> tips;  // the play and stop buttons' tooltips
};

TEST_F(ListChooserTest, PlayPreviewsTheSelectedStreamStopStopsItAndClosingStopsItsOwn) {
  EXPECT_TRUE(RunChooser([](HWND dialog, void* context) {
    // What the user sees: the label, the toolbar, the list and the two buttons.
    auto* self = static_cast<ListChooserTest*>(context);
    for (int id : {int(kListChooserIdLabel), int(kListChooserIdToolbar), int(kListChooserIdList), IDOK, IDCANCEL})
      if (!IsWindowVisible(GetDlgItem(dialog, id))) self->unseen.push_back(id);
    for (UINT id : {UINT(kListChooserIdPlay), UINT(kListChooserIdStop)}) {
      NMTTDISPINFOW tip{};
      tip.hdr.code = TTN_GETDISPINFOW;
      tip.hdr.idFrom = id;
      SendMessageW(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
      self->tips.push_back(tip.lpszText ? tip.lpszText : L"");
    }
    ClickTool(dialog, 0);  // nothing selected: nothing plays
    ClickRow(dialog, 1);
    SaveWindowShot(dialog, L"listchooser");
    ClickTool(dialog, 0);
    ClickTool(dialog, 1);
    ClickRow(dialog, 2);  // an item without media
    ClickTool(dialog, 0);
    ClickRow(dialog, 0);
    ClickTool(dialog, 0);
    PressButton(GetDlgItem(dialog, IDOK));
  }));
  EXPECT_TRUE(unseen.empty()) << "first control not shown: " << (unseen.empty() ? 0 : unseen[0]);
  EXPECT_EQ(tips, (std::vector<std::wstring>{L"Play", L"Stop"})) << "the buttons name themselves in their tooltips";
  EXPECT_EQ(Calls(), (std::vector<std::wstring>{L"stop", L"stop", L"play two -1 0", L"stop", L"stop", L"stop",
                                                L"play one 1 -1", L"stop"}))
      << "every play stops what plays first; closing stops the dialog's own preview";

  // A preview the dialog did not start goes on when it closes.
  log_.calls.clear();
  log_.previewing = true;
  EXPECT_FALSE(RunChooser([](HWND dialog, void*) { PressButton(GetDlgItem(dialog, IDCANCEL)); }));
  EXPECT_TRUE(log_.calls.empty());
  EXPECT_TRUE(log_.previewing);
}

}  // namespace
}  // namespace fx_test
