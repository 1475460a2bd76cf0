/*
 * Gathers one key list per shortcut context, taking the live built-in list where there is one and
 * otherwise a cached list made from the factory defaults. The returned array is static and
 * refilled by each call; live lists are borrowed, while the cached ones belong here until
 * Toolbar_FreeShortcutKeyLists destroys them.
 */
#include "ui/toolbarshortcuts.h"

#include "ui/keybinding.h"
#include "ui/keycontexts.h"
#include "ui/keydefaults.h"

namespace {

constexpr int kContexts[kToolbarShortcutListCount] = {QZKEYCTX_COMMON, QZKEYCTX_GLOBAL, QZKEYCTX_TRACKVIEW};

tQZLIST* g_factory[kToolbarShortcutListCount] = {};
const tQZLIST* g_lists[kToolbarShortcutListCount] = {};

const KeyBinding* FactoryTable(int context) {
  return KeyMap_BuiltInContexts()[context].defaults;
}

}  // namespace

const tQZLIST* const* Toolbar_ShortcutKeyLists() {
  for (int i = 0; i < kToolbarShortcutListCount; ++i) {
    if (const tQZLIST* live = KeyMap_BuiltInList(kContexts[i])) {
      g_lists[i] = live;
      continue;
    }
    // A failed creation leaves a null entry, and the next call tries again.
    if (!g_factory[i] && FAILED(KeyMap_CreateDefaultList(FactoryTable(kContexts[i]), &g_factory[i])))
      g_factory[i] = nullptr;
    g_lists[i] = g_factory[i];
  }
  return g_lists;
}

void Toolbar_FreeShortcutKeyLists() {
  for (int i = 0; i < kToolbarShortcutListCount; ++i) {
    if (g_factory[i]) QzList_Destroy(g_factory[i]);
    g_factory[i] = nullptr;
    g_lists[i] = nullptr;
  }
}
