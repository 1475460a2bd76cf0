// The rows of the built-in file-format plug-ins.
#pragma once

#include "kernel/fileio/qzfileformat.h"

extern const QzFileFormat kQzWaveFormat;  // WAV, RF64, BW64, Wave64
extern const QzFileFormat kQzAiffFormat;  // AIFF, AIFC
extern const QzFileFormat kQzAviFormat;   // AVI: uncompressed RGB, DV type 1 and 2, PCM audio
extern const QzFileFormat kQzDVFormat;    // raw DV
extern const QzFileFormat kQzMfFormat;    // compressed audio and video through the system decoders
extern const QzFileFormat kQzWicFormat;   // stills through the system imaging codecs
