// Drawing envelopes over track rows, events, bus rows and the video bus, and
// the conversions between envelope points (time, value) and pixels that
// drawing, hit tests and drags share. Every paint stores the rectangle and
// the visible time range into the list; the conversions read them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/envelope.h"
#include "timeline/envelopes/envelopecolours.h"

struct QZTRACK;

constexpr int kEnvelopeColourCount = 27;
enum EnvelopeColourSet : int32_t {
  kEnvelopeColoursNormal = 0,
  kEnvelopeColoursHighlight = 1,
  kEnvelopeColoursAlternate = 2,
};

// Program-wide drawing settings of envelopes.
struct EnvelopeDrawSettings {
  int32_t showSurroundAutomation = 0;  // "Show Surround Automation Envelopes"
  int32_t drawHighlights = 0;          // "Draw Envelope Highlights"
  COLORREF colours[3][kEnvelopeColourCount];
};
extern EnvelopeDrawSettings g_envelopeDrawSettings;

// Rebuilds the colour sets from the envelope colours (the painter's own, or
// the one picked for a kind in the running scheme's set), their saturation
// scaled by the preference of the mode (the preference block's envelope
// saturations) (in the envelope tool or out of it):
// the colours, dimmed copies (alternate) and lightened ones (highlight).
void EnvelopeColors_Recompute(BOOL envelopeMode);
// Colour index of a type key (into the colour sets).
int32_t EnvelopeType_ColourIndex(int32_t typeKey);
// True when the key's visibility bit (or the list's shown effect lane) shows it.
bool EnvelopeList_KeyShown(const EnvelopeList* list, int32_t typeKey);
// Sets or clears the hidden flag (0x8) of every envelope of the list from the
// visibility masks, the lane and the surround rules; what a paint does first.
void EnvelopeList_UpdateHidden(EnvelopeList* list);
// The envelope indexes in drawing order (the current one last); `order` holds
// the list's count.
int EnvelopeList_DrawingOrder(const EnvelopeList* list, int32_t* order, int capacity);

void EnvelopeList_Paint(EnvelopeList* list, HDC dc, void* viewServices, const RECT* rect, int64_t viewStart,
                        int64_t viewDuration, const RECT* clipRect, BOOL alternateColours);
void EnvelopeList_DrawEnvelope(EnvelopeList* list, Envelope* envelope, HDC dc, int32_t colourIndex, int penWidth,
                               const RECT* clip, BOOL alternateColours, BOOL highlight);

void EnvelopeList_PointToPixel(const EnvelopeList* list, const Envelope* envelope, int32_t index, int* x, int* y,
                               BOOL clampToLength);
int EnvelopeList_ValueToY(const EnvelopeList* list, const Envelope* envelope, float value);
void EnvelopeList_PixelToPoint(const EnvelopeList* list, const Envelope* envelope, int x, int y,
                               tQZENVELOPE_PT* point);
int64_t EnvelopeList_PixelsToTime(const EnvelopeList* list, int pixels);
// The x of a time in the list's frame at the last paint.
int EnvelopeList_TimeToX(const EnvelopeList* list, int64_t time);

BOOL Track_IsAudioToMaster(const QZTRACK* track);
BOOL EnvelopeList_OwnerUsesSurroundPan(const EnvelopeList* list);

// True when the point is selected: its selection byte, or the list's run.
bool EnvelopeList_PointSelected(const EnvelopeList* list, const Envelope* envelope, int32_t index);

// The point glyph cache; made with the timeline window class.
HRESULT EnvelopeGlyphs_Create();
void EnvelopeGlyphs_Free();
