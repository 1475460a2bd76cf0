// Clipboard items for the event clipboard tests: an item head with every
// field an event or envelope item carries set, and typed access to a clip's
// items.
#pragma once

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "timeline/view/clipboard/eventclipboard.h"

namespace clip_test {

inline ClipEventHead Head(int32_t kind, int32_t type, int32_t track, int64_t start, int64_t length) {
  ClipEventHead head{};
  head.kind = kind;
  head.mediaType = type;
  head.group = kind == kClipItemEvent ? 0 : -1;
  head.sourceTrack = track;
  head.start = start;
  head.length = length;
  head.position = kind == kClipItemEvent ? 5 : start;
  head.rate = 1.0;
  head.eventFlags = kind == kClipItemEvent ? 0x3 : 0;
  head.fades[32] = 7;  // fade-in length
  return head;
}

template <typename T>
T* ItemOf(const tQZLIST* list, int i) {
  return *QzList_Item<T*>(list, i);
}

}  // namespace clip_test
