// The channel count and sample rate of a sound file extracted from an AAF
// file's embedded essence, read from its own header: the WAVE format chunk
// or the AIFF/AIFC common chunk.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "interchange/aaf/aafmodel.h"

// WAVE: QZ_E_NOTRIFF without a RIFF id, QZ_E_MALFORMED for another form or a
// PCM or float format of block alignment 0, QZ_E_SHORTRECORD without a
// 'fmt ' or 'data' chunk.
HRESULT AAF_ReadWaveFormat(const uint8_t* bytes, size_t size, int* channels, AAF::Rational* rate);

// AIFF and AIFC: QZ_E_MALFORMED when it is neither, QZ_E_NOTFOUND without a
// 'COMM' chunk, QZ_E_SHORTRECORD when the chunk is shorter than its 18 bytes.
HRESULT AAF_ReadAiffFormat(const uint8_t* bytes, size_t size, int* channels, AAF::Rational* rate);
