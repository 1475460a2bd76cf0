// Event queues and the worker threads that take events from them in posting order.
#pragma once

#include <windows.h>

#include "framework/refbase.h"
#include "framework/threads.h"
#include "kernel/base/qzrefcounted.h"
#include "kernel/base/qzlist.h"

// One unit of work; subclasses append their payload. Owned by whichever queue or
// thread holds it; deleted through the virtual destructor.
class CQzThdEvent {
 public:
  CQzThdEvent(int type, HWND target) : type_(type), target_(target) {}
  virtual ~CQzThdEvent() = default;
  int Type() const { return type_; }
  HWND Target() const { return target_; }

 private:
  int type_;
  HWND target_;
};

// Counted with the kernel's base, starting at 0: the first holder adds the
// first reference.
class CQzThreadEventQueueBase : protected QzRefCounted {
 public:
  CQzThreadEventQueueBase() : QzRefCounted(0) {}
  ~CQzThreadEventQueueBase() override;
  LONG AddRef() { return static_cast<LONG>(Add()); }
  LONG Release() { return static_cast<LONG>(Drop()); }
  using QzRefCounted::RefCount;
  virtual bool IsValid() = 0;
  virtual int GetCount() = 0;
  virtual void GetEventInfo(int index, int* type, HWND* target) = 0;
  virtual void RemoveAt(int index) = 0;
  virtual void Compact() = 0;
  virtual void Clear() = 0;

 protected:
  CQzCriticalSection lock_;
  HANDLE workEvent_ = nullptr;
};

class CQzThreadEventQueue : public CQzThreadEventQueueBase {
 public:
  ~CQzThreadEventQueue() override;

  HRESULT Init();
  // Appends the event; the queue owns it on success, the caller keeps it on failure.
  HRESULT Post(CQzThdEvent* event);
  // The first event in posting order of that type (0: any) and target (null: any).
  // With an out pointer the event is removed and handed over; without one the
  // result only tells whether one exists. QZ_E_NOTFOUND when none.
  HRESULT Take(CQzThdEvent** event, int type, HWND target);
  void Close();
  void Wake();

  bool IsValid() override;
  int GetCount() override;
  void GetEventInfo(int index, int* type, HWND* target) override;
  void RemoveAt(int index) override;
  void Compact() override;
  void Clear() override;

  HANDLE WorkEvent() const { return workEvent_; }

 protected:
  // Lowest index of an event passing both filters; -1 for none. Lock held.
  int Find(int type, HWND target);
  CQzThdEvent* At(int index) { return *QzList_Item<CQzThdEvent*>(list_, index); }

  tQZLIST* list_ = nullptr;
};

class CQzAudioPrefsEventQueue : public CQzThreadEventQueue {
 public:
  LONG cancel = 0;
};

class CQzEventThreadBase : public CQzThread {
 public:
  explicit CQzEventThreadBase(DWORD apartmentFlags = 0);
  ~CQzEventThreadBase() override;

  HRESULT Start(CQzThreadEventQueue* queue);
  HRESULT StartWithNewQueue();
  HRESULT PostEvent(CQzThdEvent* event);
  // Stops the loop before the next event; events still queued are deleted unhandled.
  HRESULT Stop();

  CQzThreadEventQueue* Queue() const { return queue_.Get(); }
  HANDLE IdleEvent() const { return idleEvent_; }
  bool IsWaiting() const { return InterlockedCompareExchange(const_cast<LONG*>(&waiting_), 0, 0) != 0; }

  HRESULT OnStart() override;
  DWORD Run() override;
  const char* GetName() override;
  LONG FilterException(EXCEPTION_POINTERS* pointers) override;

  virtual DWORD WaitForWork();
  virtual void OnWaitStateChange(bool entering);
  virtual HRESULT OnThreadInit();
  virtual void OnThreadExit();
  virtual void OnWaitTimeout();
  virtual HRESULT ProcessNextEvent() = 0;

 protected:
  HANDLE idleEvent_ = nullptr;
  LONG waitTimeout_ = -1;
  LONG waiting_ = 0;
  LONG stop_ = 0;
  CQzPtr<CQzThreadEventQueue> queue_;
};

class CQzEventThreadImpl : public CQzEventThreadBase {
 public:
  using CQzEventThreadBase::CQzEventThreadBase;
  // The result that tells the thread the handler kept the event.
  static constexpr int kKeptEvent = 2;

  HRESULT ProcessNextEvent() override;
  virtual int HandleEvent(CQzThdEvent* event);
};

template <typename QueueT>
class CQzEventThreadEx : public CQzEventThreadImpl {
 public:
  using CQzEventThreadImpl::CQzEventThreadImpl;
  QueueT* TypedQueue() const { return static_cast<QueueT*>(queue_.Get()); }
};
