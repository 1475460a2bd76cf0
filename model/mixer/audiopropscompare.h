// The mixer's comparison of two audio property blocks.
#pragma once

#include <windows.h>

struct QZAUDIOPROPS;

// True when the blocks differ in a setting: master mode, channel count,
// drivers, channel counts, recording format or any routing word. The lists and
// the engine state they carry are not settings. Null equals only null.
BOOL AudioProps_Differ(const QZAUDIOPROPS* a, const QZAUDIOPROPS* b);
