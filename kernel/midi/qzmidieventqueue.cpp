#include "kernel/midi/qzmidieventqueue.h"

#include <atomic>
#include <new>
#include <vector>

namespace {
constexpr int32_t kMaxCapacity = 65536;
}  // namespace

struct QzMidiEventQueue {
  std::vector<QzMidiQueuedEvent> slots;  // one more than the capacity: a full ring keeps one free
  std::atomic<size_t> head{0};           // next to take; moved by the taker
  std::atomic<size_t> tail{0};           // next to put; moved by the putter
  std::atomic<int64_t> dropped{0};

  size_t Next(size_t at) const { return at + 1 == slots.size() ? 0 : at + 1; }
};

HRESULT OPT_CreateEventQueue2(int32_t capacity, QzMidiEventQueue** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (capacity < 1 || capacity > kMaxCapacity) return E_INVALIDARG;
  auto* queue = new (std::nothrow) QzMidiEventQueue;
  if (!queue) return E_OUTOFMEMORY;
  try {
    queue->slots.resize(size_t(capacity) + 1);
  } catch (const std::bad_alloc&) {
    delete queue;
    return E_OUTOFMEMORY;
  }
  *out = queue;
  return S_OK;
}

void QzMidiEventQueue_Destroy(QzMidiEventQueue* queue) { delete queue; }

HRESULT QzMidiEventQueue_Put(QzMidiEventQueue* queue, const QzMidiQueuedEvent& event) {
  if (!queue) return E_POINTER;
  const size_t tail = queue->tail.load(std::memory_order_relaxed);
  const size_t next = queue->Next(tail);
  if (next == queue->head.load(std::memory_order_acquire)) {
    queue->dropped.fetch_add(1, std::memory_order_relaxed);
    return S_FALSE;
  }
  queue->slots[tail] = event;
  queue->tail.store(next, std::memory_order_release);
  return S_OK;
}

HRESULT QzMidiEventQueue_Take(QzMidiEventQueue* queue, QzMidiQueuedEvent* event) {
  if (!queue || !event) return E_POINTER;
  const size_t head = queue->head.load(std::memory_order_relaxed);
  if (head == queue->tail.load(std::memory_order_acquire)) return S_FALSE;
  *event = queue->slots[head];
  queue->head.store(queue->Next(head), std::memory_order_release);
  return S_OK;
}

int32_t QzMidiEventQueue_Count(const QzMidiEventQueue* queue) {
  if (!queue) return 0;
  const size_t head = queue->head.load(std::memory_order_acquire);
  const size_t tail = queue->tail.load(std::memory_order_acquire);
  return int32_t(tail >= head ? tail - head : tail + queue->slots.size() - head);
}

int32_t QzMidiEventQueue_Capacity(const QzMidiEventQueue* queue) {
  return queue ? int32_t(queue->slots.size() - 1) : 0;
}

int64_t QzMidiEventQueue_Dropped(const QzMidiEventQueue* queue) {
  return queue ? queue->dropped.load(std::memory_order_relaxed) : 0;
}
