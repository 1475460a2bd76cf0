/*
 * Registers the program's own fills, pictures, texts and logo strips with a skin manager, and lets
 * windows paint through them. Four constant tables drive it: registration turns their rows into
 * elements in id order, the name lookup searches them, and the strip table also links an image set
 * or animation to the picture it can replace. The paint functions share one pattern: fetch the
 * started manager, find the element now under the id, check its kind, then draw. They return false
 * before drawing when a check fails, so that the window can draw its own version.
 */
#include "skins/programelements.h"

#include <new>

#include "skins/skincolourpair.h"
#include "skins/skinfills.h"
#include "skins/skintexts.h"
#include "skins/wskynlook.h"
#include "skins/wskynmanager.h"
#include "ui/skinlook.h"

namespace {

// "System.Color.ButtonFace": the system's face as a skin may set it.
constexpr int32_t kButtonFaceElement = 1016;
// A selected header's body: the face with a quarter of the system's highlight
// (64 of 255 towards it: the face's weight is 191 of 255).
constexpr float kSelectedFaceWeight = 191.0f / 255.0f;

using ColourMaker = WSKYN_COLOR_DESC (*)(int);

// A row that stops after argument is a plain colour: blend is then null and PairOf leaves the pair
// as WSkyn_ColourPair made it.
struct ProgramFillRow {
  int32_t id;
  const wchar_t* name;
  ColourMaker colour;  // made from the argument below
  int argument;
  // A second colour blended in with the first's weight; none when null.
  ColourMaker blend = nullptr;
  int blendArgument = 0;
  float weight = 1.0f;
};

WSKYN_COLOR_DESC Element(int id) { return WSkyn_ElementColour(id); }
// An opaque colour of its own, 0xRRGGBB.
WSKYN_COLOR_DESC Opaque(int rgb) { return WSkyn_LiteralColour(0xFF000000u | static_cast<uint32_t>(rgb)); }

// The colours are made when this runs, not when the table is built, so a row follows the look and
// system colours of the moment of registration.
WSKYN_COLOR_PAIR PairOf(const ProgramFillRow& row) {
  WSKYN_COLOR_PAIR pair = WSkyn_ColourPair(row.colour(row.argument));
  if (row.blend) {
    pair.second = row.blend(row.blendArgument);
    pair.weight = row.weight;
  }
  return pair;
}

// In id order from WSKYN_PROGRAM_FIRST_ID.
constexpr ProgramFillRow kProgramFills[] = {
    {WSKYN_ID_TRACKLIST_BACKGROUND, L"Tavro.TrackList.Background.Fill", WSkyn_LookColour, QZSKINCOLOR_SHADOW},
    {WSKYN_ID_TRACKHEADER_BODY, L"Tavro.TrackHeader.Body.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE},
    {WSKYN_ID_BUSHEADER_BODY, L"Tavro.BusHeader.Body.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE},
    {WSKYN_ID_MIXERSTRIP_BACKGROUND, L"Tavro.MixerStrip.Background.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE},
    {WSKYN_ID_PREVIEW_BACKGROUND, L"Tavro.Preview.Background.Fill", Element, kButtonFaceElement},
    {WSKYN_ID_TOOLWINDOW_HEADER, L"Tavro.ToolWindow.Header.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE},
    {WSKYN_ID_TOOLWINDOW_BACKGROUND, L"Tavro.ToolWindow.Background.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE},
    {WSKYN_ID_TRACKHEADER_SELECTED_BODY, L"Tavro.TrackHeader.Body.Selected.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE,
     WSkyn_SystemColour, COLOR_HIGHLIGHT, kSelectedFaceWeight},
    {WSKYN_ID_BUSHEADER_SELECTED_BODY, L"Tavro.BusHeader.Body.Selected.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE,
     WSkyn_SystemColour, COLOR_HIGHLIGHT, kSelectedFaceWeight},
    {WSKYN_ID_TRACKLIST_STRIP, L"Tavro.TrackList.Strip.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE},
    {WSKYN_ID_STATUSBAR_BACKGROUND, L"Tavro.StatusBar.Background.Fill", WSkyn_LookColour, QZSKINCOLOR_FACE},
    {WSKYN_ID_DOCKTABS_BACKGROUND, L"Tavro.DockTabs.Background.Fill", Opaque, 0x404040},
    {WSKYN_ID_DOCKTABS_TAB, L"Tavro.DockTabs.Tab.Fill", Opaque, 0x5A5A5A},
    {WSKYN_ID_DOCKTABS_ACTIVE_TAB, L"Tavro.DockTabs.Tab.Active.Fill", Opaque, 0x808080},
    {WSKYN_ID_DOCKTABS_FLASHING_TAB, L"Tavro.DockTabs.Tab.Flash.Fill", Opaque, 0xD09030},
};
// One row for each fill id: 1265 - 1251 + 1 = 15. The assertion sees only the number of rows;
// their order has to be kept by hand, because registration follows it.
static_assert(sizeof(kProgramFills) / sizeof(kProgramFills[0]) ==
              WSKYN_PROGRAM_LAST_FILL_ID - WSKYN_PROGRAM_FIRST_ID + 1);

struct ProgramImageRow {
  int32_t id;
  const wchar_t* name;
};

// In id order after the fills.
constexpr ProgramImageRow kProgramImages[] = {
    {WSKYN_ID_TRACKVIEW_LOGO, L"Tavro.TrackView.Logo.Image"},
};
static_assert(sizeof(kProgramImages) / sizeof(kProgramImages[0]) ==
              WSKYN_PROGRAM_LAST_IMAGE_ID - WSKYN_PROGRAM_LAST_FILL_ID);

struct ProgramTextRow {
  int32_t id;
  const wchar_t* name;
  ColourMaker colour;  // made from the argument below
  int argument;
  int32_t uiFont;  // the stock interface font number
};

// In id order after the pictures: the colour and font each window writes with.
constexpr ProgramTextRow kProgramTexts[] = {
    {WSKYN_ID_STATUSBAR_TEXT, L"Tavro.StatusBar.Text", WSkyn_SystemColour, COLOR_BTNTEXT, 100},
    {WSKYN_ID_TOOLWINDOW_TITLE_TEXT, L"Tavro.ToolWindow.Title.Text", WSkyn_SystemColour, COLOR_BTNTEXT, 104},
    {WSKYN_ID_DOCKTABS_TAB_TEXT, L"Tavro.DockTabs.Tab.Text", Opaque, 0xF0F0F0, 100},
};
// Three texts, 1269 - 1266. A new text needs an id, a row and a moved last id together, and the
// strip ids after it move up.
static_assert(sizeof(kProgramTexts) / sizeof(kProgramTexts[0]) ==
              WSKYN_PROGRAM_LAST_TEXT_ID - WSKYN_PROGRAM_LAST_IMAGE_ID);

// The kind decides twice: registration picks the element class by it, and PaintProgramStrip
// accepts an element only when its own kind is the same.
struct ProgramStripRow {
  int32_t id;
  const wchar_t* name;
  int32_t kind;     // an image set or an animation
  int32_t picture;  // the picture it stands in for
};

// In id order after the texts; built in, each has no picture.
constexpr ProgramStripRow kProgramStrips[] = {
    {WSKYN_ID_TRACKVIEW_LOGO_IMAGESET, L"Tavro.TrackView.Logo.ImageSet", WSKYN_KIND_IMAGESET, WSKYN_ID_TRACKVIEW_LOGO},
    {WSKYN_ID_TRACKVIEW_LOGO_ANIMATION, L"Tavro.TrackView.Logo.Animation", WSKYN_KIND_ANIMATION,
     WSKYN_ID_TRACKVIEW_LOGO},
};
static_assert(sizeof(kProgramStrips) / sizeof(kProgramStrips[0]) ==
              WSKYN_PROGRAM_LAST_ID - WSKYN_PROGRAM_LAST_TEXT_ID);

// The started application manager; null when there is none.
CQzWSkynManager* StartedManager() {
  // Asked for at each call and not kept, so a manager that starts between two paints is used by
  // the next one.
  CQzWSkynManager* manager = WSkyn_SkinLook()->Manager();
  return manager && manager->IsStarted() ? manager : nullptr;
}

}  // namespace

// Stops at the first failure and returns its code; the elements added before that are not taken
// back here. Nothing is created when either argument is null.
HRESULT WSkyn_AddProgramElements(CQzWSkynManager* manager, IQzWSkynManagerAdd* add) {
  if (!manager || !add) return E_POINTER;
  // The four loops must keep this order, since the ids have to be the next free ones: fills 1251
  // to 1265, the picture 1266, texts 1267 to 1269, strips 1270 and 1271.
  for (const ProgramFillRow& row : kProgramFills) {
    // The nothrow form gives null when memory runs out, which becomes an error code instead of an
    // exception passing through a function that reports by HRESULT.
    auto* fill = new (std::nothrow)
        CQzWSkynElementColorFill(PairOf(row), WSkyn_FillGeometry(), manager);
    if (!fill) return E_OUTOFMEMORY;
    const HRESULT hr = add->AddElement(row.id, row.name, fill);
    if (FAILED(hr)) return hr;
  }
  for (const ProgramImageRow& row : kProgramImages) {
    // No picture: a skin's image of the name replaces it.
    auto* image = new (std::nothrow) CQzWSkynElementImage(nullptr);
    if (!image) return E_OUTOFMEMORY;
    const HRESULT hr = add->AddElement(row.id, row.name, image);
    if (FAILED(hr)) return hr;
  }
  for (const ProgramTextRow& row : kProgramTexts) {
    const WSKYN_TEXT_COLORS colours = WSkyn_TextColors(WSkyn_ColourPair(row.colour(row.argument)));
    auto* text = new (std::nothrow) CQzWSkynElementGDIText(colours, WSkyn_StockFontDef(row.uiFont));
    if (!text) return E_OUTOFMEMORY;
    const HRESULT hr = add->AddElement(row.id, row.name, text);
    if (FAILED(hr)) return hr;
  }
  for (const ProgramStripRow& row : kProgramStrips) {
    // Any kind other than the animation makes an image set, so a third kind of strip would need a
    // branch of its own.
    CQzWSkynElement* strip =
        row.kind == WSKYN_KIND_ANIMATION
            ? static_cast<CQzWSkynElement*>(new (std::nothrow) CQzWSkynElementImageSetAnimation(nullptr, 0, false, 1.0))
            : new (std::nothrow) CQzWSkynElementImageSet(static_cast<CQzWSkynImageRef*>(nullptr), 0, false);
    if (!strip) return E_OUTOFMEMORY;
    const HRESULT hr = add->AddElement(row.id, row.name, strip);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The tables share no id, so the order of the searches does not change the answer. The name is a
// string literal that stays valid for the whole run and must not be freed.
const wchar_t* WSkyn_ProgramElementName(int32_t id) {
  for (const ProgramFillRow& row : kProgramFills) {
    if (row.id == id) return row.name;
  }
  for (const ProgramImageRow& row : kProgramImages) {
    if (row.id == id) return row.name;
  }
  for (const ProgramTextRow& row : kProgramTexts) {
    if (row.id == id) return row.name;
  }
  for (const ProgramStripRow& row : kProgramStrips) {
    if (row.id == id) return row.name;
  }
  return nullptr;
}

// The element is looked up for each paint, so a fill replaced by a skin is used without the window
// knowing. True means that the paint was handed to the manager.
bool WSkyn_PaintProgramFill(HWND window, HDC dc, int32_t id, const RECT& rect) {
  CQzWSkynManager* manager = StartedManager();
  if (!manager || !dc) return false;
  CQzWSkynElement* element = manager->FindElement(id);
  if (!element || element->Kind() != WSKYN_KIND_FILL) return false;
  // A skin's fill that leaves parts of the rectangle uncovered (an ellipse, a
  // translucent picture) shows over the window's built-in background.
  uint32_t flags[2] = {0, 0};
  // The flags are zeroed before the call, so an element that sets none counts as covering its
  // rectangle.
  static_cast<CQzWSkynElementFill*>(element)->GetPaintFlags(manager, flags);
  CQzWSkynElement* builtin = manager->GetBuiltInElement(id);
  // The built-in fill goes underneath only when another element has taken its place. Without a
  // skin's fill both pointers are equal and the rectangle is painted once.
  if ((flags[0] & WSKYN_PF_TRANSLUCENT) && builtin && builtin != element && builtin->Kind() == WSKYN_KIND_FILL) {
    const CQzWSkynPaintContext context{manager, window, dc, nullptr};
    static_cast<CQzWSkynElementFill*>(builtin)->Paint(context, rect, 0, nullptr);
  }
  manager->PaintFillRect(window, dc, id, &rect, FALSE, nullptr);
  return true;
}

// The comparison with the built-in element is what tells whether a skin has set the text; when
// they are equal the window writes it. On false, extent is left untouched.
bool WSkyn_DrawProgramText(HDC dc, int32_t id, const wchar_t* text, const RECT& rect, UINT drawTextFlags,
                           SIZE* extent) {
  CQzWSkynManager* manager = StartedManager();
  if (!manager || !dc || !text) return false;
  CQzWSkynElement* element = manager->FindElement(id);
  if (!element || element->Kind() != WSKYN_KIND_TEXT || element == manager->GetBuiltInElement(id)) return false;
  const WSKYN_TEXT_FORMAT format{drawTextFlags};
  manager->DrawSkinText(dc, id, text, &rect, &format, nullptr);
  // Measured from the id and the text alone: neither the rectangle nor the DrawText flags enter
  // into the extent.
  if (extent) manager->GetSkinTextExtent(id, text, extent);
  return true;
}

namespace {

// A skin's strip standing in for the picture id: the animation's frame of
// the moment, else the image set's first item.
bool PaintProgramStrip(CQzWSkynManager* manager, HDC dc, int32_t picture, const RECT& rect, DWORD placeFlags) {
  // The kinds form the outer loop, so an animation wins over an image set wherever their rows
  // stand in the table.
  for (int kind : {WSKYN_KIND_ANIMATION, WSKYN_KIND_IMAGESET}) {
    for (const ProgramStripRow& row : kProgramStrips) {
      if (row.picture != picture || row.kind != kind) continue;
      CQzWSkynElement* element = manager->FindElement(row.id);
      // An element that is still the built-in one carries no skin's picture, so the search goes on
      // to the next row.
      if (!element || element->Kind() != kind || element == manager->GetBuiltInElement(row.id)) continue;
      if (!static_cast<CQzWSkynElementImageSet*>(element)->HasPicture()) continue;
      RECT placed{};
      if (kind == WSKYN_KIND_ANIMATION) {
        // This call is made for its result, whether there is anything to draw; placed is not used
        // afterwards, as the paint call takes the whole rectangle and the same flags.
        if (!manager->PlaceAnimationFrame(row.id, &placed, rect, placeFlags)) continue;
        // Milliseconds become units of 100 nanoseconds: 1500 ms gives 15000000. The widening to 64
        // bits comes before the multiplication.
        const auto now = static_cast<int64_t>(GetTickCount64()) * 10000;
        manager->PaintAnimationPlaced(dc, row.id, now, &rect, placeFlags);
      } else {
        if (!manager->PlaceImageSetItem(row.id, &placed, rect, placeFlags)) continue;
        manager->PaintImageSetItemPlaced(dc, row.id, 0, &rect, placeFlags);
      }
      return true;
    }
  }
  return false;
}

}  // namespace

// The kind is checked before the strips are tried, so an id that is not a picture never reaches
// them. The picture itself comes first; a strip gets its turn only when the picture cannot be
// placed.
bool WSkyn_PaintProgramImage(HDC dc, int32_t id, const RECT& rect, DWORD placeFlags) {
  CQzWSkynManager* manager = StartedManager();
  if (!manager || !dc) return false;
  CQzWSkynElement* element = manager->FindElement(id);
  if (!element || element->Kind() != WSKYN_KIND_IMAGE) return false;
  RECT placed{};
  if (manager->PlaceImage(id, &placed, rect, placeFlags)) {
    manager->PaintImagePlaced(dc, id, &rect, placeFlags, 1.0f);
    return true;
  }
  return PaintProgramStrip(manager, dc, id, rect, placeFlags);
}
