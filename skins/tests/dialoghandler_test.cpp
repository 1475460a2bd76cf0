// The dialog and control handlers in a real property page of a modeless
// sheet (the toolkit's page procedure, the installed dialog skins): solid and
// gradient backgrounds, the brushes of the control-colour messages, and the
// standard controls found by class name.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>
#include <uxtheme.h>

#include "kernel/vocabulary/results.h"
#include "skins/tests/canvas.h"
#include "skins/wskyndialoghandler.h"
#include "skins/wskyndialogskin.h"
#include "skins/wskynlook.h"
#include "skins/wskynmanager.h"
#include "ui/dialogtemplatebuilder.h"
#include "ui/propertysheet.h"

namespace {

// No control has kTwinId: the twin is created with kStaticId, so a search for kTwinId has to find
// nothing.
constexpr WORD kButtonId = 100, kStaticId = 101, kTwinId = 102;

// The top byte is the opacity: 0xFF336699 is opaque with red 0x33, while 0x00000000 is fully
// clear.
WSKYN_COLOR_PAIR Literal(uint32_t bgra) { return WSkyn_ColourPair(WSkyn_LiteralColour(bgra)); }

// A null handle, or one that GDI does not know as a brush, gives CLR_INVALID, which equals no RGB
// value and so fails a comparison with a real colour.
COLORREF BrushColour(INT_PTR brush) {
  LOGBRUSH logBrush{};
  if (!brush || !GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof logBrush, &logBrush)) return CLR_INVALID;
  return logBrush.lbColor;
}

// Puts its own manager and the dialog skin service in place of the installed ones for the length
// of a test. Element 1046 switches on the skinning of dialog backgrounds; each test adds the
// further elements it needs, before or after opening the page as the case demands.
class SkinnedPage : public ::testing::Test {
 protected:
  void SetUp() override {
    WSKYN_START start{};
    start.instance = GetModuleHandleW(nullptr);
    start.themed = TRUE;
    ASSERT_EQ(S_OK, manager.Init(&start));
    // Read before it is replaced, since TearDown has to hand the same manager back.
    previousManager_ = WSkyn_SkinLook()->Manager();
    WSkyn_SkinLook()->SetManager(&manager);
    previousService_ = QzDialogSkinService_Install(WSkyn_DialogSkinService());
    // The skin skins dialog backgrounds.
    ASSERT_EQ(S_OK, manager.SetSkinElement(1046, new CQzWSkynElementMetric(false, 1)));
  }
  void TearDown() override {
    // The sheet goes first, while the service and the manager that its page's messages rely on are
    // still installed. A test that opened no page has nothing to destroy.
    if (sheet_) DestroyWindow(sheet_);
    QzDialogSkinService_Install(previousService_);
    WSkyn_SkinLook()->SetManager(previousManager_);
    manager.Cleanup();
  }
  // A modeless sheet with one toolkit page holding a lower-case "button", a
  // static and a second button of the static's id; the page's window.
  HWND OpenPage() {
    // The builder owns the template and dies with this call. That is early enough, because
    // PropertySheetW creates the only page before it returns.
    DialogTemplateBuilder builder(WS_CHILD | WS_CAPTION | DS_CONTROL, 200, 120, L"Page");
    builder.Add(L"button", L"Push", kButtonId, BS_PUSHBUTTON | WS_VISIBLE, 10, 10, 60, 14);
    builder.Add(L"STATIC", L"Text", kStaticId, SS_LEFT | WS_VISIBLE, 10, 30, 60, 10);
    // Sharing the static's id makes GetDlgItem unable to reach this button, which is what the
    // lookup by window is tested with.
    builder.Add(L"Button", L"Twin", kStaticId, BS_PUSHBUTTON | WS_VISIBLE, 10, 50, 60, 14);
    if (!builder.Template()) return nullptr;
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_DLGINDIRECT;
    page.pResource = builder.Template();
    page.pfnDlgProc = &CQzPropertyPage::SharedPageProc;
    // The sheet's page refers to the member page_, so it must not outlive the fixture.
    page.lParam = reinterpret_cast<LPARAM>(&page_);
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // Modeless makes PropertySheetW return the sheet's window at once instead of running its own
    // message loop until the sheet closes.
    header.dwFlags = PSH_MODELESS;
    header.pszCaption = L"Sheet";
    header.nPages = 1;
    header.phpage = &handle;
    sheet_ = reinterpret_cast<HWND>(PropertySheetW(&header));
    return sheet_ ? PropSheet_GetCurrentPageHwnd(sheet_) : nullptr;
  }

  CQzWSkynManager manager;
  CQzPropertyPage page_;

 private:
  HWND sheet_ = nullptr;
  CQzWSkynManager* previousManager_ = nullptr;
  IQzDialogSkinService* previousService_ = nullptr;
};

// The brush a page answers with and the pixels it shows are checked separately, because the
// painting takes two different routes, with and without the theme's texture.
TEST_F(SkinnedPage, ASolidBackgroundShowsOnThemedAndUnthemedPagesAndAnswersTheColourMessagesWithItsBrush) {
  ASSERT_EQ(S_OK, manager.SetSkinElement(1051, new CQzWSkynElementColorFill(Literal(0xFF336699), WSkyn_FillGeometry())));
  HWND page = OpenPage();
  ASSERT_NE(nullptr, page);
  // The style decides between elements: a child window takes 1051, the sheet around it 1050.
  ASSERT_TRUE(GetWindowLongW(page, GWL_STYLE) & WS_CHILD) << "a page takes the child background";
  HDC dc = GetDC(page);
  for (UINT message : {WM_CTLCOLORDLG, WM_CTLCOLORBTN, WM_CTLCOLORSTATIC}) {
    // WM_CTLCOLORDLG names the dialog itself in lParam, the other two name the control about to be
    // painted.
    const LPARAM control = reinterpret_cast<LPARAM>(message == WM_CTLCOLORDLG ? page : GetDlgItem(page, kButtonId));
    EXPECT_EQ(RGB(0x33, 0x66, 0x99), BrushColour(SendMessageW(page, message, reinterpret_cast<WPARAM>(dc), control)))
        << "message " << message;
  }
  ReleaseDC(page, dc);
  // The page shows the colour: a themed page (the sheet gives its pages the
  // theme's texture) has it painted on erasing, an untextured one by the
  // dialog's own brush, the handler painting nothing.
  RECT client{};
  GetClientRect(page, &client);
  ::Canvas canvas(client.right, client.bottom);
  ASSERT_TRUE(IsThemeDialogTextureEnabled(page)) << "the sheet's page is themed";
  // The DC in wParam is the target, so the background lands in the canvas and no screen pixel has
  // to be read.
  SendMessageW(page, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc()), 0);
  EXPECT_TRUE(canvas.AllOf(0x336699)) << std::hex << canvas.At(client.right / 2, client.bottom - 2);
  EnableThemeDialogTexture(page, ETDT_DISABLE);
  CQzWSkynDialogHandler handler;
  // The canvas still holds the colour of the themed paint. Cleared to white, it shows whether the
  // handler draws anything by itself.
  canvas.Clear(kWhite);
  EXPECT_EQ(0, handler.DialogProc(&manager, page, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc()), 0));
  EXPECT_EQ(0, handler.DialogProc(&manager, page, WM_PAINT, 0, 0));
  EXPECT_TRUE(canvas.AllOf(kWhite)) << "the handler painted the solid background itself";
  // Sent to the window this time, not to the handler: the default dialog procedure asks for the
  // WM_CTLCOLORDLG brush and fills with it.
  SendMessageW(page, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc()), 0);
  EXPECT_TRUE(canvas.AllOf(0x336699)) << std::hex << canvas.At(client.right / 2, client.bottom - 2);
}

TEST_F(SkinnedPage, AGradientGivesButtonsTheColourAtTheMiddleAndPaintsTheBackground) {
  ASSERT_EQ(S_OK, manager.SetSkinElement(1051, new CQzWSkynElementGradientFill(Literal(0xFF000000), Literal(0xFFFFFFFF),
                                                                               WSKYN_GRADIENT_HORIZONTAL,
                                                                               WSkyn_FillGeometry())));
  HWND page = OpenPage();
  ASSERT_NE(nullptr, page);
  HDC dc = GetDC(page);
  // (150, 150) of 300 x 300: t = 150 / 299, weight 128 of 255.
  const COLORREF middle = RGB(0x80, 0x80, 0x80);
  // Set to OPAQUE first, so that the TRANSPARENT found afterwards can only come from the message.
  SetBkMode(dc, OPAQUE);
  EXPECT_EQ(middle, BrushColour(SendMessageW(page, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                             reinterpret_cast<LPARAM>(GetDlgItem(page, kButtonId)))));
  EXPECT_EQ(TRANSPARENT, GetBkMode(dc));
  // One brush cannot show a gradient, so only the button gets the middle colour; the page's own
  // surface is painted on erasing.
  EXPECT_NE(middle, BrushColour(SendMessageW(page, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                             reinterpret_cast<LPARAM>(page))))
      << "the dialog itself is left to its default brush";
  ReleaseDC(page, dc);
  // The background is painted from the gradient: dark at the left, light at the right.
  RECT client{};
  GetClientRect(page, &client);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, section);
  // 1 tells Windows that the background is done. With the untextured solid fill the handler gave 0
  // and left the work to the default procedure.
  EXPECT_EQ(1, SendMessageW(page, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0));
  // GDI may hold drawing calls back in a batch; they must be finished before the bits are read
  // directly.
  GdiFlush();
  const auto* pixels = static_cast<const uint32_t*>(bits);
  const int y = client.bottom / 2;
  // One column in from each end, with limits that allow for the gradient's first steps. The ends
  // are black and white, so the blue byte alone tells the brightness.
  EXPECT_LT(pixels[y * client.right + 1] & 0xFF, 0x10u);
  EXPECT_GT(pixels[y * client.right + client.right - 2] & 0xFF, 0xF0u);
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
}

// Three child windows share two ids, so a lookup by id can reach only two of them and the third
// must be found by its window.
TEST_F(SkinnedPage, ControlsAreFoundByClassNameInAnyCaseForEveryChildWindow) {
  // The page opens unskinned (its own handler attaches nothing), then the skin skins dialog controls.
  HWND page = OpenPage();
  ASSERT_NE(nullptr, page);
  ASSERT_EQ(S_OK, manager.SetSkinElement(1047, new CQzWSkynElementMetric(false, 1)));
  CQzWSkynDialogHandler handler;
  EXPECT_EQ(S_OK, handler.Attach(&manager, page));
  EXPECT_EQ(3, handler.AttachedCount()) << "the twin of the static's id too";
  ASSERT_NE(nullptr, handler.FindControl(kButtonId));
  EXPECT_EQ(WSKYN_CTL_BUTTON, handler.FindControl(kButtonId)->CtlClass()) << "\"button\" is a BUTTON";
  ASSERT_NE(nullptr, handler.FindControl(kStaticId));
  EXPECT_EQ(WSKYN_CTL_STATIC, handler.FindControl(kStaticId)->CtlClass()) << "the first of the id in z-order";
  EXPECT_EQ(nullptr, handler.FindControl(kTwinId));
  // Each window of the shared id has its own control, and the messages naming a window reach it.
  HWND twin = GetWindow(GetDlgItem(page, kStaticId), GW_HWNDNEXT);
  ASSERT_NE(nullptr, handler.FindControlOf(twin));
  EXPECT_EQ(WSKYN_CTL_BUTTON, handler.FindControlOf(twin)->CtlClass());
  // Both lookups must give the same object, not two controls for one window.
  EXPECT_EQ(handler.FindControl(kStaticId), handler.FindControlOf(GetDlgItem(page, kStaticId)));
  // With controls not skinned nothing attaches.
  ASSERT_EQ(S_OK, manager.SetSkinElement(1047, new CQzWSkynElementMetric(false, 0)));
  // Attaching again with the controls switched off also lets go of the three attached before.
  EXPECT_EQ(QZSKYN_S_NOTHING, handler.Attach(&manager, page));
  EXPECT_EQ(0, handler.AttachedCount());
  // Skinning is switched on again first, so that the null window is what is refused and not the
  // switched-off element that gives the answer.
  EXPECT_EQ(E_INVALIDARG, [&] {
    manager.SetSkinElement(1047, new CQzWSkynElementMetric(false, 1));
    return handler.Attach(&manager, nullptr);
  }());
}

// Opacity 0 leaves no colour to make a brush from, so the messages give 0 just as they do when
// backgrounds are not skinned at all.
TEST_F(SkinnedPage, AClearBackgroundGivesNoBrushAndUnskinnedDialogsAreLeftAlone) {
  ASSERT_EQ(S_OK, manager.SetSkinElement(1051, new CQzWSkynElementColorFill(Literal(0x00000000), WSkyn_FillGeometry())));
  HWND page = OpenPage();
  ASSERT_NE(nullptr, page);
  CQzWSkynDialogHandler handler;
  HDC dc = GetDC(page);
  for (UINT message : {WM_CTLCOLORDLG, WM_CTLCOLORBTN, WM_CTLCOLORSTATIC})
    EXPECT_EQ(0, handler.DialogProc(&manager, page, message, reinterpret_cast<WPARAM>(dc),
                                    reinterpret_cast<LPARAM>(GetDlgItem(page, kButtonId))))
        << "message " << message;
  // Dialog backgrounds not skinned: nothing is handled.
  ASSERT_EQ(S_OK, manager.SetSkinElement(1046, new CQzWSkynElementMetric(false, 0)));
  // -1 stands for no background element, and DialogProc then gives 0.
  EXPECT_EQ(-1, manager.GetDialogBackgroundId(page, nullptr));
  EXPECT_EQ(0, handler.DialogProc(&manager, page, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                  reinterpret_cast<LPARAM>(GetDlgItem(page, kButtonId))));
  // A missing manager is answered with 0 too.
  EXPECT_EQ(0, handler.DialogProc(nullptr, page, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
  ReleaseDC(page, dc);
}

TEST_F(SkinnedPage, TheManagerNamesTheBackgroundAndControlElementsAsTheSkinSays) {
  HWND page = OpenPage();
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(1051, manager.GetDialogBackgroundId(page, nullptr)) << "a child window";
  EXPECT_EQ(1050, manager.GetDialogBackgroundId(GetParent(page), nullptr)) << "the sheet";
  int32_t id = 0;
  EXPECT_EQ(QZSKYN_E_NOELEMENT, manager.GetStandardControlId(nullptr, 0, 0, &id)) << "controls are not skinned";
  ASSERT_EQ(S_OK, manager.SetSkinElement(1047, new CQzWSkynElementMetric(false, 1)));
  // The id is 1056 plus the index: index 45 gives 1101, the last one. One step outside either end,
  // 46 or -1, is refused and sets the id to -1.
  struct Case {
    int32_t index;
    HRESULT hr;
    int32_t id;
  } cases[] = {{0, S_OK, 1056}, {45, S_OK, 1101}, {46, E_INVALIDARG, -1}, {-1, E_INVALIDARG, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.hr, manager.GetStandardControlId(nullptr, 0, c.index, &id)) << "index " << c.index;
    EXPECT_EQ(c.id, id) << "index " << c.index;
  }
  // A window context that names its own background wins.
  struct OwnBackground : IQzWSkynWindowContext {
    HRESULT GetBackgroundElement(int32_t* out) override {
      *out = 1149;
      return S_OK;
    }
  } own;
  // The same page gave 1051 above, so the answer comes from the context and not from the window's
  // style.
  EXPECT_EQ(1149, manager.GetDialogBackgroundId(page, &own));
}

}  // namespace
