// "AsyncPreroll": the thread that runs the disk read-ahead off the mixer's
// thread and serialises everything else done to the read-ahead's lists and
// to the disk reader (flush, drain, purge, block requests), in the order the
// messages were sent. The mixer only posts its passes and goes on at once; a
// pass posted while an earlier one still waits in the queue replaces it (only
// the newest position matters). Every other message is sent: the sender
// waits until the thread has handled it, and with it everything sent before.
//
// A pass starts a read-ahead that stays in progress while its reads are
// outstanding: each strobe without a new message the thread visits the pass
// again, until the handler answers that nothing waits any more. Any message
// but a pass ends the read-ahead in progress.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>

#include "kernel/fileio/qzreadinterfaces.h"

struct ReadBuffer;

enum class PrerollMessageType : int32_t {
  Sync = 1,          // nothing: the sender learns that every earlier message was handled
  Run = 2,           // a read-ahead pass (posted)
  ClearList = 3,     // let go of a track's blocks (track -1: every track's)
  ClearStream = 4,   // let go of the blocks of one stream (track -1: on every track)
  ResetLists = 5,    // let go of every block held
  ResetAndRun = 6,   // ResetLists, then a pass at speed 1
  RequestBlock = 7,  // one block of the disk reader
  DrainReads = 8,    // every load outstanding completes
  FlushReads = 9,    // every queued load is cancelled
  PurgeStream = 10,  // the reader drops the blocks of a stream (or of all)
  Quit = 11,
};

struct PrerollPass {
  const void* what;  // what the handler reads ahead
  int64_t position;
  double speed;
};

// What a block request asks for and, after it was handled, what it got.
struct PrerollBlockRequest {
  uint32_t useBits;
  IQzReadAudioStream* stream;
  uint32_t stamp;
  int32_t loadMode;
  int64_t position;
  uint32_t priority;
  bool release;  // drop the thread's reference again (the sender only wants it loading)
  ReadBuffer* block;  // out: with one reference for the sender, unless released
  HRESULT result;     // out
};

struct PrerollMessage {
  PrerollMessageType type;
  PrerollPass pass;             // Run, ResetAndRun
  int32_t track;                // ClearList, ClearStream
  IQzReadAudioStream* stream;   // ClearStream, PurgeStream (null: all)
  PrerollBlockRequest request;  // RequestBlock
};

class PrerollHandler {
 public:
  // Every type but Sync and Quit, on the thread.
  virtual void Handle(PrerollMessage& message) = 0;
  // The pass of the read-ahead in progress, visited again at a strobe;
  // false ends the read-ahead (nothing waits for the reader any more).
  virtual bool Revisit(const PrerollPass& pass) = 0;

 protected:
  ~PrerollHandler() = default;
};

class PrerollThread {
 public:
  // E_OUTOFMEMORY, or the failure to start the thread. `strobeMs`: the wait
  // between visits of a read-ahead in progress.
  static HRESULT Create(PrerollHandler* handler, int32_t strobeMs, PrerollThread** out);
  // Handles every message sent before, then ends the thread.
  ~PrerollThread();
  PrerollThread(const PrerollThread&) = delete;
  PrerollThread& operator=(const PrerollThread&) = delete;

  // Never waits for the pass: only for the moment the queue takes it.
  void Post(const PrerollPass& pass);
  // Queues the message without waiting (a block request of kind 0, or a
  // reset the mixer's thread must not wait for).
  void PostUnwaited(const PrerollMessage& message);
  // Queues the message and waits until it was handled; the handler's answers
  // (a block request's block and result) are written back into `message`.
  // False when the message could not be queued (no memory): nothing was done.
  bool Send(PrerollMessage& message);
  void Sync();

  // Passes run, passes replaced before they ran, visits of passes in progress.
  int32_t PassesRun() const;
  int32_t PassesReplaced() const;
  int32_t Revisits() const;
  bool ReadAheadInProgress() const;
  DWORD ThreadId() const { return threadId_; }

 private:
  struct Queued {
    PrerollMessage message;
    PrerollMessage* answer;  // the sender's copy, written back when handled
    bool* handled;           // set when handled (a sender waits for it)
    CONDITION_VARIABLE* answered;  // the sender's, woken when handled
  };
  PrerollThread(PrerollHandler* handler, int32_t strobeMs) : handler_(handler), strobeMs_(strobeMs) {}
  bool Enqueue(const Queued& item);
  int32_t Read(const int32_t& counter) const;  // under the lock
  static DWORD WINAPI ThreadProc(void* param);
  void Loop();

  PrerollHandler* handler_;
  int32_t strobeMs_;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;  // a message waits
  std::deque<Queued> queue_;
  bool inProgress_ = false;  // a read-ahead whose pass is kept for its visits
  PrerollPass kept_{};
  int32_t passesRun_ = 0;
  int32_t passesReplaced_ = 0;
  int32_t revisits_ = 0;
  bool quit_ = false;  // end once the queue is empty
};
