/*
 * Turns the ruler's format menu into a time box's menu and carries out the item picked. The menu
 * is stripped to its formats, then gets a separator and one edit item on top; the command number
 * that comes back, together with the pane, decides who runs it. A caller that creates the menu
 * directly owns it and must destroy it.
 */
#include "timeline/rulers/timeboxmenu.h"

#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/commandids.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/view/trackviewtimeboxes.h"
#include "timeline/view/trackviewtoolbar.h"
#include "ui/keymap/shortcuttext.h"

namespace {

constexpr int kItemTextChars = 128;

// Only the formats: the ruler's own items (the time at the cursor) belong to
// the ruler's menu.
void KeepFormatsOnly(HMENU menu) {
  DeleteMenu(menu, kCmdSetTimeAtCursor, MF_BYCOMMAND);
  // Separators left at the end would close the menu with a bare rule. Going backwards keeps the
  // positions still to visit valid, and the first other item ends the loop, so separators between
  // formats stay.
  for (int last = GetMenuItemCount(menu) - 1; last >= 0; --last) {
    MENUITEMINFOW info{sizeof(info), MIIM_FTYPE};
    if (!GetMenuItemInfoW(menu, last, TRUE, &info) || !(info.fType & MFT_SEPARATOR)) break;
    DeleteMenu(menu, last, MF_BYPOSITION);
  }
}

}  // namespace

HMENU TrackView_CreateTimeBoxMenu(TrackViewContext* ctx, int box, const tQZLIST* const* lists, int listCount,
                                  int firstEditCommand) {
  if (!ctx || box < kTimeBoxStart || box > kTimeBoxLength) return nullptr;
  HMENU menu = TimeRuler_CreateFormatMenu(ctx);
  if (!menu) return nullptr;
  KeepFormatsOnly(menu);
  // Box 1 gets firstEditCommand itself, box 3 gets firstEditCommand + 2.
  const UINT command = static_cast<UINT>(firstEditCommand + box - kTimeBoxStart);
  wchar_t text[kItemTextChars] = {};
  if (const wchar_t* name = QzGetString(nullptr, IDS_EDIT_TIME_BOX_BASE + static_cast<UINT>(box)))
    lstrcpynW(text, name, kItemTextChars);
  // Without a string the item shows its command number instead of an empty line.
  if (!text[0]) wsprintfW(text, L"%u", command);
  // Both go in at position 0, so the edit item, inserted second, ends up above the separator.
  if (!InsertMenuW(menu, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr) ||
      !InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, command, text)) {
    DestroyMenu(menu);
    return nullptr;
  }
  SetMenuDefaultItem(menu, command, FALSE);
  if (lists && listCount > 0) Menu_AddShortcutTexts(menu, lists, listCount, FALSE);
  return menu;
}

int TrackView_ShowTimeBoxMenu(TrackViewContext* ctx, TrackViewPane* pane, int box, POINT screen,
                              const tQZLIST* const* lists, int listCount) {
  // The time-box pane under a strip has edit commands of its own.
  const bool inPane = pane && pane == ctx->panes[kPaneTimeBoxes];
  // The base chosen here must agree with the dispatch below, which sends the pane's numbers to the
  // pane and the others to the toolbar.
  HMENU menu = TrackView_CreateTimeBoxMenu(ctx, box, lists, listCount,
                                           inPane ? kCommandEditPaneBoxFirst : CMD_EDIT_SELECTION_START);
  if (!menu) return 0;
  // TPM_RETURNCMD makes the pick the return value, 0 when the menu is dismissed.
  const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x,
                                                     screen.y, 0, ctx->window, nullptr));
  DestroyMenu(menu);
  // The formats are the ruler's; the edit items the toolbar's or the pane's.
  if (chosen >= static_cast<int>(kCmdRulerFormatFirst) && chosen <= static_cast<int>(kCmdRulerFormatLast))
    TimeRuler_OnCommand(ctx, ctx->panes[kPaneRuler], static_cast<UINT>(chosen));
  else if (chosen > 0 && inPane)
    TrackView_TimeBoxPaneCommand(ctx, pane, chosen);
  else if (chosen > 0)
    TrackView_ToolbarCommand(ctx, pane, chosen);
  return chosen;
}
