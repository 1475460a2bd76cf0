#include "midi/midiengineinput.h"

#include "midi/midiengineobject.h"
#include "midi/miditempo.h"

namespace {

constexpr uint32_t kEngineFirstInputCode = 35, kEngineLastInputCode = 54;
constexpr HRESULT kEngineNotAnInputCode = 1;

}  // namespace

HRESULT MIDIEngine_OnInputEvent(void* context, uint32_t code, uint32_t port, IMidiInputTarget* target,
                                const QzMidiInputBuffer* buffer, int64_t time) {
  if (code < kEngineFirstInputCode || code > kEngineLastInputCode) return kEngineNotAnInputCode;
  auto* engine = static_cast<CMIDIEngine*>(context);
  if (!engine) return S_OK;
  MidiRecordInput& input = engine->RecordInput();
  switch (code) {
    case kQzMidiInputRecordStart: {
      const HRESULT hr = input.SetTarget(port, target);
      if (FAILED(hr)) return hr;
      input.BeginRecording(port, time);
      return S_OK;
    }
    case kQzMidiInputLastTick:
      input.SetLastInputTick(MidiTempo_TimeToTicks(time));
      return S_OK;
    case kQzMidiInputTimed:
      if (buffer && buffer->events) input.InputBuffer(port, *buffer->events, time);
      return S_OK;
    case kQzMidiInputLooped:
      if (buffer && buffer->events) input.InputLooped(port, *buffer->events, time, buffer->span, buffer->loop);
      return S_OK;
    default:
      return S_OK;
  }
}
