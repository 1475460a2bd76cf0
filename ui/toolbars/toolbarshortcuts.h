// The key maps whose keys the main toolbar's tooltips name: the common keys,
// the Global context and the timeline's, in that order. While the key maps
// are loaded these are their live lists (a user's changes show at once);
// before that, the factory bindings of the same contexts.
#pragma once

#include "kernel/base/qzlist.h"

constexpr int kToolbarShortcutListCount = 3;

// The three lists (never null entries while memory lasts); valid until the
// key maps load or free their lists, so callers ask again for every tooltip.
const tQZLIST* const* Toolbar_ShortcutKeyLists();
// The trimmer's four: the common keys, the Global context, the trimmer's and
// the timeline's, in that order; valid as the three above.
constexpr int kTrimmerShortcutListCount = 4;
const tQZLIST* const* Trimmer_ShortcutKeyLists();
// The mixer's four: the common keys, the Global context, the mixer's and the
// timeline's, in that order; valid as the three above.
constexpr int kMixerShortcutListCount = 4;
const tQZLIST* const* Mixer_ShortcutKeyLists();
// The Explorer's menus' four: the common keys, the Global context, the
// Explorer's (the keys the user bound there) and the timeline's, in that
// order; valid as the three above.
constexpr int kExplorerShortcutListCount = 4;
constexpr int kExplorerOwnShortcutList = 2;  // the Explorer's own among the four
const tQZLIST* const* Explorer_ShortcutKeyLists();
// Frees the factory lists of every set made for the time before the key maps load.
void Toolbar_FreeShortcutKeyLists();
