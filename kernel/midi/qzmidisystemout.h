// The system's MIDI output devices (the MIDI out devices of the multimedia
// system, by the name their capabilities give) as output ports: short
// messages go out as they are, long ones (system exclusive, a time code's
// full frame) through a prepared header that the port takes back once the
// device is done with it. The device under a port is an interface, so that a
// port can be made over any byte sink.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct IMIDIOut;

// Where a port's bytes go. Called from the sending thread, one call at a time.
struct IQzMidiOutDevice {
  // A packed short message (status in bits 0-7, data in 8-15 and 16-23).
  virtual HRESULT SendShort(DWORD message) = 0;
  virtual HRESULT SendLong(const BYTE* data, DWORD size) = 0;
  // Closes the device and frees it.
  virtual void Close() = 0;

 protected:
  ~IQzMidiOutDevice() = default;
};

// The system's MIDI out device of that name (exact, case-sensitive), opened:
// S_OK; S_FALSE and null when no device has the name; the open's failure
// (the device busy, gone or without a driver) as an HRESULT.
HRESULT QzMidiSystemOut_OpenDevice(const wchar_t* name, IQzMidiOutDevice** device);
// An output port named `name` over the device, which it owns from then on
// (closed with the port's last reference); one reference comes back.
HRESULT QzMidiSystemOut_Create(const wchar_t* name, IQzMidiOutDevice* device, IMIDIOut** output);
// The port over the system device of that name: S_OK, S_FALSE and null when
// there is no such device, or the open's failure.
HRESULT QzMidiSystemOut_Open(const wchar_t* name, IMIDIOut** output);

// The names of the system's MIDI out devices, in the system's order (a
// device whose capabilities cannot be read, or that has no name, is left out).
std::vector<std::wstring> QzMidiSystemOut_DeviceNames();

// The HRESULT of a multimedia system result (0 S_OK).
HRESULT QzMidiSystemOut_ResultOf(UINT mmresult);
