#include "ui/toolbars/toolbarshortcuts.h"

#include "ui/keymap/keybinding.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/keydefaults.h"

namespace {

// One set of key-map lists: the live lists while the key maps are loaded,
// else factory lists of the same contexts made on first use.
struct ShortcutSet {
  const int* contexts;
  int count;
  tQZLIST** factory;
  const tQZLIST** lists;
};

constexpr int kContexts[kToolbarShortcutListCount] = {QZKEYCTX_COMMON, QZKEYCTX_GLOBAL, QZKEYCTX_TRACKVIEW};
tQZLIST* g_factory[kToolbarShortcutListCount] = {};
const tQZLIST* g_lists[kToolbarShortcutListCount] = {};

constexpr int kTrimmerContexts[kTrimmerShortcutListCount] = {QZKEYCTX_COMMON, QZKEYCTX_GLOBAL, QZKEYCTX_TRIMMER,
                                                             QZKEYCTX_TRACKVIEW};
tQZLIST* g_trimmerFactory[kTrimmerShortcutListCount] = {};
const tQZLIST* g_trimmerLists[kTrimmerShortcutListCount] = {};

constexpr int kMixerContexts[kMixerShortcutListCount] = {QZKEYCTX_COMMON, QZKEYCTX_GLOBAL, QZKEYCTX_MIXER,
                                                         QZKEYCTX_TRACKVIEW};
tQZLIST* g_mixerFactory[kMixerShortcutListCount] = {};
const tQZLIST* g_mixerLists[kMixerShortcutListCount] = {};

constexpr int kExplorerContexts[kExplorerShortcutListCount] = {QZKEYCTX_COMMON, QZKEYCTX_GLOBAL, QZKEYCTX_EXPLORER,
                                                               QZKEYCTX_TRACKVIEW};
tQZLIST* g_explorerFactory[kExplorerShortcutListCount] = {};
const tQZLIST* g_explorerLists[kExplorerShortcutListCount] = {};

const ShortcutSet kToolbarSet{kContexts, kToolbarShortcutListCount, g_factory, g_lists};
const ShortcutSet kTrimmerSet{kTrimmerContexts, kTrimmerShortcutListCount, g_trimmerFactory, g_trimmerLists};
const ShortcutSet kMixerSet{kMixerContexts, kMixerShortcutListCount, g_mixerFactory, g_mixerLists};
const ShortcutSet kExplorerSet{kExplorerContexts, kExplorerShortcutListCount, g_explorerFactory, g_explorerLists};

const KeyBinding* FactoryTable(int context) {
  return KeyMap_BuiltInContexts()[context].defaults;
}

const tQZLIST* const* Lists(const ShortcutSet& set) {
  for (int i = 0; i < set.count; ++i) {
    if (const tQZLIST* live = KeyMap_BuiltInList(set.contexts[i])) {
      set.lists[i] = live;
      continue;
    }
    if (!set.factory[i] && FAILED(KeyMap_CreateDefaultList(FactoryTable(set.contexts[i]), &set.factory[i])))
      set.factory[i] = nullptr;
    set.lists[i] = set.factory[i];
  }
  return set.lists;
}

void Free(const ShortcutSet& set) {
  for (int i = 0; i < set.count; ++i) {
    if (set.factory[i]) QzList_Destroy(set.factory[i]);
    set.factory[i] = nullptr;
    set.lists[i] = nullptr;
  }
}

}  // namespace

const tQZLIST* const* Toolbar_ShortcutKeyLists() { return Lists(kToolbarSet); }

const tQZLIST* const* Trimmer_ShortcutKeyLists() { return Lists(kTrimmerSet); }

const tQZLIST* const* Mixer_ShortcutKeyLists() { return Lists(kMixerSet); }

const tQZLIST* const* Explorer_ShortcutKeyLists() { return Lists(kExplorerSet); }

void Toolbar_FreeShortcutKeyLists() {
  Free(kToolbarSet);
  Free(kTrimmerSet);
  Free(kMixerSet);
  Free(kExplorerSet);
}
