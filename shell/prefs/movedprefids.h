// Preferences an earlier version stored under other ids: the scroll-bar
// bitmap options and the skin's scheme switch, file name and colours section.
// Each start moves what a store still holds there to the preference's own id,
// before the block and the skin read them.
#pragma once

#include "kernel/base/qzmetric.h"

enum class MovedPrefKind { kNumber, kText };

struct MovedPref {
  const wchar_t* name;  // the preference's display name
  int earlier;          // where the earlier version stored it
  int now;              // where it is stored and read now
  MovedPrefKind kind;
};

const MovedPref* MovedPrefs_Table();
int MovedPrefs_TableSize();

// Each preference of the table: a value at its earlier id is written under its
// own id and dropped from the earlier one. A value already at its own id is
// the newer and stays; the earlier one is then dropped as well. A value of
// another kind at an earlier id is not the preference's and stays.
void PrefIds_MoveStored(HQZMETRIC key);
