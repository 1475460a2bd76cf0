// The MPEG-2 encoder as the writers use it (kernel/fileio/mpeg2codecservice.h).
#pragma once

#include "kernel/fileio/mpeg2codecservice.h"

IQzMpeg2CodecService* Mpeg2_FileCodecService();
