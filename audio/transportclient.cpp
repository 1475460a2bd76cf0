/*
 * Holds the transport's state bits, MIDI recording flag and fallback position in globals that are
 * written with interlocked calls, so threads can set and query them without a lock.
 */
#include "audio/transportclient.h"

#include "kernel/transport/qztransportclock.h"

namespace {
volatile LONG g_state;
volatile LONG g_midiRecording;
volatile LONG64 g_position;
}  // namespace

// While the kernel transport exists its position is the transport's; before it, the one last set.
int64_t TransportState_GetPosition(int /*reserved*/) {
  IQzInternalTransport* transport = nullptr;
  int64_t position = 0;
  if (SUCCEEDED(Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport))) &&
      SUCCEEDED(transport->GetPosition(nullptr, &position)))
    return position;
  // Swapping 0 for 0 changes nothing but reads all 64 bits atomically, which a plain read doesn't
  // promise in a 32-bit process.
  return InterlockedCompareExchange64(&g_position, 0, 0);
}

BOOL TransportState_IsPlaying() {
  return (static_cast<uint32_t>(g_state) & (kTransportPlaying | kTransportRecording)) ? TRUE : FALSE;
}

BOOL TransportState_IsPlayingAny() {
  return (static_cast<uint32_t>(g_state) & (kTransportPlaying | kTransportRecording | kTransportPreviewPlaying)) ? TRUE
                                                                                                                : FALSE;
}

BOOL TransportState_IsRecording() {
  // The MIDI flag is kept apart from the state word, so replacing the state doesn't end a MIDI
  // recording.
  return ((static_cast<uint32_t>(g_state) & kTransportRecording) || g_midiRecording) ? TRUE : FALSE;
}

void TransportClient_SetState(uint32_t bits) { InterlockedExchange(&g_state, static_cast<LONG>(bits)); }
uint32_t TransportClient_GetState() { return static_cast<uint32_t>(g_state); }
void TransportClient_SetPosition(int64_t time) { InterlockedExchange64(&g_position, time); }
void TransportClient_SetMidiRecording(BOOL recording) { InterlockedExchange(&g_midiRecording, recording ? 1 : 0); }

// Replaces just the two play bits: with recording and playing set, (FALSE, TRUE) leaves recording
// and preview playing. If another thread changes the word in between, the exchange fails and the
// loop retries from the new value, so no other bit is lost.
void TransportClient_SetPlayState(BOOL timeline, BOOL preview) {
  const uint32_t bits = (timeline ? kTransportPlaying : 0u) | (preview ? kTransportPreviewPlaying : 0u);
  for (;;) {
    const LONG old = g_state;
    const LONG next = static_cast<LONG>((static_cast<uint32_t>(old) & ~(kTransportPlaying | kTransportPreviewPlaying)) | bits);
    if (InterlockedCompareExchange(&g_state, next, old) == old) return;
  }
}
