// The description's ImageSet, ImageSetTristate, Animation and BitmapStyle
// entries: each reads its children, has the manager make the element and
// hands it to the element of the entry's name (three names for a tri-state set).
#include <new>

#include "kernel/vocabulary/results.h"
#include "skins/skinbitmapstyles.h"
#include "skins/skynxmlapply.h"
#include "skins/skynxmlhelpers.h"
#include "skins/wskynmanager.h"

using skynxml::kMessageLength;

namespace {

constexpr int kModeMessageLength = 260;
// Without <EXPAND>: every cell of an overlay or mask stretched.
constexpr uint32_t kDefaultStyleExpand = 0x11111111u;
// An overlay or mask the entry does not give.
constexpr uint32_t kAbsentStyleExpand = 0x11111u;

// Recognises a file that could not be opened by exclusion: a code other than these three counts as
// an open failure, and the callers then choose the message that speaks of the file.
bool OpenFailed(HRESULT hr) { return hr != QZSKYN_E_BADIMAGE && hr != E_OUTOFMEMORY && hr != E_INVALIDARG; }

// The cast is unchecked, so a non-null element must be an image set or derived from one. Null
// passes through as null.
CQzWSkynImageRef* RefOf(CQzWSkynElement* element) {
  return element ? static_cast<CQzWSkynElementImageSet*>(element)->ImageRef() : nullptr;
}

}  // namespace

// Fills the part of the definition that image sets and animations share. The file name and item
// width are read without a test, so callers check first that both are complete.
void CQzWSkynXml::ReadImageSetDef(const Context& context, const CQzWSkynXmlImageSetSkyn& entry,
                                  WSKYN_IMAGESET_DEF* out) {
  *out = WSKYN_IMAGESET_DEF{};
  // Only the pointer is stored here: the entry's string must stay alive and unchanged while the
  // definition is in use.
  out->image.fileName = entry.fileName.value.c_str();
  // Saturation and lightness start at 1 because the zeroed definition would leave them at 0;
  // callers apply an IMAGE-FX child on top of these values.
  out->image.fx.saturation = 1.0f;
  out->image.fx.lightness = 1.0f;
  out->itemWidth = entry.itemWidth.value;
  out->bicubic = entry.bicubic.IsComplete() ? entry.bicubic.value : 0;
  ReadSubRect(context, entry.subRect, out->image.subRect);
}

// Makes an animation when a frame rate is given and a plain image set when it is null. Null comes
// back after an error has been reported, so callers just stop; otherwise the caller owns the
// element until SetElement accepts it.
CQzWSkynElement* CQzWSkynXml::MakeImageSet(const Context& context, const WSKYN_IMAGESET_DEF& definition,
                                           const double* frameRate, const wchar_t* createMessage) {
  CQzWSkynElement* set = nullptr;
  const HRESULT hr = frameRate ? context.manager->CreateAnimation(&set, definition, *frameRate, context.source)
                               : context.manager->CreateImageSet(&set, definition, context.source);
  if (FAILED(hr) || !set) {
    if (OpenFailed(hr)) {
      CQzString text;
      text.Format(kMessageLength, L"Unable to open file: %s.", definition.image.fileName);
      SkinError(context, text);
    } else {
      SkinError(context, createMessage);
    }
    return nullptr;
  }
  CQzWSkynImageRef* ref = RefOf(set);
  // The sub-rectangle is tested on the finished element, through its image reference, which is why
  // a bad one is found only after creation succeeded.
  if (!ref || !ref->IsSubRectValid()) {
    CQzString text;
    text.Format(kMessageLength, L"Invalid <SUB-RECT> specified for image file: %s.", definition.image.fileName);
    SkinError(context, text);
    // Nobody else has been given the element yet, so it is released here.
    delete set;
    return nullptr;
  }
  return set;
}

// Follows the path the other entries here share: check the required children, build the
// definition, create the element, then hand it to the manager under the entry's name.
void CQzWSkynXml::ApplyImageSet(const Context& context) {
  const auto& entry = *static_cast<const CQzWSkynXmlImageSetSkyn*>(context.entry);
  if (!entry.fileName.IsComplete() || !entry.itemWidth.IsComplete()) {
    SkinError(context, L"ImageSet specified without both <FILENAME> and <ITEM-WIDTH> specified.");
    return;
  }
  WSKYN_IMAGESET_DEF definition{};
  ReadImageSetDef(context, entry, &definition);
  ResolveImageFx(context, entry.imageFx, &definition.image.fx);
  CQzWSkynElement* set = MakeImageSet(context, definition, nullptr, L"Unable to create image set.");
  if (!set) return;
  if (FAILED(context.manager->SetElement(entry.name.c_str(), WSKYN_KIND_IMAGESET, set))) {
    SkinError(context, L"Unable to set image set.");
    // The manager takes the element over only on success; after a failed SetElement it still
    // belongs to this method.
    delete set;
  }
}

void CQzWSkynXml::ApplyImageSetTristate(const Context& context) {
  const auto& entry = *static_cast<const CQzWSkynXmlImageSetSkyn*>(context.entry);
  if (!entry.fileName.IsComplete() || !entry.itemWidth.IsComplete()) {
    SkinError(context, L"ImageSetTristate specified without both <FILENAME> and <ITEM-WIDTH> specified.");
    return;
  }
  // Effects are refused because the loop below writes its own for each state and would discard the
  // entry's.
  if (entry.imageFx.IsComplete()) {
    SkinError(context, L"<IMAGE-FX> specified for tristate image set.");
    return;
  }
  static constexpr wchar_t kPlaceholder[] = L"[NAME]";
  // The search is case-sensitive and finds the first placeholder only. The position stays valid
  // for each state, since each name starts as a fresh copy of the entry's name.
  const size_t at = entry.name.find(kPlaceholder);
  if (at == std::wstring::npos) {
    SkinError(context, L"ImageSetTristate specified without '[NAME]' placeholder in its name.");
    return;
  }
  WSKYN_IMAGESET_DEF definition{};
  ReadImageSetDef(context, entry, &definition);
  static constexpr struct {
    const wchar_t* state;
    int32_t preset;
  } kStates[] = {{L"Normal", 0}, {L"Hot", 1}, {L"Disabled", 2}};
  for (const auto& state : kStates) {
    // The effects are rebuilt for each state, while the file, item width and sub-rectangle stay
    // the same for the three sets.
    definition.image.fx = WSKYN_IMAGE_FX{};
    definition.image.fx.preset = state.preset;
    definition.image.fx.saturation = 1.0f;
    definition.image.fx.lightness = 1.0f;
    CQzWSkynElement* set = MakeImageSet(context, definition, nullptr, L"Unable to create tri-state image set.");
    if (!set) return;
    std::wstring name = entry.name;
    // The array size counts the terminator, hence the minus 1: 7 elements, 6 characters replaced.
    // "Button[NAME]" becomes "ButtonNormal", "ButtonHot" and "ButtonDisabled".
    name.replace(at, sizeof(kPlaceholder) / sizeof(kPlaceholder[0]) - 1, state.state);
    if (FAILED(context.manager->SetElement(name.c_str(), WSKYN_KIND_IMAGESET, set))) {
      CQzString text;
      text.Format(kMessageLength, L"Unable to set tri-state image set: '%s'.", name.c_str());
      SkinError(context, text);
      delete set;
      // The first failure ends the entry; sets handed over in earlier passes stay with the
      // manager.
      return;
    }
  }
}

void CQzWSkynXml::ApplyAnimation(const Context& context) {
  const auto& entry = *static_cast<const CQzWSkynXmlAnimationSkyn*>(context.entry);
  if (!entry.fileName.IsComplete() || !entry.itemWidth.IsComplete() || !entry.frameRate.IsComplete()) {
    SkinError(context, L"Animation specified without all of <FILENAME>, <ITEM-WIDTH>, and <FRAME-RATE> specified.");
    return;
  }
  WSKYN_IMAGESET_DEF definition{};
  ReadImageSetDef(context, entry, &definition);
  ResolveImageFx(context, entry.imageFx, &definition.image.fx);
  // Every frame from the first: <FRAME-START> and <FRAME-COUNT> are read and not used.
  const double rate = entry.frameRate.value;
  // Passing the address of the rate is what makes MakeImageSet create an animation.
  CQzWSkynElement* animation = MakeImageSet(context, definition, &rate, L"Unable to create animation.");
  if (!animation) return;
  if (FAILED(context.manager->SetElement(entry.name.c_str(), WSKYN_KIND_ANIMATION, animation))) {
    SkinError(context, L"Unable to set animation.");
    delete animation;
  }
}

void CQzWSkynXml::ApplyBitmapStyle(const Context& context) {
  const auto& entry = *static_cast<const CQzWSkynXmlBitmapStyleSkyn*>(context.entry);
  // An empty mode means the same as "Framed", which is compared without regard to case.
  if (!entry.mode.empty() && lstrcmpiW(entry.mode.c_str(), L"Framed") != 0) {
    CQzString text;
    text.Format(kModeMessageLength, L"Unexpected Bitmap Style mode: '%s'.", entry.mode.c_str());
    SkinError(context, text);
    return;
  }
  WSKYN_BITMAP_STYLE style{};
  // Stored as dimension words: 4 pixels become 8, and 4 dialog units become 9.
  if (entry.contentRect.IsComplete()) skynxml::EncodeRect(entry.contentRect, style.contentRect);
  style.minimumSize = entry.minSize.IsComplete() ? entry.minSize.value : 0;
  // These values last only for a part the entry leaves out; a part that is given gets its
  // expansion in the blocks below.
  style.overlay.expand = kAbsentStyleExpand;
  style.mask.expand = kAbsentStyleExpand;
  if (entry.overlay.IsComplete()) {
    if (FAILED(ReadImageFillSettings(context, entry.overlay, &style.overlay))) {
      SkinError(context, L"Failed to read image fill settings");
      return;
    }
    // Must come after the settings are read, so that the default replaces whatever expansion the
    // reader left when there is no EXPAND child.
    if (!entry.overlay.expand.IsComplete()) style.overlay.expand = kDefaultStyleExpand;
  }
  if (entry.mask.IsComplete()) {
    if (FAILED(ReadImageFillSettings(context, entry.mask, &style.mask))) {
      SkinError(context, L"Failed to read image fill settings");
      return;
    }
    if (!entry.mask.expand.IsComplete()) style.mask.expand = kDefaultStyleExpand;
  }
  CQzWSkynElement* made = nullptr;
  const HRESULT hr = context.manager->CreateBitmapStyle(&made, style, context.source);
  if (FAILED(hr) || !made) {
    SkinError(context, OpenFailed(hr) ? L"Unable to open overlay or mask file." : L"Failed to create image fill.");
    return;
  }
  auto* framed = static_cast<CQzWSkynElementFramedBitmapStyle*>(made);
  // The overlay and the mask are each optional, so a sub-rectangle is judged only where its image
  // exists.
  if ((framed->Overlay() && !framed->Overlay()->IsSubRectValid()) ||
      (framed->Mask() && !framed->Mask()->IsSubRectValid())) {
    SkinError(context, L"Invalid <SUB-RECT> specified for overlay or mask.");
    // The style has not reached the manager yet, so this method still has to release it.
    delete made;
    return;
  }
  if (FAILED(context.manager->SetElement(entry.name.c_str(), WSKYN_KIND_BITMAPSTYLE, made))) {
    SkinError(context, L"Unable to set bitmap style.");
    delete made;
  }
}
