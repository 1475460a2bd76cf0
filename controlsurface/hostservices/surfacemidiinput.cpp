#include "controlsurface/hostservices/surfacemidiinput.h"

#include <algorithm>
#include <new>
#include <vector>

#include "controlsurface/host/driverguard.h"
#include "controlsurface/host/surfacedriverapi.h"
#include "controlsurface/hostservices/surfaceportclaims.h"
#include "midi/midiinput.h"

namespace {

struct Listener {
  IUnknown* driver;          // the driver's identity, not referenced
  ISurfaceMidiInput* input;  // one reference
};

// The listeners under a reader-writer lock: deliveries read, the GUI thread's
// adds and removals write (a removal so waits for a delivery in progress).
class DriverInput final : public IMidiPlugInHost {
 public:
  void MidiIn(const GUID& identity, const BYTE* data, DWORD size) override {
    if (!data || !size) return;
    IUnknown* port = SurfacePortClaims_InputOf(identity);
    if (!port) return;
    AcquireSRWLockShared(&lock_);
    for (const Listener& l : listeners_) {
      DriverGuard_Call([&] { return l.input->OnMidiIn(port, data, size); });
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
      listeners_.push_back({driver, input});
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    ReleaseSRWLockExclusive(&lock_);
    if (FAILED(hr)) input->Release();
    return hr;
  }

  void Remove(IUnknown* driver) {
    ISurfaceMidiInput* gone = nullptr;
    AcquireSRWLockExclusive(&lock_);
    const auto it = std::find_if(listeners_.begin(), listeners_.end(),
                                 [&](const Listener& l) { return l.driver == driver; });
    if (it != listeners_.end()) {
      gone = it->input;
      listeners_.erase(it);
    }
    ReleaseSRWLockExclusive(&lock_);
    if (gone) DriverGuard_Call([&] {
        gone->Release();
        return S_OK;
      });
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

void SurfaceMidiInput_RemoveDriver(IUnknown* driver) { Input().Remove(driver); }

LONG SurfaceMidiInput_Delivered() { return Input().Delivered(); }
