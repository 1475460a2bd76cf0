// The reader of an image sequence: a run of numbered stills offered as one
// video stream whose frame n is image n, each image read by whatever
// file-format plug-in reads it. The frame rate belongs to the reader, can be
// changed at any time and is kept with the media record.
#pragma once

#include <windows.h>

#include "kernel/fileio/qzreadinterfaces.h"
#include "media/readers/metamediapath.h"

// At most this many images stay open; opening one more first closes the least used.
constexpr int kImageSequenceMaxOpenFrames = 32;
constexpr uint32_t kImageSequencePersistBytes = 12;

// A reader for the image-sequence pseudo path (descriptor kind 2, else
// E_INVALIDARG). The reader comes back open, or with QZ_E_MEDIANOTFOUND when
// its first image cannot be read (its other images still can); `flags` gets 0.
HRESULT ImageSequence_CreateReader(const wchar_t* pseudoPath, const MetaMediaDescriptor* descriptor,
                                   IQzReadFile** reader, DWORD* flags);
