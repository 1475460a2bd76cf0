// The resizer's layout: resetting the rows, collapsing ranked groups,
// resolving every edge in passes and moving the controls in one batch.
#include <algorithm>

#include "ui/resizer.h"

namespace {

constexpr int32_t kSize = QZRESIZE_FROM_OPPOSITE;

bool IsAnchored(const QZRESIZEEDGE& e) { return e.anchor == QZRESIZE_FACING || e.anchor == QZRESIZE_ALIGN; }
int32_t Width(const RECT& r) { return r.right - r.left; }
int32_t Height(const RECT& r) { return r.bottom - r.top; }

// Centres a span of `size` in [low, high): the new low edge, at least 0.
int32_t Centre(int32_t low, int32_t high, int32_t size, int32_t extra) {
  return std::max<int32_t>(0, low + (high - low - size + (extra & QZRESIZE_X_ROUND_UP)) / 2);
}

}  // namespace

CQzResizer::~CQzResizer() {
  rows_.clear();
  collapseOrder_.clear();
  needsMeasure_ = 1;
}

HRESULT CQzResizer::SetRows(const QZRESIZEENTRY* rows, int count) {
  if (!rows || count <= 0) return E_INVALIDARG;
  try {
    rows_.assign(rows, rows + count);
    collapseOrder_.clear();
    for (int i = 0; i < count; ++i) {
      if (!rows_[i].hideRank) continue;
      auto at = std::find_if(collapseOrder_.begin(), collapseOrder_.end(),
                             [&](int j) { return rows_[j].hideRank < rows_[i].hideRank; });
      collapseOrder_.insert(at, i);
    }
  } catch (const std::bad_alloc&) {
    rows_.clear();
    collapseOrder_.clear();
    return E_OUTOFMEMORY;
  }
  needsMeasure_ = 1;
  return S_OK;
}

QZRESIZEENTRY* CQzResizer::FindRow(int32_t controlId) {
  for (QZRESIZEENTRY& row : rows_)
    if (row.controlId == controlId) return &row;
  return nullptr;
}

bool CQzResizer::SetRowRect(int32_t controlId, const RECT& rect) {
  QZRESIZEENTRY* row = FindRow(controlId);
  if (!row) return false;
  row->placedLeft = rect.left;
  row->placedTop = rect.top;
  row->placedRight = rect.right;
  row->placedBottom = rect.bottom;
  return true;
}

bool CQzResizer::SetRowVisible(int32_t controlId, int32_t visible) {
  QZRESIZEENTRY* row = FindRow(controlId);
  if (!row) return false;
  row->shown = visible ? 1 : 0;
  return true;
}

QZRESIZEENTRY* CQzResizer::RowAt(int index) {
  return index >= 0 && index < RowCount() ? &rows_[static_cast<size_t>(index)] : nullptr;
}

void CQzResizer::NotifyAll() {
  for (const QZRESIZEENTRY& row : rows_)
    OnControlMoved(row.controlId, RECT{row.placedLeft, row.placedTop, row.placedRight, row.placedBottom});
}

LRESULT CQzResizer::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT* handled,
                                  UINT templateId) {
  if (message == WM_SIZE) {
    if (wParam == SIZE_MINIMIZED) return 0;  // nothing to see: keep the last layout
    if (!Layout(window, templateId)) return 0;
    if (handled) *handled = 0;
    return 1;
  }
  if (message == WM_SHOWWINDOW && wParam) Layout(window, templateId);
  return 0;
}

void CQzResizer::ResetRows(const RECT& client, RECT* container) {
  int32_t minimumWidth = 0, minimumHeight = 0;
  for (QZRESIZEENTRY& row : rows_) {
    int32_t across = 0, down = 0;
    GetFixedMargins(&row, &across, &down);
    if (!row.hideRank) {
      if (row.flags & QZRESIZE_F_MIN_WIDTH) minimumWidth += row.minWidth + across;
      if (row.flags & QZRESIZE_F_MIN_HEIGHT) minimumHeight += row.minHeight + down;
    }
    row.leftSettled = row.topSettled = row.rightSettled = row.bottomSettled = 0;
    row.shown = (row.flags & QZRESIZE_F_START_HIDDEN) ? 0 : 1;
    for (QZRESIZEEDGE* e : {&row.left, &row.top, &row.right, &row.bottom})
      e->gap = e->anchor == kSize ? e->reference : e->offset;
  }
  *container = client;
  if (Width(*container) < minimumWidth) container->right = container->left + minimumWidth;
  if (Height(*container) < minimumHeight) container->bottom = container->top + minimumHeight;
}

void CQzResizer::Collapse(const RECT& container, int32_t totalWidth, int32_t totalHeight) {
  int32_t neededWidth = totalWidth, neededHeight = totalHeight;
  // Hides a group along one axis from the edge `lead` (a size edge) on: its
  // working sizes and facing distances become 0; returns the room won.
  auto hideGroup = [&](size_t first, size_t end, QZRESIZEEDGE QZRESIZEENTRY::*lead, QZRESIZEEDGE QZRESIZEENTRY::*trail) {
    int32_t won = 0;
    for (size_t k = first; k < end; ++k) {
      QZRESIZEENTRY& row = rows_[static_cast<size_t>(collapseOrder_[k])];
      (row.*lead).gap = 0;
      if (IsAnchored(row.*trail)) (row.*trail).gap = 0;
      row.shown = 0;
      won = std::max(won, (row.*lead).reference);
    }
    return won;
  };
  for (size_t first = 0; first < collapseOrder_.size();) {
    if (neededWidth <= Width(container) && neededHeight <= Height(container)) break;
    size_t end = first + 1;
    const uint32_t rank = rows_[static_cast<size_t>(collapseOrder_[first])].hideRank;
    while (end < collapseOrder_.size() && rows_[static_cast<size_t>(collapseOrder_[end])].hideRank == rank) ++end;
    const QZRESIZEENTRY& p = rows_[static_cast<size_t>(collapseOrder_[first])];
    if (totalWidth > Width(container)) {
      if (p.left.anchor == kSize) neededWidth -= hideGroup(first, end, &QZRESIZEENTRY::left, &QZRESIZEENTRY::right);
      if (p.right.anchor == kSize) neededWidth -= hideGroup(first, end, &QZRESIZEENTRY::right, &QZRESIZEENTRY::left);
    }
    if (totalHeight > Height(container)) {
      if (p.top.anchor == kSize) neededHeight -= hideGroup(first, end, &QZRESIZEENTRY::top, &QZRESIZEENTRY::bottom);
      if (p.bottom.anchor == kSize) neededHeight -= hideGroup(first, end, &QZRESIZEENTRY::bottom, &QZRESIZEENTRY::top);
    }
    first = end;
  }
}

// One axis of a row, so the edge rules serve both axes.
struct AxisEdges {
  int32_t QZRESIZEENTRY::*lead;
  int32_t QZRESIZEENTRY::*trail;
  int32_t QZRESIZEENTRY::*leadSettled;
  int32_t QZRESIZEENTRY::*trailSettled;
  QZRESIZEEDGE QZRESIZEENTRY::*leadEdge;
  QZRESIZEEDGE QZRESIZEENTRY::*trailEdge;
  LONG RECT::*low;
  LONG RECT::*high;
  int (*roomLead)(QZRESIZEENTRY*, QZRESIZEENTRY*, int32_t*);
  int (*roomTrail)(QZRESIZEENTRY*, QZRESIZEENTRY*, int32_t*);
};

const AxisEdges kAcrossEdges{&QZRESIZEENTRY::placedLeft, &QZRESIZEENTRY::placedRight, &QZRESIZEENTRY::leftSettled,
                             &QZRESIZEENTRY::rightSettled, &QZRESIZEENTRY::left, &QZRESIZEENTRY::right,
                             &RECT::left, &RECT::right, &CQzResizer::MakeRoomLeft, &CQzResizer::MakeRoomRight};
const AxisEdges kDownEdges{&QZRESIZEENTRY::placedTop, &QZRESIZEENTRY::placedBottom, &QZRESIZEENTRY::topSettled,
                           &QZRESIZEENTRY::bottomSettled, &QZRESIZEENTRY::top, &QZRESIZEENTRY::bottom,
                           &RECT::top, &RECT::bottom, &CQzResizer::MakeRoomTop, &CQzResizer::MakeRoomBottom};

namespace {

// Tries the leading (left or top) or trailing edge of a row; true when it was placed.
bool TryEdge(const AxisEdges& a, bool leading, QZRESIZEENTRY& p, const RECT& box,
             QZRESIZEENTRY* (*find)(void*, int32_t), void* self) {
  int32_t QZRESIZEENTRY::*pos = leading ? a.lead : a.trail;
  int32_t QZRESIZEENTRY::*settled = leading ? a.leadSettled : a.trailSettled;
  int32_t QZRESIZEENTRY::*otherPos = leading ? a.trail : a.lead;
  int32_t QZRESIZEENTRY::*otherSettled = leading ? a.trailSettled : a.leadSettled;
  QZRESIZEEDGE& e = p.*(leading ? a.leadEdge : a.trailEdge);
  if (p.*settled) return false;
  if (e.anchor == kSize) {
    if (!(p.*otherSettled)) return false;
    p.*pos = leading ? p.*otherPos - e.gap : p.*otherPos + e.gap;
    p.*settled = 1;
    return true;
  }
  if (!IsAnchored(e)) return false;
  if (e.reference == QZRESIZE_REF_DIALOG) {
    p.*pos = leading ? box.*a.low + e.gap : box.*a.high - e.gap;
    p.*settled = 1;
    return true;
  }
  if (e.reference == QZRESIZE_REF_CENTRE) {
    p.*a.lead = Centre(box.*a.low, box.*a.high, e.gap, e.flags);
    p.*a.trail = p.*a.lead + e.gap;
    p.*a.leadSettled = p.*a.trailSettled = 1;
    return true;
  }
  QZRESIZEENTRY* q = find(self, e.reference);
  if (!q) return false;
  if (!(leading ? a.roomLead : a.roomTrail)(&p, q, &e.gap)) return false;
  // Facing: against Q's opposite edge; aligned: against Q's same edge.
  const bool facing = e.anchor == QZRESIZE_FACING;
  int32_t QZRESIZEENTRY::*qPos = facing == leading ? a.trail : a.lead;
  int32_t QZRESIZEENTRY::*qSettled = facing == leading ? a.trailSettled : a.leadSettled;
  if (!(q->*qSettled)) return false;
  p.*pos = leading ? q->*qPos + e.gap : q->*qPos - e.gap;
  p.*settled = 1;
  return true;
}

QZRESIZEENTRY* FindIn(void* self, int32_t id) { return static_cast<CQzResizer*>(self)->FindRow(id); }

bool AllSettled(const QZRESIZEENTRY& r) { return r.leftSettled && r.topSettled && r.rightSettled && r.bottomSettled; }

}  // namespace

bool CQzResizer::Resolve(const RECT& client, const RECT& enlarged) {
  for (;;) {
    bool progress = false, done = true;
    for (QZRESIZEENTRY& row : rows_) {
      if (AllSettled(row)) continue;
      const RECT& box = (row.flags & QZRESIZE_F_REAL_CLIENT) ? client : enlarged;
      // Bottom, top, right, left, right, bottom.
      progress |= TryEdge(kDownEdges, false, row, box, &FindIn, this);
      progress |= TryEdge(kDownEdges, true, row, box, &FindIn, this);
      progress |= TryEdge(kAcrossEdges, false, row, box, &FindIn, this);
      progress |= TryEdge(kAcrossEdges, true, row, box, &FindIn, this);
      progress |= TryEdge(kAcrossEdges, false, row, box, &FindIn, this);
      progress |= TryEdge(kDownEdges, false, row, box, &FindIn, this);
      done &= AllSettled(row);
    }
    if (done) return true;
    // A reference to a control not in the table, or a cycle: it never resolves.
    if (!progress) return false;
  }
}

void CQzResizer::MoveControls() {
  HDWP batch = BeginDeferWindowPos(RowCount());
  for (const QZRESIZEENTRY& row : rows_) {
    if (!row.window || !batch) continue;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!(row.flags & QZRESIZE_F_KEEP_SHOWN)) flags |= row.shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    batch = DeferWindowPos(batch, row.window, nullptr, row.placedLeft, row.placedTop, row.placedRight - row.placedLeft,
                           row.placedBottom - row.placedTop, flags);
  }
  if (batch) EndDeferWindowPos(batch);
  for (const QZRESIZEENTRY& row : rows_)
    if (row.window && (row.flags & QZRESIZE_F_REPAINT)) InvalidateRect(row.window, nullptr, FALSE);
}

int CQzResizer::Layout(HWND window, UINT templateId) {
  if (rows_.empty()) return 0;
  if (needsMeasure_) {
    if (FAILED(Measure(window, templateId))) return 0;
    needsMeasure_ = 0;
  }
  RECT client{};
  GetClientRect(window, &client);
  AdjustClientRect(&client);
  int32_t totalWidth = 0, totalHeight = 0;
  for (const QZRESIZEENTRY& row : rows_) {
    int32_t across = 0, down = 0;
    GetFixedMargins(&row, &across, &down);
    if (row.flags & QZRESIZE_F_MIN_WIDTH) totalWidth += row.minWidth + across;
    if (row.flags & QZRESIZE_F_MIN_HEIGHT) totalHeight += row.minHeight + down;
  }
  RECT container;
  ResetRows(client, &container);
  Collapse(container, totalWidth, totalHeight);
  if (!Resolve(client, container)) return 0;
  NotifyAll();
  MoveControls();
  return 1;
}
