// The image-effect suite, version 1. Served so far: the effect's property
// set and its parameter set. The clip, image and image-memory functions
// answer kOfxStatErrUnsupported until clips and clip images exist; they are
// replaced by the clip suite code.
#pragma once

#include "plumeengine/plumeofxapi.h"

const OfxImageEffectSuiteV1* PlumeOfx_ImageEffectSuite();
