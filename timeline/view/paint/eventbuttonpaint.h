// The buttons on events: where an event's buttons stand (a column 11 pixels
// left of its right end, one slot of 17 pixels each from the bottom up) and
// the layer of the event-area painter that draws them, 20 x 20 tool buttons
// with their glyphs: FX (with effects or without), pan/crop (changed or
// not), generated media and regenerate music. The glyphs are drawn by the
// program into an image list of its own, at the glyph numbers of the skin's
// event-button lists, until the skin engine offers those lists.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

struct QZEVENT;
struct TrackViewContext;
struct VisibleItemList;

// Part codes of the buttons in the event area's hit test.
enum : uint32_t {
  kPartFxButton = 9,
  kPartTransitionInButton = 10,
  kPartTransitionOutButton = 11,
  kPartPanCropButton = 14,
  kPartGeneratedMediaButton = 15,
  kPartRegenerateButton = 16,
};

// Buttons in layout order: FX, pan/crop, generated media, regenerate music.
constexpr int kEventButtonCount = 4;
// The side of a button's square.
constexpr int kEventButtonSize = 20;

// Glyph numbers of the event-button image lists.
enum : int {
  kGlyphGeneratedMedia = 29,
  kGlyphPanCrop = 30,
  kGlyphPanCropChanged = 31,
  kGlyphFx = 46,
  kGlyphFxWithEffects = 47,
  kGlyphRegenerate = 65,
};

// The hit part of button i (layout order).
uint32_t EventButtons_PartOf(int button);

// Whether the event shows buttons at all: the preference is on, the event
// has a take, is an audio or video event, is not locked and is not marked
// to show none.
bool EventButtons_Wanted(const QZEVENT* event);
// Places the buttons of an event whose start and end lie at startX and endX
// in a piece from `top` to `bottom`: none below 25 pixels of height or 29 of
// width. Audio events: the FX button 17 pixels above the bottom (8 more with
// the take labels on); the regenerate button of generated music needs the
// music-generation host, which this build does not hold, so it is never
// placed. Video events: FX 18 pixels above the bottom, pan/crop a slot
// above, and for generated media its button a slot above those. Returns
// the shown buttons as bits 1 << i, their centres in `centres`.
uint32_t EventButtons_Place(const QZEVENT* event, int startX, int endX, int top, int bottom,
                            POINT centres[kEventButtonCount]);

// The glyph of button i of the event: the FX glyph with effects when the
// event's effect chain holds one, the changed pan/crop glyph when the
// event's pan/crop has keyframes or the button is drawn pressed.
int EventButtons_Glyph(const QZEVENT* event, int button, bool pressed);
// The program's event-button image list (16 x 16 glyphs), made on first use.
HIMAGELIST EventButtons_ImageList();

// The button held down on the strip, by its event and hit part; the owner
// that runs the event buttons installs it (the main timeline). Without it no
// button is drawn pressed.
extern bool (*TrackView_HeldEventButton)(const TrackViewContext* ctx, const QZEVENT** event, uint32_t* part);

// The layer: the buttons of each event piece whose centres lie inside the
// piece, pressed while held, blended for muted pieces and rows.
void EventButtons_PaintLayer(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list);
