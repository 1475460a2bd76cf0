/*
 * Shows the bin tree's context menu and carries out the choice. A right click is hit-tested and
 * the item under it selected; the selected node's kind then decides, by the table, which commands
 * are enabled, and the chosen command runs after the menu is destroyed.
 */
#include "mediapool/bintreemenu.h"

#include <commctrl.h>

#include "mediapool/binnode.h"
#include "mediapool/mediapooltree.h"
#include "mediapool/mediapoolwindow.h"

namespace {

struct BinTreeMenuItem {
  UINT command;
  const wchar_t* text;
  // Which kinds of the clicked node take the command.
  bool onBin, onBinsRoot, onSearch, onAllMedia, onNothing;
};

// Commands that do not apply are greyed, not left out. Delete, for example, is on for a bin and a
// search but grey for the bins root, which BinNode_Delete refuses too.
const BinTreeMenuItem kBinTreeMenu[] = {
    {kPoolCmdNewBin, L"Create &New Bin", true, true, false, false, false},
    {kPoolCmdSaveSearchAsBin, L"&Save as Bin", false, false, true, false, false},
    {kPoolCmdDeleteBin, L"&Delete\tDelete", true, false, true, false, false},
    {kPoolCmdRenameBin, L"&Rename\tF2", true, false, false, false, false},
    {kPoolCmdSearch, L"S&earch Media Bins...", true, true, true, true, true},
};

bool Takes(const BinTreeMenuItem& item, const MediaBinNode* node) {
  if (!node) return item.onNothing;
  switch (node->kind) {
    case kBinNodeBin: return item.onBin;
    case kBinNodeBinsRoot: return item.onBinsRoot;
    case kBinNodeSearch: return item.onSearch;
    case kBinNodeAllMedia: return item.onAllMedia;
    default: return false;
  }
}

}  // namespace

HMENU MediaPoolTree_BuildMenu(const MediaBinNode* node) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (const BinTreeMenuItem& item : kBinTreeMenu)
    AppendMenuW(menu, MF_STRING | (Takes(item, node) ? MF_ENABLED : MF_GRAYED), item.command, item.text);
  return menu;
}

UINT MediaPoolTree_ShowMenu(MediaPoolWindow* pool, POINT screen) {
  if (!pool || !pool->tree) return 0;
  TVHITTESTINFO hit{};
  hit.pt = screen;
  ScreenToClient(pool->tree, &hit.pt);
  // The hit test can also name an item for a click in its row beside the label. TVHT_ONITEM sorts
  // those out, and they get the menu for no node.
  HTREEITEM item = TreeView_HitTest(pool->tree, &hit);
  if (item && (hit.flags & TVHT_ONITEM)) TreeView_SelectItem(pool->tree, item);
  // The menu's commands act on the item clicked, now the selected one.
  const MediaBinNode* node = item && (hit.flags & TVHT_ONITEM) ? MediaPool_SelectedNode(pool) : nullptr;
  HMENU menu = MediaPoolTree_BuildMenu(node);
  if (!menu) return 0;
  // TPM_RETURNCMD hands back the command, 0 when the menu is dismissed, and TPM_NONOTIFY keeps the
  // pool window from being notified, so the command has to be run below.
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, pool->window, nullptr));
  DestroyMenu(menu);
  // A bin made from the menu gets its name typed at once.
  if (command == kPoolCmdNewBin) MediaPoolTree_NewBin(pool, true);
  else if (command) MediaPool_RunCommand(pool, command);
  if (pool->status) InvalidateRect(pool->status, nullptr, TRUE);
  return command;
}
