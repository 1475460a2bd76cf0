// The size a layer's media is read at: in a preview made smaller than the
// project (half, quarter, eighth), a source shrunk by two or more is read
// already reduced by whole halvings (the stream delivers it averaged down,
// or the read averages it), and the layer's geometry is moved onto the
// reduced picture so that it lands on the same output positions. Renders
// and full-size previews read full size, unless the event's pan/crop shows
// progressive media at half its size or less.
#pragma once

#include <windows.h>

#include <cstdint>

struct EventLayerRecord;
struct QZVIDEOCONTEXTSETTINGS;

// The halvings a reduction by `factor` (above 1: shown smaller) wants: log2
// of it rounded down at qualities 3 and above and to the nearest below, 0 to 3.
int32_t SourceLevel_ForReduction(double factor, int32_t quality);

// The halvings wanted for a source rectangle shown in a destination
// rectangle (both 18.14): SourceLevel_ForReduction of the smaller of the two
// reductions; 0 when the output is not a reduced preview (`reducedPreview`
// false).
int32_t SourceLevel_Wanted(const RECT& source, const RECT& destination, int32_t quality, bool reducedPreview);

// Chooses the layer's read level after its placement: the wanted level (or
// the deeper one the pan/crop's scale wants, rounded down outside a reduced
// preview), lowered until the media's sides divide by it, asked for by the
// layer's read parameters. Layers whose picture is worked on in media pixels before
// the fit (crops, shifts, stereo views, labels, media and event effects,
// turned parts) read full size. The stream is not asked here (a question
// would wait behind a decode of the same file): what it delivers is seen
// when the frame comes (EventLayer_TakeSourceFrame). Returns the level.
int32_t EventLayer_ChooseReadLevel(EventLayerRecord* layer, const QZVIDEOCONTEXTSETTINGS* context,
                                   bool hasPixelEffects);

// Fits the layer's source rectangle to the picture the read delivered: the
// halvings (up to the level asked) that make the media's size the picture's
// size, 0 for a full-size picture. A reduced picture has the source
// rectangle scaled onto it (the same output positions) and its fields
// averaged together, so it counts as progressive. Returns the halvings.
int32_t EventLayer_TakeSourceFrame(EventLayerRecord* layer, int32_t width, int32_t rows);
