/*
 * Keeps one heap object per registration, with its handle, its enable state and a count of events.
 * The system reports through OnEnable whether a session listens, and a write checks that state
 * before it builds an event. Installed test routines take the place of the system's calls, so the
 * same set has to stay in place from registration to unregistration.
 */
#include "audio/engine/graph/workertrace.h"

#include <evntprov.h>

#include <atomic>
#include <new>

#include "kernel/base/qzservice.h"

namespace {

// {70A1A1B1-28E0-4CAE-B659-48EF64164C5C}
constexpr GUID kProvider = {0x70a1a1b1, 0x28e0, 0x4cae, {0xb6, 0x59, 0x48, 0xef, 0x64, 0x16, 0x4c, 0x5c}};
constexpr UCHAR kInformationLevel = 4;  // TRACE_LEVEL_INFORMATION
constexpr size_t kPayloadBytes = 8;     // the first 32-bit word 0, then padding

QzService<IWorkerTraceRoutines> g_routines;  // none: the system's event tracing

}  // namespace

struct WorkerTrace {
  REGHANDLE handle = 0;
  bool registered = false;
  // Set by the enable callback (any thread the system calls it on).
  std::atomic<bool> enabled{false};
  std::atomic<UCHAR> level{0};
  std::atomic<uint32_t> written{0};
};

namespace {

// The level is stored before the flag, so a writer that sees the provider newly enabled also sees
// the level that came with it.
void NTAPI OnEnable(LPCGUID, ULONG isEnabled, UCHAR level, ULONGLONG, ULONGLONG, PEVENT_FILTER_DESCRIPTOR,
                    PVOID context) {
  auto* trace = static_cast<WorkerTrace*>(context);
  if (!trace) return;
  constexpr ULONG kDisable = 0;  // EVENT_CONTROL_CODE_DISABLE_PROVIDER
  const bool on = isEnabled != kDisable;
  trace->level.store(on ? level : 0);
  trace->enabled.store(on);
}

}  // namespace

// Returns null only when the allocation fails, with ERROR_OUTOFMEMORY in *status; the other
// functions here accept that null.
WorkerTrace* WorkerTrace_Register(ULONG* status) {
  auto* trace = new (std::nothrow) WorkerTrace;
  ULONG result = ERROR_OUTOFMEMORY;
  if (trace) {
    uint64_t handle = 0;
    IWorkerTraceRoutines* routines = g_routines.Installed();
    result = routines ? routines->Register(&kProvider, reinterpret_cast<void*>(&OnEnable), trace, &handle)
                      : EventRegister(&kProvider, &OnEnable, trace, &handle);
    trace->registered = result == ERROR_SUCCESS;
    trace->handle = trace->registered ? handle : 0;
    // Comes after registered and handle are set, since the write tests the one and uses the other.
    WorkerTrace_Write(trace, WORKERTRACE_POOL_CREATED);
  }
  if (status) *status = result;
  return trace;
}

void WorkerTrace_Unregister(WorkerTrace* trace) {
  if (!trace) return;
  WorkerTrace_Write(trace, WORKERTRACE_POOL_DESTROYED);
  // The provider is unregistered before the delete because the enable callback gets this object as
  // its context. A handle from installed routines is not the system's to unregister.
  if (trace->registered && !g_routines) EventUnregister(trace->handle);
  delete trace;
}

bool WorkerTrace_IsEnabled(const WorkerTrace* trace) {
  // A session at level 5 passes, one at level 3 does not.
  return trace && trace->registered && trace->enabled.load() && trace->level.load() >= kInformationLevel;
}

void WorkerTrace_Write(WorkerTrace* trace, WorkerTraceEvent event) {
  if (!trace) return;
  trace->written.fetch_add(1, std::memory_order_relaxed);
  if (!WorkerTrace_IsEnabled(trace)) return;
  uint8_t payload[kPayloadBytes] = {};
  // A handle of the test's routines is no system handle.
  if (IWorkerTraceRoutines* routines = g_routines.Installed())
    return routines->Write(trace->handle, kInformationLevel, event, payload, ULONG(sizeof payload));
  EVENT_DESCRIPTOR descriptor = {};
  descriptor.Id = event;
  descriptor.Level = kInformationLevel;
  descriptor.Opcode = event;
  EVENT_DATA_DESCRIPTOR data;
  EventDataDescCreate(&data, payload, ULONG(sizeof payload));
  EventWrite(trace->handle, &descriptor, 1, &data);
}

uint32_t WorkerTrace_Written(const WorkerTrace* trace) { return trace ? trace->written.load() : 0; }

void WorkerTrace_InstallRoutines(IWorkerTraceRoutines* routines) { g_routines.Install(routines); }
