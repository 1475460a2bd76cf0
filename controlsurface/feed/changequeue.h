// The control surfaces' pending changes: a list taken and put back whole with
// an atomic exchange, so that whoever holds it owns it. Value changes of one
// object and field collapse to one record until the next refresh pass;
// structural changes go to the front, newest first.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "model/services/controlsurfacefeed.h"

struct PendingChange {
  ControlSurfaceChangeEvent change;
  void* object;  // the changed object (its low word is change.words[0])
};
using PendingChanges = std::vector<PendingChange>;

// Where a change of this type goes and whether it may be absorbed.
struct ChangeQueueRule {
  bool front;
  bool coalesce;
};
ChangeQueueRule ChangeQueue_RuleOf(const ControlSurfaceChangeEvent& change);
// True when the two records count as one change (same scope and object,
// the same automation bit, a shared field); the type is not compared.
bool ChangeEvent_Matches(const ControlSurfaceChangeEvent& a, const ControlSurfaceChangeEvent& b);

// The pending list's bit in the project word of the refresh flags.
constexpr uint32_t kRefreshSurfaceChangesPending = 0x08000000;

class ChangeQueue {
 public:
  ChangeQueue() = default;
  ~ChangeQueue() { delete pending_.exchange(nullptr); }
  ChangeQueue(const ChangeQueue&) = delete;
  ChangeQueue& operator=(const ChangeQueue&) = delete;

  // Queues by the rule; false when the change was dropped (no memory).
  bool Queue(const PendingChange& change, ChangeQueueRule rule);
  // The whole list, leaving none; null when nothing waits.
  std::unique_ptr<PendingChanges> TakeAll() { return std::unique_ptr<PendingChanges>(pending_.exchange(nullptr)); }
  // How many wait (tests).
  size_t PendingCount();

 private:
  std::atomic<PendingChanges*> pending_{nullptr};
};
