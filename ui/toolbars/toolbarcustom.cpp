// The customisable and skinned creation forms of CQzToolBar, and the system
// customise dialog's notifications: the layout names rows of the button
// table, is stored in the settings store after every change (deleted while it
// equals the default) and read back when the toolbar is made again.
#include <algorithm>
#include <vector>

#include "framework/application.h"
#include "ui/toolbars/toolbar.h"
#include "ui/toolbars/toolbarskin.h"

namespace {

constexpr DWORD kCustomizableStyle = CCS_ADJUSTABLE | 0x8000;  // adjustable, transparent
constexpr WPARAM kToolbarChanged = 1;
constexpr DWORD kResetSettingsFlag = 0x1;  // the application was asked to reset its settings

HIMAGELIST SkinImageList(int32_t element) {
  IQzSkinElementPainter* painter = QzSkinElementPainter_Get();
  return painter && element != -1 ? painter->ImageList(element) : nullptr;
}

bool SameLayout(const std::vector<QZTOOLBARCUSTOMENTRY>& a, const std::vector<QZTOOLBARCUSTOMENTRY>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].tableIndex != b[i].tableIndex) return false;
  return true;
}

}  // namespace

HRESULT CQzToolBar::CreateSkinned(HWND parent, DWORD styleBits, DWORD extendedStyle, UINT id, const TBBUTTON* buttons,
                                  int count, int32_t imageElement, int32_t hotImageElement,
                                  int32_t disabledImageElement) {
  skinIds_[8] = imageElement;
  skinIds_[9] = hotImageElement;
  skinIds_[10] = disabledImageElement;
  return Create(parent, styleBits, extendedStyle, id, buttons, count, SkinImageList(imageElement),
                SkinImageList(hotImageElement), SkinImageList(disabledImageElement));
}

HQZMETRIC CQzToolBar::Settings() const {
  if (settings_) return settings_;
  return g_pQzApp ? g_pQzApp->SettingsKey() : nullptr;
}

HRESULT CQzToolBar::CreateCustomizable(HWND parent, DWORD styleBits, DWORD extendedStyle, UINT id,
                                       const TBBUTTON* table, int tableCount,
                                       const QZTOOLBARCUSTOMENTRY* defaultLayout, int layoutCount,
                                       HIMAGELIST imageList, HIMAGELIST hotImageList, HIMAGELIST disabledImageList,
                                       int metricId) {
  if (!table || tableCount <= 0 || layoutCount < 0 || (layoutCount > 0 && !defaultLayout)) return E_INVALIDARG;
  try {
    table_.assign(table, table + tableCount);
    defaultLayout_.assign(defaultLayout, defaultLayout + layoutCount);
  } catch (const std::bad_alloc&) {
    table_.clear();
    defaultLayout_.clear();
    return E_OUTOFMEMORY;
  }
  metricId_ = metricId;
  layout_ = defaultLayout_;
  HQZMETRIC settings = Settings();
  if (metricId_ && settings) {
    if (g_pQzApp && (g_pQzApp->StateFlags() & kResetSettingsFlag)) QzDeleteMetric(settings, metricId_);
    QZTOOLBARCUSTOMENTRY stored[kMaxCustomLayoutEntries + 1];
    DWORD bytes = sizeof(stored);
    if (SUCCEEDED(QzGetMetricBinary(settings, metricId_, stored, &bytes)) && bytes % sizeof(QZTOOLBARCUSTOMENTRY) == 0) {
      const DWORD count = bytes / sizeof(QZTOOLBARCUSTOMENTRY);
      if (count >= 1 && count <= kMaxCustomLayoutEntries) layout_.assign(stored, stored + count);
    }
  }
  customizable_ = true;
  const std::vector<TBBUTTON> buttons = ButtonsOf(layout_);
  const HRESULT hr = Create(parent, styleBits | kCustomizableStyle, extendedStyle, id, buttons.data(),
                            static_cast<int>(buttons.size()), imageList, hotImageList, disabledImageList);
  if (FAILED(hr)) {
    customizable_ = false;
    table_.clear();
    defaultLayout_.clear();
    layout_.clear();
  }
  return hr;
}

HRESULT CQzToolBar::CreateCustomizableSkinned(HWND parent, DWORD styleBits, DWORD extendedStyle, UINT id,
                                              const TBBUTTON* table, int tableCount,
                                              const QZTOOLBARCUSTOMENTRY* defaultLayout, int layoutCount,
                                              int32_t imageElement, int32_t hotImageElement,
                                              int32_t disabledImageElement, int metricId) {
  skinIds_[8] = imageElement;
  skinIds_[9] = hotImageElement;
  skinIds_[10] = disabledImageElement;
  return CreateCustomizable(parent, styleBits, extendedStyle, id, table, tableCount, defaultLayout, layoutCount,
                            SkinImageList(imageElement), SkinImageList(hotImageElement),
                            SkinImageList(disabledImageElement), metricId);
}

std::vector<TBBUTTON> CQzToolBar::ButtonsOf(const std::vector<QZTOOLBARCUSTOMENTRY>& layout) const {
  std::vector<TBBUTTON> buttons;
  for (const QZTOOLBARCUSTOMENTRY& entry : layout) {
    // An entry that names no row of the table is left out.
    if (entry.tableIndex < 0 || entry.tableIndex >= static_cast<int>(table_.size())) continue;
    buttons.push_back(table_[static_cast<size_t>(entry.tableIndex)]);
  }
  return buttons;
}

void CQzToolBar::SetButtons(const std::vector<QZTOOLBARCUSTOMENTRY>& layout) {
  if (!control_) return;
  while (SendMessageW(control_, TB_BUTTONCOUNT, 0, 0) > 0)
    if (!SendMessageW(control_, TB_DELETEBUTTON, 0, 0)) break;
  const BOOL transparent = transparent_;
  const DWORD exStyle = static_cast<DWORD>(SendMessageW(control_, TB_GETEXTENDEDSTYLE, 0, 0));
  auto list = [this](UINT message) { return reinterpret_cast<HIMAGELIST>(SendMessageW(control_, message, 0, 0)); };
  const std::vector<TBBUTTON> buttons = ButtonsOf(layout);
  SetUp(0, exStyle, buttons.data(), static_cast<int>(buttons.size()), list(TB_GETIMAGELIST),
        list(TB_GETHOTIMAGELIST), list(TB_GETDISABLEDIMAGELIST));
  transparent_ = transparent;
  layout_ = layout;
}

void CQzToolBar::ReadLayoutFromControl() {
  std::vector<QZTOOLBARCUSTOMENTRY> layout;
  for (int i = 0, n = ButtonCount(); i < n; ++i) {
    TBBUTTON b{};
    SendMessageW(control_, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
    QZTOOLBARCUSTOMENTRY entry{0, 0};
    if (!(b.fsStyle & BTNS_SEP)) {
      for (size_t row = 0; row < table_.size(); ++row) {
        if (table_[row].idCommand == b.idCommand && !(table_[row].fsStyle & BTNS_SEP)) {
          entry.tableIndex = static_cast<int32_t>(row);
          break;
        }
      }
    }
    layout.push_back(entry);
  }
  layout_ = layout;
}

void CQzToolBar::SaveLayout() {
  HQZMETRIC settings = Settings();
  if (!metricId_ || !settings) return;
  if (SameLayout(layout_, defaultLayout_) || layout_.empty()) {
    QzDeleteMetric(settings, metricId_);
    return;
  }
  const size_t count = std::min<size_t>(layout_.size(), kMaxCustomLayoutEntries);
  QzSetMetricBinary(settings, metricId_, layout_.data(), static_cast<DWORD>(count * sizeof(QZTOOLBARCUSTOMENTRY)));
}

void CQzToolBar::NotifyMainWindow() {
  HWND main = g_pQzApp ? g_pQzApp->GetMainWnd() : nullptr;
  if (main && IsWindow(main)) SendMessageW(main, kToolbarChangedMessage, kToolbarChanged, 0);
}

void CQzToolBar::Customize() {
  if (control_) SendMessageW(control_, TB_CUSTOMIZE, 0, 0);
}

void CQzToolBar::SetImageLists(HIMAGELIST imageList, HIMAGELIST hotImageList, HIMAGELIST disabledImageList) {
  if (!control_) return;
  SendMessageW(control_, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabledImageList));
  SendMessageW(control_, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hotImageList));
  SendMessageW(control_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(imageList));
  InvalidateRect(control_, nullptr, TRUE);
}

LRESULT CQzToolBar::OnCustomizeNotify(NMHDR* header, bool* handled) {
  auto* notify = reinterpret_cast<NMTOOLBARW*>(header);
  switch (header->code) {
    case TBN_GETBUTTONINFOW: {
      *handled = true;
      if (notify->iItem < 0 || notify->iItem >= static_cast<int>(table_.size())) return FALSE;
      const TBBUTTON& row = table_[static_cast<size_t>(notify->iItem)];
      notify->tbButton = row;
      notify->tbButton.iString = 0;
      if (notify->pszText && notify->cchText > 0) {
        notify->pszText[0] = 0;
        if (!(row.fsStyle & BTNS_SEP)) GetToolTipText(notify->pszText, notify->cchText, row.idCommand);
      }
      return TRUE;
    }
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
      *handled = true;
      return customizing_;
    case TBN_BEGINADJUST:
      *handled = true;
      ReadLayoutFromControl();
      SaveLayout();
      // The dialog shows every button with its normal image.
      savedImageList_ = reinterpret_cast<HIMAGELIST>(SendMessageW(control_, TB_GETDISABLEDIMAGELIST, 0, 0));
      SendMessageW(control_, TB_SETDISABLEDIMAGELIST, 0, SendMessageW(control_, TB_GETIMAGELIST, 0, 0));
      customizing_ = TRUE;
      return 0;
    case TBN_ENDADJUST:
      *handled = true;
      ReadLayoutFromControl();
      LayoutControl();
      NotifyMainWindow();
      SaveLayout();
      SendMessageW(control_, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(savedImageList_));
      savedImageList_ = nullptr;
      customizing_ = FALSE;
      Recreate();
      LayoutControl();
      InvalidateRect(Window(), nullptr, TRUE);
      return 0;
    case TBN_RESET:
      *handled = true;
      SetButtons(defaultLayout_);
      NotifyMainWindow();
      return 0;
    case TBN_TOOLBARCHANGE:
      *handled = true;
      ReadLayoutFromControl();
      NotifyMainWindow();
      if (!customizing_) SaveLayout();
      return 0;
    default:
      return 0;
  }
}
