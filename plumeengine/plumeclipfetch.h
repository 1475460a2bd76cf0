// Images of other times: when a plug-in asks a clip for a frame other than
// the one being rendered, the frame is read through the render's current
// frame source (the set the render engine hands each render call) and shown
// to the plug-in as the clip's current image is: the same pixel depth and
// colour order, cut to the current image's size around its centre when it
// differs in one dimension only. The image holds its own copy of the
// pixels, so it stays valid until the plug-in releases it or the clip goes.
#pragma once

#include "plumeengine/plumeclip.h"
#include "plumeengine/plumeofxapi.h"

// The clip's frame at `frame_time` (frames) of stereoscopic view `view`:
// kOfxStatOK with the image; kOfxStatFailed when no render is running (no
// frame source), the source has no such frame, or memory runs out.
OfxStatus PlumeClip_FetchImage(PlumeClip* clip, double frame_time, int view, PlumeClipImage** image);
// Frees an image the clip fetched; false (nothing done) for any other image.
bool PlumeClip_ReleaseFetched(PlumeClip* clip, PlumeClipImage* image);
// Frees every image the clip fetched that the plug-in has not released.
void PlumeClip_FreeFetched(PlumeClip* clip);
