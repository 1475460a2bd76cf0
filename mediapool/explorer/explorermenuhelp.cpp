#include "mediapool/explorer/explorermenuhelp.h"

#include "kernel/ui/qzexplorerctl.h"
#include "mediapool/explorer/explorerdrop.h"
#include "mediapool/explorer/explorermenuitems.h"

namespace {

constexpr UINT kExplorerMenuClosed = 0xFFFF;

struct ExplorerItemHelp {
  UINT item;
  UINT help;  // string id
};

// The Explorer's help texts are 45730 to 45757.
constexpr ExplorerItemHelp kExplorerItemHelps[] = {
    {kExplorerCmdOpenProject, 45730},
    {kExplorerCmdAddToProject, 45731},
    {kExplorerCmdPlay, 45732},
    {kExplorerCmdOpenInTrimmer, 45733},
    {kExplorerCmdOpenInAudioEditor, 45734},
    {kExplorerCmdOpenInImageEditor, 45735},
    {kExplorerCmdEditSourceProject, 45736},
    {kExplorerCmdOpenInPlayer, 45737},
    {kExplorerCmdExplore, 45738},
    {CMD_EXPLORER_DELETE, 45739},
    {CMD_EXPLORER_RENAME, 45740},
    {CMD_EXPLORER_FAVORITES_ADD, 45741},
    {kExplorerCmdProperties, 45742},
    {kExplorerCmdNewFolder, 45743},
    {kExplorerCmdRefresh, 45744},
    {CMD_EXPLORER_VIEW_FIRST, 45745},
    {CMD_EXPLORER_VIEW_FIRST + 1, 45746},
    {CMD_EXPLORER_VIEW_FIRST + 2, 45747},
    {CMD_EXPLORER_VIEW_FIRST + 3, 45748},
    {CMD_EXPLORER_VIEW_FIRST + 4, 45749},
    {kExpCmdViewLargeIcons, 45750},
    {kExpCmdViewSmallIcons, 45751},
    {kExpCmdViewList, 45752},
    {kExpCmdSearch, 45753},
    {kExplorerDropCopy, 45754},
    {kExplorerDropMove, 45755},
    {kExplorerDropShortcut, 45756},
    {IDCANCEL, 45757},
};
static_assert(CMD_EXPLORER_VIEW_FIRST + kExplorerViewCount - 1 == CMD_EXPLORER_VIEW_LAST);

}  // namespace

UINT ExplorerMenu_HelpId(UINT item) {
  for (const ExplorerItemHelp& entry : kExplorerItemHelps) {
    if (entry.item == item) return entry.help;
  }
  return 0;
}

void ExplorerMenu_PassSelection(HWND window, WPARAM wParam, LPARAM lParam) {
  HWND top = GetAncestor(window, GA_ROOT);
  if (!top || top == window) return;
  const UINT item = LOWORD(wParam), flags = HIWORD(wParam);
  const bool closing = flags == kExplorerMenuClosed && lParam == 0;
  // A submenu's item names no command: the frame shows nothing for it.
  const UINT shown = closing || (flags & MF_POPUP) ? item : ExplorerMenu_HelpId(item);
  SendMessageW(top, WM_MENUSELECT, MAKEWPARAM(shown, flags), lParam);
}
