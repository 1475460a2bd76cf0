// The property grid as a drop target of the toolkit's in-process drags.
#include "ui/propgrid/propgrid.h"
#include "ui/propgrid/propgridhandler.h"

namespace {
constexpr int kDropAccepted = 1;
}  // namespace

int CQzPropertyCtl::AcceptingRow(int x, int y, CQzDropSource* source, BOOL perform) {
  int index = -1;
  if (HitTest(x, y + scrollY_, &index) == QZPROPHIT_NONE || index < 0) return -1;
  tQZPROPERTYITEM* item = GetItem(index);
  if (!item || (item->flags & QZPROPITEM_DISABLED) || !item->valueHandler) return -1;
  return item->valueHandler->OnDrop(source, perform) ? index : -1;
}

void CQzPropertyCtl::InvalidateRow(int index) {
  const tQZPROPERTYITEM* item = GetItem(index);
  if (!item || !window_) return;
  RECT row = item->rcRow;
  OffsetRect(&row, 0, -scrollY_);
  InvalidateRect(window_, &row, FALSE);
}

// A refusing row answers "no drop here", so that the source's tracking
// reports it as refused; an accepting one the effect 1.
int CQzPropertyCtl::DragOver(int x, int y, CQzDropSource* source) {
  return AcceptingRow(x, y, source, FALSE) >= 0 ? kDropAccepted : kDropEffectNone;
}

int CQzPropertyCtl::GiveFeedback(int effect, CQzDropSource*) {
  HCURSOR cursor = effect == kDropAccepted ? LoadCursorW(nullptr, IDC_ARROW) : LoadCursorW(nullptr, IDC_NO);
  if (!cursor) cursor = LoadCursorW(nullptr, IDC_ARROW);
  // Cursor handles are window-system handles, whose value fits 32 bits also in 64-bit programs.
  return static_cast<int>(reinterpret_cast<INT_PTR>(cursor));
}

int CQzPropertyCtl::DragHover(int x, int y, UINT, CQzDropSource* source) {
  const int index = AcceptingRow(x, y, source, FALSE);
  if (index != dropHighlightIndex_) {
    InvalidateRow(dropHighlightIndex_);
    dropHighlightIndex_ = index;
    InvalidateRow(index);
  }
  return 0;
}

HRESULT CQzPropertyCtl::DragEnter(CQzDropSource*, int, int) {
  dropHighlightIndex_ = -1;
  return S_OK;
}

void CQzPropertyCtl::DragLeave(CQzDropSource*) {
  dropHighlightIndex_ = -1;
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

HRESULT CQzPropertyCtl::Drop(CQzDropSource* source, int x, int y, UINT) {
  InvalidateRow(dropHighlightIndex_);
  dropHighlightIndex_ = -1;
  return AcceptingRow(x, y, source, TRUE) >= 0 ? S_OK : S_FALSE;
}

void CQzPropertyCtl::DragCancel(CQzDropSource*) {
  InvalidateRow(dropHighlightIndex_);
  dropHighlightIndex_ = -1;
}
