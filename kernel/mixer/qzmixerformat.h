// Recording-format checks of the kernel mixer and the extension interface of
// its hardware output ports.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <mmreg.h>

#include <cstdint>

#include "kernel/mixer/qzmixer.h"

// Whether the mixer can record in the format: PCM of 8, 16, 24 or 32 bits or
// IEEE float of 32 or 64 bits, 1 to 8 channels, 8 to 384 kHz, with a block
// align and byte rate that agree. E_POINTER for null arguments, E_INVALIDARG
// for a format it cannot record. `word` and `flags` are the caller's options:
// with kMixerCheckOutputPort in the flags, `word` is the index of a hardware
// output port whose device must take the format too (its rate, bits and
// channels within what the port reports; E_INVALIDARG for a port the mixer
// does not have).
HRESULT QzMixer_CheckFormat(const QzMixer* mixer, const WAVEFORMATEX* format, DWORD word, DWORD flags);
constexpr DWORD kMixerCheckOutputPort = 0x2;

// The extension of one hardware output port.
// {1CBA3546-AF71-4A66-A579-04F4C1D61D18}
extern const IID IID_IQzMixerPortExtension;
struct IQzMixerPortExtension : public IUnknown {
  // The port (no reference added).
  virtual MixerChannel* STDMETHODCALLTYPE GetPort() = 0;
};

// A port's state: S_OK while it is active, S_FALSE otherwise; E_POINTER for null.
HRESULT QzMixerPort_GetState(const MixerChannel* port);
// The extension of a hardware output port (kind 1); E_NOINTERFACE for other channels.
HRESULT QzMixerPort_GetExtension(MixerChannel* port, IQzMixerPortExtension** out);
