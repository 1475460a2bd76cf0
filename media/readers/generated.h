// Generated media: pseudo media without a file whose frames a video
// generator plug-in draws (media/readers/videogenerator.h). The reader offers
// one video stream; the generator's settings, the frame size and the length
// are kept in the project file through IQzGeneratorPersist.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"
#include "media/readers/metamediapath.h"

constexpr uint32_t kGeneratorFileRecordBytes = 548;
constexpr uint32_t kGeneratorStreamRecordBytes = 176;
constexpr uint32_t kGeneratorOldStreamRecordBytes = 120;
constexpr int32_t kGeneratorMinSize = 8;
constexpr int32_t kGeneratorMaxSize = 4096;
constexpr int64_t kGeneratorDefaultLength = 100000000;  // 10 s

// A reader for the generated-media pseudo path (descriptor kind 1, else
// E_INVALIDARG): 10 s long on a frame boundary, with the descriptor's media
// number or a new one. `word` gets 0.
HRESULT GeneratedMedia_CreateReader(const wchar_t* path, const MetaMediaDescriptor* descriptor, IQzReadFile** reader,
                                    DWORD* word);
// Copies the text (when `capacity` is positive) and answers the next media
// number; the counter advances only with `commit`.
int64_t GeneratedMedia_TakeNumber(const wchar_t* source, int capacity, wchar_t* destination, BOOL commit);
// Raises the media counter above a number read back from a file.
void GeneratedMedia_NoteNumber(int64_t number);
