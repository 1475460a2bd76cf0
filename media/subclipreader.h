// The reader of a sub-clip: a range of one media file, or of a pair of files
// played together, offered as a medium of its own and optionally reversed.
// Every read maps into the sources' own readers: frames and sample blocks of
// a reversed sub-clip come in reverse order, its fields swap, and its time
// codes and markers shift with the range.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"
#include "media/readers/metamediapath.h"

struct MediaList;
class StabilizeMediaData;

constexpr int kSubClipMaxSources = 2;

// The frame of the source that sub-clip frame f shows (start s, length n
// frames); -1 outside the range.
int64_t SubClip_MapVideoFrame(int64_t f, int64_t s, int64_t n, bool reversed);
// The source position of a block of `count` sample frames at `position`
// (start s, length n); the count is cut to the range's end. -1 at or past it.
int64_t SubClip_MapAudioSamples(int64_t position, int32_t* count, int64_t s, int64_t n, bool reversed);

// A sub-clip reader over open source readers (one or two; each gets a
// reference). `starts` and `length` are the descriptor's 100-ns values; the
// quantized ones come back through `outStarts` (kSubClipMaxSources) and
// `outLength`. The reader is opened; QZ_E_MEDIANOTFOUND from a source still
// gives the reader. `stabilization`, when given, is the address of the
// media's stabilization data: while they hold bytes the video streams read
// through a stabilized frame reader (media/stabilizedframes.h).
HRESULT SubClip_CreateFromSources(IQzReadFile* const* sources, int sourceCount, const wchar_t* sourceText,
                                  const int64_t* starts, int64_t length, bool reversed, IQzReadFile** reader,
                                  int64_t* outStarts, int64_t* outLength,
                                  StabilizeMediaData* const* stabilization = nullptr);

// The reader of a sub-clip pseudo path (descriptor kind 3, else
// E_UNEXPECTED): each source of the "|"-joined source text is found or made
// in the media list and its reader taken; the uses the sub-clip holds on its
// sources stay with the record (Media_InitSubclip). QZ_E_MEDIANOTFOUND, with
// no reader, while a source is offline. Words A and B get 0.
HRESULT SubClip_CreateReader(const wchar_t* pseudoPath, const MetaMediaDescriptor* descriptor, IQzReadFile** reader,
                             DWORD* wordA, DWORD* wordB, int64_t* outStarts, int64_t* outLength, MediaList* list,
                             StabilizeMediaData* const* stabilization);
