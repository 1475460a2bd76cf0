#include "controlsurface/hostservices/surfacemidiinput.h"

#include <algorithm>
#include <new>
#include <vector>

#include "controlsurface/host/driverguard.h"
#include "controlsurface/host/surfacedriverapi.h"
#include "controlsurface/host/surfacedriverlog.h"
#include "controlsurface/hostservices/surfaceportclaims.h"
#include "midi/midiinput.h"

namespace {

constexpr size_t kFaultTextChars = 160;  // room for the guard's description of a fault

struct Listener {
  IUnknown* driver;          // the driver's identity, not referenced
  ISurfaceMidiInput* input;  // one reference; not called again once the driver faulted
  LONG faulted;              // set (interlocked) by the delivery in which it faulted
};

bool HasFaulted(Listener& l) { return InterlockedCompareExchange(&l.faulted, 0, 0) != 0; }

// A driver that faulted was left mid-call: it hears no more input, and the log says so once.
void NoteFault(Listener& l, const QZGUARDFAULT& fault) {
  if (InterlockedExchange(&l.faulted, 1)) return;
  wchar_t text[kFaultTextChars];
  QzGuard_Describe(fault, text, kFaultTextChars);
  SurfaceDriver_Log().Write(kQzLogError, L"Control surface driver faulted while it took MIDI input: %ls; it hears no more input",
                            text);
}

// The listeners under a reader-writer lock: deliveries read, the GUI thread's
// adds and removals write (a removal so waits for a delivery in progress).
class DriverInput final : public IMidiPlugInHost {
 public:
  void MidiIn(const GUID& identity, const BYTE* data, DWORD size) override {
    if (!data || !size) return;
    IUnknown* port = SurfacePortClaims_InputOf(identity);
    if (!port) return;
    AcquireSRWLockShared(&lock_);
    for (Listener& l : listeners_) {
      if (HasFaulted(l)) continue;
      QZGUARDFAULT fault{};
      DriverGuard_Call([&] { return l.input->OnMidiIn(port, data, size); }, nullptr, &fault);
      if (fault.code) NoteFault(l, fault);
      InterlockedIncrement(&delivered_);
    }
    ReleaseSRWLockShared(&lock_);
    port->Release();
  }

  HRESULT Add(IUnknown* driver) {
    ISurfaceMidiInput* input = nullptr;
    if (!driver || FAILED(DriverGuard_Call([&] {
          return driver->QueryInterface(IID_ISurfaceMidiInput, reinterpret_cast<void**>(&input));
        })) || !input)
      return S_FALSE;
    HRESULT hr = S_OK;
    AcquireSRWLockExclusive(&lock_);
    try {
      listeners_.push_back({driver, input, 0});
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    ReleaseSRWLockExclusive(&lock_);
    if (FAILED(hr)) input->Release();
    return hr;
  }

  // Takes the driver off; its reference is given back unless the driver
  // faulted (here or elsewhere: `release` false), as a faulted driver is not called again.
  void Remove(IUnknown* driver, bool release) {
    ISurfaceMidiInput* gone = nullptr;
    AcquireSRWLockExclusive(&lock_);
    const auto it = std::find_if(listeners_.begin(), listeners_.end(),
                                 [&](const Listener& l) { return l.driver == driver; });
    if (it != listeners_.end()) {
      if (release && !it->faulted) gone = it->input;
      listeners_.erase(it);
    }
    ReleaseSRWLockExclusive(&lock_);
    if (gone) DriverGuard_Call([&] {
        gone->Release();
        return S_OK;
      });
  }

  bool Faulted(IUnknown* driver) {
    AcquireSRWLockShared(&lock_);
    bool faulted = false;
    for (Listener& l : listeners_)
      if (l.driver == driver) faulted = HasFaulted(l);
    ReleaseSRWLockShared(&lock_);
    return faulted;
  }

  LONG Delivered() const { return delivered_; }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<Listener> listeners_;
  volatile LONG delivered_ = 0;
};

DriverInput& Input() {
  static DriverInput* input = new DriverInput;  // an input's thread may deliver until the process ends
  return *input;
}

}  // namespace

HRESULT SurfaceMidiInput_Register() { return MidiEngine_RegisterPlugInHost(&Input()); }

void SurfaceMidiInput_Unregister() { MidiEngine_UnregisterPlugInHost(&Input()); }

HRESULT SurfaceMidiInput_AddDriver(IUnknown* driver) { return Input().Add(driver); }

void SurfaceMidiInput_RemoveDriver(IUnknown* driver) { Input().Remove(driver, true); }

void SurfaceMidiInput_ForgetDriver(IUnknown* driver) { Input().Remove(driver, false); }

BOOL SurfaceMidiInput_HasFaulted(IUnknown* driver) { return Input().Faulted(driver) ? TRUE : FALSE; }

LONG SurfaceMidiInput_Delivered() { return Input().Delivered(); }
