// The tooltip text of a shown envelope of the main timeline: for a point its
// label, the point's time and its value ("Volume at 0:00:05.000 is -6.0 dB"),
// for the line between points the envelope's name.
#pragma once

#include <windows.h>

struct Envelope;
struct EnvelopeList;
struct tQZENVELOPE_PT;

// Fills `text` (up to `capacity` characters) for the point, or for the whole
// envelope with a null point; the text's length, 0 when the envelope has none.
int TrackView_EnvelopePointText(const EnvelopeList* list, const Envelope* envelope, const tQZENVELOPE_PT* point,
                                wchar_t* text, int capacity);
