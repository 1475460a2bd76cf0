// The MIDI fader driver of the tests: "MIDI Fader Device", a device the user
// adds in the External control preferences, stands for a fader box on a
// MIDI cable. When it starts it claims the input and output ports named
// TAVRO_SURFACE_MIDI_PORT ("Tavro Loopback 1" when unset) from the host's
// port lists; controller 7 on channel 1 that arrives at the input moves the
// first audio track's fader to value / 127, and every change of that
// track's volume is sent back to the output as controller 7 with the fader
// position times 127, rounded; both only while the devices are switched on
// (Options > External Control). With TAVRO_SURFACE_LOG naming a file base it
// writes "<base>-fader.txt": "claimed <in> <out>" (the claims' results),
// "active <0 or 1>", "heard <bytes>", "wrote <value> <result>" and "sent
// <value> <result>". With TAVRO_SURFACE_FADER_FAULT set it writes through a
// null pointer after each "heard" line (a driver whose MIDI input faults).
// The device list shows its template "Controller 7, channel 1" and its
// status: "On" or "Off" (switched on or not), then " at <port>" once it
// claimed both ports, or ", no port".
#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "controlsurface/host/surfacedriverapi.h"
#include "controlsurface/tests/drivers/driverlog.h"

namespace {

// {3E0B1A52-7C61-4F0E-A5D2-1B9C64E7F310}
constexpr CLSID kMidiFaderClass = {0x3E0B1A52, 0x7C61, 0x4F0E, {0xA5, 0xD2, 0x1B, 0x9C, 0x64, 0xE7, 0xF3, 0x10}};
constexpr wchar_t kDefaultPort[] = L"Tavro Loopback 1";
constexpr uint8_t kControlChange = 0xB0, kStatusKind = 0xF0, kChannelBits = 0x0F;
constexpr uint8_t kVolumeController = 7;
constexpr float kMidiMost = 127.0f;
constexpr uint32_t kVolumeField = 0x8;

using driverlog::AppendLine;
using driverlog::EnvironmentText;

constexpr wchar_t kTemplateText[] = L"Controller 7, channel 1";

class MidiFaderDriver final : public ISurfaceDriverSink,
                              public ISurfaceDriverStart,
                              public ISurfaceMidiInput,
                              public ISurfaceDriverInfo {
 public:
  MidiFaderDriver() {
    portName_ = EnvironmentText(L"TAVRO_SURFACE_MIDI_PORT");
    if (portName_.empty()) portName_ = kDefaultPort;
    const std::wstring base = EnvironmentText(L"TAVRO_SURFACE_LOG");
    if (!base.empty()) log_ = base + L"-fader.txt";
    faultOnInput_ = !EnvironmentText(L"TAVRO_SURFACE_FADER_FAULT").empty();
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISurfaceDriverSink))
      *out = static_cast<ISurfaceDriverSink*>(this);
    else if (IsEqualIID(iid, IID_ISurfaceDriverStart))
      *out = static_cast<ISurfaceDriverStart*>(this);
    else if (IsEqualIID(iid, IID_ISurfaceMidiInput))
      *out = static_cast<ISurfaceMidiInput*>(this);
    else if (IsEqualIID(iid, IID_ISurfaceDriverInfo))
      *out = static_cast<ISurfaceDriverInfo*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  STDMETHODIMP Start(IUnknown* manager) override {
    if (!manager) return E_POINTER;
    manager->QueryInterface(IID_IOMPSClient, reinterpret_cast<void**>(&host_));
    const HRESULT hr = manager->QueryInterface(IID_IMPCtrlChannelList, reinterpret_cast<void**>(&channels_));
    if (host_) ClaimPorts();
    return hr;
  }
  STDMETHODIMP Stop() override {
    if (host_) {
      for (int output = 0; output < 2; ++output) {
        IUnknown*& port = output ? out_ : in_;
        if (!port) continue;
        SurfaceMidiPortClaim claim{output, port, 0, nullptr};
        host_->SetData(kSurfaceDataReleasePort, sizeof claim, &claim);
        port = nullptr;
      }
      host_->Release();
      host_ = nullptr;
    }
    if (channels_) channels_->Release();
    channels_ = nullptr;
    return S_OK;
  }

  STDMETHODIMP GetTemplateText(wchar_t* buffer, uint32_t chars) override {
    if (!buffer || !chars) return E_POINTER;
    lstrcpynW(buffer, kTemplateText, static_cast<int>(chars));
    return S_OK;
  }
  STDMETHODIMP GetStatusText(wchar_t* buffer, uint32_t chars) override {
    if (!buffer || !chars) return E_POINTER;
    const std::wstring status =
        std::wstring(active_ ? L"On" : L"Off") + (in_ && out_ ? L" at " + portName_ : std::wstring(L", no port"));
    lstrcpynW(buffer, status.c_str(), static_cast<int>(chars));
    return S_OK;
  }

  STDMETHODIMP OnMessage(const SurfaceDriverMessage* message) override {
    if (!message || !channels_) return S_FALSE;
    if (IsEqualGUID(message->id, kSurfaceMsgActivate)) {
      active_ = message->param0 != 0;
      AppendLine(log_, active_ ? "active 1" : "active 0");
      return S_OK;
    }
    if (!active_) return S_FALSE;
    if (!IsEqualGUID(message->id, kSurfaceMsgObjectChanged) || !(message->param1 & kVolumeField)) return S_FALSE;
    const uint32_t track = FirstTrack();
    if (!track || message->even[0] != track) return S_FALSE;
    ChannelObjectId id{track, 0, 0, 0};
    ChannelInfo info{};
    if (FAILED(channels_->GetInfo(&id, kChannelObjectChannel, &info, 0, kChannelRequestVolume))) return S_FALSE;
    const long value = std::lround(info.volume * kMidiMost);
    SurfaceMidiEvent event{};
    event.kind = kSurfaceMidiControl;
    event.port = out_;
    event.channel = 0;
    event.data[0] = kVolumeController;
    event.data[1] = static_cast<uint8_t>(value < 0 ? 0 : value > 127 ? 127 : value);
    const HRESULT hr = out_ && host_ ? host_->SendMidi(&event) : E_POINTER;
    char line[64];
    snprintf(line, sizeof line, "sent %u 0x%08lX", event.data[1], static_cast<unsigned long>(hr));
    AppendLine(log_, line);
    return S_OK;
  }
  STDMETHODIMP OnTime(int64_t) override { return S_FALSE; }

  // The input's thread: controller 7 of channel 1 moves the first track's fader.
  STDMETHODIMP OnMidiIn(IUnknown* port, const uint8_t* bytes, uint32_t length) override {
    if (port != in_ || !bytes) return S_FALSE;
    std::string heard = "heard";
    for (uint32_t i = 0; i < length; ++i) {
      char hex[4];
      snprintf(hex, sizeof hex, " %02X", bytes[i]);
      heard += hex;
    }
    AppendLine(log_, heard);
    if (faultOnInput_) *nowhere_ = 1;  // an access violation writing 0x0
    if (!active_ || length != 3 || (bytes[0] & kStatusKind) != kControlChange || (bytes[0] & kChannelBits) != 0 ||
        bytes[1] != kVolumeController)
      return S_FALSE;
    const uint32_t track = FirstTrack();
    if (!track) return S_FALSE;
    ChannelObjectId id{track, 0, 0, 0};
    ChannelInfo info{};
    info.volume = bytes[2] / kMidiMost;
    const HRESULT hr = channels_->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestVolume);
    char line[64];
    snprintf(line, sizeof line, "wrote %u 0x%08lX", bytes[2], static_cast<unsigned long>(hr));
    AppendLine(log_, line);
    return S_OK;
  }

 private:
  ~MidiFaderDriver() { Stop(); }

  // The ports of the name in the host's lists, claimed: the input first, then the output.
  void ClaimPorts() {
    HRESULT results[2] = {S_FALSE, S_FALSE};
    for (int output = 0; output < 2; ++output) {
      SurfacePortList list{};
      if (FAILED(host_->GetMidiPorts(output, &list))) continue;
      for (uint32_t i = 0; i < list.count; ++i) {
        if (!(output ? out_ : in_) && list.entries[i].name && portName_ == list.entries[i].name) {
          SurfaceMidiPortClaim claim{output, list.entries[i].port, 0, L"MIDI Fader"};
          results[output] = host_->SetData(kSurfaceDataClaimPort, sizeof claim, &claim);
          if (results[output] == S_OK) (output ? out_ : in_) = list.entries[i].port;
        }
        CoTaskMemFree(list.entries[i].name);
      }
      CoTaskMemFree(list.entries);
    }
    char line[64];
    snprintf(line, sizeof line, "claimed 0x%08lX 0x%08lX", static_cast<unsigned long>(results[0]),
             static_cast<unsigned long>(results[1]));
    AppendLine(log_, line);
  }

  uint32_t FirstTrack() {
    ChannelObjectId id{};
    ChannelInfo info{};
    uint32_t next = 0;
    if (channels_->GetFirst(&id, kChannelObjectChannel, &info, &next, kChannelFilterAudioTracks, 0) != S_OK) return 0;
    return id.channel;
  }

  std::atomic<LONG> refs_{0};
  bool faultOnInput_ = false;
  static inline int* volatile nowhere_ = nullptr;
  std::wstring portName_;
  std::wstring log_;
  IOMPSClient* host_ = nullptr;
  IMPCtrlChannelList* channels_ = nullptr;
  std::atomic<bool> active_{false};  // switched on
  IUnknown* in_ = nullptr;   // the claimed ports, the host's objects
  IUnknown* out_ = nullptr;
};

class Factory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* driver = new (std::nothrow) MidiFaderDriver;
    if (!driver) return E_OUTOFMEMORY;
    driver->AddRef();
    const HRESULT hr = driver->QueryInterface(iid, out);
    driver->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};
Factory g_factory;

}  // namespace

extern "C" __declspec(dllexport) int __stdcall SurfaceDriver_GetClasses(SurfaceDriverClass* classes, int capacity) {
  if (classes && capacity > 0) {
    SurfaceDriverClass entry{};
    entry.size = sizeof entry;
    entry.clsid = kMidiFaderClass;
    lstrcpynW(entry.name, L"MIDI Fader Device", kSurfaceDriverNameChars);
    classes[0] = entry;
  }
  return 1;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, kMidiFaderClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}
