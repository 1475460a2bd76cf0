// Several resizer tables, one chosen by the dialog's client size.
#include <new>

#include "ui/resizer.h"

namespace {

constexpr int32_t kHorizontalLow = -0x1FFFFFFF, kHorizontalHigh = 0x1FFFFFFE;
constexpr int32_t kVerticalLow = -0x0FFFFFFF, kVerticalHigh = 0x0FFFFFFE;
constexpr int kBaseWidthUnits = 4, kBaseHeightUnits = 8;

// Dialog units to pixels; values out of range (the open bounds) stay as they are.
int32_t Horizontal(int32_t v, int base) {
  return v < kHorizontalLow || v > kHorizontalHigh ? v : MulDiv(v, base, kBaseWidthUnits);
}
int32_t Vertical(int32_t v, int base) {
  return v < kVerticalLow || v > kVerticalHigh ? v : MulDiv(v, base, kBaseHeightUnits);
}

}  // namespace

CQzResizerExResizer::CQzResizerExResizer(CQzResizerEx* owner, int layoutIndex)
    : owner_(owner), layoutIndex_(layoutIndex) {
  SetOptions(QZRESIZE_O_MEASURE_COPY);
}

void CQzResizerExResizer::OnControlMoved(int32_t controlId, const RECT& rect) {
  if (owner_) owner_->OnControlMoved(layoutIndex_, controlId, rect);
}

CQzResizerEx::~CQzResizerEx() {
  for (Item& item : layouts_) delete item.resizer;
}

HRESULT CQzResizerEx::AddLayouts(const QZRESIZELAYOUT* layouts, int count) {
  if (!layouts || count <= 0) return E_INVALIDARG;
  for (int i = 0; i < count; ++i) {
    auto* resizer = new (std::nothrow) CQzResizerExResizer(this, static_cast<int>(layouts_.size()));
    if (!resizer) return E_OUTOFMEMORY;
    HRESULT hr = resizer->SetRows(layouts[i].rows, layouts[i].rowCount);
    if (FAILED(hr)) {
      delete resizer;
      return hr;
    }
    try {
      layouts_.push_back(Item{layouts[i], resizer});
    } catch (const std::bad_alloc&) {
      delete resizer;
      return E_OUTOFMEMORY;
    }
  }
  return S_OK;
}

bool CQzResizerEx::Contains(const QZRESIZELAYOUT& layout, int width, int height) const {
  int32_t minW = layout.minWidth, maxW = layout.maxWidth, minH = layout.minHeight, maxH = layout.maxHeight;
  if (layout.dialogUnits) {
    const LONG units = GetDialogBaseUnits();
    const int baseX = LOWORD(units), baseY = HIWORD(units);
    minW = Horizontal(minW, baseX);
    maxW = Horizontal(maxW, baseX);
    minH = Vertical(minH, baseY);
    maxH = Vertical(maxH, baseY);
  }
  return width >= minW && width < maxW && height >= minH && height < maxH;
}

LRESULT CQzResizerEx::HandleSize(HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT* handled) {
  if (message != WM_SIZE || wParam == SIZE_MINIMIZED) return 0;
  int chosen = -1;
  if (current_ >= 0) {
    if (current_ < static_cast<int>(layouts_.size())) chosen = current_;
  } else {
    RECT client{};
    GetClientRect(window, &client);
    for (size_t i = 0; i < layouts_.size() && chosen < 0; ++i)
      if (Contains(layouts_[i].layout, client.right - client.left, client.bottom - client.top))
        chosen = static_cast<int>(i);
  }
  if (chosen < 0) return 0;
  Item& item = layouts_[static_cast<size_t>(chosen)];
  if (!item.resizer->Layout(window, static_cast<UINT>(item.layout.templateId))) return 0;
  last_ = chosen;
  if (handled) *handled = 0;
  return 1;
}
