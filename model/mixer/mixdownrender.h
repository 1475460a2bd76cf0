// Mixdown renders of the project through the kernel mixer (Render As, disc
// burning, print to tape) and the mixdown routing around them.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <objidl.h>

#include <cstdint>

struct QZPROJECT;

HRESULT Project_BeginMixdownRouting(QZPROJECT* project, const WAVEFORMATEX* format, int64_t start, int64_t length,
                                    int32_t mask, BOOL restore);
HRESULT Project_EndMixdownRouting(QZPROJECT* project, int32_t mask, BOOL restore);

// Renders the bus (-1 the master) into the target: `length` frames of
// `channels` channels from `start` on. The rendering preferences (threaded
// mixer, high-priority thread) add their option bits. `value1` and `value2`
// are kept for the mixer host.
HRESULT Project_RenderMixdown(QZPROJECT* project, IStream* target, int32_t bus, uint32_t options,
                              const wchar_t* file, int64_t start, int64_t length, int32_t channels, void* context,
                              uint32_t ignored, int32_t value1, int32_t value2);
// With `multiStream`, renders the buses' outputs of the bus render layout side
// by side; without it, or with an empty layout, the master's `channels` channels.
HRESULT Project_RenderMixdownToStreams(QZPROJECT* project, IStream* target, uint32_t options, const wchar_t* file,
                                       int64_t start, int64_t length, int32_t channels, int32_t value1,
                                       int32_t value2, void* context, uint32_t ignored, BOOL multiStream);

// True when the host mixer has no pending changes for the project.
BOOL Project_IsMixerFlagClear(const QZPROJECT* project);
