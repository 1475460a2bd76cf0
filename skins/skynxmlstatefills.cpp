// The ellipse and image fills of a control's fill states: each child from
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

bool GivesBorderColour(const CQzWSkynXmlFillSkyn* node) {
  return node && (node->borderColor.IsComplete() || node->borderColorEx.IsComplete());
}

}  // namespace

bool CQzWSkynXml::MakeStateEllipse(const Context& context, const CQzWSkynXmlControlSkyn& entry, int32_t state,
                                   const StateNodes& nodes, const WSKYN_COLOREX& colour, const WSKYN_FILL_FRAME& frame,
                                   CQzWSkynElement** fill) {
  auto message = [&](const wchar_t* format) {
    CQzString text;
    text.Format(kMessageLength, format, state);
    SkinError(context, text);
  };
  const auto& thicknessNode = skynxml::Inherit(&CQzWSkynXmlFillSkyn::borderThickness, nodes.node, nodes.fallback, entry);
  const double thickness = thicknessNode.IsComplete() ? thicknessNode.value : 0;
  if (thickness < 0) {
    message(L"Invalid <BORDER-THICKNESS> for fill state %d.");
    return true;
  }
  WSKYN_ELLIPSE_FILL ellipse{static_cast<float>(thickness), colour, WSkyn_SingleColourEx(Literal(0)), {}, {}, {}};
  const CQzWSkynXmlFillSkyn* border = GivesBorderColour(nodes.node)       ? nodes.node
                                      : GivesBorderColour(nodes.fallback) ? nodes.fallback
                                                                          : nullptr;
  if (thickness > 0) {
    if (!border) {
      message(L"Ellipse fill requires <BORDER-COLOR> or <BORDER-COLOREX> for fill state %d.");
    } else if (border->borderColorEx.IsComplete()) {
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

bool CQzWSkynXml::MakeStateImage(const Context& context, const CQzWSkynXmlControlSkyn& entry, int32_t state,
                                 const StateNodes& nodes, const WSKYN_FILL_FRAME& frame, CQzWSkynElement** fill) {
  auto message = [&](const wchar_t* format) {
    CQzString text;
    text.Format(kMessageLength, format, state);
    SkinError(context, text);
  };
  auto inherit = [&](auto member) -> const auto& {
    return skynxml::Inherit(member, nodes.node, nodes.fallback, entry);
  };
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
    if (sub.value[0] >= sub.value[2] || sub.value[1] >= sub.value[3])
      message(L"<SUB-RECT> specifies an empty rectangle for fill state %d.");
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
  CQzString text;
  const HRESULT hr = context.manager->CreateImageFill(fill, image, frame, context.source);
  if (FAILED(hr) || !*fill) {
    if (hr != QZSKYN_E_BADIMAGE && hr != E_OUTOFMEMORY && hr != E_INVALIDARG) {
      text.Format(kMessageLength, L"Unable to open file '%s' for fill state %d.", image.image.fileName, state);
      SkinError(context, text);
    } else {
      message(L"Failed to create image fill for fill state %d.");
    }
    *fill = nullptr;
    return false;
  }
  if (!static_cast<CQzWSkynElementImageFill*>(*fill)->IsImageValid()) {
    text.Format(kMessageLength, L"Invalid <SUB-RECT> specified for image file: %s for state %d.", image.image.fileName,
                state);
    SkinError(context, text);
    delete *fill;
    *fill = nullptr;
    return false;
  }
  return true;
}
