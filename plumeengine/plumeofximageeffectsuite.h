// The image-effect suite, version 1: the effect's property and parameter
// sets, clip definition on a descriptor, an instance's clips and the images
// the render action attached to them, images of other times read through
// the render's frame source (plumeengine/plumeclipfetch.h), and image memory.
#pragma once

#include "plumeengine/plumeofxapi.h"

const OfxImageEffectSuiteV1* PlumeOfx_ImageEffectSuite();
// The stereoscopic suite: the image of one view of a clip, at any time. Only
// the view being rendered is at hand (the frame source serves that one): a
// request for the other view fails.
const OfxTavroStereoscopicImageEffectSuiteV1* PlumeOfx_StereoscopicImageEffectSuite();
