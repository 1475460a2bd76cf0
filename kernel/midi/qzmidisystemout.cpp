#include "kernel/midi/qzmidisystemout.h"

#include <mmsystem.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "kernel/midi/qzmidiout.h"

namespace {

// A long message in flight: its bytes live until the device marks the header done.
struct LongMessage {
  MIDIHDR header;
  std::vector<BYTE> bytes;
};

class WinmmDevice final : public IQzMidiOutDevice {
 public:
  explicit WinmmDevice(HMIDIOUT handle) : handle_(handle) {}
  HRESULT SendShort(DWORD message) override { return QzMidiSystemOut_ResultOf(midiOutShortMsg(handle_, message)); }
  HRESULT SendLong(const BYTE* data, DWORD size) override {
    if (!data || !size) return E_INVALIDARG;
    Reclaim(false);
    std::unique_ptr<LongMessage> m(new (std::nothrow) LongMessage{});
    if (!m) return E_OUTOFMEMORY;
    try {
      m->bytes.assign(data, data + size);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    m->header.lpData = reinterpret_cast<LPSTR>(m->bytes.data());
    m->header.dwBufferLength = m->header.dwBytesRecorded = size;
    HRESULT hr = QzMidiSystemOut_ResultOf(midiOutPrepareHeader(handle_, &m->header, sizeof(MIDIHDR)));
    if (FAILED(hr)) return hr;
    hr = QzMidiSystemOut_ResultOf(midiOutLongMsg(handle_, &m->header, sizeof(MIDIHDR)));
    if (FAILED(hr)) {
      midiOutUnprepareHeader(handle_, &m->header, sizeof(MIDIHDR));
      return hr;
    }
    try {
      pending_.push_back(std::move(m));
    } catch (const std::bad_alloc&) {
      // Without room to remember it, wait for this one here.
      while (!(m->header.dwFlags & MHDR_DONE)) Sleep(1);
      midiOutUnprepareHeader(handle_, &m->header, sizeof(MIDIHDR));
    }
    return S_OK;
  }
  void Close() override {
    midiOutReset(handle_);  // hands back every header still queued
    Reclaim(true);
    midiOutClose(handle_);
    delete this;
  }

 private:
  ~WinmmDevice() = default;
  // Frees the long messages the device is done with (all of them after a reset).
  void Reclaim(bool all) {
    auto done = [&](const std::unique_ptr<LongMessage>& m) {
      if (!all && !(m->header.dwFlags & MHDR_DONE)) return false;
      midiOutUnprepareHeader(handle_, &m->header, sizeof(MIDIHDR));
      return true;
    };
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), done), pending_.end());
  }
  HMIDIOUT handle_;
  std::vector<std::unique_ptr<LongMessage>> pending_;
};

class SystemOutput final : public QzMidiNamedOutput {
 public:
  SystemOutput(const wchar_t* name, const GUID& identity, IQzMidiOutDevice* device)
      : QzMidiNamedOutput(name, identity), device_(device) {}
  // Messages go out as they come: the generators send each at its own time.
  HRESULT STDMETHODCALLTYPE SendShortNow(DWORD message, DWORD) override {
    const DWORD bytes = QzMidi_ShortMessageLength(BYTE(message));
    const DWORD mask = bytes == 1 ? 0xFFu : bytes == 2 ? 0xFFFFu : 0xFFFFFFu;
    std::lock_guard<std::mutex> guard(lock_);
    return device_->SendShort(message & mask);
  }
  HRESULT STDMETHODCALLTYPE SendLongNow(const BYTE* data, DWORD size) override {
    if (!data || !size) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(lock_);
    return device_->SendLong(data, size);
  }

 private:
  ~SystemOutput() override { device_->Close(); }
  IQzMidiOutDevice* device_;
  std::mutex lock_;
};

}  // namespace

HRESULT QzMidiSystemOut_ResultOf(UINT mmresult) {
  switch (mmresult) {
    case MMSYSERR_NOERROR:
      return S_OK;
    case MMSYSERR_ALLOCATED:
    case MIDIERR_NOTREADY:
      return HRESULT_FROM_WIN32(ERROR_BUSY);
    case MMSYSERR_BADDEVICEID:
    case MMSYSERR_NODRIVER:
    case MIDIERR_NODEVICE:
      return HRESULT_FROM_WIN32(ERROR_DEV_NOT_EXIST);
    case MMSYSERR_NOMEM:
      return E_OUTOFMEMORY;
    case MMSYSERR_INVALPARAM:
    case MMSYSERR_INVALHANDLE:
      return E_INVALIDARG;
    default:
      return E_FAIL;
  }
}

HRESULT QzMidiSystemOut_OpenDevice(const wchar_t* name, IQzMidiOutDevice** device) {
  if (!name || !device) return E_POINTER;
  *device = nullptr;
  const UINT count = midiOutGetNumDevs();
  for (UINT id = 0; id < count; ++id) {
    MIDIOUTCAPSW caps = {};
    if (midiOutGetDevCapsW(id, &caps, sizeof caps) != MMSYSERR_NOERROR || lstrcmpW(caps.szPname, name) != 0) continue;
    HMIDIOUT handle = nullptr;
    const HRESULT hr = QzMidiSystemOut_ResultOf(midiOutOpen(&handle, id, 0, 0, CALLBACK_NULL));
    if (FAILED(hr)) return hr;
    auto* made = new (std::nothrow) WinmmDevice(handle);
    if (!made) {
      midiOutClose(handle);
      return E_OUTOFMEMORY;
    }
    *device = made;
    return S_OK;
  }
  return S_FALSE;
}

HRESULT QzMidiSystemOut_Create(const wchar_t* name, IQzMidiOutDevice* device, IMIDIOut** output) {
  if (!output) return E_POINTER;
  *output = nullptr;
  if (!name || !device) return E_POINTER;
  GUID identity = {};
  const HRESULT hr = CoCreateGuid(&identity);
  if (FAILED(hr)) {
    device->Close();
    return hr;
  }
  auto* port = new (std::nothrow) SystemOutput(name, identity, device);
  if (!port) {
    device->Close();
    return E_OUTOFMEMORY;
  }
  *output = port;
  return S_OK;
}

HRESULT QzMidiSystemOut_Open(const wchar_t* name, IMIDIOut** output) {
  if (!output) return E_POINTER;
  *output = nullptr;
  IQzMidiOutDevice* device = nullptr;
  const HRESULT hr = QzMidiSystemOut_OpenDevice(name, &device);
  if (hr != S_OK) return hr;
  return QzMidiSystemOut_Create(name, device, output);
}

std::vector<std::wstring> QzMidiSystemOut_DeviceNames() {
  std::vector<std::wstring> names;
  const UINT count = midiOutGetNumDevs();
  for (UINT id = 0; id < count; ++id) {
    MIDIOUTCAPSW caps = {};
    if (midiOutGetDevCapsW(id, &caps, sizeof caps) != MMSYSERR_NOERROR || !caps.szPname[0]) continue;
    try {
      names.emplace_back(caps.szPname);
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  return names;
}
