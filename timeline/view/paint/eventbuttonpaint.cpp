/*
 * Lays out the tool buttons of an event and paints them over the event pieces. Layout and painting
 * are separate steps: EventButtons_Place returns the shown buttons as bits with their centres,
 * while the paint layer reads bits and centres already stored in a piece's view and computes no
 * positions itself. Both go by the same button index, which also selects the hit part and the
 * glyph. The glyph images are drawn once into an image list whose indexes equal the glyph numbers.
 */
#include "timeline/view/paint/eventbuttonpaint.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventsubrecords.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/paint/visibleitems.h"
#include "kernel/dib/qzdib.h"

bool (*TrackView_HeldEventButton)(const TrackViewContext* ctx, const QZEVENT** event, uint32_t* part) = nullptr;

namespace {

// With squares of 20 pixels, a centre 11 left of the event's end makes the button cover end - 21
// to end - 1, one pixel clear of the edge.
constexpr int kButtonInsetFromEnd = 11;
// Less than the 20 pixel side of a button, so the squares of neighbouring buttons overlap by 3
// pixels.
constexpr int kSlotPixels = 17;
constexpr int kMinEventWidth = 29;   // narrower events show no buttons
// The lowest height that still yields a slot: (25 - 8) / 17 = 1.
constexpr int kMinEventHeight = 25;  // lower pieces show no buttons
constexpr int kSlotMargin = 8;
constexpr int kLabelSpace = 8;       // room of the take-information label of audio events
constexpr int kAudioBottomInset = 17;
constexpr int kVideoBottomInset = 18;
constexpr uint32_t kEventNoButtons = 0x8;  // second flag word
// Centres the 16 pixel glyph in the 20 pixel button: (20 - 16) / 2 = 2.
constexpr int kGlyphOffset = 2;
constexpr int kGlyphSide = 16;
// The list must reach the highest glyph number, 65, so it has 66 images; those that get no drawing
// stay in the mask colour and are transparent.
constexpr int kGlyphCount = kGlyphRegenerate + 1;
constexpr COLORREF kGlyphMask = RGB(255, 0, 255);
constexpr COLORREF kGlyphInk = RGB(0, 0, 0);
constexpr COLORREF kGlyphLit = RGB(0, 90, 200);  // the glyph of an FX chain that holds effects

// The order is shared by kButtonParts, the bits EventButtons_Place returns, its centres, and the
// button bits and positions of a view; a change here must be made in each of them.
enum { kButtonFx = 0, kButtonPanCrop = 1, kButtonGenerated = 2, kButtonRegenerate = 3 };
constexpr uint32_t kButtonParts[kEventButtonCount] = {kPartFxButton, kPartPanCropButton, kPartGeneratedMediaButton,
                                                      kPartRegenerateButton};

bool GeneratedMedia(const QZEVENT* event) {
  const QZMEDIA* media = event->activeTake ? event->activeTake->media : nullptr;
  return media && (media->flags & QZMEDIA_F_GENERATED) != 0;
}

// Generated music needs the music-generation host, which this build does not
// hold: its regenerate button is never shown.
bool MusicGenerationAvailable(const QZEVENT*) { return false; }

void Show(uint32_t* shown, POINT centres[], int button, int x, int y) {
  *shown |= 1u << button;
  centres[button] = POINT{x, y};
}

void Box(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  FillBox(dc, left, top, right, bottom, colour);
}

// One 16 x 16 glyph with its top left at (x, y), on the mask colour.
void DrawGlyph(HDC dc, int x, int y, int glyph) {
  // The strokes below are boxes relative to the glyph's centre, with right and bottom ends
  // exclusive as in a RECT.
  const int cx = x + kGlyphSide / 2, cy = y + kGlyphSide / 2;
  switch (glyph) {
    case kGlyphFx:
    case kGlyphFxWithEffects: {
      // "fx": an f and an x, drawn in the lit colour when effects are there.
      const COLORREF ink = glyph == kGlyphFxWithEffects ? kGlyphLit : kGlyphInk;
      Box(dc, cx - 5, cy - 4, cx - 4, cy + 5, ink);  // the f's stem
      Box(dc, cx - 4, cy - 5, cx - 1, cy - 4, ink);  // its hook
      Box(dc, cx - 6, cy - 1, cx - 2, cy, ink);      // its bar
      // Six single-pixel steps down: one diagonal runs from cx - 1 to cx + 4 while the other runs
      // back from cx + 4 to cx - 1.
      for (int k = 0; k < 6; ++k) {                  // the x
        Box(dc, cx + k - 1, cy - 1 + k, cx + k, cy + k, ink);
        Box(dc, cx + 4 - k, cy - 1 + k, cx + 5 - k, cy + k, ink);
      }
      // The underline sets the two FX glyphs apart by shape as well as by colour.
      if (glyph == kGlyphFxWithEffects) Box(dc, cx - 6, cy + 6, cx + 6, cy + 7, ink);
      break;
    }
    case kGlyphPanCrop:
    case kGlyphPanCropChanged:
      // A crop frame with a centre mark, filled inside when the event has pan/crop keyframes.
      Box(dc, cx - 6, cy - 5, cx + 6, cy - 4, kGlyphInk);
      Box(dc, cx - 6, cy + 4, cx + 6, cy + 5, kGlyphInk);
      Box(dc, cx - 6, cy - 5, cx - 5, cy + 5, kGlyphInk);
      Box(dc, cx + 5, cy - 5, cx + 6, cy + 5, kGlyphInk);
      if (glyph == kGlyphPanCropChanged) Box(dc, cx - 3, cy - 2, cx + 3, cy + 2, kGlyphLit);
      else Box(dc, cx - 1, cy - 1, cx + 1, cy + 1, kGlyphInk);
      break;
    case kGlyphGeneratedMedia:
      // A "G".
      Box(dc, cx - 4, cy - 5, cx + 4, cy - 4, kGlyphInk);
      Box(dc, cx - 5, cy - 4, cx - 4, cy + 4, kGlyphInk);
      Box(dc, cx - 4, cy + 4, cx + 4, cy + 5, kGlyphInk);
      Box(dc, cx + 3, cy, cx + 4, cy + 4, kGlyphInk);
      Box(dc, cx, cy, cx + 4, cy + 1, kGlyphInk);
      break;
    case kGlyphRegenerate:
      // A square arrow going round.
      Box(dc, cx - 4, cy - 4, cx + 4, cy - 3, kGlyphInk);
      Box(dc, cx + 3, cy - 4, cx + 4, cy + 4, kGlyphInk);
      Box(dc, cx - 4, cy + 3, cx + 4, cy + 4, kGlyphInk);
      Box(dc, cx - 6, cy - 6, cx - 3, cy - 1, kGlyphInk);
      break;
    default:
      break;
  }
}

// Draws the glyphs into one strip of 66 x 16 = 1056 pixels and adds it in a single call. Returns
// null on failure, after freeing whatever was made up to then.
HIMAGELIST MakeImageList() {
  HIMAGELIST list = ImageList_Create(kGlyphSide, kGlyphSide, ILC_COLOR24 | ILC_MASK, kGlyphCount, 0);
  if (!list) return nullptr;
  BITMAPINFO info = QzDib_TopDownInfo(kGlyphSide * kGlyphCount, kGlyphSide, 24);
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP strip = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!strip) {
    if (dc) DeleteDC(dc);
    ImageList_Destroy(list);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, strip);
  // The whole strip starts in the mask colour, which ImageList_AddMasked turns into transparency;
  // a glyph must therefore never be drawn in that colour.
  Box(dc, 0, 0, kGlyphSide * kGlyphCount, kGlyphSide, kGlyphMask);
  for (int glyph : {kGlyphGeneratedMedia, kGlyphPanCrop, kGlyphPanCropChanged, kGlyphFx, kGlyphFxWithEffects,
                    kGlyphRegenerate})
    DrawGlyph(dc, glyph * kGlyphSide, 0, glyph);
  // The bitmap has to leave the DC before it goes to the image list, because a bitmap still
  // selected into a DC cannot be used there.
  SelectObject(dc, old);
  // The list is empty before this call, so image n is the strip's cell n and glyph numbers work
  // directly as image indexes. The list keeps its own copy, so the strip can be deleted.
  const int added = ImageList_AddMasked(list, strip, kGlyphMask);
  DeleteObject(strip);
  DeleteDC(dc);
  if (added < 0) {
    ImageList_Destroy(list);
    return nullptr;
  }
  return list;
}

bool HasEffects(const QZEVENT* event) {
  if (event->type == QZTRACK_VIDEO) return event->video.fxChain && event->video.fxChain->Count() > 0;
  return AudioEventFx_HasPlugIns(&event->audio);
}

bool PanCropChanged(const QZEVENT* event) {
  return event->type == QZTRACK_VIDEO && EventPanCrop_HasChanges(&event->video.panCrop, FALSE);
}

}  // namespace

// An index outside the layout order gives 0, which is none of the part codes.
uint32_t EventButtons_PartOf(int button) {
  return button >= 0 && button < kEventButtonCount ? kButtonParts[button] : 0;
}

bool EventButtons_Wanted(const QZEVENT* event) {
  if (!g_appPrefs.editing.showEventButtons || !event || !event->activeTake) return false;
  // The locked bit counts in either flag word, the no-buttons bit only in the second one.
  if (((event->flags | event->flags2) & QZEVENT_F_LOCKED) || (event->flags2 & kEventNoButtons)) return false;
  return event->type == QZTRACK_AUDIO || event->type == QZTRACK_VIDEO;
}

uint32_t EventButtons_Place(const QZEVENT* event, int startX, int endX, int top, int bottom,
                            POINT centres[kEventButtonCount]) {
  // Cleared before the early return, so a caller never reads stale centres for buttons that are
  // not shown.
  for (int i = 0; i < kEventButtonCount; ++i) centres[i] = POINT{};
  const int height = bottom - top;
  if (!EventButtons_Wanted(event) || endX - startX < kMinEventWidth || height < kMinEventHeight) return 0;
  uint32_t shown = 0;
  const int x = endX - kButtonInsetFromEnd;
  if (event->type == QZTRACK_AUDIO) {
    // The take label takes 8 pixels from the slots and also lifts the button by as much. With it
    // an audio piece needs 33 pixels for FX: (33 - 8 - 8) / 17 = 1.
    const int label = g_appPrefs.editing.showActiveTakeInfo ? kLabelSpace : 0;
    const int slots = (height - kSlotMargin - label) / kSlotPixels;
    const int y = bottom - kAudioBottomInset - label;
    if (slots >= 1) Show(&shown, centres, kButtonFx, x, y);
    if (slots >= 2 && MusicGenerationAvailable(event))
      Show(&shown, centres, kButtonRegenerate, x, (shown & 1u) ? y - kSlotPixels : y);
    return shown;
  }
  const int slots = (height - kSlotMargin) / kSlotPixels;
  // Generated media reserves one slot ahead of the others, so when height is short its button
  // wins. At 25 pixels such an event shows only that button, at 42 also FX, and from 59 pan/crop
  // too, with centres 18, 35 and 52 above the bottom.
  const int generated = GeneratedMedia(event) ? 1 : 0;
  int y = bottom - kVideoBottomInset;
  if (slots >= generated + 1) {
    Show(&shown, centres, kButtonFx, x, y);
    // y moves up only past a button that is really placed, so the column has no gaps.
    y -= kSlotPixels;
  }
  if (slots >= generated + 2) {
    Show(&shown, centres, kButtonPanCrop, x, y);
    y -= kSlotPixels;
  }
  if (generated && slots >= 1) Show(&shown, centres, kButtonGenerated, x, y);
  return shown;
}

// Pressing changes only the pan/crop glyph; FX depends on the effects alone. A null event gets the
// plain glyphs.
int EventButtons_Glyph(const QZEVENT* event, int button, bool pressed) {
  switch (button) {
    case kButtonFx: return event && HasEffects(event) ? kGlyphFxWithEffects : kGlyphFx;
    case kButtonPanCrop: return (event && PanCropChanged(event)) || pressed ? kGlyphPanCropChanged : kGlyphPanCrop;
    case kButtonGenerated: return kGlyphGeneratedMedia;
    default: return kGlyphRegenerate;
  }
}

HIMAGELIST EventButtons_ImageList() {
  static HIMAGELIST list = MakeImageList();  // kept for the run
  return list;
}

void EventButtons_PaintLayer(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list) {
  if (!dc || !list || !g_appPrefs.editing.showEventButtons) return;
  const QZEVENT* heldEvent = nullptr;
  uint32_t heldPart = 0;
  // Clearing heldEvent also covers a hook that wrote to it and then returned false, so nothing is
  // drawn pressed by mistake.
  if (!TrackView_HeldEventButton || !TrackView_HeldEventButton(ctx, &heldEvent, &heldPart)) heldEvent = nullptr;
  HIMAGELIST images = EventButtons_ImageList();
  const ToolButtonImages lists{images, images, nullptr};
  bool rowMuted = false;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    if (item.flags & kItemRow) {
      // A row item comes before the pieces of its row, so its mute state holds until the next row
      // item.
      rowMuted = VisibleItem_IsTrackRow(item) && (item.flags & kItemMuted);
      continue;
    }
    if (!VisibleItem_IsEventPiece(item) || !item.view || !(item.view->viewFlags & kViewButtonBits)) continue;
    const QZEVENT* event = static_cast<const QZEVENT*>(item.subject);
    for (int b = 0; b < kEventButtonCount; ++b) {
      if (!(item.view->viewFlags & (kViewButton1 << b))) continue;
      const POINT c = item.view->buttons[b];
      // An event may be cut into several pieces; a button is drawn with a piece only if its centre
      // lies in that piece, edges included.
      if (c.x < item.rect.left || c.x > item.rect.right || c.y < item.rect.top || c.y > item.rect.bottom) continue;
      RECT r = {c.x - kEventButtonSize / 2, c.y - kEventButtonSize / 2, c.x + kEventButtonSize / 2,
                c.y + kEventButtonSize / 2};
      RECT seen;
      // Without a clip rectangle the button is drawn regardless; with one, squares wholly outside
      // it are skipped.
      if (clip && !IntersectRect(&seen, &r, clip)) continue;
      // Event and part must both match, since other events have buttons with the same part code.
      const bool pressed = heldEvent == event && heldPart == kButtonParts[b];
      const bool checked = (item.view->viewFlags & (kViewButton1Pressed << b)) != 0;
      const bool blended = (item.flags & kItemMuted) || rowMuted;
      const ToolButtonState state{true, false, pressed, checked, blended};
      DrawToolButton(dc, &r, kGlyphOffset, kGlyphOffset, EventButtons_Glyph(event, b, pressed || checked), lists,
                     state);
    }
  }
}
