/*
 * Runs a video preview by turning public calls into commands for one worker thread. Play, show,
 * stop, idle and hold requests go through Queue into a deque, from which WorkerLoop takes them for
 * Execute to run. Stops, idles and holds carry a ticket, and the calling thread waits until the
 * worker reports that ticket done. During a hold, requests are parked instead of queued, and
 * Resume issues the parked one again. Three guards divide the shared state: queueLock_ for the
 * queue and tickets, lock_ for the media stream and callbacks, clockMutex_ for the two clocks.
 * Initialize must succeed before most commands are accepted.
 */
#include "preview/previewobject/previewobject.h"

#include <objbase.h>

#include <cstring>
#include <new>

#include "framework/appprefs.h"
#include "framework/threads.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/previewobject/previewwait.h"

const IID IID_IQzAXVideoPreview = {0x27CB5D09, 0xF8D4, 0x465F, {0xAE, 0xF0, 0xD0, 0x49, 0x51, 0xC2, 0x11, 0x6A}};

PreviewPrefs g_previewPrefs;

namespace {

constexpr uint32_t kRefreshSourceModeBit = 0x200000;
constexpr int kRefreshMaskThird = 2;
constexpr char kWorkerName[] = "VideoRender";

std::atomic<int32_t> g_liveObjects{0};
std::atomic<int32_t> g_runningWorkers{0};

// Answers for a host while none is installed, so callers of PreviewHost_Get need no null check.
// Its answers let work go on: output shown, no file render, room for frames.
class NoHost final : public IPreviewHost {
 public:
  int32_t IsOutputShown(void*) override { return 1; }
  int32_t IsFileRenderRunning() override { return 0; }
  int32_t HasRoomForFrames() override { return 1; }
  int32_t ProjectFrameWidth(void*) override { return 0; }
};
NoHost g_noHost;
std::atomic<IPreviewHost*> g_host{nullptr};

// Queue clears wakeEvent_ for these types after signalling it.
bool IsPlay(int32_t type) { return type == kCmdFollowTimeline || type == kCmdPrerender || type == kCmdFollowMedia; }

// The ticket stays 0, meaning that nobody waits; Queue numbers its own copy when a wait is asked
// for.
PreviewCommand Command(int32_t type, int64_t a = 0, int64_t b = 0, double rate = 0.0) {
  PreviewCommand c{};
  c.type = type;
  c.a = a;
  c.b = b;
  c.rate = rate;
  return c;
}

// The new clock gets its reference before the old one loses its own, so replacing a clock by
// itself cannot destroy it midway. Null is accepted on both sides: a null clock just empties the
// slot.
void Replace(IQzPreviewClock** slot, IQzPreviewClock* clock) {
  if (clock) clock->AddRef();
  if (*slot) (*slot)->Release();
  *slot = clock;
}

}  // namespace

// The pointer is kept without a reference or ownership, so the host must stay alive while it is
// installed. Installing null brings back the default host.
void PreviewHost_Install(IPreviewHost* host) { g_host.store(host); }
IPreviewHost* PreviewHost_Get() {
  IPreviewHost* host = g_host.load();
  return host ? host : &g_noHost;
}

int32_t VideoPreview_CountLiveObjects() { return g_liveObjects.load(); }
int32_t VideoPreview_CountRunningWorkers() { return g_runningWorkers.load(); }

HRESULT VideoPreview_SetFrameLog(IQzAXVideoPreview* preview, PreviewFrameLogFn log, void* user) {
  if (!preview) return E_INVALIDARG;
  // The cast is unchecked: the pointer must come from QzAXFunc_GetVideoPreviewClass2, not from
  // another implementation of the interface.
  static_cast<CQzAXVideoPreview2*>(preview)->SetFrameLog(log, user);
  return S_OK;
}

void CQzAXVideoPreview2::SetFrameLog(PreviewFrameLogFn log, void* user) {
  EnterCriticalSection(&lock_);
  frameLog_ = log;
  frameLogUser_ = log ? user : nullptr;
  LeaveCriticalSection(&lock_);
}

HRESULT QzAXFunc_GetVideoPreviewClass2(IQzAXVideoPreview** out) {
  if (!out) return E_POINTER;
  CQzAXVideoPreview2* object = new (std::nothrow) CQzAXVideoPreview2;
  *out = object;
  if (!object) return E_OUTOFMEMORY;
  // refs_ starts at 0, so this makes the caller the owner of the one reference. On a failed
  // allocation the caller's pointer has already been set to null.
  object->AddRef();
  return S_OK;
}

CQzAXVideoPreview2::CQzAXVideoPreview2() {
  InitializeCriticalSection(&lock_);
  InitializeCriticalSection(&queueLock_);
  // The zeroed settings would mean channel 0, which is blue; -1 means no channel is picked out.
  overlays_.channel = -1;
  g_liveObjects.fetch_add(1);
}

CQzAXVideoPreview2::~CQzAXVideoPreview2() {
  // The worker goes first, because it uses the graph, queue, events, clocks and stream freed
  // below. The critical sections go last, since the steps in between still enter queueLock_.
  ShutdownWorker();
  vmr_.reset();
  EnterCriticalSection(&queueLock_);
  queue_.clear();
  LeaveCriticalSection(&queueLock_);
  EmptyPresentation();
  for (HANDLE* h : {&queueEvent_, &doneEvent_, &wakeEvent_, &hurryEvent_}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
  ReleaseTimelineSource();
  if (mediaStream_) mediaStream_->Release();
  mediaStream_ = nullptr;
  DeleteCriticalSection(&queueLock_);
  DeleteCriticalSection(&lock_);
  g_liveObjects.fetch_sub(1);
}

HRESULT CQzAXVideoPreview2::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (!IsEqualIID(iid, IID_IQzAXVideoPreview)) return E_NOINTERFACE;
  *out = static_cast<IQzAXVideoPreview*>(this);
  AddRef();
  return S_OK;
}

ULONG CQzAXVideoPreview2::AddRef() { return ++refs_; }

ULONG CQzAXVideoPreview2::Release() {
  // The count is kept in a local because the object, refs_ included, is gone after the delete.
  const ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

// Undoes what Initialize took from its parameters and clears sourceTaken_, so that a later
// Initialize can take a source again. It copes with a half-finished Initialize, as each handle is
// tested before it is freed. The events are left alone; only the destructor closes them.
void CQzAXVideoPreview2::ReleaseTimelineSource() {
  // Waits out a ReadClock in progress on another thread, which may be calling a clock that is
  // about to be released.
  if (clockMutex_) WaitForSingleObject(clockMutex_, INFINITE);
  Replace(&timelineClock_, nullptr);
  Replace(&mediaClock_, nullptr);
  if (clockMutex_) {
    ReleaseMutex(clockMutex_);
    CloseHandle(clockMutex_);
  }
  clockMutex_ = nullptr;
  if (drawDib_) DrawDibClose(drawDib_);
  drawDib_ = nullptr;
  drawDibOpen_ = 0;
  getFrame_ = nullptr;
  releaseFrame_ = nullptr;
  prefetch_ = nullptr;
  prepare_ = nullptr;
  frameState_ = nullptr;
  owner_ = nullptr;
  sourceTaken_ = false;
}

void CQzAXVideoPreview2::ShutdownWorker() {
  if (!thread_) return;
  EnterCriticalSection(&queueLock_);
  // At the front, the quit overtakes whatever is still queued; those commands are not run by this
  // worker. Their waiters are let go by CompleteWait.
  queue_.push_front(Command(kCmdQuit));
  LeaveCriticalSection(&queueLock_);
  SetEvent(queueEvent_);
  SetEvent(wakeEvent_);
  // The thread handle is signalled only when WorkerMain has returned, so after this the worker
  // touches no member. Sent messages are answered meanwhile, and their handlers may call back into
  // this object; Queue drops what they ask for once workerEnded_ is set.
  PreviewWait_AnsweringSentMessages(thread_);
  CloseHandle(thread_);
  thread_ = nullptr;
  EnterCriticalSection(&queueLock_);
  workerEnded_ = false;  // commands wait in the queue for a next worker again
  LeaveCriticalSection(&queueLock_);
}

HRESULT CQzAXVideoPreview2::Initialize(HWND window, PreviewInitParams* params, IQzPreviewClock* clock) {
  if (!params) return E_POINTER;
  // A separate clock argument wins over the one in the parameters, and is written into the
  // caller's structure.
  if (clock) params->timelineClock = clock;
  // Stays 0 on each early return below, so calls that test Initialised() fail until the whole
  // set-up has succeeded.
  initialised_ = 0;
  // Events are made once and kept over later calls. queueEvent_ and hurryEvent_ are manual-reset:
  // they stay signalled until the code resets them. wakeEvent_ and doneEvent_ release one wait per
  // signal.
  if (!queueEvent_) queueEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!wakeEvent_) wakeEvent_ = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  if (!doneEvent_) doneEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!hurryEvent_) hurryEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!queueEvent_ || !wakeEvent_ || !doneEvent_ || !hurryEvent_) return E_OUTOFMEMORY;
  SetWindow(window);
  // One source at a time: ReleaseTimelineSource has to run before another can be taken. The window
  // above is updated even when this refuses.
  if (sourceTaken_) return E_INVALIDARG;
  if (params->extension) extension_ = *params->extension;
  timelineRate_ = params->frameRate;
  rotation_ = params->rotation;
  getFrame_ = params->getFrame;
  releaseFrame_ = params->releaseFrame;
  prefetch_ = params->prefetch;
  prepare_ = params->prepare;
  lastPrepared_ = -1;
  gapNext_ = gapLast_ = -1;
  frameState_ = params->frameState;
  owner_ = params->owner;
  pool_ = params->pool;
  lookAhead_ = params->lookAhead;
  if (params->header) format_ = *params->header;
  // Created already owned by this thread, so a clock read elsewhere blocks until both clocks are
  // in place.
  clockMutex_ = CreateMutexW(nullptr, TRUE, nullptr);
  if (!clockMutex_) {
    ReleaseTimelineSource();
    return E_OUTOFMEMORY;
  }
  Replace(&timelineClock_, params->timelineClock);
  Replace(&mediaClock_, params->mediaClock);
  ReleaseMutex(clockMutex_);
  sourceTaken_ = true;
  drawDib_ = DrawDibOpen();
  if (!drawDib_) {
    ReleaseTimelineSource();
    return E_OUTOFMEMORY;
  }
  drawDibOpen_ = 1;
  // Started last, because the worker may use any of the fields set above as soon as it runs.
  thread_ = CreateThread(nullptr, 0, &CQzAXVideoPreview2::WorkerMain, this, 0, nullptr);
  if (!thread_) {
    ReleaseTimelineSource();
    return HRESULT_FROM_WIN32(GetLastError());
  }
  initialised_ = 1;
  return S_OK;
}

DWORD WINAPI CQzAXVideoPreview2::WorkerMain(void* self) {
  g_runningWorkers.fetch_add(1);
  Thread_SetName(kWorkerName);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  static_cast<CQzAXVideoPreview2*>(self)->WorkerLoop();
  // A successful CoInitializeEx, S_FALSE included, must be paired with one CoUninitialize; a
  // failed one must not be.
  if (SUCCEEDED(com)) CoUninitialize();
  g_runningWorkers.fetch_sub(1);
  return 0;
}

bool CQzAXVideoPreview2::TakeCommand(PreviewCommand* out) {
  EnterCriticalSection(&queueLock_);
  const bool any = !queue_.empty();
  if (any) {
    *out = queue_.front();
    queue_.pop_front();
    // Remembered under the same lock as the removal, so FollowToPark sees a command either in the
    // queue or as the one taken, with no gap between.
    taken_ = out->type;
  } else {
    *out = Command(kCmdNone);
  }
  // The event is made to match the queue while the lock is held: signalled if commands remain,
  // reset if none do. Queue signals after leaving the lock, so a late signal can still meet an
  // empty queue; that costs the worker one empty round.
  ResetEvent(queueEvent_);
  if (!queue_.empty()) SetEvent(queueEvent_);
  LeaveCriticalSection(&queueLock_);
  return any;
}

// The follow a hold parks: the one queued last that the worker has not
// begun (behind the hold its loop would end at once), else the one it took
// last, running now or about to start; none when a stop, an idle, a show or a
// render comes after the follow. Position notes end no follow.
int32_t CQzAXVideoPreview2::FollowToPark() {
  EnterCriticalSection(&queueLock_);
  // A queued command outranks the one taken. With taken_ at FollowTimeline and a queue of
  // NotePosition, ShowFrame, the backward search stops at ShowFrame and the result is kCmdNone.
  // With FollowMedia, NotePosition queued, it skips the note and returns kCmdFollowMedia.
  int32_t next = taken_;
  for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
    if (it->type == kCmdNotePosition || it->type == kCmdNoteMediaPosition) continue;
    next = it->type;
    break;
  }
  LeaveCriticalSection(&queueLock_);
  return next == kCmdFollowTimeline || next == kCmdFollowMedia ? next : kCmdNone;
}

bool CQzAXVideoPreview2::IsQueued(int32_t type) {
  EnterCriticalSection(&queueLock_);
  bool any = false;
  for (const PreviewCommand& c : queue_) any = any || c.type == type;
  LeaveCriticalSection(&queueLock_);
  return any;
}

void CQzAXVideoPreview2::SetState(int32_t type) {
  // A hold that the GUI thread began stays until Resume.
  int32_t current = state_.load();
  // A failed exchange reloads current, so a hold stored between the load and the exchange is
  // noticed and ends the loop without being overwritten.
  while (current != kCmdHold && !state_.compare_exchange_weak(current, type)) {
  }
}

bool CQzAXVideoPreview2::CommandQueued() {
  EnterCriticalSection(&queueLock_);
  const bool any = !queue_.empty();
  LeaveCriticalSection(&queueLock_);
  return any;
}

void CQzAXVideoPreview2::WorkerLoop() {
  // Starting with true makes the worker look in the queue before its first wait. It then drains
  // commands without waiting and sleeps only after a take that found nothing.
  bool found = true;
  for (;;) {
    if (!found) WaitForSingleObject(queueEvent_, INFINITE);
    PreviewCommand command{};
    found = TakeCommand(&command);
    if (command.type == kCmdQuit) {
      CompleteWait(command);
      break;
    }
    // The range 1 to 11 leaves out kCmdNone from an empty take, and kCmdResumed, which serves only
    // as a state.
    if (command.type >= kCmdFollowTimeline && command.type <= kCmdHold) Execute(command);
  }
}

void CQzAXVideoPreview2::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  // The handle is read once, so the test and the post use the same window even if SetWindow
  // changes it meanwhile. Without a window the message is dropped.
  if (HWND w = window_) PostMessageW(w, message, wParam, lParam);
}

void CQzAXVideoPreview2::Execute(const PreviewCommand& c) {
  switch (c.type) {
    case kCmdFollowTimeline:
    case kCmdFollowMedia:
      SetState(c.type);
      // The last parameter is 1 when a follow starts and 0 after a stop.
      Post(WM_VIDEOPREVIEW_PLAYSTATE, 0, 1);
      FollowLoop(c.type == kCmdFollowMedia);
      break;
    case kCmdPrerender:
      SetState(c.type);
      PrerenderLoop(c.a, c.b, c.rate);
      break;
    case kCmdNotePosition:
    case kCmdNoteMediaPosition:
      lastPosition_.store(c.a);
      Post(WM_VIDEOPREVIEW_POSITION, 0, 0);
      break;
    case kCmdShowFrame:
      // The delay lets a run of positions (a scrub) end in the last one; a
      // command the GUI thread waits for behind this one cuts it short.
      if (g_previewPrefs.showFrameDelayMs > 0)
        WaitForSingleObject(hurryEvent_, static_cast<DWORD>(g_previewPrefs.showFrameDelayMs));
      // A newer position queued during the delay replaces this one.
      if (IsQueued(kCmdShowFrame)) break;
      lastPosition_.store(c.a);
      Post(WM_VIDEOPREVIEW_POSITION, 0, 0);
      RenderAndShow(c.a, g_previewPrefs.prefetchWhileFollowing != 0, false, false);
      break;
    case kCmdIdleTimeline:
    case kCmdIdleMedia:
      SetState(c.type);
      EmptyPresentation();
      CompleteWait(c);
      break;
    case kCmdStopTimeline:
    case kCmdStopMedia:
      SetState(c.type);
      EmptyPresentation();
      // The waiter is let go before the warning is ended and the play state posted, so a returned
      // StopTimeline or StopMedia does not mean that those two have happened yet.
      CompleteWait(c);
      EndFallBehindWarning();
      Post(WM_VIDEOPREVIEW_PLAYSTATE, 0, 0);
      break;
    // No SetState here: Queue stored kCmdHold on the calling thread before it queued this command.
    case kCmdHold:
      EmptyPresentation();
      CompleteWait(c);
      break;
    default:
      break;
  }
}

void CQzAXVideoPreview2::EmptyPresentation() {
  // Frames are drawn at once: no external device delays them here, so the
  // presentation queue stays empty.
}

// Drops only commands the worker has not taken; one already running goes on. The types passed here
// are all queued without a wait, so no removed command leaves a waiter behind.
void CQzAXVideoPreview2::RemoveQueued(int32_t type) {
  EnterCriticalSection(&queueLock_);
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->type == type)
      it = queue_.erase(it);
    else
      ++it;
  }
  LeaveCriticalSection(&queueLock_);
}

void CQzAXVideoPreview2::CompleteWait(const PreviewCommand& command) {
  EnterCriticalSection(&queueLock_);
  if (command.type == kCmdQuit) {
    workerEnded_ = true;
    // Counts each ticket given out so far as done, because the commands behind the quit will not
    // run. With lastTicket_ at 7 and doneTicket_ at 5, the waiters for 6 and 7 are both released.
    doneTicket_ = lastTicket_;
  } else if (command.ticket && static_cast<int32_t>(command.ticket - doneTicket_) > 0) {
    doneTicket_ = command.ticket;
  }
  LeaveCriticalSection(&queueLock_);
  // Signalled even for a command without a ticket; a waiter woken for nothing checks its own
  // number and waits again.
  SetEvent(doneEvent_);
}

bool CQzAXVideoPreview2::TicketDone(uint32_t ticket) {
  EnterCriticalSection(&queueLock_);
  // Tickets are given in queue order, so a done number also covers the smaller ones: with 7 done,
  // 6 is done too. The signed difference holds over a wrap, as in CompleteWait.
  const bool done = static_cast<int32_t>(doneTicket_ - ticket) >= 0;
  LeaveCriticalSection(&queueLock_);
  return done;
}

// Entry point for the public commands. With wait set, it returns only after the worker has run the
// command or ended, or the wait itself has failed. Without it, the command is merely queued.
HRESULT CQzAXVideoPreview2::Queue(const PreviewCommand& command, bool wait) {
  if (state_.load() == kCmdHold && command.type != kCmdQuit) {
    // During a hold an idle has nothing left to stop, so it succeeds without effect. Any other
    // request but a hold overwrites parked_, so only the newest survives: a play followed by a
    // stop leaves the stop for Resume. A waited command returns at once here.
    if (command.type == kCmdIdleTimeline || command.type == kCmdIdleMedia || command.type == kCmdResumed)
      return S_OK;
    if (command.type != kCmdHold) parked_ = command;
    return S_OK;
  }
  // No events exist before Initialize, so this is what refuses a play or stop that did not test
  // Initialised() itself.
  if (!queueEvent_) return E_FAIL;
  if (command.type == kCmdHold) {
    // Parks the follow the worker runs or is about to run, so that Resume
    // starts it again: a play asked a moment before the hold (a window
    // taking up a media preview under way as it opens) is not lost.
    parked_ = Command(FollowToPark());
    // Stored before the hold is queued, so SetState on the worker cannot replace it with the type
    // of a command that is still ahead of the hold.
    state_.store(kCmdHold);
  }
  PreviewCommand queued = command;
  EnterCriticalSection(&queueLock_);
  if (workerEnded_ && command.type != kCmdQuit) {
    // Asked while the worker's end is waited for (a message answered meanwhile): nothing runs it.
    LeaveCriticalSection(&queueLock_);
    return S_OK;
  }
  // Without a worker nobody would complete the ticket, so the command is queued but not waited
  // for.
  if (wait && thread_) {
    // Numbered, so that a done cannot be lost to another wait: each waiter
    // looks for its own number, however the waits nest.
    if (++lastTicket_ == 0) ++lastTicket_;
    queued.ticket = lastTicket_;
  }
  if (command.type == kCmdQuit)
    queue_.push_front(queued);
  else
    queue_.push_back(queued);
  LeaveCriticalSection(&queueLock_);
  SetEvent(queueEvent_);
  SetEvent(wakeEvent_);
  // Takes the signal back if no wait has used it up, so that a play does not begin with a leftover
  // wake-up from its own queueing.
  if (IsPlay(command.type)) ResetEvent(wakeEvent_);
  if (queued.ticket) {
    // Cuts short the show-frame delay of a command ahead of this one, which would otherwise
    // lengthen the wait by that delay.
    SetEvent(hurryEvent_);
    // The ticket decides, not the event: doneEvent_ may still be signalled from an earlier
    // command. If the worker has already finished, there is no wait at all. A wait that fails ends
    // the loop, so it cannot spin.
    while (!TicketDone(queued.ticket))
      if (PreviewWait_AnsweringSentMessages(doneEvent_) != WAIT_OBJECT_0) break;
    // A wait this one ran inside of (its message answered here) may have had
    // its done taken by this wait: it looks again.
    SetEvent(doneEvent_);
    ResetEvent(hurryEvent_);
  }
  return S_OK;
}

HRESULT CQzAXVideoPreview2::PlayTimeline() {
  // Comes first, because a change of source queues an idle for the old one and waits for it.
  // Removing a follow still queued then keeps repeated plays from piling up.
  SetSourceMode(1);
  RemoveQueued(kCmdFollowTimeline);
  return Queue(Command(kCmdFollowTimeline), false);
}

HRESULT CQzAXVideoPreview2::StopTimeline() { return Queue(Command(kCmdStopTimeline), true); }

HRESULT CQzAXVideoPreview2::IdleTimeline() {
  if (!Initialised()) return E_FAIL;
  // S_FALSE tells a hold from an idle that was run, yet still passes a FAILED test, which
  // SetFormat relies on.
  if (state_.load() == kCmdHold) return S_FALSE;
  return Queue(Command(kCmdIdleTimeline), true);
}

HRESULT CQzAXVideoPreview2::CuePosition(int64_t) { return S_OK; }

HRESULT CQzAXVideoPreview2::ShowTimelineFrame(int64_t time) {
  if (!Initialised()) return E_FAIL;
  // Only the newest position matters, so a scrub leaves at most one frame request waiting instead
  // of a backlog.
  RemoveQueued(kCmdShowFrame);
  return Queue(Command(kCmdShowFrame, time), false);
}

HRESULT CQzAXVideoPreview2::Hold() {
  if (!Initialised()) return E_FAIL;
  if (state_.load() == kCmdHold) return S_OK;
  return Queue(Command(kCmdHold), true);
}

HRESULT CQzAXVideoPreview2::Resume() {
  if (!Initialised()) return E_FAIL;
  const PreviewCommand parked = parked_;
  parked_ = Command(kCmdNone);
  // The state must leave kCmdHold before the parked request is issued, or Queue would park it
  // again. For the same reason parked_ is copied and cleared first.
  state_.store(kCmdResumed);
  switch (parked.type) {
    case kCmdFollowTimeline: PlayTimeline(); break;
    case kCmdNotePosition: CuePosition(parked.a); break;
    case kCmdShowFrame: ShowTimelineFrame(parked.a); break;
    case kCmdStopTimeline: StopTimeline(); break;
    case kCmdFollowMedia: PlayMedia(); break;
    case kCmdNoteMediaPosition: SetMediaPosition(parked.a); break;
    case kCmdStopMedia: StopMedia(); break;
    default: break;
  }
  return S_OK;
}

HRESULT CQzAXVideoPreview2::PrerenderRange(int64_t start, int64_t length, double rate) {
  SetSourceMode(1);
  RemoveQueued(kCmdPrerender);
  // The range start and length travel in the command's a and b, which Execute hands to
  // PrerenderLoop.
  return Queue(Command(kCmdPrerender, start, length, rate), false);
}

HRESULT CQzAXVideoPreview2::SetMediaStream(IUnknown* stream, const tQZVIDEOEXTENSION* extension) {
  if (!stream) {
    // Switching to the timeline first idles the media side, so the worker has been told to stop
    // using the stream before it is released below.
    SetSourceMode(1);
    EnterCriticalSection(&lock_);
    mediaExtensionValid_ = 0;
    std::memset(&mediaExtension_, 0, sizeof(mediaExtension_));
    if (mediaStream_) mediaStream_->Release();
    mediaStream_ = nullptr;
    LeaveCriticalSection(&lock_);
    return S_OK;
  }
  EnterCriticalSection(&lock_);
  if (mediaStream_) mediaStream_->Release();
  mediaStream_ = nullptr;
  // On success the query hands over a reference that this object owns, released by the next call
  // or by the destructor.
  const HRESULT hr = stream->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&mediaStream_));
  if (SUCCEEDED(hr) && mediaStream_) {
    double rate = 0.0;
    // A stream that cannot tell its frame rate gets 0.0, not the rate of the stream before it.
    mediaRate_ = SUCCEEDED(mediaStream_->GetFrameRate(&rate)) ? rate : 0.0;
  }
  // Each new stream starts unrotated, so SetMediaRotation has to be called after this method, not
  // before.
  mediaRotation_ = 0;
  mediaExtensionValid_ = extension ? 1 : 0;
  if (extension)
    mediaExtension_ = *extension;
  else
    std::memset(&mediaExtension_, 0, sizeof(mediaExtension_));
  LeaveCriticalSection(&lock_);
  // Done last, so that the stream and its settings are in place once the source mode says media.
  SetSourceMode(0);
  return hr;
}

HRESULT CQzAXVideoPreview2::SetMediaRotation(int32_t rotation) {
  EnterCriticalSection(&lock_);
  mediaRotation_ = rotation;
  LeaveCriticalSection(&lock_);
  return S_OK;
}

HRESULT CQzAXVideoPreview2::PlayMedia() {
  SetSourceMode(0);
  RemoveQueued(kCmdFollowMedia);
  return Queue(Command(kCmdFollowMedia), false);
}

HRESULT CQzAXVideoPreview2::StopMedia() {
  const HRESULT hr = Queue(Command(kCmdStopMedia), true);
  // The stop is run while the mode is still media; only then does the preview go back to the
  // timeline. The result returned is that of the stop, not of the switch.
  SetSourceMode(1);
  return hr;
}

HRESULT CQzAXVideoPreview2::IdleMedia() {
  if (!Initialised()) return E_FAIL;
  if (state_.load() == kCmdHold) return S_FALSE;
  return Queue(Command(kCmdIdleMedia), true);
}

HRESULT CQzAXVideoPreview2::SetMediaPosition(int64_t time) {
  if (!Initialised()) return E_FAIL;
  RemoveQueued(kCmdNoteMediaPosition);
  return Queue(Command(kCmdNoteMediaPosition, time), false);
}

HRESULT CQzAXVideoPreview2::SetMediaClock(IQzPreviewClock* clock) {
  // Before Initialize there is no mutex and the clock is stored directly, but Initialize then
  // replaces it with the one in its parameters, even if that is null.
  if (clockMutex_) WaitForSingleObject(clockMutex_, INFINITE);
  Replace(&mediaClock_, clock);
  if (clockMutex_) ReleaseMutex(clockMutex_);
  return S_OK;
}

HRESULT CQzAXVideoPreview2::SetTimelineClock(IQzPreviewClock* clock) {
  if (clockMutex_) WaitForSingleObject(clockMutex_, INFINITE);
  Replace(&timelineClock_, clock);
  if (clockMutex_) ReleaseMutex(clockMutex_);
  return S_OK;
}

int64_t CQzAXVideoPreview2::ReadClock() {
  // The last noted position is the answer when there is no mutex yet or no clock for the current
  // source.
  int64_t position = lastPosition_.load();
  if (!clockMutex_) return position;
  WaitForSingleObject(clockMutex_, INFINITE);
  // Chosen and called under the mutex, so the clock cannot be replaced and released while its
  // position is read.
  IQzPreviewClock* clock = sourceMode_.load() ? timelineClock_ : mediaClock_;
  if (clock) clock->GetPosition(&position);
  ReleaseMutex(clockMutex_);
  return position;
}

HRESULT CQzAXVideoPreview2::SetFormat(const BITMAPINFOHEADER* header, const tQZVIDEOEXTENSION* extension) {
  // Idles the current source first, so the worker is not in the middle of a frame when the format
  // changes. A hold yields S_FALSE, which lets the change through. If the idle fails, as it does
  // before Initialize, the new format is still stored but the timeline source is given up.
  const HRESULT idle = sourceMode_.load() ? IdleTimeline() : IdleMedia();
  if (extension) extension_ = *extension;
  if (header) format_ = *header;
  if (FAILED(idle)) {
    ReleaseTimelineSource();
    return idle;
  }
  return S_OK;
}

HRESULT CQzAXVideoPreview2::SetFrameRate(double rate) {
  timelineRate_ = rate;
  return S_OK;
}

HRESULT CQzAXVideoPreview2::SetOutputRotation(int32_t rotation) {
  rotation_ = rotation;
  return S_OK;
}

HRESULT CQzAXVideoPreview2::SetResampleQuality(int32_t quality) {
  resampleQuality_ = quality;
  return S_OK;
}

HRESULT CQzAXVideoPreview2::SetOutputRect(const RECT* rect) {
  if (!rect) return E_POINTER;
  EnterCriticalSection(&lock_);
  outputRect_ = *rect;
  LeaveCriticalSection(&lock_);
  return S_OK;
}

HRESULT CQzAXVideoPreview2::SetWindow(HWND window) {
  window_ = window;
  return S_OK;
}

double CQzAXVideoPreview2::NominalRate() {
  if (sourceMode_.load()) return timelineRate_;
  // Only the media rate needs the lock, since SetMediaStream writes it under the same one.
  EnterCriticalSection(&lock_);
  const double rate = mediaRate_;
  LeaveCriticalSection(&lock_);
  return rate;
}

HRESULT CQzAXVideoPreview2::GetFrameRates(double* rates) {
  // The caller supplies room for two values: the nominal rate, then the measured one. The second
  // equals the first unless the timeline is being followed, as intervals are consulted only in
  // that state.
  if (!rates) return E_POINTER;
  const double nominal = NominalRate();
  rates[0] = nominal;
  rates[1] = nominal;
  if (state_.load() == kCmdFollowTimeline && clockMutex_) {
    WaitForSingleObject(clockMutex_, INFINITE);
    rates[1] = PreviewTime_MeasuredRate(nominal, intervals_, intervalCount_);
    ReleaseMutex(clockMutex_);
  }
  return S_OK;
}

HRESULT CQzAXVideoPreview2::GetPosition(int64_t* position) {
  if (!position) return E_POINTER;
  *position = lastPosition_.load();
  return S_OK;
}

HRESULT CQzAXVideoPreview2::SetSourceMode(int32_t timeline) {
  HRESULT hr = S_OK;
  const int32_t mode = timeline ? 1 : 0;
  // The old source is idled before the mode changes, because IdleTimeline and IdleMedia wait for
  // the worker, and ReadClock and NominalRate choose by this mode. If the mode is unchanged, or
  // Initialize has not succeeded, nothing is queued and the mode is just stored.
  if (mode != sourceMode_.load() && Initialised()) hr = sourceMode_.load() ? IdleTimeline() : IdleMedia();
  sourceMode_.store(mode);
  RefreshFlags_Or(kRefreshMaskThird, kRefreshSourceModeBit);
  return hr;
}

HRESULT CQzAXVideoPreview2::Reserved36(uint8_t* record16, int32_t* word) {
  // Both outputs are optional and are zeroed despite the E_NOTIMPL, so a caller that ignores the
  // result reads zeros. The record must have room for 16 bytes.
  if (record16) std::memset(record16, 0, 16);
  if (word) *word = 0;
  return E_NOTIMPL;
}

HRESULT CQzAXVideoPreview2::SetLoopRegion(int32_t enable, int64_t start, int64_t length) {
  EnterCriticalSection(&lock_);
  // A negative start or length keeps the stored value, so (0, -1, -1) turns the loop off but
  // remembers its region, and (1, -1, -1) turns the same region on again.
  if (start >= 0) loopStart_ = start;
  if (length >= 0) loopLength_ = length;
  loopOn_ = enable;
  LeaveCriticalSection(&lock_);
  return S_OK;
}

HRESULT CQzAXVideoPreview2::SetFrameCallback(PreviewFrameTapFn callback, void* user) {
  EnterCriticalSection(&lock_);
  // Callback and user pointer change together under the lock, so a reader holding it gets a
  // matching pair. Clearing the callback also drops the user pointer.
  tap_ = callback;
  tapUser_ = callback ? user : nullptr;
  LeaveCriticalSection(&lock_);
  return S_OK;
}
