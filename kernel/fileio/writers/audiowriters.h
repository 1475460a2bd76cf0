// The audio writers of the wave class (WAV, Wave64) and the AIFF class.
#pragma once

#include "kernel/fileio/qzrenderinterfaces.h"

HRESULT QzWaveWriter_Create(const QZTEMPLATE* format, IQzRenderFile** file);
HRESULT QzAiffWriter_Create(const QZTEMPLATE* format, IQzRenderFile** file);
