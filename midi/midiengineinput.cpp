/*
 * Sorts the input ports' callback codes and hands each to the engine's recording input, its
 * transport fetch or the immediate-message processor. Timed blocks without a buffer may need the
 * transport, so the code that fetches it should come before them. Recording start and the
 * immediate messages can return a failure; the other handled codes answer S_OK even when there was
 * nothing to do.
 */
#include "midi/midiengineinput.h"

#include "midi/midiengineobject.h"
#include "midi/midiimmediateinput.h"
#include "kernel/transport/qztransportclock.h"
#include "midi/miditempo.h"

namespace {

constexpr uint32_t kEngineFirstInputCode = 35, kEngineLastInputCode = 54;
constexpr HRESULT kEngineNotAnInputCode = 1;

}  // namespace

HRESULT MIDIEngine_OnInputEvent(void* context, uint32_t code, uint32_t port, IMidiInputTarget* target,
                                const QzMidiInputBuffer* buffer, int64_t time) {
  // The range is checked before the context, so a foreign code answers 1 even without an engine.
  if (code < kEngineFirstInputCode || code > kEngineLastInputCode) return kEngineNotAnInputCode;
  auto* engine = static_cast<CMIDIEngine*>(context);
  if (!engine) return S_OK;
  MidiRecordInput& input = engine->RecordInput();
  switch (code) {
    case kQzMidiInputRecordStart: {
      // The target goes in first; if that fails, recording does not begin on the port.
      const HRESULT hr = input.SetTarget(port, target);
      if (FAILED(hr)) return hr;
      input.BeginRecording(port, time);
      return S_OK;
    }
    case kQzMidiInputLastTick:
      input.SetLastInputTick(MidiTempo_TimeToTicks(time));
      return S_OK;
    case kQzMidiInputTransport:
      engine->FetchTransport();
      return S_OK;
    case kQzMidiInputTimed: {
      if (buffer && buffer->events) {
        input.InputBuffer(port, *buffer->events, time);
        return S_OK;
      }
      // The block up to the time (the transport's position when the port does not know it).
      int64_t end = time;
      if (end == kQzMidiInputTransportTime) {
        IQzInternalTransport* transport = engine->Transport();
        // Without a transport position there is no end for the block, so it is dropped and the
        // call still succeeds.
        if (!transport || FAILED(transport->GetPosition(nullptr, &end))) return S_OK;
      }
      // An empty message list still tells the recording input that time has moved on to the end.
      const std::vector<MidiTimedMessage> none;
      input.InputBuffer(port, none, end);
      return S_OK;
    }
    case kQzMidiInputLooped:
      if (buffer && buffer->events) input.InputLooped(port, *buffer->events, time, buffer->span, buffer->loop);
      return S_OK;
    case kQzMidiInputImmediate:
      return buffer ? MidiImmediate_Short(input, port, *buffer) : S_OK;
    case kQzMidiInputImmediateLong:
      return buffer ? MidiImmediate_SysEx(input, port, target, *buffer) : S_OK;
    // Codes inside the range without a case of their own are accepted and ignored.
    default:
      return S_OK;
  }
}
