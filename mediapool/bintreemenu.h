// The bin tree pane's context menu: create a new bin, save search results as
// a bin, delete, rename and search the media bins, each enabled for the kind
// of item the user clicked.
#pragma once

#include <windows.h>

struct MediaPoolWindow;
struct MediaBinNode;

// The menu for the node (null: a click beside the items); the caller destroys it.
HMENU MediaPoolTree_BuildMenu(const MediaBinNode* node);
// A right click on the tree at `screen`: the item there is selected, the menu
// shown there and its command run. The command chosen, 0 for none.
UINT MediaPoolTree_ShowMenu(MediaPoolWindow* pool, POINT screen);
