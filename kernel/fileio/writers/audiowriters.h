// The audio writers of the wave class (WAV, Wave64) and the AIFF class.
#pragma once

#include "kernel/fileio/qzrenderinterfaces.h"

HRESULT QzWaveWriter_Create(const QZTEMPLATE* format, IQzRenderFile** file);
HRESULT QzAiffWriter_Create(const QZTEMPLATE* format, IQzRenderFile** file);
// Wave files of more sample bytes than this are written as RF64 (with a
// ds64 chunk); 0 or less restores the default, just under 4 GB. The
// previous threshold. For tests, which cannot write 4 GB.
int64_t QzWaveWriter_SetRf64Threshold(int64_t bytes);
