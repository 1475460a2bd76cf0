// Which popup a menu is: its first command item names it.
#include "shell/frame/menustate.h"

namespace {

// Index: popup class; value: the first command id of that popup.
const UINT kFirstIds[40] = {
    32129, 32138, 32159, 32239, 32169, 32600, 32305, 32650, 32346, 32360,  // 0-9
    32322, 32912, 32286, 44501, 32178, 40102, 40166, 32653, 40202, 40266,  // 10-19
    32326, 32066, 32681, 32622, 32663, 32192, 32167, 32863, 33039, 43900,  // 20-29
    44720, 42300, 44707, 33143, 33205, 44760, 44761, 44762, 33119, 44764,  // 30-39
};

struct Alias {
  UINT first;
  UINT last;
  int popupClass;
};

// First ids that are not in the table but still name a popup.
const Alias kAliases[] = {
    {32337, 32337, 26}, {32368, 32369, 4}, {33093, 33093, 4}, {32535, 32536, 21}, {32545, 32545, 21},
    {33282, 33282, 21}, {33122, 33122, 5}, {40100, 40100, 15}, {40162, 40162, 16}, {40200, 40200, 18},
    {40262, 40262, 19}, {40300, 40500, MENUCLASS_SCRIPT_OTHER},
};

}  // namespace

int Menu_ClassifyPopup(HMENU popup) {
  if (!popup || !IsMenu(popup)) return MENUCLASS_NONE;
  const int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    const UINT id = GetMenuItemID(popup, i);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    for (int c = 0; c < 40; ++c) {
      if (kFirstIds[c] == id) return c;
    }
    for (const Alias& alias : kAliases) {
      if (id >= alias.first && id <= alias.last) return alias.popupClass;
    }
    return MENUCLASS_NONE;
  }
  return MENUCLASS_NONE;
}
