// A queue of incoming MIDI events between the thread a MIDI input delivers
// on and the one thread that takes them (each input port holds two). It is
// fixed in size and takes no lock: one thread puts, one thread takes. An
// event put while the queue is full is dropped and counted, so a stalled
// reader never blocks the input.
#pragma once

#include <windows.h>

#include <cstdint>

// One event: a short message (status and up to two data bytes, the status
// in the low byte) at a time in 100-ns units.
struct QzMidiQueuedEvent {
  int64_t time;
  uint32_t message;
  uint32_t port;  // the input port's index
};

struct QzMidiEventQueue;

// A queue of `capacity` events (1 to 65,536). E_POINTER without `out`,
// E_INVALIDARG for another capacity, E_OUTOFMEMORY.
HRESULT OPT_CreateEventQueue2(int32_t capacity, QzMidiEventQueue** out);
void QzMidiEventQueue_Destroy(QzMidiEventQueue* queue);
// Puts an event; S_FALSE when the queue is full (the event is dropped).
HRESULT QzMidiEventQueue_Put(QzMidiEventQueue* queue, const QzMidiQueuedEvent& event);
// Takes the oldest event; S_FALSE when there is none.
HRESULT QzMidiEventQueue_Take(QzMidiEventQueue* queue, QzMidiQueuedEvent* event);
int32_t QzMidiEventQueue_Count(const QzMidiEventQueue* queue);
int32_t QzMidiEventQueue_Capacity(const QzMidiEventQueue* queue);
// Events dropped because the queue was full, since it was made.
int64_t QzMidiEventQueue_Dropped(const QzMidiEventQueue* queue);
