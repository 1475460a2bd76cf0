// The INFO list of RIFF files (WAV, AVI): summary texts by FOURCC key.
#pragma once

#include "kernel/fileio/readers/parsedmedia.h"

// Reads the items of an INFO list whose items start at `offset` and take
// `bytes`; items that do not fit are skipped. Never fails the file.
void QzRiff_ReadInfoList(const QzFileAccess& file, int64_t offset, int64_t bytes, QzParsedMedia* media);
