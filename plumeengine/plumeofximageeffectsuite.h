// The image-effect suite, version 1: the effect's property and parameter
// sets, clip definition on a descriptor, an instance's clips and the images
// the render action attached to them, and image memory. An image at another
// time than the frame being rendered is not fetched (no render-engine frame
// source is connected here): such a request fails.
#pragma once

#include "plumeengine/plumeofxapi.h"

const OfxImageEffectSuiteV1* PlumeOfx_ImageEffectSuite();
// The stereoscopic suite: the image of one view of a clip. Only the view
// being rendered is at hand (as only the frame being rendered is): a request
// for the other view fails.
const OfxTavroStereoscopicImageEffectSuiteV1* PlumeOfx_StereoscopicImageEffectSuite();
