// Control entries of a skin's description: theme controls, and user
// controls made of one fill (and optionally one text) per state, each state
// taking what it does not give from its list's DEFAULT state or the entry.
#include <algorithm>

#include "framework/errorlog.h"
#include "skins/skynxmlapply.h"
#include "skins/skynxmlhelpers.h"
#include "skins/wskynmanager.h"

namespace {

using skynxml::Dimension;
using skynxml::kMessageLength;
using skynxml::Literal;

// Both lists are checked by highest id plus one, not by number of entries: id 99 passes, while a
// list holding only id 100 is refused. BuildUserControl makes one pass per state up to that count,
// so the limit also bounds its loops.
constexpr int32_t kMaxStates = 100;

// lstrcmpiW ignores case, so "theme" and "THEME" both select the Theme branch.
bool IsMode(const std::wstring& mode, const wchar_t* name) { return lstrcmpiW(mode.c_str(), name) == 0; }

// MakeStateFill relies on this list: its last branch takes whatever is left to be Image. A mode
// added here needs its own branch there, or it would be made as an image fill.
bool NamesFillMode(const std::wstring& mode) {
  for (const wchar_t* name : {L"Color", L"Gradient", L"Theme", L"Pattern", L"Ellipse", L"Image"})
    if (IsMode(mode, name)) return true;
  return false;
}

// The first item with the id wins, so a later duplicate has no effect. A null result is normal and
// means a gap in the list. The cast gives both returns the same pointer type, which the deduced
// return type needs.
template <typename List>
const auto* StateNode(const List& list, int32_t state) {
  for (int i = 0; i < list.ItemCount(); ++i)
    if (list.GetItem(i)->id == state) return list.GetItem(i);
  return static_cast<decltype(list.GetItem(0))>(nullptr);
}

// Gaps count as states: ids 0, 2 and 5 give 6. A list that is empty, or holds only negative ids,
// gives 0 because highest stays at -1.
template <typename List>
int32_t StateCount(const List& list) {
  int32_t highest = -1;
  for (int i = 0; i < list.ItemCount(); ++i) highest = std::max(highest, list.GetItem(i)->id);
  return highest + 1;
}

}  // namespace

// Mode "Theme" makes a control from two values; any other mode, even an unknown one, is treated as
// a user control. On both paths the new control belongs to this method until SetElement succeeds,
// so each failure after creation deletes it.
void CQzWSkynXml::ApplyControl(const Context& context) {
  const auto& entry = *static_cast<const CQzWSkynXmlControlSkyn*>(context.entry);
  if (IsMode(entry.mode, L"Theme")) {
    if (!entry.control.IsComplete() || !entry.controlPart.IsComplete()) {
      SkinError(context, L"Theme control requires <CONTROL> and <PART> specified.");
      return;
    }
    const WSKYN_THEME_CONTROL theme{entry.control.value, entry.controlPart.value, {0, 0, 0, 0}};
    CQzWSkynElement* control = nullptr;
    if (FAILED(context.manager->CreateThemeControl(&control, theme))) {
      SkinError(context, L"Unable to create control skin.");
      return;
    }
    if (FAILED(context.manager->SetElement(entry.name.c_str(), WSKYN_KIND_CONTROL, control))) {
      SkinError(context, L"Unable to set control skin.");
      delete control;
    }
    return;
  }
  // One source of states is enough: an image strip (FILENAME), a fill state list, or both
  // together.
  if (!entry.fileName.IsComplete() && !entry.fillStates.IsComplete()) {
    SkinError(context, L"A user control requires <FILENAME> and/or <FILL-STATE-LIST>.");
    return;
  }
  // This is only reported; there is no return, and the user control is still built.
  if (entry.control.IsComplete() || entry.controlPart.IsComplete())
    SkinError(context, L"User control should not have <CONTROL> nor <CONTROL-PART> specified");
  CQzWSkynElementUserControl* control = nullptr;
  if (FAILED(context.manager->CreateUserControl(&control)) || !control) {
    SkinError(context, L"Unable to create control skin.");
    return;
  }
  // The control replaces the element only when every state was made.
  if (!BuildUserControl(context, entry, control)) {
    delete control;
    return;
  }
  if (FAILED(context.manager->SetElement(entry.name.c_str(), WSKYN_KIND_CONTROL, control))) {
    SkinError(context, L"Unable to set control skin.");
    delete control;
  }
}

// The strip is read before the states are counted because the count is the larger of the strip's
// rows and the list's states. Fill states are added in ascending order from 0, then the text
// states. The first state that fails ends the build, and ApplyControl then drops the whole
// control, including the states already added.
bool CQzWSkynXml::BuildUserControl(const Context& context, const CQzWSkynXmlControlSkyn& entry,
                                   CQzWSkynElementUserControl* control) {
  // Needed before ReadImageStrip, because an unsupported state 0 takes no row and so shifts which
  // row belongs to which state.
  const bool stateZero = context.manager->ControlSupportsState(entry.name.c_str(), 0);
  ImageStrip strip;
  strip.stateZero = stateZero;
  if (!ReadImageStrip(context, entry, &strip)) return false;
  const auto& fills = entry.fillStates;
  const int32_t fillStates = fills.IsComplete() ? StateCount(fills) : 0;
  // A list that is given must hold at least one item with an id of 0 or more. A DEFAULT does not
  // make up for missing items, and neither does a usable image strip.
  if (fills.IsComplete() && (fills.ItemCount() == 0 || fillStates <= 0)) {
    SkinError(context, L"No valid fill states found within <FILL-STATE-LIST>.");
    return false;
  }
  if (fillStates > kMaxStates) {
    SkinError(context, L"Over 100 fill states found within <FILL-STATE-LIST>.");
    return false;
  }
  // With ids up to 3 and a strip count of 6 this gives 6 states. States 4 and 5 have no node, so
  // they come from the DEFAULT when there is one, else from their strip rows.
  const int32_t states = std::max(fillStates, strip.count);
  // Resolved once for all rows, so a problem in the effect is not reported again for each state;
  // the strip is passed on as const from here.
  if (strip.count > 0) ResolveImageFx(context, entry.imageFx, &strip.fx);
  const CQzWSkynXmlFillState& fallback = fills.defaultState;
  if (fallback.IsComplete()) {
    // A property given in both places is reported but does not fail the control.
    auto both = [&](bool inEntry, bool inDefault, const wchar_t* element) {
      if (!inEntry || !inDefault) return;
      CQzString text;
      text.Format(kMessageLength, L"<%s> defined both under <SKYN> and under <DEFAULT>.", element);
      SkinError(context, text);
    };
    both(entry.offset.IsComplete(), fallback.offset.IsComplete(), L"OFFSET");
    both(entry.prefSize.IsComplete(), fallback.prefSize.IsComplete(), L"PREF-SIZE");
    both(entry.borderRect.IsComplete(), fallback.borderRect.IsComplete(), L"BORDER-RECT");
    both(entry.borderColor.IsComplete(), fallback.borderColor.IsComplete(), L"BORDER-COLOR");
    both(entry.borderColorEx.IsComplete(), fallback.borderColorEx.IsComplete(), L"BORDER-COLOREX");
    both(entry.contentRect.IsComplete(), fallback.contentRect.IsComplete(), L"CONTENT-RECT");
    both(entry.clipRect.IsComplete(), fallback.clipRect.IsComplete(), L"CLIP-RECT");
  }
  for (int32_t state = 0; state < states; ++state) {
    // When the list is absent fillStates is 0, so no lookup is made and each state has a null
    // node.
    const CQzWSkynXmlFillState* node = state < fillStates ? StateNode(fills, state) : nullptr;
    CQzString text;
    if (state == 0 && !stateZero) {
      if (node) {
        SkinError(context, L"Fill state 0 defined but control does not support state 0.");
        return false;
      }
      // State 0 is still added, with a null fill, so the control has an entry for it and real
      // fills begin at state 1.
      if (FAILED(control->AddFillState(0, nullptr))) return false;
      continue;
    }
    // A DEFAULT sends every state this way, even one that has a strip row. Without a DEFAULT, ids
    // 0 and 2 with a strip count of 4 give states 0 and 2 from their nodes and states 1 and 3 from
    // their rows.
    if (fallback.IsComplete() || node) {
      if (!AddFillState(context, entry, control, state, node, strip)) return false;
    } else if (state < strip.count) {
      if (!AddImageRowState(context, entry, control, strip, state)) return false;
    } else {
      // Reached for a gap with nothing to fill it: ids 0 and 2 with no DEFAULT and no strip fail
      // at state 1.
      text.Format(kMessageLength, L"No fill state or image defined for state %d.", state);
      SkinError(context, text);
      return false;
    }
  }
  if (!entry.textStates.IsComplete()) return true;
  const auto& texts = entry.textStates;
  // A text list without items covers as many states as the fills, each from the text DEFAULT. With
  // items, the list's own highest id decides: a single id 1 gives two text states, even for a
  // control of six fill states.
  const int32_t textStates = texts.ItemCount() > 0 ? StateCount(texts) : states;
  if (textStates > kMaxStates) {
    SkinError(context, L"Over 100 text states found within <TEXT-STATE-LIST>.");
    return false;
  }
  // Gaps pass a null node, which AddTextState accepts. State 0 is not skipped here, unlike in the
  // fill loop.
  for (int32_t state = 0; state < textStates; ++state)
    if (!AddTextState(context, entry, control, state, StateNode(texts, state))) return false;
  return true;
}

bool CQzWSkynXml::AddFillState(const Context& context, const CQzWSkynXmlControlSkyn& entry,
                               CQzWSkynElementUserControl* control, int32_t state, const CQzWSkynXmlFillState* node,
                               const ImageStrip& strip) {
  CQzWSkynElement* fill = nullptr;
  // The append runs only when the making succeeded. Success with a null fill is allowed and adds
  // the state as an empty one.
  return MakeStateFill(context, entry, state, node, strip, &fill) && AppendFillState(context, control, state, fill);
}

// There are three outcomes: true with a fill, true with the fill left null (an empty state), and
// false, which fails the whole control. The frame is built before the mode is chosen, so its
// problems are reported even for a state that then fails.
bool CQzWSkynXml::MakeStateFill(const Context& context, const CQzWSkynXmlControlSkyn& entry, int32_t state,
                                const CQzWSkynXmlFillState* node, const ImageStrip& strip, CQzWSkynElement** fill) {
  const CQzWSkynXmlFillState& defaults = entry.fillStates.defaultState;
  const CQzWSkynXmlFillState* fallback = defaults.IsComplete() ? &defaults : nullptr;
  auto message = [&](const wchar_t* format) {
    CQzString text;
    text.Format(kMessageLength, format, state);
    SkinError(context, text);
  };
  // The lookup order is state, DEFAULT, entry, decided separately for each member. It must return
  // a reference, since the frame nodes below keep the addresses of the results.
  auto inherit = [&](auto member) -> const auto& { return skynxml::Inherit(member, node, fallback, entry); };
  const FrameNodes frameNodes{&inherit(&CQzWSkynXmlFillSkyn::offset),      &inherit(&CQzWSkynXmlFillSkyn::prefSize),
                              &inherit(&CQzWSkynXmlFillSkyn::borderRect),  &inherit(&CQzWSkynXmlFillSkyn::borderColor),
                              &inherit(&CQzWSkynXmlFillSkyn::borderColorEx),
                              &inherit(&CQzWSkynXmlFillSkyn::contentRect), &inherit(&CQzWSkynXmlFillSkyn::clipRect)};
  WSKYN_FILL_FRAME frame{};
  BuildFillFrame(context, frameNodes, &frame);
  std::wstring mode;
  // A state's unknown mode gives way to the DEFAULT's without a message: "Foo" over a DEFAULT of
  // "Color" makes a colour fill. The entry's own mode is never used here.
  if (node && NamesFillMode(node->mode))
    mode = node->mode;
  else if (fallback)
    mode = fallback->mode;
  // The DEFAULT's mode was copied unchecked, hence the second test. Without a DEFAULT, a state
  // with no mode at all becomes a variation of its strip row, while one with an unknown mode fails
  // the control.
  if (mode.empty() || !NamesFillMode(mode)) {
    // A state without a mode overrides its row of the image strip.
    if (node && node->mode.empty() && !fallback) return MakeImageRowFill(context, entry, StateNodes{node, nullptr}, strip, state, fill);
    message(L"Undefined Fill mode for fill state %d.");
    return false;
  }
  // The colour of a colour fill: the state's, else the DEFAULT's (never the entry's).
  auto stateColour = [&](WSKYN_COLOREX* colour) {
    // The first source giving either kind of colour is used alone, so a state's COLOR wins over
    // the DEFAULT's COLOREX and the two are not reported as a clash.
    for (const CQzWSkynXmlFillSkyn* source : {static_cast<const CQzWSkynXmlFillSkyn*>(node),
                                              static_cast<const CQzWSkynXmlFillSkyn*>(fallback)}) {
      if (!source || (!source->color.IsComplete() && !source->colorEx.IsComplete())) continue;
      if (source->color.IsComplete() && source->colorEx.IsComplete())
        message(L"Both <COLOR> and <COLOREX> are specified for fill state %d.");
      // COLOREX wins when both are given. The result of resolving is dropped on purpose of the
      // comma: a colour that is present but refused still counts as found, so the caller does not
      // report it as missing.
      if (source->colorEx.IsComplete()) return ResolveColorEx(context, source->colorEx, colour), true;
      WSKYN_COLOR single = Literal(0);
      ResolveColor(context, source->color, &single);
      *colour = WSkyn_SingleColourEx(single);
      return true;
    }
    return false;
  };
  HRESULT hr = S_OK;
  if (IsMode(mode, L"Color")) {
    WSKYN_COLOREX colour = WSkyn_SingleColourEx(Literal(0));
    if (!stateColour(&colour)) {
      message(L"Color fill requires <COLOR> or <COLOREX> for fill state %d.");
      message(L"Color Fill specified without <COLOR> specified for fill state %d.");
      return false;
    }
    hr = context.manager->CreateColorFill(fill, colour, frame);
    if (FAILED(hr)) message(L"Failed to create color fill for fill state %d.");
  } else if (IsMode(mode, L"Gradient")) {
    // The two colours are inherited separately, so COLOR1 may come from the state and COLOR2 from
    // the DEFAULT or the entry.
    const auto& color1 = inherit(&CQzWSkynXmlFillSkyn::color1);
    const auto& color2 = inherit(&CQzWSkynXmlFillSkyn::color2);
    if (!color1.IsComplete() || !color2.IsComplete()) {
      message(L"Gradient Fill specified without both <COLOR1> and <COLOR2> specified for fill state %d.");
      return false;
    }
    WSKYN_GRADIENT_FILL gradient{Literal(0), Literal(0), 0};
    // Unlike the colours, the gradient mode is not taken from the entry: it is the state's, else
    // the value held by the DEFAULT, else 0.
    if (node && node->gradientMode.IsComplete())
      gradient.mode = node->gradientMode.value;
    else if (fallback)
      gradient.mode = fallback->gradientMode.value;
    ResolveColor(context, color1, &gradient.first);
    ResolveColor(context, color2, &gradient.second);
    hr = context.manager->CreateGradientFill(fill, gradient, frame);
    if (FAILED(hr)) message(L"Failed to create gradient fill for fill state %d.");
  } else if (IsMode(mode, L"Theme")) {
    const auto& theme = inherit(&CQzWSkynXmlFillSkyn::theme);
    const auto& part = inherit(&CQzWSkynXmlFillSkyn::themePart);
    const auto& themeState = inherit(&CQzWSkynXmlFillSkyn::themeState);
    if (!theme.IsComplete() || !part.IsComplete() || !themeState.IsComplete()) {
      message(L"Theme fill specified without all of <THEME>, <THEME-PART>, and <THEME-STATE> for fill state %d.");
      return false;
    }
    // CreateThemeFill takes no frame, so only the offset and preferred size are carried over,
    // inside the record.
    WSKYN_THEME_FILL record{theme.value, part.value, themeState.value, 0, {0, 0}, {0, 0}};
    for (int i = 0; i < 2; ++i) {
      record.offset[i] = frame.offset[i];
      record.preferredSize[i] = frame.preferredSize[i];
    }
    hr = context.manager->CreateThemeFill(fill, record);
    if (FAILED(hr)) message(L"Failed to create theme fill for fill state %d.");
  } else if (IsMode(mode, L"Pattern")) {
    const auto& type = inherit(&CQzWSkynXmlFillSkyn::patternType);
    const auto& rop = inherit(&CQzWSkynXmlFillSkyn::patternMode);
    const auto& color1 = inherit(&CQzWSkynXmlFillSkyn::color1);
    const auto& color2 = inherit(&CQzWSkynXmlFillSkyn::color2);
    // A missing part returns true, unlike in the colour, gradient and theme branches, which fail
    // the control.
    if (!type.IsComplete() || !rop.IsComplete() || !color1.IsComplete() || !color2.IsComplete()) {
      // The state stays empty; the control goes on.
      message(L"Pattern fill requires <PATTERN-TYPE>, <PATTERN-MODE>, <COLOR1> and <COLOR2> for fill state %d.");
      return true;
    }
    // The brush origin is optional, and each axis falls back to 0 on its own.
    const auto& x = inherit(&CQzWSkynXmlFillSkyn::brushOrgX);
    const auto& y = inherit(&CQzWSkynXmlFillSkyn::brushOrgY);
    WSKYN_COLOR a = Literal(0), b = Literal(0);
    ResolveColor(context, color1, &a);
    ResolveColor(context, color2, &b);
    const WSKYN_PATTERN_FILL pattern{type.value, rop.value, x.IsComplete() ? x.value : 0, y.IsComplete() ? y.value : 0,
                                     WSkyn_SingleColourEx(a), WSkyn_SingleColourEx(b)};
    hr = context.manager->CreatePatternFill(fill, pattern, frame);
    if (FAILED(hr)) message(L"Failed to create pattern fill for fill state %d.");
  } else if (IsMode(mode, L"Ellipse")) {
    WSKYN_COLOREX colour = WSkyn_SingleColourEx(Literal(0));
    if (!stateColour(&colour)) {
      message(L"Ellipse fill requires <COLOR> or <COLOREX> for fill state %d.");
      return false;
    }
    return MakeStateEllipse(context, entry, state, StateNodes{node, fallback}, colour, frame, fill);
  } else {
    // Only Image can arrive here, because NamesFillMode has already turned away unknown modes.
    return MakeStateImage(context, entry, state, StateNodes{node, fallback}, frame, fill);
  }
  // Covers the four modes made directly through the manager; a failed making has been reported
  // above and fails the control.
  return SUCCEEDED(hr);
}

// A state may end up without text and still be added: when neither it nor a DEFAULT exists, or
// when CreateText fails. The control fails only when ResolveTextSettings refuses the settings or
// the state cannot be added.
bool CQzWSkynXml::AddTextState(const Context& context, const CQzWSkynXmlControlSkyn& entry,
                               CQzWSkynElementUserControl* control, int32_t state, const CQzWSkynXmlTextState* node) {
  const CQzWSkynXmlTextState& defaults = entry.textStates.defaultState;
  const CQzWSkynXmlTextState* fallback = defaults.IsComplete() ? &defaults : nullptr;
  CQzWSkynElement* text = nullptr;
  CQzString message;
  if (node || fallback) {
    // Properties, colour and shadow each from the state when it gives them, else from the DEFAULT.
    auto pick = [&](auto given) {
      return node && given(*node) ? node : fallback && given(*fallback) ? fallback : nullptr;
    };
    const CQzWSkynXmlTextState* props = pick([](const CQzWSkynXmlTextState& s) { return s.textProps.IsComplete(); });
    // COLOR and COLOREX are picked as a pair from one source, so a state's COLOR beside a
    // DEFAULT's COLOREX does not count as a colour given twice.
    const CQzWSkynXmlTextState* colour = pick([](const CQzWSkynXmlTextState& s) {
      return s.color.IsComplete() || s.colorEx.IsComplete();
    });
    const CQzWSkynXmlTextState* shadow = pick([](const CQzWSkynXmlTextState& s) { return s.textShadow.IsComplete(); });
    const TextNodes nodes{colour ? &colour->color : nullptr, colour ? &colour->colorEx : nullptr,
                          props ? &props->textProps : nullptr, shadow ? &shadow->textShadow : nullptr};
    const TextMessages messages{L"Both <COLOR> and <COLOREX> are specified in text state.",
                                L"<SHADOW> specified with both <COLOR> and <COLOREX> child nodes in text state.",
                                false};
    WSKYN_TEXT_COLORS colours{};
    if (!ResolveTextSettings(context, nodes, messages, &colours)) return false;
    WSKYN_FONT_DEF font{};
    // The starting font is the one the manager gives for this control and state; it is used
    // unchanged when no FONT applies.
    context.manager->GetControlStateFont(entry.name.c_str(), state, &font);
    // A state's own FONT (else its DEFAULT's) changes the fields it names.
    const CQzWSkynXmlTextState* ownFont = pick([](const CQzWSkynXmlTextState& s) { return s.font.IsComplete(); });
    if (ownFont) {
      // The font is turned into a description with every field set, so a FONT that names only a
      // weight keeps the height and face name. If the starting font cannot be resolved the
      // description is empty, and only the FONT's own settings remain.
      WSKYN_FONT_DESC desc = FontValueToDesc(context.manager, font);
      ResolveFont(context.manager, ownFont->font, context.log, &desc, &context, entry.name);
      font = FontDescToValue(context.manager, desc);
    }
    if (FAILED(context.manager->CreateText(&text, colours, font))) {
      message.Format(kMessageLength, L"Failed to create text state for state %d.", state);
      SkinError(context, message);
      // Null makes the call below add the state without text, so a text that cannot be made does
      // not cost the whole control.
      text = nullptr;
    }
  }
  if (FAILED(control->AddTextState(state, static_cast<CQzWSkynElementText*>(text)))) {
    message.Format(kMessageLength, L"Failed to add text state for state %d.", state);
    SkinError(context, message);
    return false;
  }
  return true;
}
