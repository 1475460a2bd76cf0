// The readers of the project's mix that the drive library burns: 16-bit
// stereo at 44.1 kHz. The disc-at-once reader gives the whole project after
// the silence of the first track's missing pregap, and counts that silence
// in its sample count so that the library reads the whole mix; the
// track-at-once reader gives the whole project or, when the library asks,
// the loop region.
#pragma once

#include <cstdint>

#include "disc/drivelib/cdaudioreader.h"

struct QZPROJECT;

// One reference; null when it cannot be allocated.
IQzCDAudioReaderStats* CdDaoReader_Create(QZPROJECT* project, int64_t length, int64_t pregap);
IQzCDTAOXAudioReader* CdTaoReader_Create(QZPROJECT* project, int64_t length, int64_t loopStart, int64_t loopLength);
