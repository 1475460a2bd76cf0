/*
 * Checks a fixed-capacity queue of timed MIDI events through its plain functions, from creation to
 * destruction. An index is turned into an event by one formula, so the tests recompute what should
 * come out instead of storing it. The first two tests stay on one thread; the last shares one
 * queue between a putting and a taking thread and balances the events taken against the drop
 * counter.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "kernel/midi/qzmidieventqueue.h"

namespace {

// The time gives the index back as time / 10, which the threaded test relies on. Number 500
// becomes time 5000 and message 0x7494: status 0x94 from 500 & 15 = 4, data byte 116 from 500 %
// 128.
QzMidiQueuedEvent EventNumber(int64_t n) { return {n * 10, uint32_t(0x90 | (n & 0x0F)) | uint32_t(n % 128) << 8, 1}; }

TEST(MidiEventQueueTest, EventsComeOutInOrderAndAFullQueueDropsAndCounts) {
  const struct Case {
    int32_t capacity;
    int32_t put;
  } cases[] = {{1, 3}, {64, 64}, {64, 100}, {7, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", " + std::to_string(c.put) + " put");
    QzMidiEventQueue* queue = nullptr;
    ASSERT_EQ(S_OK, OPT_CreateEventQueue2(c.capacity, &queue));
    EXPECT_EQ(c.capacity, QzMidiEventQueue_Capacity(queue));
    QzMidiQueuedEvent taken = {};
    EXPECT_EQ(S_FALSE, QzMidiEventQueue_Take(queue, &taken)) << "a new queue is empty";
    for (int32_t i = 0; i < c.put; ++i)
      EXPECT_EQ(i < c.capacity ? S_OK : S_FALSE, QzMidiEventQueue_Put(queue, EventNumber(i))) << "event " << i;
    // With capacity 7 and 20 put, 7 are kept and 13 counted as dropped. The kept ones are the
    // oldest: a full queue refuses the new event and overwrites nothing.
    const int32_t kept = std::min(c.put, c.capacity);
    EXPECT_EQ(kept, QzMidiEventQueue_Count(queue));
    EXPECT_EQ(c.put - kept, QzMidiEventQueue_Dropped(queue));
    for (int32_t i = 0; i < kept; ++i) {
      ASSERT_EQ(S_OK, QzMidiEventQueue_Take(queue, &taken));
      EXPECT_EQ(EventNumber(i).time, taken.time);
      EXPECT_EQ(EventNumber(i).message, taken.message);
    }
    EXPECT_EQ(S_FALSE, QzMidiEventQueue_Take(queue, &taken));
    // Room again once taken: the ring wraps.
    EXPECT_EQ(S_OK, QzMidiEventQueue_Put(queue, EventNumber(500)));
    ASSERT_EQ(S_OK, QzMidiEventQueue_Take(queue, &taken));
    EXPECT_EQ(EventNumber(500).time, taken.time);
    QzMidiEventQueue_Destroy(queue);
  }
}

TEST(MidiEventQueueTest, BadArgumentsAreRefused) {
  QzMidiEventQueue* queue = nullptr;
  EXPECT_EQ(E_POINTER, OPT_CreateEventQueue2(64, nullptr));
  for (int32_t capacity : {0, -1, 65537}) {
    EXPECT_EQ(E_INVALIDARG, OPT_CreateEventQueue2(capacity, &queue)) << capacity;
    EXPECT_EQ(nullptr, queue);
  }
  EXPECT_EQ(E_POINTER, QzMidiEventQueue_Put(nullptr, EventNumber(1)));
  QzMidiQueuedEvent event = {};
  EXPECT_EQ(E_POINTER, QzMidiEventQueue_Take(nullptr, &event));
  EXPECT_EQ(0, QzMidiEventQueue_Count(nullptr));
}

// One thread puts while another takes: every event arrives once, in order,
// or was counted as dropped.
TEST(MidiEventQueueTest, APutterAndATakerOnTwoThreadsLoseNothingUncounted) {
  for (uint32_t seed : {3u, 17u, 29u, 41u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    QzMidiEventQueue* queue = nullptr;
    ASSERT_EQ(S_OK, OPT_CreateEventQueue2(64, &queue));
    constexpr int64_t kEvents = 20000;
    // Only the putter writes this, and it is read after the join, so it needs no lock.
    std::vector<int64_t> putOk;
    std::thread putter([&] {
      std::mt19937 random(seed);
      for (int64_t i = 0; i < kEvents; ++i) {
        if (QzMidiEventQueue_Put(queue, EventNumber(i)) == S_OK) putOk.push_back(i);
        if (random() % 64 == 0) std::this_thread::yield();
      }
    });
    std::vector<int64_t> taken;
    std::mt19937 random(seed * 7);
    // Every event is either taken or counted as dropped by the putter.
    while (int64_t(taken.size()) + QzMidiEventQueue_Dropped(queue) < kEvents) {
      QzMidiQueuedEvent event = {};
      if (QzMidiEventQueue_Take(queue, &event) == S_OK) {
        taken.push_back(event.time / 10);
        EXPECT_EQ(EventNumber(event.time / 10).message, event.message);
      } else if (random() % 16 == 0) {
        std::this_thread::yield();
      }
    }
    // The last event can be taken before the putter has noted its index in putOk, so the
    // comparison has to wait for the thread to end.
    putter.join();
    EXPECT_EQ(putOk, taken);
    EXPECT_EQ(kEvents, int64_t(taken.size()) + QzMidiEventQueue_Dropped(queue));
    QzMidiEventQueue_Destroy(queue);
  }
}

}  // namespace
