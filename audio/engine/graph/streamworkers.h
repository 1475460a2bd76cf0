// The stream worker pool: worker threads that render the project's tracks a
// chunk at a time, and worker 0, which has no thread and is the caller's own
// thread taking its share. Each worker has its own converter buffer pool.
// Which worker renders a track never changes what it renders: every track is
// rendered whole by one worker, and results are reported in track order.
#pragma once

#include <windows.h>

#include <cstdint>

#include "audio/engine/graph/converterpool.h"
#include "kernel/transport/qztransportclock.h"

constexpr int32_t STREAMWORKERS_CHUNK = 2048;      // frames rendered per track and pass
constexpr int32_t STREAMWORKERS_MAX_WORKERS = 64;

struct StreamWorkerPool;

// One item of a pass: renders item `item` with the converter pool of the worker.
using StreamWorkerJob = HRESULT (*)(void* context, int32_t item, ConverterPool* pool);

// `workers` from 1 (worker 0 only) to STREAMWORKERS_MAX_WORKERS; 0 picks the
// count the engine preferences ask for (StreamWorkerPool_CountFor). E_INVALIDARG
// outside that, E_OUTOFMEMORY, or the failure to start a thread (every part
// made so far is freed). The threads run above normal priority while "Boost
// track buffer thread priority (requires restart)" is on, and with "Set track
// render thread affinity" on worker i's ideal processor is the (i mod P)-th
// processor the process may run on; both are read here. P, for the count
// that 0 picks, is the processors of the process's affinity mask.
HRESULT StreamWorkerPool_Create(int32_t workers, StreamWorkerPool** out);
// Workers for `processors` processors: the processor count plus one plus
// "Trackrender thread delta", at least 2 and at most STREAMWORKERS_MAX_WORKERS;
// with "Trackrender thread enable" off, worker 0 alone (every track renders
// on the caller's thread).
int32_t StreamWorkerPool_CountFor(int32_t processors, int32_t threadDelta, bool threadsEnabled);
// Ends the threads and frees the pool; the pointer is cleared.
void StreamWorkerPool_Destroy(StreamWorkerPool** pool);
int32_t StreamWorkerPool_GetWorkerCount(const StreamWorkerPool* pool);
// Worker `index`'s thread (null for worker 0, which has none, and out of range).
HANDLE StreamWorkerPool_GetWorkerThread(const StreamWorkerPool* pool, int32_t index);
// Worker 0's converter pool (the one used on the caller's thread).
ConverterPool* StreamWorkerPool_GetFirstConverterPool(const StreamWorkerPool* pool);
// Runs the job once for each item 0 .. items - 1, spread over the workers, and
// returns when all are done: S_OK, or the failure of the lowest failing item.
HRESULT StreamWorkerPool_Run(StreamWorkerPool* pool, int32_t items, StreamWorkerJob job, void* context);

// Rendering ahead: the job renders what is due (one piece) with the worker's
// converter pool and answers whether it found anything to do.
using StreamWorkerAheadJob = bool (*)(void* context, ConverterPool* pool);
// Whether the pool has threads of its own (more than worker 0).
bool StreamWorkerPool_IsThreaded(const StreamWorkerPool* pool);
// From now on the threads run the job whenever no pass needs them, again and
// again while it finds work; a thread that found none sleeps until the next
// wake or pass. Without threads nothing runs (S_FALSE).
HRESULT StreamWorkerPool_StartAhead(StreamWorkerPool* pool, StreamWorkerAheadJob job, void* context);
// The mix moved on (there is room to render further): sleeping threads look again.
void StreamWorkerPool_WakeAhead(StreamWorkerPool* pool);
// The threads stop running the job; returns once none is inside it.
void StreamWorkerPool_StopAhead(StreamWorkerPool* pool);

// The loop record the play goes round (the engine mixer writes it from the
// transport's loop): copied in and out under the pool's lock. A record set
// while playing takes effect once the pool was told it changed.
void StreamWorkerPool_SetLoop(StreamWorkerPool* pool, const QzTransportLoop* loop);
// False without a pool; else *loop gets the record (inactive until one was set).
bool StreamWorkerPool_GetLoopRecord(const StreamWorkerPool* pool, QzTransportLoop* loop);
// The loop record changed while playing: what is laid out next follows it.
void StreamWorkerPool_SetLoopChanged(StreamWorkerPool* pool);
// Whether the loop changed since the last call (clears the flag); *loop gets the record.
bool StreamWorkerPool_TakeLoopChange(StreamWorkerPool* pool, QzTransportLoop* loop);

// Where a play at timeline frame `timeline` stands `distance` frames later
// when it goes round `loop` (frames at `rate`; `playStart` as for
// QZMixer_AdjustforLoop): walked piece by piece, each piece mapped into the
// loop and cut at its end. A negative distance leaves it at `timeline`.
int64_t StreamWorker_ApplyLoopChange(const QzTransportLoop* loop, uint32_t rate, int64_t playStart, int64_t timeline,
                                     int64_t distance);

// The pool's state: stopped, playing, or monitoring only (the transport
// stands and the monitored tracks' live input is rendered on the caller's thread).
constexpr int32_t STREAMWORKERS_STOPPED = 0;
constexpr int32_t STREAMWORKERS_PLAYING = 1;
constexpr int32_t STREAMWORKERS_MONITORING = 2;

class TrackRenderer;
// A monitoring-only start at timeline frame `start`: no read-ahead and no
// pass for the threads; the monitored tracks are pulled one by one. S_OK.
HRESULT StreamWorkerPool_StartMonitoring(StreamWorkerPool* pool, int64_t start);
// Ends a monitoring-only start (the started flag goes; nothing else when none runs).
void StreamWorkerPool_EndMonitoring(StreamWorkerPool* pool);
// The state; *started whether a start is in force, *start its timeline frame.
int32_t StreamWorkerPool_GetState(const StreamWorkerPool* pool, bool* started, int64_t* start);
// The track's monitoring pass on worker 0 (TrackRenderer::RenderMonitorChunk):
// E_UNEXPECTED unless monitoring was started.
HRESULT StreamWorkerPool_PullMonitorTrack(StreamWorkerPool* pool, TrackRenderer* track, int64_t position,
                                          int32_t frames, float* out);

// The pool's trace provider (registered with the pool; its events below).
struct WorkerTrace;
WorkerTrace* StreamWorkerPool_GetTrace(const StreamWorkerPool* pool);
