// The description's Text entries: the text colour, properties and shadow
// (shared with the text states of controls) and the font, which starts from
// the text's current one so that an entry changes only the fields it names.
#include "framework/errorlog.h"
#include "kernel/vocabulary/results.h"
#include "skins/skynxmlapply.h"
#include "skins/skynxmlhelpers.h"
#include "skins/wskynmanager.h"

namespace {

// A shadow's offset without XOFFSET or YOFFSET.
constexpr int32_t kDefaultShadowOffset = 1;

}  // namespace

// Gives false in just two cases, a colour given in both forms for the text or for its shadow, each
// logged with the caller's own wording. Anything merely missing falls back to a default. By the
// time the shadow is checked *out already holds the text colours, so a caller must not use it
// after false.
bool CQzWSkynXml::ResolveTextSettings(const Context& context, const TextNodes& nodes, const TextMessages& messages,
                                      WSKYN_TEXT_COLORS* out) {
  using skynxml::Literal;
  const bool single = nodes.color && nodes.color->IsComplete();
  const bool pair = nodes.colorEx && nodes.colorEx->IsComplete();
  if (single && pair) {
    SkinError(context, messages.bothColours);
    return false;
  }
  // Literal 0 is the colour when neither node is complete. The resolve calls below are not
  // checked, so it also stands if one of them writes nothing.
  WSKYN_COLOREX colour = WSkyn_SingleColourEx(Literal(0));
  if (single) {
    WSKYN_COLOR c = Literal(0);
    ResolveColor(context, *nodes.color, &c);
    colour = WSkyn_SingleColourEx(c);
  } else if (pair) {
    ResolveColorEx(context, *nodes.colorEx, &colour);
  } else if (messages.colourRequired) {
    // Only logged: the entry goes on with literal 0 and can still succeed.
    SkinError(context, L"<COLOREX> requires <BLEND>, <COLOR1> and <COLOR2> to be specified.");
  }
  const DWORD flags = nodes.props && nodes.props->IsComplete() ? static_cast<DWORD>(nodes.props->value) : 0;
  *out = WSkyn_TextColors(WSkyn_PairOfColourEx(colour), flags);
  if (!nodes.shadow || !nodes.shadow->IsComplete()) return true;
  const CQzWSkynXmlTextShadow& s = *nodes.shadow;
  if (s.color.IsComplete() && s.colorEx.IsComplete()) {
    SkinError(context, messages.bothShadowColours);
    return false;
  }
  WSKYN_COLOREX shadow = WSkyn_SingleColourEx(Literal(0));
  if (s.color.IsComplete()) {
    WSKYN_COLOR c = Literal(0);
    ResolveColor(context, s.color, &c);
    shadow = WSkyn_SingleColourEx(c);
  } else if (s.colorEx.IsComplete()) {
    ResolveColorEx(context, s.colorEx, &shadow);
  }
  out->shadow = WSkyn_PairOfColourEx(shadow);
  // Each offset falls back by itself: XOFFSET 3 without YOFFSET gives (3, 1). Completeness is
  // tested, not the value, so an explicit 0 stays 0.
  out->shadowX = s.xOffset.IsComplete() ? s.xOffset.value : kDefaultShadowOffset;
  out->shadowY = s.yOffset.IsComplete() ? s.yOffset.value : kDefaultShadowOffset;
  // Added to the flags taken from the properties, which must survive.
  out->flags |= WSKYN_TEXT_SHADOW;
  return true;
}

void CQzWSkynXml::ApplyText(const Context& context) {
  const auto& entry = *static_cast<const CQzWSkynXmlTextSkyn*>(context.entry);
  const TextNodes nodes{&entry.color, &entry.colorEx, &entry.textProps, &entry.textShadow};
  const TextMessages messages{L"Both <COLOR> and <COLOREX> are specified.",
                              L"<SHADOW> specified with both <COLOR> and <COLOREX> child nodes.", true};
  WSKYN_TEXT_COLORS colours{};
  if (!ResolveTextSettings(context, nodes, messages, &colours)) {
    SkinError(context, L"Unable to interpret text settings.");
    return;
  }
  WSKYN_FONT_DESC font;
  WSKYN_FONT_DEF current{};
  // Must come before ResolveFont, which then overwrites only the fields the entry names.
  if (SUCCEEDED(context.manager->GetTextFont(entry.name.c_str(), &current))) font = FontValueToDesc(context.manager, current);
  if (entry.font.IsComplete()) ResolveFont(context.manager, entry.font, context.log, &font, &context, entry.name);
  CQzWSkynElement* text = nullptr;
  if (FAILED(context.manager->CreateText(&text, colours, FontDescToValue(context.manager, font))) || !text) {
    SkinError(context, L"Unable to create text.");
    return;
  }
  if (FAILED(context.manager->SetElement(entry.name.c_str(), WSKYN_KIND_TEXT, text))) {
    SkinError(context, L"Unable to set text.");
    // The manager holds the element only once SetElement succeeds; until then it is still owned
    // here.
    delete text;
  }
}
