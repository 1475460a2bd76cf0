// The persistence library's fault injectors in one place: what its tests set
// to make a path fail that a healthy disk never fails. The program never sets
// them; each stays at zero (off).
#pragma once

struct PersistenceTestHooks {
  // The undo store's n-th file write from now fails as a full disk would (0
  // never; 1 the next one). Set through UndoResults_FailWriteAfter.
  int failUndoWriteAfter;
};

extern PersistenceTestHooks g_persistenceTestHooks;
