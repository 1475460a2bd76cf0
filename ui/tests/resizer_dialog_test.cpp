// The resizer on a real resizable dialog from the test resources: the dialog
// is resized with SetWindowPos (the system sends WM_SIZE) and the control
// rectangles are read back.
#include <gtest/gtest.h>

#include <vector>

#include "ui/dialog.h"
#include "ui/resizer.h"

namespace {

constexpr UINT kResizable = 200;
constexpr int32_t kList = 101, kSide = 102, kStatus = 104;
constexpr int32_t T = QZRESIZE_FROM_TEMPLATE;

QZRESIZEEDGE Size() { return {QZRESIZE_FROM_OPPOSITE, T, 0, 0, 0}; }
QZRESIZEEDGE ToDialog() { return {QZRESIZE_FACING, QZRESIZE_REF_DIALOG, T, 0, 0}; }
QZRESIZEEDGE Facing(int32_t id) { return {QZRESIZE_FACING, id, T, 0, 0}; }

QZRESIZEENTRY Row(int32_t id, uint32_t rank, QZRESIZEEDGE l, QZRESIZEEDGE t, QZRESIZEEDGE r, QZRESIZEEDGE b,
                  int32_t flags, int32_t minW = 0, int32_t minH = 0) {
  QZRESIZEENTRY e{};
  e.controlId = id;
  e.hideRank = rank;
  e.minWidth = minW;
  e.minHeight = minH;
  e.left = l;
  e.top = t;
  e.right = r;
  e.bottom = b;
  e.flags = flags;
  return e;
}

// The list stretches between the dialog's left edge and the side edit, and down
// to the buttons; the side edit keeps its width at the right; the buttons keep
// their size in the bottom-right corner; the status line (rank 1) sits left of
// OK and collapses when the dialog gets too narrow.
std::vector<QZRESIZEENTRY> Table(int32_t listMinWidth) {
  constexpr int32_t both = QZRESIZE_F_MIN_WIDTH | QZRESIZE_F_MIN_HEIGHT;
  return {
      // References name controls by id; 0 and 1 mean the dialog and centring, so IDOK cannot be one.
      Row(kList, 0, ToDialog(), ToDialog(), Facing(kSide), Facing(IDCANCEL), both, listMinWidth, 40),
      Row(kSide, 0, Size(), ToDialog(), ToDialog(), Size(), QZRESIZE_F_MIN_WIDTH, T, T),
      Row(IDOK, 0, Size(), Size(), Facing(IDCANCEL), ToDialog(), QZRESIZE_F_MIN_HEIGHT, T, T),
      Row(IDCANCEL, 0, Size(), Size(), ToDialog(), ToDialog(), 0, T, T),
      Row(kStatus, 1, ToDialog(), Size(), Size(), ToDialog(), QZRESIZE_F_MIN_WIDTH, T, T),
  };
}

class ResizingDialog : public CQzDialog {
 public:
  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT handled = 1;
    if (resizer.HandleMessage(dialog, message, wParam, lParam, &handled, kResizable)) {
      ++layouts;
      return TRUE;
    }
    return CQzDialog::DlgProc(dialog, message, wParam, lParam);
  }
  RECT ControlRect(int id) const {
    RECT r{};
    GetWindowRect(GetDlgItem(Window(), id), &r);
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  RECT Client() const {
    RECT r;
    GetClientRect(Window(), &r);
    return r;
  }
  // Resizes the window so that its client area gets the size.
  void SetClientSize(int width, int height) {
    RECT outer, client;
    GetWindowRect(Window(), &outer);
    GetClientRect(Window(), &client);
    const int extraW = (outer.right - outer.left) - client.right, extraH = (outer.bottom - outer.top) - client.bottom;
    SetWindowPos(Window(), nullptr, 0, 0, width + extraW, height + extraH, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  }
  CQzResizer resizer;
  int layouts = 0;
};

class ResizerDialogTest : public ::testing::Test {
 protected:
  void Open(int32_t listMinWidth = 50) {
    const std::vector<QZRESIZEENTRY> rows = Table(listMinWidth);
    ASSERT_EQ(S_OK, dialog_.resizer.SetRows(rows.data(), static_cast<int>(rows.size())));
    ASSERT_EQ(S_OK, dialog_.Create(kResizable, nullptr, 0));
    client_ = dialog_.Client();
    for (int id : {kList, kSide, IDOK, IDCANCEL, kStatus}) template_[id] = dialog_.ControlRect(id);
  }
  void TearDown() override {
    if (dialog_.Window()) dialog_.Destroy();
  }
  static int W(const RECT& r) { return r.right - r.left; }
  static int H(const RECT& r) { return r.bottom - r.top; }

  ResizingDialog dialog_;
  RECT client_{};
  RECT template_[1000]{};
};

TEST_F(ResizerDialogTest, GrowingStretchesAnchoredControlsAndKeepsFixedSizes) {
  Open();
  const RECT list0 = template_[kList], side0 = template_[kSide], ok0 = template_[IDOK], cancel0 = template_[IDCANCEL];
  const int grow = 120, taller = 60;
  dialog_.SetClientSize(client_.right + grow, client_.bottom + taller);
  ASSERT_GT(dialog_.layouts, 0) << "WM_SIZE reached the resizer";
  const RECT c = dialog_.Client();
  const RECT list = dialog_.ControlRect(kList), side = dialog_.ControlRect(kSide);
  const RECT ok = dialog_.ControlRect(IDOK), cancel = dialog_.ControlRect(IDCANCEL);
  // Side edit: same width, same right margin.
  EXPECT_EQ(W(side0), W(side));
  EXPECT_EQ(client_.right - side0.right, c.right - side.right);
  EXPECT_EQ(side0.top, side.top);
  // List: left and top margins kept, right edge keeps its distance to the side edit.
  EXPECT_EQ(list0.left, list.left);
  EXPECT_EQ(list0.top, list.top);
  EXPECT_EQ(side0.left - list0.right, side.left - list.right);
  EXPECT_EQ(W(list0) + grow, W(list));
  // Buttons: their size and the bottom-right margins.
  EXPECT_EQ(W(cancel0), W(cancel));
  EXPECT_EQ(H(cancel0), H(cancel));
  EXPECT_EQ(client_.right - cancel0.right, c.right - cancel.right);
  EXPECT_EQ(client_.bottom - cancel0.bottom, c.bottom - cancel.bottom);
  EXPECT_EQ(cancel0.left - ok0.right, cancel.left - ok.right);
  // The list's bottom follows the buttons down.
  EXPECT_EQ(cancel0.top - list0.bottom, cancel.top - list.bottom);
  EXPECT_EQ(H(list0) + taller, H(list));
}

TEST_F(ResizerDialogTest, ShrinkingBelowTheMinimumPlacesAsForTheMinimum) {
  Open();
  // The minimum width: list minimum 50 plus its margins, plus the side edit and its margin.
  dialog_.SetClientSize(40, client_.bottom);
  const RECT side = dialog_.ControlRect(kSide), list = dialog_.ControlRect(kList);
  EXPECT_EQ(50, W(list)) << "the list keeps its minimum width";
  EXPECT_EQ(W(template_[kSide]), W(side));
  EXPECT_GT(side.right, dialog_.Client().right) << "clipped by the window rather than squeezed";
  // Smaller still changes nothing.
  const RECT before = side;
  dialog_.SetClientSize(20, client_.bottom);
  EXPECT_EQ(before.left, dialog_.ControlRect(kSide).left);
}

TEST_F(ResizerDialogTest, StatusLineCollapsesWhenTooNarrowAndComesBack) {
  Open();
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog_.Window(), kStatus)) || !IsWindowVisible(dialog_.Window()));
  dialog_.SetClientSize(60, client_.bottom);
  EXPECT_FALSE(GetWindowLongW(GetDlgItem(dialog_.Window(), kStatus), GWL_STYLE) & WS_VISIBLE);
  dialog_.SetClientSize(client_.right + 50, client_.bottom);
  EXPECT_TRUE(GetWindowLongW(GetDlgItem(dialog_.Window(), kStatus), GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(W(template_[kStatus]), W(dialog_.ControlRect(kStatus)));
}

TEST_F(ResizerDialogTest, MinimizingKeepsTheLastLayout) {
  Open();
  dialog_.SetClientSize(client_.right + 30, client_.bottom + 30);
  const RECT list = dialog_.ControlRect(kList);
  LRESULT handled = 1;
  EXPECT_EQ(0, dialog_.resizer.HandleMessage(dialog_.Window(), WM_SIZE, SIZE_MINIMIZED, 0, &handled, kResizable));
  EXPECT_EQ(1, handled);
  EXPECT_EQ(list.right, dialog_.ControlRect(kList).right);
}

// Tables laid out without a template's sentinels: rows with fixed values only.
QZRESIZEENTRY Fixed(int32_t id, uint32_t rank, int32_t leftGap, int32_t width, int32_t flags) {
  QZRESIZEENTRY e = Row(id, rank, {QZRESIZE_FACING, QZRESIZE_REF_DIALOG, leftGap, 0, 0},
                        {QZRESIZE_FACING, QZRESIZE_REF_DIALOG, 0, 0, 0}, {QZRESIZE_FROM_OPPOSITE, width, 0, 0, 0},
                        {QZRESIZE_FROM_OPPOSITE, 10, 0, 0, 0}, flags, width, 10);
  return e;
}

TEST_F(ResizerDialogTest, HigherRankedGroupCollapsesFirst) {
  Open();
  // Three controls along the top: one that stays (rank 0) and groups of rank 2 and 1.
  const int32_t w = QZRESIZE_F_MIN_WIDTH;
  QZRESIZEENTRY rows[] = {
      Fixed(kList, 0, 0, 100, w),
      Row(kSide, 2, {QZRESIZE_FROM_OPPOSITE, 0, 0, 0, 0}, {QZRESIZE_FACING, 0, 0, 0, 0},
          {QZRESIZE_FROM_OPPOSITE, 60, 0, 0, 0}, {QZRESIZE_FROM_OPPOSITE, 10, 0, 0, 0}, w, 60, 10),
      Row(kStatus, 1, {QZRESIZE_FROM_OPPOSITE, 0, 0, 0, 0}, {QZRESIZE_FACING, 0, 0, 0, 0},
          {QZRESIZE_FROM_OPPOSITE, 40, 0, 0, 0}, {QZRESIZE_FROM_OPPOSITE, 10, 0, 0, 0}, w, 40, 10),
  };
  // Left edges: the side edit after the list, the status after the side edit.
  rows[1].left = {QZRESIZE_FACING, kList, 0, 0, 0};
  rows[1].right = {QZRESIZE_FROM_OPPOSITE, 60, 0, 0, 0};
  rows[2].left = {QZRESIZE_FACING, kSide, 0, 0, 0};
  rows[2].right = {QZRESIZE_FROM_OPPOSITE, 40, 0, 0, 0};
  // Make the size edges the collapsing ones: the group's first row has a size right edge.
  CQzResizer& resizer = dialog_.resizer;
  ASSERT_EQ(S_OK, resizer.SetRows(rows, 3));
  auto visible = [&](int id) { return resizer.FindRow(id)->shown != 0; };
  struct Case {
    int width;
    bool side, status;
  } cases[] = {{250, true, true}, {180, false, true}, {120, false, false}};
  for (const Case& c : cases) {
    dialog_.SetClientSize(c.width, client_.bottom);
    EXPECT_EQ(c.side, visible(kSide)) << c.width;
    EXPECT_EQ(c.status, visible(kStatus)) << c.width;
  }
}

TEST_F(ResizerDialogTest, CentredControlWiderThanTheClientStartsAtZero) {
  Open();
  QZRESIZEENTRY rows[] = {Row(kList, 0, {QZRESIZE_FACING, QZRESIZE_REF_CENTRE, 400, 0, 0},
                              {QZRESIZE_FACING, QZRESIZE_REF_CENTRE, 30, 0, QZRESIZE_X_ROUND_UP},
                              {QZRESIZE_FACING, QZRESIZE_REF_CENTRE, 400, 0, 0},
                              {QZRESIZE_FACING, QZRESIZE_REF_CENTRE, 30, 0, QZRESIZE_X_ROUND_UP}, 0)};
  ASSERT_EQ(S_OK, dialog_.resizer.SetRows(rows, 1));
  dialog_.SetClientSize(300, 101);
  const RECT list = dialog_.ControlRect(kList);
  EXPECT_EQ(0, list.left);
  EXPECT_EQ(400, W(list));
  EXPECT_EQ((101 - 30 + 1) / 2, list.top);
}

TEST_F(ResizerDialogTest, UnresolvableTablesMoveNothing) {
  Open();
  QZRESIZEENTRY rows[] = {Row(kList, 0, {QZRESIZE_FACING, 9999, 4, 0, 0}, ToDialog(), ToDialog(), ToDialog(), 0)};
  ASSERT_EQ(S_OK, dialog_.resizer.SetRows(rows, 1));
  const RECT before = dialog_.ControlRect(kList);
  EXPECT_EQ(0, dialog_.resizer.Layout(dialog_.Window(), kResizable));
  EXPECT_EQ(before.left, dialog_.ControlRect(kList).left);
  CQzResizer empty;
  EXPECT_EQ(0, empty.Layout(dialog_.Window(), kResizable));
  EXPECT_EQ(E_INVALIDARG, empty.SetRows(nullptr, 3));
  CQzResizer noTemplate;
  ASSERT_EQ(S_OK, noTemplate.SetRows(rows, 1));
  EXPECT_EQ(0, noTemplate.Layout(dialog_.Window(), 4242)) << "measuring a missing template fails";
}

TEST_F(ResizerDialogTest, CollapseOrderIsByRankThenTableOrder) {
  QZRESIZEENTRY rows[] = {Fixed(1, 1, 0, 5, 0), Fixed(2, 3, 0, 5, 0), Fixed(3, 0, 0, 5, 0), Fixed(4, 3, 0, 5, 0),
                          Fixed(5, 2, 0, 5, 0)};
  CQzResizer r;
  ASSERT_EQ(S_OK, r.SetRows(rows, 5));
  EXPECT_EQ(5, r.RowCount());
  EXPECT_EQ(2, r.RowAt(1)->controlId);
  EXPECT_EQ(nullptr, r.RowAt(5));
  EXPECT_TRUE(r.SetRowVisible(3, 0));
  EXPECT_EQ(0, r.FindRow(3)->shown);
  EXPECT_TRUE(r.SetRowRect(4, RECT{1, 2, 3, 4}));
  EXPECT_EQ(3, r.FindRow(4)->placedRight);
  EXPECT_FALSE(r.SetRowRect(99, RECT{}));
}

// Two tables switched at 400 pixels of client width.
class SwitchingResizer : public CQzResizerEx {
 public:
  void OnControlMoved(int layoutIndex, int32_t controlId, const RECT&) override { moves.push_back({layoutIndex, controlId}); }
  std::vector<std::pair<int, int32_t>> moves;
};

class SwitchingDialog : public ResizingDialog {
 public:
  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT handled = 1;
    if (ex.HandleSize(dialog, message, wParam, lParam, &handled)) return TRUE;
    return CQzDialog::DlgProc(dialog, message, wParam, lParam);
  }
  SwitchingResizer ex;
};

TEST(ResizerEx, SwitchesTablesWhenTheDialogCrosses400Pixels) {
  // Narrow: the list fills the width; wide: the list keeps 200 pixels.
  QZRESIZEENTRY narrow[] = {Row(kList, 0, {QZRESIZE_FACING, 0, 5, 0, 0}, {QZRESIZE_FACING, 0, 5, 0, 0},
                                {QZRESIZE_FACING, 0, 5, 0, 0}, {QZRESIZE_FACING, 0, 5, 0, 0}, 0)};
  QZRESIZEENTRY wide[] = {Row(kList, 0, {QZRESIZE_FACING, 0, 5, 0, 0}, {QZRESIZE_FACING, 0, 5, 0, 0},
                              {QZRESIZE_FROM_OPPOSITE, 200, 0, 0, 0}, {QZRESIZE_FACING, 0, 5, 0, 0}, 0)};
  QZRESIZELAYOUT layouts[] = {{static_cast<int32_t>(kResizable), 0, 0, 0, 400, 10000, narrow, 1},
                              {static_cast<int32_t>(kResizable), 0, 400, 0, 10000, 10000, wide, 1}};
  SwitchingDialog dialog;
  ASSERT_EQ(S_OK, dialog.ex.AddLayouts(layouts, 2));
  ASSERT_EQ(S_OK, dialog.Create(kResizable, nullptr, 0));
  struct Case {
    int width, layout, listWidth;
  } cases[] = {{399, 0, 389}, {400, 1, 200}, {650, 1, 200}, {300, 0, 290}};
  for (const Case& c : cases) {
    dialog.SetClientSize(c.width, 200);
    EXPECT_EQ(c.layout, dialog.ex.LastLayout()) << c.width;
    const RECT r = dialog.ControlRect(kList);
    EXPECT_EQ(c.listWidth, r.right - r.left) << c.width;
  }
  ASSERT_FALSE(dialog.ex.moves.empty());
  EXPECT_EQ(0, dialog.ex.moves.back().first);
  EXPECT_EQ(kList, dialog.ex.moves.back().second);
  // Dialog units: 100 units of width are 100 × base / 4 pixels.
  QZRESIZELAYOUT units[] = {{static_cast<int32_t>(kResizable), 1, 0, 0, 100, 10000, narrow, 1}};
  SwitchingResizer inUnits;
  ASSERT_EQ(S_OK, inUnits.AddLayouts(units, 1));
  const int limit = MulDiv(100, LOWORD(GetDialogBaseUnits()), 4);
  dialog.SetClientSize(limit - 1, 200);
  LRESULT handled = 1;
  EXPECT_EQ(1, inUnits.HandleSize(dialog.Window(), WM_SIZE, SIZE_RESTORED, 0, &handled));
  EXPECT_EQ(0, handled);
  dialog.SetClientSize(limit, 200);
  EXPECT_EQ(0, inUnits.HandleSize(dialog.Window(), WM_SIZE, SIZE_RESTORED, 0, &handled));
  EXPECT_EQ(0, inUnits.HandleSize(dialog.Window(), WM_MOVE, 0, 0, &handled));
  dialog.Destroy();
}

}  // namespace
