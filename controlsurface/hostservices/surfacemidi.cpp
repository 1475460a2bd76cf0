/*
 * Turns a single event record into calls on an output port and keeps nothing between calls.
 * SurfaceMidi_Send settles which port object is meant and holds one reference to it for the whole
 * send. SendTo then picks the bytes by event kind, and SendAll or SendSysex hands them over. Calls
 * into a port's query and send methods run under DriverGuard_Call, since the port may be the
 * driver's own code.
 */
#include "controlsurface/hostservices/surfacemidi.h"

#include <cstring>
#include <new>
#include <vector>

#include "controlsurface/host/driverguard.h"
#include "controlsurface/hostservices/surfaceportclaims.h"

namespace {

constexpr uint8_t kControlChange = 0xB0, kNoteOff = 0x80, kNoteOn = 0x90, kPolyPressure = 0xA0, kProgram = 0xC0,
                  kChannelPressure = 0xD0, kPitchBend = 0xE0;
constexpr uint8_t kSysexStart = 0xF0, kSysexContinue = 0xF7;
constexpr uint8_t kNrpnMsb = 99, kNrpnLsb = 98, kRpnMsb = 101, kRpnLsb = 100, kDataEntry = 6, kDataEntryLsb = 38,
                  kBankMsb = 0, kBankLsb = 32;
constexpr uint32_t kMaxRawLength = 3;
constexpr uint32_t kMaxSysexLength = 1u << 20;  // a driver's length beyond this is refused, not allocated

// The channel is cut to its low four bits, so 17 addresses the same channel as 1. Status 0x90,
// channel 2 and data 60 and 100 give 0x643C92; bits 24 to 31 stay zero.
uint32_t Pack(uint8_t status, uint8_t channel, uint32_t d1 = 0, uint32_t d2 = 0) {
  return static_cast<uint32_t>((status | (channel & 0x0F)) & 0xFF) | ((d1 & 0xFF) << 8) | ((d2 & 0xFF) << 16);
}

HRESULT SendAll(ISurfaceMidiOutPort* port, std::initializer_list<uint32_t> messages) {
  for (uint32_t m : messages) {
    const HRESULT hr = DriverGuard_Call([&] { return port->SendShort(0, m); });
    // S_FALSE ends the sequence as well, so a port may have taken the first part of a
    // multi-message event when this returns.
    if (hr != S_OK) return hr;
  }
  return S_OK;
}

HRESULT SendSysex(ISurfaceMidiOutPort* port, uint8_t lead, const uint8_t* data, uint32_t length) {
  if (length && !data) return E_POINTER;
  // The limit is tested before the allocation, and it also keeps the added lead byte from
  // overflowing the 32-bit size given to SendLong.
  if (length > kMaxSysexLength) return E_INVALIDARG;
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(static_cast<size_t>(length) + 1);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The lead byte is added here, so a zero length still sends a buffer of one byte.
  buffer[0] = lead;
  if (length) memcpy(buffer.data() + 1, data, length);
  return DriverGuard_Call([&] { return port->SendLong(0, buffer.data(), static_cast<uint32_t>(buffer.size())); });
}

}  // namespace

namespace {

HRESULT SendTo(ISurfaceMidiOutPort* port, const SurfaceMidiEvent* event) {
  const uint8_t c = event->channel;
  const uint8_t* d = event->data;
  switch (event->kind) {
    case kSurfaceMidiNrpn:
      // The parameter number has to go first, as a receiver applies data entry to the parameter
      // selected last. Data {1, 8, 64, 0} on channel 0 goes out as 0x0163B0, 0x0862B0, 0x4006B0,
      // 0x0026B0.
      return SendAll(port, {Pack(kControlChange, c, kNrpnMsb, d[0]), Pack(kControlChange, c, kNrpnLsb, d[1]),
                            Pack(kControlChange, c, kDataEntry, d[2]), Pack(kControlChange, c, kDataEntryLsb, d[3])});
    case kSurfaceMidiRpn:
      return SendAll(port, {Pack(kControlChange, c, kRpnMsb, d[0]), Pack(kControlChange, c, kRpnLsb, d[1]),
                            Pack(kControlChange, c, kDataEntry, d[2]), Pack(kControlChange, c, kDataEntryLsb, d[3])});
    case kSurfaceMidiBankProgram:
      // The program change comes last because a receiver applies the bank selected before it.
      return SendAll(port, {Pack(kControlChange, c, kBankMsb, d[0]), Pack(kControlChange, c, kBankLsb, d[1]),
                            Pack(kProgram, c, d[2])});
    case kSurfaceMidiRaw: {
      if (event->length < 1 || event->length > kMaxRawLength) return S_OK;
      uint32_t message = 0;
      // The first byte lands lowest, as in Pack: 0x90, 0x3C, 0x64 become 0x643C90. The bytes carry
      // their own status, so the event's channel is not used.
      for (uint32_t i = 0; i < event->length; ++i) message |= static_cast<uint32_t>(d[i]) << (8 * i);
      return DriverGuard_Call([&] { return port->SendShort(0, message); });
    }
    case kSurfaceMidiNoteOff: return SendAll(port, {Pack(kNoteOff, c, d[0], d[1])});
    case kSurfaceMidiNoteOn:
      // A duration schedules no note-off: the host has no timed sends.
      return SendAll(port, {Pack(kNoteOn, c, d[0], d[1]) | (static_cast<uint32_t>(d[2]) << 24)});
    case kSurfaceMidiPolyPressure: return SendAll(port, {Pack(kPolyPressure, c, d[0], d[1])});
    case kSurfaceMidiControl: return SendAll(port, {Pack(kControlChange, c, d[0], d[1])});
    case kSurfaceMidiProgram: return SendAll(port, {Pack(kProgram, c, d[0])});
    case kSurfaceMidiChannelPressure: return SendAll(port, {Pack(kChannelPressure, c, d[0])});
    case kSurfaceMidiPitchBend: return SendAll(port, {Pack(kPitchBend, c, d[0], d[1])});
    case kSurfaceMidiSysex: return SendSysex(port, kSysexStart, event->sysex, event->length);
    case kSurfaceMidiSysexMore: return SendSysex(port, kSysexContinue, event->sysex, event->length);
    default: return QZ_E_SURFACEUNKNOWNMIDIKIND;
  }
}

}  // namespace

HRESULT SurfaceMidi_Send(const SurfaceMidiEvent* event) {
  if (!event) return E_POINTER;
  IUnknown* given = event->port;
  // An all-ones pointer counts as no port, like null, and has to be caught before anything is
  // called through it.
  if (!given || reinterpret_cast<intptr_t>(given) == -1) return S_OK;
  // A claimed output port of the program's, else a port of the driver's own.
  ISurfaceMidiOutPort* port = SurfacePortClaims_OutputOf(given);
  // Both ways of finding the port leave one reference, which the single Release below gives back.
  // After a failed query the pointer is cleared, whatever the call left in it.
  if (!port && FAILED(DriverGuard_Call([&] {
        return given->QueryInterface(IID_ISurfaceMidiOutPort, reinterpret_cast<void**>(&port));
      })))
    port = nullptr;
  if (!port) return E_INVALIDARG;
  const HRESULT hr = SendTo(port, event);
  port->Release();
  return hr;
}
