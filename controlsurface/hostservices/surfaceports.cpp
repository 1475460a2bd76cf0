/*
 * Lists the host mixer's MIDI ports for a driver and marks them as claimed or free. Claim and
 * Release work on the port's IQzMidiPortUse, which holds the use bits and three texts, and then
 * pass the port to the SurfacePortClaims functions, which route its MIDI. A port has to pass the
 * checks on its use object before the claim list changes.
 */
#include "controlsurface/hostservices/surfaceports.h"

#include <objbase.h>

#include <cstring>
#include <string>

#include "audio/hostmixer.h"
#include "controlsurface/hostservices/surfaceportclaims.h"
#include "audio/hostmixermidiports.h"
#include "kernel/midi/qzmidiports.h"
#include "kernel/midi/qzmidisystemin.h"

namespace {

// The identity the port's settings keep; a port without settings has its name's.
GUID IdentityOf(BOOL output, const wchar_t* name) {
  if (const MidiPortSettings* s = MidiPorts_FindSettings(output, name))
    if (!IsEqualGUID(s->identity, GUID_NULL)) return s->identity;
  return QzMidiSystemIn_IdentityOf(name);
}

void FreeList(SurfacePortList* list) {
  // Relies on count covering just the entries whose name was allocated; the rest of the array is
  // uninitialised.
  for (uint32_t i = 0; i < list->count; ++i) CoTaskMemFree(list->entries[i].name);
  CoTaskMemFree(list->entries);
  list->count = 0;
  list->entries = nullptr;
}

}  // namespace

HRESULT SurfacePorts_List(BOOL output, SurfacePortList* list) {
  if (!list) return E_POINTER;
  list->count = 0;
  list->entries = nullptr;
  const int32_t count = output ? HostMixerEngine_CountMIDIOutPorts(TRUE) : HostMixerEngine_CountMIDIInPorts(TRUE);
  if (count <= 0) return S_OK;
  // Sized for the ports before soft synths are skipped. With three ports of which the second is a
  // soft synth, entries 0 and 1 are filled and count ends at 2.
  list->entries = static_cast<SurfacePortEntry*>(CoTaskMemAlloc(sizeof(SurfacePortEntry) * size_t(count)));
  if (!list->entries) return E_OUTOFMEMORY;
  for (int32_t n = 0; n < count; ++n) {
    IQzMidiPort* port = output ? HostMixerEngine_GetMIDIOutPort(n) : HostMixerEngine_GetMIDIInPort(n);
    if (!port || port->GetType() == kMidiPortSoftSynth) continue;
    wchar_t name[kMidiPortNameChars] = {};
    port->GetName(name, kMidiPortNameChars);
    const size_t bytes = (size_t(lstrlenW(name)) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (!copy) {
      FreeList(list);
      return E_OUTOFMEMORY;
    }
    memcpy(copy, name, bytes);
    // The count goes up only once the name's copy exists, which keeps FreeList correct if a later
    // allocation fails.
    list->entries[list->count++] = {port, IdentityOf(output, name), copy};
  }
  return S_OK;
}

namespace {

// Returns a reference the caller must release. A null claim or port gives null too, so callers may
// read the claim once they have a result.
IQzMidiPortUse* UseOf(const SurfaceMidiPortClaim* claim) {
  IQzMidiPortUse* use = nullptr;
  if (!claim || !claim->port ||
      FAILED(claim->port->QueryInterface(IID_IQzMidiPortUse, reinterpret_cast<void**>(&use))))
    return nullptr;
  return use;
}

std::wstring TextOf(IQzMidiPortUse* use, int32_t which) {
  wchar_t text[kMidiPortNameChars] = {};
  use->GetText(which, text, kMidiPortNameChars);
  return text;
}

}  // namespace

HRESULT SurfacePorts_Claim(const SurfaceMidiPortClaim* claim) {
  IQzMidiPortUse* use = UseOf(claim);
  if (!use) return E_INVALIDARG;
  uint32_t bits = use->GetUseBits();
  const bool named = claim->name && claim->name[0];
  if (claim->output) {
    // No flags means shared, and shared wins when both flags are set. From cleared low bits, a
    // shared output ends at 9, or 0xB with a name; a named one at 0xC, or 0xE with a name.
    if (claim->flags == 0 || (claim->flags & kSurfaceClaimShared)) bits += 9;
    else if (claim->flags & kSurfaceClaimNamed) bits += 0xC;
    if (named) {
      if (claim->flags & kSurfaceClaimNamed) {
        const std::wstring first = TextOf(use, kMidiPortFirstName);
        // The first name follows the new one only while it is empty or equal to the second, so the
        // comparison must come before the second is overwritten. Names A and A claimed as B become
        // B and B; A and C become A and B.
        if (first.empty() || first == TextOf(use, kMidiPortSecondName)) use->SetText(kMidiPortFirstName, claim->name);
        use->SetText(kMidiPortSecondName, claim->name);
      } else {
        use->SetText(kMidiPortFirstName, claim->name);
      }
      // A claim flagged as named fills an empty label but leaves an existing one alone; other
      // claims replace it.
      if (!(claim->flags & kSurfaceClaimNamed) || TextOf(use, kMidiPortLabel).empty())
        use->SetText(kMidiPortLabel, claim->name);
      bits += 2;
    }
  } else {
    if (named) use->SetText(kMidiPortFirstName, claim->name);
    bits += named ? 0xB : 9;
  }
  use->SetUseBits(bits);
  use->Release();
  return SurfacePortClaims_Claimed(claim->port, claim->output ? TRUE : FALSE);
}

HRESULT SurfacePorts_Release(const SurfaceMidiPortClaim* claim) {
  IQzMidiPortUse* use = UseOf(claim);
  if (!use) return E_INVALIDARG;
  // Without a name the port is let go unconditionally. With one, an output is compared by its
  // label, then its first name, then its second, taking the first that is not empty.
  if (claim->name) {
    std::wstring label = TextOf(use, claim->output ? kMidiPortLabel : kMidiPortFirstName);
    if (claim->output && label.empty()) label = TextOf(use, kMidiPortFirstName);
    if (claim->output && label.empty()) label = TextOf(use, kMidiPortSecondName);
    if (label != claim->name) {
      use->Release();
      return S_FALSE;
    }
  }
  // Bits outside the claimed mask keep their value.
  use->SetUseBits(use->GetUseBits() & ~kMidiPortUseClaimed);
  for (int32_t which : {kMidiPortFirstName, kMidiPortSecondName, kMidiPortLabel}) use->SetText(which, nullptr);
  use->Release();
  SurfacePortClaims_Released(claim->port, claim->output ? TRUE : FALSE);
  return S_OK;
}
