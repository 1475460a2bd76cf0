/*
 * Keeps one process-wide list of claimed ports behind a mutex, searched by GUID for arriving input
 * and by port object for output. A claim holds a reference to its port and, for an output, to a
 * ClaimedOutput that opens the real device when first used. Lookups hand out their own references,
 * so a port or sender stays alive for its user after the claim is gone.
 */
#include "controlsurface/hostservices/surfaceportclaims.h"

#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "kernel/base/qzrefcounted.h"
#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidiout.h"
#include "kernel/midi/qzmidiports.h"
#include "kernel/midi/qzmidisystemout.h"

namespace {

std::wstring NameOf(IUnknown* port) {
  IQzMidiPort* midi = nullptr;
  // A null port, or an object that is not an IQzMidiPort, has the empty name.
  if (!port || FAILED(port->QueryInterface(IID_IQzMidiPort, reinterpret_cast<void**>(&midi))) || !midi) return {};
  wchar_t name[kMidiPortNameChars] = {};
  midi->GetName(name, kMidiPortNameChars);
  midi->Release();
  return name;
}

// A claimed output: the program's output of the port's name, opened at the
// first send. One send at a time (a sender may send again from the input
// its own send brought back, so the lock is recursive).
class ClaimedOutput final : public QzComObject<ISurfaceMidiOutPort, IID_ISurfaceMidiOutPort> {
 public:
  explicit ClaimedOutput(std::wstring name) : name_(std::move(name)) {}
  STDMETHODIMP SendShort(uint32_t, uint32_t message) override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A failed open is not remembered, so the next send tries again; a device that appears later
    // is then found.
    const HRESULT hr = Open();
    return hr == S_OK ? output_->SendShortNow(message, 0) : hr;
  }
  STDMETHODIMP SendLong(uint32_t, const uint8_t* bytes, uint32_t length) override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const HRESULT hr = Open();
    return hr == S_OK ? output_->SendLongNow(bytes, length) : hr;
  }

 private:
  ~ClaimedOutput() override {
    // Runs at the last reference, so a thread still sending keeps the output open past the release
    // of the claim.
    if (output_) output_->Release();
  }
  // S_OK with an output; S_FALSE when no output has the name; the device's open failure.
  HRESULT Open() {
    if (output_) return S_OK;
    HRESULT hr = QzMidiOutput_FindByName(name_.c_str(), &output_);
    if (hr != S_OK) hr = QzMidiSystemOut_Open(name_.c_str(), &output_);
    // A non-null output_ is what marks the output as open, so nothing may stay in it after a
    // failure; the next call would take it for success.
    if (hr != S_OK && output_) {
      output_->Release();
      output_ = nullptr;
    }
    return hr;
  }

  std::wstring name_;
  std::recursive_mutex lock_;
  IMIDIOut* output_ = nullptr;
};

// Copying a Claim does not touch the reference counts. Whoever takes one out of the list owes it
// exactly one Free.
struct Claim {
  IUnknown* port;          // one reference
  BOOL output;
  GUID identity;           // an input's
  ClaimedOutput* sender;   // an output's, one reference
};

struct Claims {
  std::mutex lock;
  std::vector<Claim> list;
};
Claims& State() {
  static Claims* claims = new Claims;  // an input's thread may ask until the process ends
  return *claims;
}

void Free(Claim& c) {
  if (c.sender) c.sender->Release();
  c.port->Release();
}

}  // namespace

HRESULT SurfacePortClaims_Claimed(IUnknown* port, BOOL output) {
  if (!port) return E_POINTER;
  const std::wstring name = NameOf(port);
  Claim claim{port, output ? TRUE : FALSE, GUID_NULL, nullptr};
  if (output) {
    claim.sender = new (std::nothrow) ClaimedOutput(name);
    if (!claim.sender) return E_OUTOFMEMORY;
  } else {
    QzMidiInput_FindByName(name.c_str(), &claim.identity);
  }
  // Taken before the list is searched, so that the duplicate and out-of-memory paths can both undo
  // the new claim with Free.
  port->AddRef();
  Claims& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  for (Claim& c : s.list)
    if (c.port == port && c.output == claim.output) {  // claimed again: the same claim
      // Claims are not counted: after two claims of the same port and direction, one release ends
      // them.
      Free(claim);
      return S_OK;
    }
  try {
    s.list.push_back(claim);
  } catch (const std::bad_alloc&) {
    Free(claim);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void SurfacePortClaims_Released(IUnknown* port, BOOL output) {
  Claims& s = State();
  Claim gone{};
  {
    std::lock_guard<std::mutex> guard(s.lock);
    for (auto it = s.list.begin(); it != s.list.end(); ++it)
      if (it->port == port && it->output == (output ? TRUE : FALSE)) {
        gone = *it;
        s.list.erase(it);
        break;
      }
  }
  // Freed after the lock is dropped, because the last reference to a sender closes its output and
  // lookups on other threads should not wait for that.
  if (gone.port) Free(gone);
}

IUnknown* SurfacePortClaims_InputOf(const GUID& identity) {
  Claims& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  for (const Claim& c : s.list)
    if (!c.output && IsEqualGUID(c.identity, identity)) {
      // The reference is added under the lock; once it is dropped, another thread may release the
      // claim and with it the list's own reference.
      c.port->AddRef();
      return c.port;
    }
  return nullptr;
}

ISurfaceMidiOutPort* SurfacePortClaims_OutputOf(IUnknown* port) {
  if (!port) return nullptr;
  Claims& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  for (const Claim& c : s.list)
    if (c.output && c.port == port) {
      c.sender->AddRef();
      return c.sender;
    }
  return nullptr;
}

void SurfacePortClaims_Clear() {
  std::vector<Claim> gone;
  {
    Claims& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Swapping empties the list in one step under the lock, and the references are then given back
    // without it.
    gone.swap(s.list);
  }
  for (Claim& c : gone) Free(c);
}
