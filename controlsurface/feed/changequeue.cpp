/*
 * Gathers change records into one heap list that is owned by whoever has exchanged the pointer
 * out. Queue takes the list, absorbs or adds the record, puts the list back and raises the refresh
 * bit. While one caller holds it, others find null and start a list of their own.
 */
#include "controlsurface/feed/changequeue.h"

#include <new>

#include "framework/appprefs.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/refreshflags.h"

namespace {
// Value fields whose bursts collapse: position, volume, pan, send, meters.
constexpr uint32_t kCoalescedFields = 0x43c;
}  // namespace

ChangeQueueRule ChangeQueue_RuleOf(const ControlSurfaceChangeEvent& change) {
  switch (change.type) {
    case 1: case 2: case 3: case 8: case 9: case 10: case 12: case 13: case 15: case 16: case 17:
      return {false, false};
    case kChangeKindObject:
      // Needs both the value scope and a listed field: mask 0x404 qualifies, 0x40 does not.
      return {true, (change.scope & kChangeScopeValues) && (change.mask & kCoalescedFields)};
    case kChangeKindLayout:
      return {false, true};
    default:
      return {true, false};
  }
}

bool ChangeEvent_Matches(const ControlSurfaceChangeEvent& a, const ControlSurfaceChangeEvent& b) {
  if (a.scope != b.scope || a.words[0] != b.words[0]) return false;
  if ((a.mask & kChangeMaskAutomationValues) != (b.mask & kChangeMaskAutomationValues)) return false;
  // The automation bit is masked out, so two records that share nothing else do not match.
  return ((a.mask & b.mask) & ~kChangeMaskAutomationValues) != 0;
}

bool ChangeQueue::Queue(const PendingChange& change, ChangeQueueRule rule) {
  PendingChanges* list = pending_.exchange(nullptr);
  if (!list) {
    list = new (std::nothrow) PendingChanges;
    if (!list) return false;
  }
  bool absorbed = false;
  if (rule.coalesce) {
    for (const PendingChange& waiting : *list) {
      if (ChangeEvent_Matches(waiting.change, change.change)) {
        absorbed = true;
        break;
      }
    }
  }
  bool kept = true;
  if (!absorbed) {
    try {
      if (rule.front) list->insert(list->begin(), change);
      else list->push_back(change);
    } catch (const std::bad_alloc&) {
      delete list;  // every waiting change is lost with it
      list = nullptr;
      kept = false;
    }
  }
  if (!list) return kept;
  PendingChanges* other = pending_.exchange(list);
  // Raised only after the list is back; the other way round, a refresh pass could answer the bit
  // and find nothing.
  RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshSurfaceChangesPending);
  delete other;  // another producer put a list back meanwhile: its changes go
  return kept;
}

size_t ChangeQueue::PendingCount() {
  // Taken out even for counting, since a list left in place could be taken and deleted meanwhile.
  PendingChanges* list = pending_.exchange(nullptr);
  const size_t count = list ? list->size() : 0;
  if (list) {
    PendingChanges* other = pending_.exchange(list);
    delete other;
  }
  return count;
}
