/*
 * Builds a COM object that repeats each send on a fixed set of IMIDIOut ports. The factory fills
 * the object through Hold and hands it out only afterwards, so the port vector no longer changes
 * once a caller can send. The send methods wrap their arguments in a lambda for Each, which walks
 * the vector.
 */
#include "kernel/midi/qzmidioutfan.h"

#include <new>
#include <vector>

#include "kernel/base/qzrefcounted.h"
#include "kernel/midi/qzmidiout.h"

namespace {

class MidiOutFan final : public QzMidiOutBase, private QzRefCounted {
 public:
  ~MidiOutFan() override {
    for (IMIDIOut* port : ports_) port->Release();
  }
  HRESULT Hold(IMIDIOut* port) {
    try {
      // The push comes before AddRef, so when the vector cannot grow no reference has been taken
      // that would have to be undone.
      ports_.push_back(port);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    port->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return QzAnswerInterface(static_cast<IMIDIOut*>(this), iid, IID_IMIDIOut, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }
  HRESULT STDMETHODCALLTYPE SendShortAt(DWORD message, int64_t time) override {
    return Each([&](IMIDIOut* p) { return p->SendShortAt(message, time); });
  }
  HRESULT STDMETHODCALLTYPE SendLongAt(const BYTE* data, DWORD size, int64_t time) override {
    return Each([&](IMIDIOut* p) { return p->SendLongAt(data, size, time); });
  }
  HRESULT STDMETHODCALLTYPE SendShortNow(DWORD message, DWORD parameter) override {
    return Each([&](IMIDIOut* p) { return p->SendShortNow(message, parameter); });
  }
  HRESULT STDMETHODCALLTYPE SendLongNow(const BYTE* data, DWORD size) override {
    return Each([&](IMIDIOut* p) { return p->SendLongNow(data, size); });
  }

 private:
  // Every port is sent to; the first failure is the answer.
  template <class Send>
  HRESULT Each(Send send) {
    HRESULT result = S_OK;
    for (IMIDIOut* port : ports_) {
      const HRESULT hr = send(port);
      // S_FALSE counts as success and is not passed on: ports answering S_FALSE and S_OK give
      // S_OK, as does a fan without ports.
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    return result;
  }
  std::vector<IMIDIOut*> ports_;
};

}  // namespace

HRESULT QzMidiOutFan_Create(IMIDIOut* const* ports, int count, IMIDIOut** fan) {
  if (!fan) return E_POINTER;
  *fan = nullptr;
  if (!ports && count > 0) return E_POINTER;
  auto* made = new (std::nothrow) MidiOutFan();
  if (!made) return E_OUTOFMEMORY;
  for (int i = 0; i < count; ++i) {
    if (!ports[i]) continue;
    const HRESULT hr = made->Hold(ports[i]);
    if (FAILED(hr)) {
      // Drops the only reference, and the destructor then releases the ports held so far.
      made->Release();
      return hr;
    }
  }
  *fan = made;
  return S_OK;
}
