/*
 * Puts images beside menu items by giving them the HBMMENU_CALLBACK bitmap, which makes the system
 * ask the owner window to measure and draw that bitmap. AddButtons records each item it changes in
 * marks_; the measure and draw handlers answer for recorded items, and FreeButtons uses the
 * records to undo the change. MenuMan_Init has to come first, since AddButtons does nothing
 * without an owner.
 */
#include "kernel/ui/qzmenumanager.h"

#include <algorithm>

namespace {

constexpr int kImageGap = 2;  // around the image in its item

// Marks are found again by command id, so an item with id 0 cannot take part.
bool IsCommandItem(const MENUITEMINFOW& info) {
  return !(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && !info.hSubMenu && info.wID != 0;
}

}  // namespace

// The clean-up calls no virtual method, so it still works here, where the subclass part is already
// gone.
CQzMenuManager::~CQzMenuManager() { MenuMan_DeInit(); }

HRESULT CQzMenuManager::MenuMan_Init(HWND owner, HIMAGELIST images) {
  if (!owner) return E_INVALIDARG;
  // A second call starts afresh: old marks are removed and the old fonts deleted before new ones
  // are made.
  MenuMan_DeInit();
  owner_ = owner;
  images_ = images;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  // If the metrics cannot be read, both fonts stay null and the call still succeeds, so
  // GetMenuFont may return null.
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    font_ = CreateFontIndirectW(&metrics.lfMenuFont);
    LOGFONTW bold = metrics.lfMenuFont;
    bold.lfWeight = FW_BOLD;
    boldFont_ = CreateFontIndirectW(&bold);
  }
  return S_OK;
}

void CQzMenuManager::MenuMan_DeInit() {
  // Popups still marked lose their marks, so that no menu calls back into a manager that is gone.
  while (!marks_.empty()) FreeButtons(marks_.back().popup, FALSE);
  if (font_) DeleteObject(font_);
  if (boldFont_) DeleteObject(boldFont_);
  font_ = boldFont_ = nullptr;
  owner_ = nullptr;
}

int CQzMenuManager::MenuMan_GetImageIndex(UINT) { return -1; }

void CQzMenuManager::MenuMan_InitMenuState(HMENU) {}

int CQzMenuManager::MenuMan_GetAcceleratorInfo(UINT, wchar_t*, int) { return 0; }

// An index outside the image list counts as no image, whatever the subclass returns.
int CQzMenuManager::ImageOf(UINT command) {
  if (!images_) return -1;
  const int index = MenuMan_GetImageIndex(command);
  return index >= 0 && index < ImageList_GetImageCount(images_) ? index : -1;
}

// AddButtons also asks this before marking, so of two items with the same id in one popup only the
// first gets a mark.
bool CQzMenuManager::IsMarked(HMENU popup, UINT command) const {
  return std::any_of(marks_.begin(), marks_.end(),
                     [&](const Mark& m) { return m.popup == popup && m.command == command; });
}

int CQzMenuManager::AddButtons(HMENU popup, BOOL recurse) {
  if (!popup || !IsMenu(popup) || !owner_) return 0;
  MenuMan_InitMenuState(popup);
  int marked = 0;
  const int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_BITMAP;
    if (!GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info)) continue;
    // This comes before the checks below because an item that opens a submenu is itself no command
    // item and would be skipped.
    if (info.hSubMenu && recurse) marked += AddButtons(info.hSubMenu, TRUE);
    // An item with a bitmap of its own keeps it.
    if (!IsCommandItem(info) || info.hbmpItem || IsMarked(popup, info.wID) || ImageOf(info.wID) < 0) continue;
    MENUITEMINFOW set{};
    set.cbSize = sizeof(set);
    set.fMask = MIIM_BITMAP;
    set.hbmpItem = HBMMENU_CALLBACK;
    if (!SetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &set)) continue;
    // If the record cannot be stored, the bitmap is taken back, so no item calls back without a
    // mark that FreeButtons can find. Items marked earlier stay marked and counted.
    try {
      marks_.push_back(Mark{popup, info.wID});
    } catch (...) {
      set.hbmpItem = nullptr;
      SetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &set);
      break;
    }
    ++marked;
  }
  return marked;
}

int CQzMenuManager::FreeButtons(HMENU popup, BOOL recurse) {
  if (!popup) return 0;
  int freed = 0;
  // For a menu already destroyed only the records are dropped. Its submenus can no longer be
  // reached through it, so their marks wait for their own call or for MenuMan_DeInit.
  const bool alive = IsMenu(popup) != FALSE;
  if (alive && recurse) {
    const int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
      if (HMENU sub = GetSubMenu(popup, i)) freed += FreeButtons(sub, TRUE);
    }
  }
  for (auto it = marks_.begin(); it != marks_.end();) {
    if (it->popup != popup) {
      ++it;
      continue;
    }
    if (alive) {
      MENUITEMINFOW info{};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_BITMAP;
      // The item is looked up by command, as its position may have changed, and a bitmap that
      // someone else has set meanwhile is left alone.
      if (GetMenuItemInfoW(popup, it->command, FALSE, &info) && info.hbmpItem == HBMMENU_CALLBACK) {
        info.hbmpItem = nullptr;
        SetMenuItemInfoW(popup, it->command, FALSE, &info);
      }
    }
    it = marks_.erase(it);
    ++freed;
  }
  return freed;
}

BOOL CQzMenuManager::OnMeasureItem(MEASUREITEMSTRUCT* measure) {
  if (!measure || measure->CtlType != ODT_MENU || !images_) return FALSE;
  // The measure structure names no menu, so a mark for this command in any popup is enough.
  const bool ours = std::any_of(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.command == measure->itemID; });
  if (!ours) return FALSE;
  int cx = 0, cy = 0;
  ImageList_GetIconSize(images_, &cx, &cy);
  measure->itemWidth = static_cast<UINT>(cx + kImageGap);
  measure->itemHeight = static_cast<UINT>(cy + kImageGap);
  return TRUE;
}

BOOL CQzMenuManager::OnDrawItem(const DRAWITEMSTRUCT* draw) {
  if (!draw || draw->CtlType != ODT_MENU || !images_) return FALSE;
  // For menus, hwndItem holds the menu handle and not a window.
  HMENU popup = reinterpret_cast<HMENU>(draw->hwndItem);
  if (!IsMarked(popup, draw->itemID)) return FALSE;
  const int index = ImageOf(draw->itemID);
  // The item is marked but its image is gone, for example after a change of image list; it counts
  // as handled, with nothing drawn.
  if (index < 0) return TRUE;
  int cx = 0, cy = 0;
  ImageList_GetIconSize(images_, &cx, &cy);
  // Centres the image: a 16 pixel image in an 18 pixel wide rectangle starts 1 pixel in.
  const int x = draw->rcItem.left + (draw->rcItem.right - draw->rcItem.left - cx) / 2;
  const int y = draw->rcItem.top + (draw->rcItem.bottom - draw->rcItem.top - cy) / 2;
  // Disabled items show their image blended into the menu's colour.
  const UINT style = (draw->itemState & (ODS_DISABLED | ODS_GRAYED)) ? ILD_TRANSPARENT | ILD_BLEND50 : ILD_TRANSPARENT;
  ImageList_DrawEx(images_, index, draw->hDC, x, y, cx, cy, CLR_NONE, GetSysColor(COLOR_MENU), style);
  return TRUE;
}
