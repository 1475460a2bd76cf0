// The stored form of an audio plug-in graph, and the graph operations that
// event and track records use to carry graphs (installed with the model).
//
// Form, little-endian: u32 16 (header size), u32 1 (version), u32 entry count,
// u32 the graph's option word; then per entry u32 block size and the block:
// u32 name size in bytes (with its zero, 0 for none), the name, and the
// plug-in's state record (AudioFx_SaveState).
#pragma once

#include <ole2.h>

#include "kernel/audio/qzaudiofx.h"

class IAudioGraphStream;

HRESULT AudioGraphStream_Save(CQzAudioGraph* graph, IStream* stream);
// Reads a whole graph into a new one (referenced); on failure nothing is made.
// Entries of plug-in classes that are not registered are skipped and named in
// the error details under QZ_E_FXNOTCREATED.
HRESULT AudioGraphStream_Load(IStream* stream, CQzAudioGraph** graph);

// The format of kernel graphs (events hold graphs, audio tracks chain holders).
IAudioGraphStream* AudioGraphStream_KernelOps();
// Installs the kernel format when no format is installed.
void AudioGraphStream_InstallDefault();
