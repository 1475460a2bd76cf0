// Stored graphs of mixer channels (the audio graph stream form) applied to the
// kernel mixer: a channel's FX chain and its second graph. GUI thread.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/mixer/qzmixerengine.h"

// Reads `size` bytes of stored graph from the start of `stream` and makes the
// graph the channel's FX chain through `engine` (null: the host mixer's).
// `index` is the channel's mixer position or -1. `out` (may be null) gets the
// graph, referenced. S_FALSE and nothing changed for an empty stream; on
// failure the channel keeps its chain.
HRESULT MixerChannel_ApplyFxGraphStream(MixerChannel* channel, CQzAudioGraph** out, QzMixerEngine* engine,
                                        int32_t index, IStream* stream, uint32_t size);
// The same for the second graph of the channel at mixer position `channelIndex`.
// QZ_E_NOTFOUND when the mixer has no channel there.
HRESULT MixerChannel_ApplyMixerGraphStream(QzMixerEngine* engine, IStream* stream, int32_t channelIndex,
                                           uint32_t size);
// Writes a channel graph (null: nothing) into a new memory stream; its size in bytes.
HRESULT MixerGraph_SaveToStream(void* graph, IStream** stream, uint32_t* size);
