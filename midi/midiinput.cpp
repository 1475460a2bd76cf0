#include "midi/midiinput.h"

#include <algorithm>
#include <new>
#include <vector>

#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidiout.h"
#include "kernel/midi/qzmidisystemin.h"
#include "midi/midithru.h"

namespace {

constexpr BYTE kSysExStart = 0xF0;
constexpr DWORD kShortMessageMost = 3;

constexpr BYTE kStatusKind = 0xF0, kNoteOff = 0x80, kNoteOn = 0x90, kChannelBits = 0x0F;
constexpr int kChannels = 16, kKeys = 128;

// How deep the thread is in passing a message through (or in releasing keys).
thread_local int t_depth = 0;

// Whether input is taken (between MidiInput_Start and MidiInput_Stop).
volatile LONG g_started = 0;

// The listener and where it passes messages to, installed at start-up; it
// takes messages only while input is started. A message goes through under
// the shared lock, the thru port is swapped under the exclusive one, so that
// the keys held through a port are released on that port before it goes.
class EngineInput final : public IQzMidiInputListener {
 public:
  void MidiInput(const GUID& port, const BYTE* data, DWORD size) override {
    if (!data || !size || !InterlockedCompareExchange(&g_started, 0, 0)) return;
    // A port whose output comes back at its own input (a loopback port chosen
    // as the thru output) would hear each message again: once through is enough.
    if (t_depth) return;
    ++t_depth;
    InterlockedIncrement(&heard_);
    const bool isShort = data[0] != kSysExStart && size <= kShortMessageMost;
    DWORD message = 0;
    for (DWORD i = 0; isShort && i < size; ++i) message |= DWORD(data[i]) << (8 * i);
    AcquireSRWLockShared(&lock_);
    if (output_) {
      if (isShort) output_->SendShortNow(message, 0);
      else output_->SendLongNow(data, size);
      if (isShort && size == kShortMessageMost) NoteHeld(held_.marks, data);
    }
    // The outputs whose thru source is this input.
    for (const ThruRoute& r : routes_) {
      if (!IsEqualGUID(r.source, port)) continue;
      if (isShort) r.output->SendShortNow(message, 0);
      else r.output->SendLongNow(data, size);
      if (isShort && size == kShortMessageMost) NoteHeld(r.held->marks, data);
    }
    for (IMidiPlugInHost* host : hosts_) host->MidiIn(port, data, size);
    ReleaseSRWLockShared(&lock_);
    if (isShort && routeToTargets_) {
      if (IMIDIOut* sink = MIDIThru_GetSink()) {
        sink->SendShortNow(message, 0);
        sink->Release();
      }
    }
    --t_depth;
  }

  // The port before lets go of every key held through it (a note-off of
  // velocity 0 each, channel by channel and key by key) unless it is the same.
  void SetOutput(IMIDIOut* output) {
    if (output) output->AddRef();
    AcquireSRWLockExclusive(&lock_);
    IMIDIOut* before = output_;
    output_ = output;
    // (What a loopback port carries back to its input meanwhile goes through no more.)
    ++t_depth;
    if (before != output) ReleaseHeld(held_.marks, before);
    --t_depth;
    ReleaseSRWLockExclusive(&lock_);
    if (before) before->Release();
  }
  void Route(BOOL on) { routeToTargets_ = on != FALSE; }
  // A route let go (its output no longer takes this input) lets go of the
  // keys held through it on its output, as the thru port does; a route kept
  // keeps its keys.
  HRESULT SetRoutes(const GUID* sources, IMIDIOut* const* outputs, int count) {
    std::vector<ThruRoute> routes;
    try {
      for (int i = 0; i < count; ++i)
        if (outputs[i]) routes.push_back({sources[i], outputs[i], nullptr});
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    for (ThruRoute& r : routes) {
      r.held = new (std::nothrow) HeldKeys;
      if (!r.held) {
        FreeRoutes(routes, false);
        return E_OUTOFMEMORY;
      }
    }
    for (const ThruRoute& r : routes) r.output->AddRef();
    AcquireSRWLockExclusive(&lock_);
    for (ThruRoute& old : routes_) {
      const auto kept = std::find_if(routes.begin(), routes.end(), [&](const ThruRoute& r) {
        return IsEqualGUID(r.source, old.source) && r.output == old.output;
      });
      if (kept != routes.end()) std::swap(kept->held, old.held);
    }
    ++t_depth;
    for (const ThruRoute& old : routes_) ReleaseHeld(old.held->marks, old.output);
    --t_depth;
    routes_.swap(routes);
    ReleaseSRWLockExclusive(&lock_);
    FreeRoutes(routes, true);
    return S_OK;
  }
  HRESULT AddHost(IMidiPlugInHost* host) {
    AcquireSRWLockExclusive(&lock_);
    HRESULT hr = S_FALSE;
    if (std::find(hosts_.begin(), hosts_.end(), host) == hosts_.end()) {
      try {
        hosts_.push_back(host);
        hr = S_OK;
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      }
    }
    ReleaseSRWLockExclusive(&lock_);
    return hr;
  }
  HRESULT RemoveHost(IMidiPlugInHost* host) {
    AcquireSRWLockExclusive(&lock_);
    const auto it = std::find(hosts_.begin(), hosts_.end(), host);
    const bool found = it != hosts_.end();
    if (found) hosts_.erase(it);
    ReleaseSRWLockExclusive(&lock_);
    return found ? S_OK : S_FALSE;
  }
  LONG Heard() const { return heard_; }
  void ClearHeard() { InterlockedExchange(&heard_, 0); }

 private:
  // The keys held through a port: one mark a channel and key.
  struct HeldKeys {
    volatile LONG marks[kChannels * kKeys] = {};
  };
  struct ThruRoute {
    GUID source;
    IMIDIOut* output;  // one reference
    HeldKeys* held;
  };

  // Under the shared lock: a note-on of some velocity holds its key, a note-off or a note-on of none lets it go.
  static void NoteHeld(volatile LONG* marks, const BYTE* data) {
    const BYTE kind = data[0] & kStatusKind;
    if (kind != kNoteOn && kind != kNoteOff) return;
    volatile LONG& mark = marks[(data[0] & kChannelBits) * kKeys + (data[1] & (kKeys - 1))];
    InterlockedExchange(&mark, kind == kNoteOn && data[2] ? 1 : 0);
  }
  // Under the exclusive lock: a note-off of velocity 0 for each key held, channel by channel and key by key.
  static void ReleaseHeld(volatile LONG* marks, IMIDIOut* port) {
    for (int channel = 0; channel < kChannels; ++channel)
      for (int key = 0; key < kKeys; ++key) {
        if (!InterlockedExchange(&marks[channel * kKeys + key], 0) || !port) continue;
        port->SendShortNow(DWORD(kNoteOff | channel) | DWORD(key) << 8, 0);
      }
  }
  // Routes out of the list: their key marks, and their outputs' references when taken.
  static void FreeRoutes(std::vector<ThruRoute>& routes, bool referenced) {
    for (ThruRoute& r : routes) {
      delete r.held;
      if (referenced) r.output->Release();
    }
    routes.clear();
  }

  SRWLOCK lock_ = SRWLOCK_INIT;
  IMIDIOut* output_ = nullptr;
  std::vector<ThruRoute> routes_;
  std::vector<IMidiPlugInHost*> hosts_;
  volatile bool routeToTargets_ = true;
  volatile LONG heard_ = 0;
  HeldKeys held_;  // through the thru port
};

EngineInput& Input() {
  static EngineInput* input = new EngineInput;  // the ports' threads may deliver until the process ends
  return *input;
}

}  // namespace

IQzMidiInputListener* MidiInput_EngineListener() { return &Input(); }

HRESULT MidiInput_Start() {
  if (!InterlockedCompareExchange(&g_started, 0, 0)) {
    Input().ClearHeard();
    InterlockedExchange(&g_started, 1);
  }
  return QzMidiSystemIn_ListenToAll(TRUE);
}

void MidiInput_Stop() {
  if (!InterlockedExchange(&g_started, 0)) return;
  QzMidiSystemIn_ListenToAll(FALSE);
}

BOOL MidiInput_IsStarted() { return g_started ? TRUE : FALSE; }

HRESULT MidiInput_SetThruOutput(IMIDIOut* output) {
  Input().SetOutput(output);
  return S_OK;
}

void MidiInput_RouteToThruTargets(BOOL on) { Input().Route(on); }

HRESULT MidiInput_SetThruRoutes(const GUID* sources, IMIDIOut* const* outputs, int count) {
  if (count < 0 || (count && (!sources || !outputs))) return E_POINTER;
  return Input().SetRoutes(sources, outputs, count);
}

LONG MidiInput_Heard() { return Input().Heard(); }

HRESULT MidiEngine_RegisterPlugInHost(IMidiPlugInHost* host) {
  if (!host) return E_POINTER;
  return Input().AddHost(host);
}

HRESULT MidiEngine_UnregisterPlugInHost(IMidiPlugInHost* host) {
  if (!host) return E_POINTER;
  return Input().RemoveHost(host);
}
