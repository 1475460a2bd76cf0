// Multi-file streams: a recording split over consecutive files (a spanned
// clip) offered as one stream per stream index. Frame and sample positions
// count over the parts end to end; each read goes to the part that holds its
// first position.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"

// A new empty multi stream for `parts` parts (one reference). Parts are added in
// recording order; more than `parts` are refused with E_UNEXPECTED.
HRESULT MultiRead_CreateVideoStream(int32_t parts, IQzReadVideoRenderStream** stream);
HRESULT MultiRead_CreateAudioStream(int32_t parts, IQzReadAudioStream** stream);
// Appends a part (a reference is taken). E_NOINTERFACE for a stream that is
// not a multi stream of the kind.
HRESULT MultiRead_AppendVideoPart(IQzReadVideoRenderStream* stream, IQzReadVideoStream* part);
HRESULT MultiRead_AppendAudioPart(IQzReadAudioStream* stream, IQzReadAudioStream* part);

// Opens the file at the path through the file-I/O manager and appends each of
// its streams to the multi stream of the same index in `slots` (`slotCount`
// entries, each a null or a multi stream made by an earlier call with
// `parts` parts): video streams go to IQzReadVideoRenderStream slots, audio
// streams to IQzReadAudioStream slots, the audio ordinal being the index less
// `audioOrdinalOffset`. A file with more streams than slots stops at the last slot.
HRESULT MultiRead_AddFile(IQzReadStream** slots, int32_t slotCount, const wchar_t* path, int32_t parts,
                          int32_t audioOrdinalOffset);
