// Whether the mixer's hardware outputs play a format: the kernel mixer's
// format check, for each output port with the formats its device takes.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

// The format of a project's output at a rate and depth (PCM unless `tag`
// names another, two channels).
WAVEFORMATEX OutputFormat_Make(uint16_t tag, uint32_t sampleRate, uint16_t bits);
// S_OK when every output port of the host mixer (the mixer itself when it
// has none) takes the format; the kernel's refusal otherwise. S_FALSE when
// there is no host mixer to ask; E_POINTER for null.
HRESULT HostMixer_CheckOutputFormat(const WAVEFORMATEX* format);
