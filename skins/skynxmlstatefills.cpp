// The ellipse, image and image-strip fills of a control's states: each child from
// the state, else its list's DEFAULT, else the entry (the image's file and
// the ellipse's border colour only from the state or the DEFAULT).
#include "framework/errorlog.h"
#include "kernel/vocabulary/results.h"
#include "skins/skinimagefills.h"
#include "skins/skynxmlapply.h"
#include "skins/skynxmlhelpers.h"
#include "skins/wskynmanager.h"

namespace {

using skynxml::AnyDialogUnits;
using skynxml::kMessageLength;
using skynxml::Literal;

// Every edge and the centre stretched: an image state without EXPAND.
constexpr uint32_t kDefaultStateExpand = 0x11111111u;

// True if either form of border colour is present; a null node gives none, so callers can pass an
// absent state or DEFAULT directly.
bool GivesBorderColour(const CQzWSkynXmlFillSkyn* node) {
  return node && (node->borderColor.IsComplete() || node->borderColorEx.IsComplete());
}

}  // namespace

// The common last step of MakeStateImage and MakeImageRowFill. It returns true with a fill the
// caller now holds, or false with the error reported and the fill set to null, so a caller need
// not clean up after a failure.
bool CQzWSkynXml::CreateStateImage(const Context& context, const WSKYN_IMAGE_FILL& image, const WSKYN_FILL_FRAME& frame,
                                   int32_t state, const StateImageMessages& messages, CQzWSkynElement** fill) {
  CQzString text;
  const HRESULT hr = context.manager->CreateImageFill(fill, image, frame, context.source);
  if (FAILED(hr) || !*fill) {
    // The two messages take different arguments: cannotOpen is formatted with the file name and
    // then the state, notMade with the state alone. Format strings passed in must keep to that.
    if (hr != QZSKYN_E_BADIMAGE && hr != E_OUTOFMEMORY && hr != E_INVALIDARG)
      text.Format(kMessageLength, messages.cannotOpen, image.image.fileName, state);
    else
      text.Format(kMessageLength, messages.notMade, state);
    SkinError(context, text);
    *fill = nullptr;
    return false;
  }
  // Whether the sub-rectangle fits is known only once the image has been made. Callers that leave
  // checkFit off skip this test and get the fill as created.
  if (messages.checkFit && !static_cast<CQzWSkynElementImageFill*>(*fill)->IsImageValid()) {
    text.Format(kMessageLength, L"Invalid <SUB-RECT> specified for image file: %s for state %d.", image.image.fileName,
                state);
    SkinError(context, text);
    delete *fill;
    *fill = nullptr;
    return false;
  }
  return true;
}

// Hands a finished fill to the control under its state number. The cast is unchecked, so the
// element passed in must really be a fill.
bool CQzWSkynXml::AppendFillState(const Context& context, CQzWSkynElementUserControl* control, int32_t state,
                                  CQzWSkynElement* fill) {
  if (SUCCEEDED(control->AddFillState(state, static_cast<CQzWSkynElementFill*>(fill)))) return true;
  CQzString text;
  text.Format(kMessageLength, L"Failed to add fill state for state %d.", state);
  SkinError(context, text);
  return false;
}

// A true result does not promise a fill: a negative thickness is reported and returns true with
// the fill untouched. False means only that the manager failed to create the ellipse. The caller
// should start with a null fill and test it afterwards.
bool CQzWSkynXml::MakeStateEllipse(const Context& context, const CQzWSkynXmlControlSkyn& entry, int32_t state,
                                   const StateNodes& nodes, const WSKYN_COLOREX& colour, const WSKYN_FILL_FRAME& frame,
                                   CQzWSkynElement** fill) {
  auto message = [&](const wchar_t* format) {
    CQzString text;
    text.Format(kMessageLength, format, state);
    SkinError(context, text);
  };
  // Thickness may come from the entry as well, unlike the border colour chosen below.
  const auto& thicknessNode = skynxml::Inherit(&CQzWSkynXmlFillSkyn::borderThickness, nodes.node, nodes.fallback, entry);
  const double thickness = thicknessNode.IsComplete() ? thicknessNode.value : 0;
  if (thickness < 0) {
    message(L"Invalid <BORDER-THICKNESS> for fill state %d.");
    return true;
  }
  WSKYN_ELLIPSE_FILL ellipse{static_cast<float>(thickness), colour, WSkyn_SingleColourEx(Literal(0)), {}, {}, {}};
  // One node supplies the colour in both its forms. If the state has BORDER-COLOR and the DEFAULT
  // has BORDER-COLOREX, the state's plain colour is used and the two are not mixed.
  const CQzWSkynXmlFillSkyn* border = GivesBorderColour(nodes.node)       ? nodes.node
                                      : GivesBorderColour(nodes.fallback) ? nodes.fallback
                                                                          : nullptr;
  if (thickness > 0) {
    // Reported, but not fatal: the ellipse is still made, with the literal colour 0 it was
    // initialised with.
    if (!border) {
      message(L"Ellipse fill requires <BORDER-COLOR> or <BORDER-COLOREX> for fill state %d.");
    } else if (border->borderColorEx.IsComplete()) {
      // Giving both forms is reported, and BORDER-COLOREX wins.
      if (border->borderColor.IsComplete())
        message(L"Both <BORDER-COLOR> and <BORDER-COLOREX> are specified for fill state %d.");
      ResolveColorEx(context, border->borderColorEx, &ellipse.border);
    } else {
      WSKYN_COLOR single = Literal(0);
      ResolveColor(context, border->borderColor, &single);
      ellipse.border = WSkyn_SingleColourEx(single);
    }
  } else if (GivesBorderColour(nodes.node)) {
    message(L"<BORDER-THICKNESS> is zero (no border), but <BORDER-COLOR> or <BORDER-COLOREX> is specified for fill "
            L"state %d.");
  }
  // The frame's content rectangle, preferred size and offset already are in the form the ellipse
  // takes, so they are copied without conversion.
  for (int i = 0; i < 4; ++i) ellipse.contentRect[i] = frame.contentRect[i];
  for (int i = 0; i < 2; ++i) {
    ellipse.preferredSize[i] = frame.preferredSize[i];
    ellipse.offset[i] = frame.offset[i];
  }
  if (FAILED(context.manager->CreateEllipseFill(fill, ellipse))) {
    message(L"Failed to create ellipse fill for fill state %d.");
    return false;
  }
  return true;
}

// As with the ellipse, true can come back without a fill: a missing file name is reported and
// leaves the fill untouched. False comes only from CreateStateImage.
bool CQzWSkynXml::MakeStateImage(const Context& context, const CQzWSkynXmlControlSkyn& entry, int32_t state,
                                 const StateNodes& nodes, const WSKYN_FILL_FRAME& frame, CQzWSkynElement** fill) {
  auto message = [&](const wchar_t* format) {
    CQzString text;
    text.Format(kMessageLength, format, state);
    SkinError(context, text);
  };
  // The explicit reference return type matters: it yields the node itself, where plain deduction
  // would return a copy.
  auto inherit = [&](auto member) -> const auto& {
    return skynxml::Inherit(member, nodes.node, nodes.fallback, entry);
  };
  // The entry is left out on purpose of the lookup: a FILENAME on the entry itself is what
  // ReadImageStrip reads as the picture of an image strip.
  const CQzWSkynXmlFillState* file = nodes.node && nodes.node->fileName.IsComplete()           ? nodes.node
                                     : nodes.fallback && nodes.fallback->fileName.IsComplete() ? nodes.fallback
                                                                                              : nullptr;
  if (!file) {
    message(L"Image Fill specified without <FILENAME> specified for fill state %d.");
    return true;
  }
  WSKYN_IMAGE_FILL image{};
  image.image.fileName = file->fileName.value.c_str();
  image.expand = kDefaultStateExpand;
  const CQzWSkynXmlNode_Rect& sub = inherit(&CQzWSkynXmlFillSkyn::subRect);
  if (sub.IsComplete()) {
    if (AnyDialogUnits(sub)) message(L"One or more dimensions in <SUB-RECT> is using dialog units for fill state %d.");
    // An empty rectangle is reported here and still passed on; the checkFit test after creation
    // decides whether the fill is kept.
    if (sub.value[0] >= sub.value[2] || sub.value[1] >= sub.value[3])
      message(L"<SUB-RECT> specifies an empty rectangle for fill state %d.");
    // Doubling encodes the value as pixels, so 10 becomes 20. The dialog-unit flag is reported
    // above but does not change the word.
    for (int i = 0; i < 4; ++i) image.image.subRect[i] = sub.value[i] * 2;
  }
  const CQzWSkynXmlExpand& expand = inherit(&CQzWSkynXmlFillSkyn::expand);
  if (expand.IsComplete()) image.expand = expand.value;
  const CQzWSkynXmlNode_Rect& edges = inherit(&CQzWSkynXmlFillSkyn::edgeRect);
  if (edges.IsComplete()) {
    if (AnyDialogUnits(edges)) message(L"One or more dimensions in <EDGE-RECT> is using dialog units for fill state %d.");
    for (int i = 0; i < 4; ++i) image.edgeRect[i] = edges.value[i] * 2;
  }
  ResolveImageFx(context, inherit(&CQzWSkynXmlFillSkyn::imageFx), &image.image.fx);
  // The last member turns on the sub-rectangle check in CreateStateImage.
  const StateImageMessages messages{L"Unable to open file '%s' for fill state %d.",
                                    L"Failed to create image fill for fill state %d.", true};
  return CreateStateImage(context, image, frame, state, messages, fill);
}

// ---- image strips ----

namespace {

// Every edge and the centre stretched: a strip's rows without EXPAND.
constexpr uint32_t kDefaultRowExpand = 0x11111u;
// Upper limit for an IMAGE-COUNT given without a sub-rectangle; a count calculated from a
// sub-rectangle is not held to it.
constexpr int32_t kMostStripImages = 100;

}  // namespace

// Gives the rectangle of one state's row in plain pixels. States count from 0 or 1 depending on
// stateZero: with top 0, row height 20 and stateZero false, state 1 covers 0 to 20 and state 3
// covers 40 to 60. The state is not checked against the count.
RECT CQzWSkynXml::ImageStrip::Row(int32_t state) const {
  const int32_t index = stateZero ? state : state - 1;
  const LONG top = rect.top + rowHeight * index;
  return RECT{rect.left, top, rect.right, top + rowHeight};
}

// Works out the rows of the entry's picture. The caller must set stateZero beforehand, because the
// final count depends on it. True with count 0 means the entry has no strip; false means an error
// was reported, and the count is then still 0 because it is written last.
bool CQzWSkynXml::ReadImageStrip(const Context& context, const CQzWSkynXmlControlSkyn& entry, ImageStrip* strip) {
  strip->count = 0;
  if (!entry.fileName.IsComplete()) return true;
  CQzString text;
  // A strip already supplies the picture for its states, so a DEFAULT in the state list is refused
  // as a conflict.
  if (entry.fillStates.defaultState.IsComplete()) {
    SkinError(context, L"Both <FILENAME> and <DEFAULT> (under <FILL-STATE-LIST>) are specified.");
    return false;
  }
  if (!entry.rowHeight.IsComplete()) {
    SkinError(context, L"A control with <FILENAME> requires <ROW-HEIGHT>.");
    return false;
  }
  const int32_t row = entry.rowHeight.value;
  // A row height below 1 cuts no rows, with or without a sub-rectangle.
  if (row < 1 && (entry.subRect.IsComplete() || entry.imageCount.IsComplete())) {
    SkinError(context, L"Invalid <ROW-HEIGHT> specified.");
    return false;
  }
  int32_t count = 0;
  if (entry.subRect.IsComplete()) {
    const int32_t* r = entry.subRect.value;
    if (AnyDialogUnits(entry.subRect)) SkinError(context, L"One or more dimensions in <SUB-RECT> is using dialog units.");
    if (r[0] >= r[2] || r[1] >= r[3]) SkinError(context, L"<SUB-RECT> specifies an empty rectangle.");
    const int32_t height = r[3] - r[1];
    // The earlier check ensures a row height of at least 1 here, so the division is defined. A
    // height of 60 with rows of 20 gives 3 images; with rows of 25 a remainder of 10 is left and
    // the entry is refused.
    if (height % row != 0) {
      text.Format(kMessageLength, L"Height of <SUB-RECT> rectangle (%d) is not a multiple of <ROW-HEIGHT> (%d).",
                  height, row);
      SkinError(context, text);
      return false;
    }
    count = height / row;
    // With a sub-rectangle the count is calculated, so IMAGE-COUNT is optional and serves only as
    // a cross-check.
    if (entry.imageCount.IsComplete() && entry.imageCount.value != count) {
      text.Format(kMessageLength,
                  L"Specified <IMAGE-COUNT> (%d) does not match calculated image (%d) count from <SUB-RECT> and "
                  L"<ROW-HEIGHT>.",
                  entry.imageCount.value, count);
      SkinError(context, text);
      return false;
    }
    // Kept in plain pixels; MakeImageRowFill doubles the values when it encodes the row.
    strip->rect = RECT{r[0], r[1], r[2], r[3]};
  } else if (entry.imageCount.IsComplete()) {
    count = entry.imageCount.value;
    if (count < 1 || count > kMostStripImages) {
      SkinError(context, L"Invalid <IMAGE-COUNT> specified.");
      return false;
    }
    // Only the height is known in this case. Left and right both stay 0, so the rows cut from this
    // rectangle have no width of their own.
    strip->rect = RECT{0, 0, 0, count * row};
  } else {
    SkinError(context, L"A control with <FILENAME> requires <IMAGE-COUNT> and/or <SUB-RECT>.");
    return false;
  }
  strip->rowHeight = row;
  // The count is one past the highest state number, not the number of images. Three images serve
  // states 0 to 2 and give 3 with stateZero, or states 1 to 3 and give 4 without it.
  strip->count = strip->stateZero ? count : count + 1;
  return true;
}

// Makes the fill for one row of the strip, with the state's, the DEFAULT's or the entry's children
// laid over it. File and effects come from the entry and the strip alone. Needs a strip that
// ReadImageStrip has filled.
bool CQzWSkynXml::MakeImageRowFill(const Context& context, const CQzWSkynXmlControlSkyn& entry,
                                   const StateNodes& nodes, const ImageStrip& strip, int32_t state,
                                   CQzWSkynElement** fill) {
  auto message = [&](const wchar_t* format) {
    CQzString text;
    text.Format(kMessageLength, format, state);
    SkinError(context, text);
  };
  // A count of 0 is how ReadImageStrip says there is no strip, so there is no row to cut.
  if (strip.count <= 0 || !entry.fileName.IsComplete()) {
    message(L"Failed to create fill state for state %d.");
    return false;
  }
  auto inherit = [&](auto member) -> const auto& {
    return skynxml::Inherit(member, nodes.node, nodes.fallback, entry);
  };
  const RECT row = strip.Row(state);
  WSKYN_IMAGE_FILL image{};
  image.image.fileName = entry.fileName.value.c_str();
  image.image.fx = strip.fx;
  const LONG rowWords[4] = {row.left, row.top, row.right, row.bottom};
  for (int i = 0; i < 4; ++i) image.image.subRect[i] = rowWords[i] * 2;
  const CQzWSkynXmlExpand& expand = inherit(&CQzWSkynXmlFillSkyn::expand);
  // The expansion is settled per state, so one state can stretch its row differently from the
  // others.
  image.expand = expand.IsComplete() ? expand.value : kDefaultRowExpand;
  const CQzWSkynXmlNode_Rect& edges = inherit(&CQzWSkynXmlFillSkyn::edgeRect);
  if (edges.IsComplete()) {
    if (AnyDialogUnits(edges)) message(L"One or more dimensions in <EDGE-RECT> is using dialog units for state %d.");
    for (int i = 0; i < 4; ++i) image.edgeRect[i] = edges.value[i] * 2;
  }
  // These are addresses of nodes inside the state, the DEFAULT or the entry, valid because the
  // lambda returns references; they must outlive the BuildFillFrame call.
  const FrameNodes frameNodes{&inherit(&CQzWSkynXmlFillSkyn::offset),      &inherit(&CQzWSkynXmlFillSkyn::prefSize),
                              &inherit(&CQzWSkynXmlFillSkyn::borderRect),  &inherit(&CQzWSkynXmlFillSkyn::borderColor),
                              &inherit(&CQzWSkynXmlFillSkyn::borderColorEx),
                              &inherit(&CQzWSkynXmlFillSkyn::contentRect), &inherit(&CQzWSkynXmlFillSkyn::clipRect)};
  WSKYN_FILL_FRAME frame{};
  BuildFillFrame(context, frameNodes, &frame);
  // Without a preferred size the row's own size serves, encoded as pixels: a row 20 high gives 40.
  // This has to follow BuildFillFrame, which fills the same frame.
  if (!frameNodes.prefSize->IsComplete()) {
    frame.preferredSize[0] = (row.right - row.left) * 2;
    frame.preferredSize[1] = strip.rowHeight * 2;
  }
  // A row the state overrides must lie in the picture; the strip's own rows are not checked.
  const StateImageMessages messages{L"Unable to open file '%s' for state %d.", L"Failed to create fill state for state %d.",
                                    nodes.node != nullptr};
  return CreateStateImage(context, image, frame, state, messages, fill);
}

// Adds a state that has no node of its own. With both nodes null the children come from the entry,
// and the fit check is off. The && keeps a fill that could not be made from being appended to the
// control.
bool CQzWSkynXml::AddImageRowState(const Context& context, const CQzWSkynXmlControlSkyn& entry,
                                   CQzWSkynElementUserControl* control, const ImageStrip& strip, int32_t state) {
  CQzWSkynElement* fill = nullptr;
  return MakeImageRowFill(context, entry, StateNodes{nullptr, nullptr}, strip, state, &fill) &&
         AppendFillState(context, control, state, fill);
}
