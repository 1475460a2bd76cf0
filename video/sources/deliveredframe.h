// Whether an uncompressed frame a stream delivered lies inside the memory it
// was handed: its rows (the record's stride, 0 meaning the natural one) are
// at least a row of pixels wide, no wider than 2^31 - 1 bytes, and all of
// them (and the natural rows, which a frame buffer keeps room for) fit the
// buffer's bytes. A
// frame that does not is damaged data from the stream: reading it would show
// memory past the picture or, in a frame buffer, a fresh empty picture in
// place of the decoded one.
#pragma once

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"

bool DeliveredFrame_FitsBuffer(const QzFrameRecord& record, int32_t bufferBytes);
