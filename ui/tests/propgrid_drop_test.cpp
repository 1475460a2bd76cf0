// Drops onto property-grid rows: a drag driven by mouse messages to a source
// window moves over the grid; rows whose value handler accepts the payload
// are framed and take it, disabled and refusing rows do not.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/dragdrop.h"
#include "ui/propgrid/propgriddefault.h"
#include "ui/tests/propgridtestkit.h"

namespace {

constexpr int kKind = 7;
constexpr wchar_t kSourceClass[] = L"TavroGridDropSource";

struct TextDrag : CQzDragData {
  explicit TextDrag(std::wstring t) : text(std::move(t)) {}
  std::wstring text;
};

// Takes dragged texts as its value.
class TextDropHandler : public CQzPCCH_Default {
 public:
  static CQzPropertyCtlControlHandler* Create() { return new TextDropHandler; }
  BOOL OnDrop(void* data, BOOL perform) override {
    auto* drag = dynamic_cast<TextDrag*>(static_cast<CQzDropSource*>(data)->Data());
    if (!drag) return FALSE;
    if (perform) SetText(drag->text.c_str());
    return TRUE;
  }
};

enum : int { kRowTitle = 1, kRowLocked = 2, kRowPlain = 3 };
const tQZPROPERTYDESC kPropGrid_DropRows[] = {
    {kRowTitle, MakeStyle, 0, L"Title", TextDropHandler::Create, nullptr, nullptr, nullptr, nullptr, 0},
    {kRowLocked, MakeStyle, 0, L"Locked", TextDropHandler::Create, nullptr, nullptr, nullptr, nullptr, 0},
    {kRowPlain, MakeStyle, 0, L"Plain", CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0},
    {},
};

// A window that drags a text while its left button is held, in screen coordinates.
class SourceWindow {
 public:
  SourceWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kSourceClass;
    RegisterClassW(&wc);
    window = CreateWindowExW(0, kSourceClass, L"", WS_POPUP | WS_VISIBLE, 400, 0, 50, 50, nullptr, nullptr,
                             wc.hInstance, this);
  }
  ~SourceWindow() {
    DestroyWindow(window);
    UnregisterClassW(kSourceClass, GetModuleHandleW(nullptr));
  }
  // Mouse messages at a screen point, as the source's captured mouse reports it.
  void Send(UINT message, POINT screen) {
    ScreenToClient(window, &screen);
    SendMessageW(window, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(screen.x, screen.y));
  }
  HWND window = nullptr;
  CQzDropSource source{kKind};
  BOOL accepted = FALSE;
  HRESULT endResult = E_FAIL;
  HWND droppedOn = nullptr;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<SourceWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (self && message == WM_LBUTTONDOWN) self->source.Begin(new TextDrag(L"Dropped title"));
    if (self && message == WM_MOUSEMOVE && self->source.Active()) {
      self->accepted = self->source.Track(hwnd, at.x, at.y);
      self->source.Hover(hwnd, at.x, at.y, static_cast<UINT>(wParam));
    }
    if (self && message == WM_LBUTTONUP && self->source.Active())
      self->endResult = self->source.End(FALSE, hwnd, at, 0, &self->droppedOn);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

TEST(PropertyGridDrop, OnlyEnabledAcceptingRowsAreFramedAndTakeTheDrop) {
  GridFixture f(kPropGrid_DropRows);
  f.Row(kRowLocked)->flags |= QZPROPITEM_DISABLED;
  ASSERT_EQ(S_OK, f.grid.Register(f.grid.Window(), kKind));
  SourceWindow source;
  auto screen = [&](int id) {
    POINT p = f.ValueOf(id);
    ClientToScreen(f.grid.Window(), &p);
    return p;
  };
  auto handler = [&](int id) { return dynamic_cast<CQzPCCH_Default*>(f.grid.FindItemHandler(nullptr, id, 0)); };

  source.Send(WM_LBUTTONDOWN, POINT{410, 10});
  const struct {
    int row;
    bool accepted;
  } kOver[] = {{kRowPlain, false}, {kRowLocked, false}, {kRowTitle, true}, {kRowPlain, false}};
  for (const auto& over : kOver) {
    source.Send(WM_MOUSEMOVE, screen(over.row));
    EXPECT_EQ(over.accepted, source.accepted != 0) << "row " << over.row;
    EXPECT_EQ(over.accepted ? f.grid.IndexOf(f.Row(over.row)) : -1, f.grid.DropHighlightIndex()) << "row " << over.row;
    // The feedback cursor says whether a drop is possible here.
    const HCURSOR expected = LoadCursorW(nullptr, over.accepted ? IDC_ARROW : IDC_NO);
    EXPECT_EQ(static_cast<int>(reinterpret_cast<INT_PTR>(expected)), source.source.GetFeedback()) << "row " << over.row;
  }
  // Released over a refusing row: nothing changes.
  source.Send(WM_LBUTTONUP, screen(kRowPlain));
  EXPECT_TRUE(SUCCEEDED(source.endResult));
  EXPECT_EQ(L"", handler(kRowTitle)->GetText());

  // Released over the accepting row: it takes the text and the frame goes.
  source.Send(WM_LBUTTONDOWN, POINT{410, 10});
  source.Send(WM_MOUSEMOVE, screen(kRowTitle));
  EXPECT_EQ(f.grid.IndexOf(f.Row(kRowTitle)), f.grid.DropHighlightIndex());
  source.Send(WM_LBUTTONUP, screen(kRowTitle));
  EXPECT_EQ(S_OK, source.endResult);
  EXPECT_EQ(f.grid.Window(), source.droppedOn);
  EXPECT_EQ(L"Dropped title", handler(kRowTitle)->GetText());
  EXPECT_EQ(L"", handler(kRowLocked)->GetText());
  EXPECT_EQ(-1, f.grid.DropHighlightIndex());
  f.grid.Revoke(f.grid.Window(), kKind);
}

}  // namespace
