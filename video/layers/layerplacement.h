// Where an event layer's picture goes in the output: the part of the media
// shown (the source rectangle the pan/crop left, or the whole media) is
// fitted into the output by its display aspect when the event maintains its
// aspect ratio (centred, the rest left transparent), else stretched over the
// whole output. A part the pan/crop does not stretch (kLayerPlacement) keeps
// its place in the media instead: the media fitted (kept aspect) or
// stretched over the output, and the part drawn where it lies on it. A part
// reaching beyond the media is cut to it and its place shortened on the cut
// sides. A turned part (the layer's polygon) keeps its texture, takes the
// centred place of its own display aspect (or its place in the media) and
// is clipped to the media.
#pragma once

#include <windows.h>

struct EventLayerRecord;

// Sets the layer's source, destination (18.14 fixed point) and polygon
// corners, and asks for the fit (kLayerForceFit) whenever the picture does
// not land one to one on the whole output. `output` is the output frame size,
// `outputPixelAspect` its pixel aspect. True when the layer's picture must be
// made field by field: a turned part, a part of the media, or interlaced
// media (the layer's field order) whose place differs from its source.
bool EventLayer_Place(EventLayerRecord* layer, bool maintainAspect, SIZE output, double outputPixelAspect);
