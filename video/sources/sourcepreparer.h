// CSourcePreparer: one thread that asks media streams to make frames quick to
// read (IQzReadVideoPlaces) away from whoever found them, so that a preview
// or render thread never waits behind a stream's lock for it. Frames are
// queued with a reference on their stream; a full queue drops its oldest.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>

struct IQzReadVideoStream;

class CSourcePreparer {
 public:
  CSourcePreparer();
  ~CSourcePreparer();
  CSourcePreparer(const CSourcePreparer&) = delete;
  CSourcePreparer& operator=(const CSourcePreparer&) = delete;

  // Starts the thread; a failure leaves Queue doing nothing.
  HRESULT Start();
  // Ends the thread (after the preparation it is in) and lets go of what is queued.
  void Stop();
  // Queues frame `frame` of the stream, due to be read `dueIn` 100-ns units
  // from now (nothing when it is queued already or the thread is not running).
  void Queue(IQzReadVideoStream* stream, int64_t frame, int64_t dueIn);
  // Waits until the queue is empty and the thread is between items (tests).
  void WaitIdle();

 private:
  struct Item {
    IQzReadVideoStream* stream;
    int64_t frame;
    int64_t dueIn;
  };
  static DWORD WINAPI ThreadProc(void* self);
  void Run();

  CRITICAL_SECTION lock_;
  CONDITION_VARIABLE work_;
  CONDITION_VARIABLE idle_;
  HANDLE thread_ = nullptr;
  bool quit_ = false;
  bool busy_ = false;
  std::deque<Item> items_;
};

constexpr size_t kSourcePreparerQueue = 128;  // five seconds of frames at 25 a second
