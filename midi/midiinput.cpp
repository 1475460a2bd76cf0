#include "midi/midiinput.h"

#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidiout.h"
#include "kernel/midi/qzmidisystemin.h"
#include "midi/midithru.h"

namespace {

constexpr BYTE kSysExStart = 0xF0;
constexpr DWORD kShortMessageMost = 3;

// The listener and where it passes messages to. The thru output is swapped
// under the lock; a message in flight holds its own reference.
class EngineInput final : public IQzMidiInputListener {
 public:
  void MidiInput(const GUID&, const BYTE* data, DWORD size) override {
    if (!data || !size) return;
    // A port whose output comes back at its own input (a loopback port chosen
    // as the thru output) would hear each message again: once through is enough.
    thread_local int depth = 0;
    if (depth) return;
    ++depth;
    InterlockedIncrement(&heard_);
    IMIDIOut* output = TakeOutput();
    const bool isShort = data[0] != kSysExStart && size <= kShortMessageMost;
    DWORD message = 0;
    for (DWORD i = 0; isShort && i < size; ++i) message |= DWORD(data[i]) << (8 * i);
    if (output) {
      if (isShort) output->SendShortNow(message, 0);
      else output->SendLongNow(data, size);
      output->Release();
    }
    if (isShort && routeToTargets_) {
      if (IMIDIOut* sink = MIDIThru_GetSink()) {
        sink->SendShortNow(message, 0);
        sink->Release();
      }
    }
    --depth;
  }

  void SetOutput(IMIDIOut* output) {
    if (output) output->AddRef();
    AcquireSRWLockExclusive(&lock_);
    IMIDIOut* before = output_;
    output_ = output;
    ReleaseSRWLockExclusive(&lock_);
    if (before) before->Release();
  }
  void Route(BOOL on) { routeToTargets_ = on != FALSE; }
  LONG Heard() const { return heard_; }
  void ClearHeard() { InterlockedExchange(&heard_, 0); }

 private:
  IMIDIOut* TakeOutput() {
    AcquireSRWLockShared(&lock_);
    IMIDIOut* output = output_;
    if (output) output->AddRef();
    ReleaseSRWLockShared(&lock_);
    return output;
  }

  SRWLOCK lock_ = SRWLOCK_INIT;
  IMIDIOut* output_ = nullptr;
  volatile bool routeToTargets_ = true;
  volatile LONG heard_ = 0;
};

EngineInput& Input() {
  static EngineInput* input = new EngineInput;  // the ports' threads may deliver until the process ends
  return *input;
}

volatile LONG g_started = 0;

}  // namespace

HRESULT MidiInput_Start() {
  if (!InterlockedExchange(&g_started, 1)) {
    Input().ClearHeard();
    QzMidiInput_InstallEngineListener(&Input());
  }
  return QzMidiSystemIn_ListenToAll(TRUE);
}

void MidiInput_Stop() {
  if (!InterlockedExchange(&g_started, 0)) return;
  QzMidiSystemIn_ListenToAll(FALSE);
  QzMidiInput_InstallEngineListener(nullptr);
}

BOOL MidiInput_IsStarted() { return g_started ? TRUE : FALSE; }

HRESULT MidiInput_SetThruOutput(IMIDIOut* output) {
  Input().SetOutput(output);
  return S_OK;
}

void MidiInput_RouteToThruTargets(BOOL on) { Input().Route(on); }

LONG MidiInput_Heard() { return Input().Heard(); }
