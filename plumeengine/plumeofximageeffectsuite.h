// The image-effect suite, version 1: the effect's property and parameter
// sets, clip definition on a descriptor, an instance's clips and the images
// the render action attached to them, and image memory. An image at another
// time than the frame being rendered is not fetched (no render-engine frame
// source is connected here): such a request fails.
#pragma once

#include "plumeengine/plumeofxapi.h"

const OfxImageEffectSuiteV1* PlumeOfx_ImageEffectSuite();
