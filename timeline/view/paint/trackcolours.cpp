/*
 * Keeps a table of track colours with a lighter companion each, filled from the live skin set on
 * the first read through Slot and again by TrackColors_Reload. TrackColor_Set is the single
 * writer, so a colour and its companion change together.
 */
#include "timeline/view/paint/trackcolours.h"

#include "skins/skincolours.h"
#include "timeline/view/paint/drawhelpers.h"

namespace {

constexpr int kCompanionAlpha = 90;  // of 256, toward white

struct TrackColours {
  bool loaded = false;
  COLORREF colour[kTrackColourCount] = {};
  COLORREF companion[kTrackColourCount] = {};
};
TrackColours g_trackColours;

// Makes any index usable: with eight colours, 10 gives slot 2 and -1 gives slot 0.
int Slot(int32_t index) {
  if (!g_trackColours.loaded) TrackColors_Reload();
  return index < 0 ? 0 : index % kTrackColourCount;
}

}  // namespace

HRESULT TrackColor_Set(int32_t index, COLORREF colour) {
  if (index < 0 || index >= kTrackColourCount) return E_INVALIDARG;
  g_trackColours.colour[index] = colour;
  g_trackColours.companion[index] = BlendColorRef(colour, RGB(255, 255, 255), kCompanionAlpha);
  return S_OK;
}

COLORREF TrackColor_Get(int32_t index) { return g_trackColours.colour[Slot(index)]; }

COLORREF TrackColor_GetCompanion(int32_t index) { return g_trackColours.companion[Slot(index)]; }

void TrackColors_Reload() {
  g_trackColours.loaded = true;
  for (int i = 0; i < kTrackColourCount; ++i)
    TrackColor_Set(i, SkinColors_LiveSet().envelope.colours[kEnvelopeTrackColour1 + i]);
}

// Indexes from kEnvelopeTrackColour1 up hold track colours, so they get the fallback, as does a
// value carrying the kUiColourReference bit.
COLORREF EnvelopeColor_Picked(int index, COLORREF fallback) {
  if (index < 0 || index >= kEnvelopeTrackColour1) return fallback;
  const COLORREF picked = SkinColors_LiveSet().envelope.colours[index];
  const UIColorSet& plain = Skin_IsSchemeOn() ? SkinColors_CustomDefaults() : SkinColors_StandardDefaults();
  if (picked == plain.envelope.colours[index] || (picked & kUiColourReference)) return fallback;
  return picked;
}
