// Paced delivery of a sync generator's messages to a device port. The
// generators hand over each block's messages ahead of time, stamped with
// their timeline times; the pacing thread (one for every pacer, which
// turns them in the order they were made) sends each one to the device
// when its time comes on the wall clock, sleeping until the first waiting
// message of any pacer falls due or, with none waiting, a few milliseconds. A run's first block (and the block
// after a jump) ties its start to the wall clock a lead ahead; a block that
// comes later than its tie allows ties again. The generators' side never
// waits: the messages pass through a fixed ring (one writer, which holds the
// generators' lock, and the pacing thread as its one reader); a message that finds
// the ring full is dropped and counted. A generator that runs free of the
// transport's blocks gives the pacer a feed: each turn first lets it write
// what falls due shortly (on the same wall clock), then sends. A message
// written to be sent now wakes the pacing thread for a turn.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "kernel/midi/qzmidiout.h"

class MidiSyncPacer final : public QzMidiOutBase {
 public:
  static constexpr uint32_t kCapacity = 4096;
  static constexpr DWORD kLongestMessage = 12;  // a time code's full frame is 10 bytes

  // The longest the thread waits between turns (the feeds write 10 ms ahead,
  // so a message is always written before its turn), and the timer
  // resolution it asks the system for: 1 ms for the clock and the
  // metronome, whose messages must go out within a millisecond or two of
  // their time, 2 ms for the time code.
  struct Timing {
    UINT periodMs;
    UINT resolutionMs;
  };
  static constexpr Timing kClockTiming{8, 1}, kTimeCodeTiming{8, 2};

  // A pacer over the device (one reference held) turned by the pacing
  // thread: S_OK, or the thread's failure (nothing made). Without the thread
  // nothing is sent until the caller pumps (tests). Never released on the
  // pacing thread (neither the feeds nor the devices hold one).
  static HRESULT Create(IMIDIOut* device, MidiSyncPacer** pacer, bool timer = true,
                        Timing timing = kClockTiming);

  // The wall clock in 100-ns units (the performance counter).
  static int64_t Now();

  // Ties a timeline time to the wall clock `lead` from now.
  void Tie(int64_t time, int64_t lead);
  // Ties again when a block starting at `time` comes after its tie's wall time.
  void Follow(int64_t time, int64_t lead);
  // Sends what is due by `now`.
  void Pump(int64_t now);
  // Called at the start of every turn with the wall clock; it may write to
  // the pacer. It must never wait (the pacing thread runs it).
  using Feed = void (*)(void* context, MidiSyncPacer* pacer, int64_t now);
  void SetFeed(Feed feed, void* context);
  // One turn: the feed, then what is due by `now` (a test calls it itself).
  void Turn(int64_t now);
  // The timeline time whose wall time the tie makes `wall`.
  int64_t TimeAt(int64_t wall) const;
  // The wall time the tie gives a timeline time.
  int64_t DueOf(int64_t time) const;
  uint32_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }
  // Messages waiting in the ring.
  uint32_t Pending() const;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) override;
  HRESULT STDMETHODCALLTYPE GetIdentity(GUID* identity) override;
  HRESULT STDMETHODCALLTYPE SendShortAt(DWORD message, int64_t time) override;
  HRESULT STDMETHODCALLTYPE SendLongAt(const BYTE* data, DWORD size, int64_t time) override;
  HRESULT STDMETHODCALLTYPE SendShortNow(DWORD message, DWORD parameter) override;
  HRESULT STDMETHODCALLTYPE SendLongNow(const BYTE* data, DWORD size) override;

 private:
  struct Entry {
    int64_t due;
    DWORD size;  // 0: a packed short message in `message`
    DWORD message;
    BYTE bytes[kLongestMessage];
  };
  explicit MidiSyncPacer(IMIDIOut* device);
  ~MidiSyncPacer() override;
  bool Push(const Entry& entry);
  friend struct MidiSyncPacing;
  // When this pacer's first waiting message is due after its turn (INT64_MAX: none).
  int64_t NextDue() const;

  volatile LONG refs_ = 1;
  IMIDIOut* device_;
  bool paced_ = false;        // turned by the pacing thread
  int64_t longestWait_ = 0;  // 100 ns
  UINT period_ = 0;  // the resolution asked for, 0 when none
  std::atomic<int64_t> tieTime_{0}, tieWall_{0};
  std::atomic<uint32_t> head_{0}, tail_{0};  // written by the reader, by the writer
  std::atomic<uint32_t> dropped_{0};
  std::atomic<Feed> feed_{nullptr};
  std::atomic<void*> feedContext_{nullptr};
  Entry ring_[kCapacity];
};
