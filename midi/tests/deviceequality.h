// Field-by-field comparison of two patch devices for the tests.
#pragma once

#include <gtest/gtest.h>

#include "midi/devices/patchdevice.h"

// Checks texts, flags, counts, patches and groups in that order and stops at the first difference,
// which the failure text names. The count check has to come before the loops, because one index
// then walks both devices. Display name, identity and the modified mark are left out, so devices
// differing just there pass as equal.
inline ::testing::AssertionResult SameDevice(const MidiPatchDevice& a, const MidiPatchDevice& b) {
  if (a.Name() != b.Name() || a.Description() != b.Description() || a.FilePath() != b.FilePath())
    return ::testing::AssertionFailure() << "texts differ";
  if (a.StoredFlags() != b.StoredFlags()) return ::testing::AssertionFailure() << "flags differ";
  if (a.PatchCount() != b.PatchCount() || a.GroupCount() != b.GroupCount())
    return ::testing::AssertionFailure() << "counts differ: " << a.PatchCount() << "/" << b.PatchCount();
  for (int32_t i = 0; i < a.PatchCount(); ++i) {
    const MidiPatch &p = *a.Patch(i), &q = *b.Patch(i);
    if (p.value != q.value || p.name != q.name || p.group != q.group)
      return ::testing::AssertionFailure() << "patch " << i << " differs";
  }
  for (int32_t i = 0; i < a.GroupCount(); ++i)
    if (*a.Group(i) != *b.Group(i)) return ::testing::AssertionFailure() << "group " << i << " differs";
  return ::testing::AssertionSuccess();
}
