// The stream workers' trace provider (Event Tracing for Windows): registered
// when a pool is made, unregistered when it goes; its events say when the
// pool was made and goes, when a reposition begins and ends, when a position
// update arrives and when playback starts and stops. Events are written only
// while a session has the provider enabled at level 4 (information) or more.
// A registration the system refuses leaves the provider silent: nothing the
// engine does depends on it.
#pragma once

#include <windows.h>

#include <cstdint>

// What an event says (its opcode).
enum WorkerTraceEvent : uint8_t {
  WORKERTRACE_POOL_CREATED = 1,
  WORKERTRACE_POOL_DESTROYED = 2,
  WORKERTRACE_RESEEK_BEGIN = 3,
  WORKERTRACE_RESEEK_END = 4,
  WORKERTRACE_POSITION_UPDATE = 5,
  WORKERTRACE_PLAYBACK_START = 6,
  WORKERTRACE_PLAYBACK_STOP = 7,
};

struct WorkerTrace;

// Registers the provider (and writes the creation event). Never fails: a
// refused registration gives a provider that writes nothing (*status: the
// system's answer, ERROR_SUCCESS when registered; may be null).
WorkerTrace* WorkerTrace_Register(ULONG* status = nullptr);
// Writes the destruction event and unregisters; null is allowed.
void WorkerTrace_Unregister(WorkerTrace* trace);
void WorkerTrace_Write(WorkerTrace* trace, WorkerTraceEvent event);
// Whether a session has the provider enabled at information level or more.
bool WorkerTrace_IsEnabled(const WorkerTrace* trace);
// Events written since registration (counted whether or not a session listens).
uint32_t WorkerTrace_Written(const WorkerTrace* trace);

// For tests: the registration and write routines used instead of the
// system's (none installed: the system's own). `callback` is the provider's
// enable callback (PENABLECALLBACK) with its context.
class IWorkerTraceRoutines {
 public:
  virtual ULONG Register(const GUID* provider, void* callback, void* context, uint64_t* handle) = 0;
  virtual void Write(uint64_t handle, uint8_t level, uint8_t opcode, const void* data, ULONG bytes) = 0;

 protected:
  ~IWorkerTraceRoutines() = default;
};
void WorkerTrace_InstallRoutines(IWorkerTraceRoutines* routines);
