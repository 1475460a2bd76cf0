#include "skins/skynxmlapply.h"

#include <memory>
#include <new>

#include "framework/errorlog.h"
#include "kernel/vocabulary/results.h"
#include "skins/imagerefs.h"
#include "skins/skinimagefills.h"
#include "skins/skinsource.h"
#include "skins/skynxmlhelpers.h"
#include "skins/wskynmanager.h"

namespace {

using skynxml::AnyDialogUnits;
using skynxml::Dimension;
using skynxml::EncodeRect;
using skynxml::kInvisibleBorderColourId;
using skynxml::kMessageLength;
using skynxml::Literal;

constexpr int kLoadMessageLength = 260;
constexpr size_t kMaxNameLength = 259;
constexpr const wchar_t kDescriptionFile[] = L"Skyns.xml";
constexpr uint32_t kMagenta = 0xFFFF00FFu;  // alpha, red, green, blue
// Every edge and the centre stretched: a Fill entry's image without EXPAND.
constexpr uint32_t kDefaultFillExpand = 0x11111111u;

uint32_t WordOf(const WSKYN_COLORVALUE& v) {
  return (static_cast<uint32_t>(v.alpha) << 24) | (static_cast<uint32_t>(v.red) << 16) |
         (static_cast<uint32_t>(v.green) << 8) | v.blue;
}

WSKYN_COLORVALUE ValueOf(uint32_t word) {
  return WSKYN_COLORVALUE{static_cast<BYTE>(word), static_cast<BYTE>(word >> 8), static_cast<BYTE>(word >> 16),
                          static_cast<BYTE>(word >> 24)};
}

// A colour whose text was refused (and reported as it was read) changes no
// element: the entry ends rather than drawing with the node's empty colour.
bool Refused(const CQzWSkynXmlColorEx& pair) { return pair.color1.IsRejected() || pair.color2.IsRejected(); }

}  // namespace

void CQzWSkynXml::Report(CQzErrorLog* log, const wchar_t* format, const std::wstring& name, const wchar_t* message) {
  if (!log) return;
  CQzString text;
  text.Format(kMessageLength, format, name.c_str(), message);
  log->Add(QZERRORLOG_ERROR, 0, text, 0, 0, TRUE);
}

void CQzWSkynXml::SkinError(const Context& context, const wchar_t* message) {
  Report(context.log, L"Skin '%s' : %s", context.entry ? context.entry->name : std::wstring(), message);
}

HRESULT CQzWSkynXml::FindNamedColor(const wchar_t* name, WSKYN_COLORVALUE* colour) const {
  if (!name) return QZSKYN_E_NOELEMENT;
  for (const NamedColour& entry : namedColours_) {
    if (lstrcmpiW(entry.name.c_str(), name) == 0) {
      if (colour) *colour = entry.colour;
      return S_OK;
    }
  }
  return QZSKYN_E_NOELEMENT;
}

// Load and pass ------------------------------------------------------------------

HRESULT CQzWSkynXml::Load(IQzWSkynManagerXMLI* manager, const CQzWSkynSkinSource* source, CQzErrorLog* log) {
  if (!manager || !source) return E_POINTER;
  namedColours_.clear();
  macroFonts_.clear();
  std::unique_ptr<CQzWSkynXmlRootNode> root(new (std::nothrow) CQzWSkynXmlRootNode());
  if (!root) return E_OUTOFMEMORY;
  std::vector<uint8_t> bytes;
  HRESULT hr = source->ReadFile(kDescriptionFile, &bytes);
  if (SUCCEEDED(hr)) {
    // The system's XML reader is a COM object: a thread without COM gets it for the read.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
      CQzXMLParser parser;
      hr = bytes.empty() ? QZ_E_MALFORMED
                         : parser.ParseMemory(bytes.data(), static_cast<DWORD>(bytes.size()), root.get(), log);
    }
    if (SUCCEEDED(com)) CoUninitialize();
  }
  if (FAILED(hr)) {
    if (log) {
      CQzString text;
      text.Format(kLoadMessageLength, L"Unable to load XML for Skins (Error code: 0x%.8lX)",
                  static_cast<unsigned long>(hr));
      log->Add(QZERRORLOG_ERROR, 0, text, 0, 0, TRUE);
    }
    return hr;
  }
  return Apply(manager, root.get(), source, log);
}

HRESULT CQzWSkynXml::Apply(IQzWSkynManagerXMLI* manager, CQzWSkynXmlRootNode* root, const CQzWSkynSkinSource* source,
                           CQzErrorLog* log) {
  if (!manager || !root) return E_POINTER;
  for (int i = 0; i < root->colors.ItemCount(); ++i) AddNamedColor(manager, *root->colors.GetItem(i), log);
  for (int i = 0; i < root->fonts.ItemCount(); ++i) AddMacroFont(manager, *root->fonts.GetItem(i), log);
  for (int t = 0; t < WSKYN_XML_TYPE_COUNT; ++t) {
    const auto type = static_cast<WSKYN_XML_TYPE>(t);
    for (int i = 0; i < root->skyns.Count(type); ++i) {
      const Context context{manager, source, log, root->skyns.Item(type, i)};
      switch (type) {
        case WSKYN_XML_METRIC: ApplyMetric(context); break;
        case WSKYN_XML_FILL: ApplyFill(context); break;
        case WSKYN_XML_TEXT: ApplyText(context); break;
        case WSKYN_XML_IMAGE: ApplyImage(context); break;
        case WSKYN_XML_IMAGESET: ApplyImageSet(context); break;
        case WSKYN_XML_IMAGESET_TRISTATE: ApplyImageSetTristate(context); break;
        case WSKYN_XML_ANIMATION: ApplyAnimation(context); break;
        case WSKYN_XML_COLOR: ApplyColor(context); break;
        case WSKYN_XML_CONTROL: ApplyControl(context); break;
        case WSKYN_XML_BITMAPSTYLE: ApplyBitmapStyle(context); break;
        default: break;
      }
    }
  }
  return S_OK;
}


// Named colours ------------------------------------------------------------------

bool CQzWSkynXml::ResolveListColor(CQzErrorLog* log, const CQzWSkynXmlColorDef& item,
                                   const CQzWSkynXmlNode_Color& node, WSKYN_COLORVALUE* out) {
  const WSKYN_XML_COLOUR& c = node.value;
  if (!c.reference.empty()) {
    if (FAILED(FindNamedColor(c.reference.c_str(), out))) {
      Report(log, L"Color '%s' : %s", item.name, L"<REF1> specified but referenced color not found");
      return false;
    }
    return true;
  }
  if (c.systemIndex >= 0) {
    const COLORREF s = GetSysColor(c.systemIndex);
    *out = WSKYN_COLORVALUE{GetBValue(s), GetGValue(s), GetRValue(s), 255};
    return true;
  }
  *out = WSKYN_COLORVALUE{c.blue, c.green, c.red, c.alpha};
  return true;
}

void CQzWSkynXml::AddNamedColor(IQzWSkynManagerXMLI* manager, const CQzWSkynXmlColorDef& item, CQzErrorLog* log) {
  const wchar_t* kFormat = L"Color '%s' : %s";
  if (item.name.empty() || item.name.size() > kMaxNameLength) {
    Report(log, kFormat, item.name, L"Given color name is invalid.");
    return;
  }
  if (manager->FindElementId(item.name.c_str(), WSKYN_KIND_COLOR) != -1) {
    CQzString text;
    text.Format(kMessageLength, L"Given color name is reserved: '%s'.", item.name.c_str());
    Report(log, kFormat, item.name, text);
    return;
  }
  WSKYN_COLORVALUE colour{0, 0, 0, 0};
  if (item.blend.IsComplete()) {
    if (item.color.IsComplete()) Report(log, kFormat, item.name, L"<BLEND> specified but <COLOR> is also specified.");
    if (item.color1.IsComplete() && item.color2.IsComplete()) {
      WSKYN_COLORVALUE c1 = ValueOf(kMagenta), c2 = ValueOf(kMagenta);
      ResolveListColor(log, item, item.color1, &c1);
      ResolveListColor(log, item, item.color2, &c2);
      colour = ValueOf(WSkyn_BlendColours(WordOf(c1), WordOf(c2), static_cast<float>(item.blend.value)));
    } else {
      Report(log, kFormat, item.name, L"<BLEND> specified without both <COLOR1> and <COLOR2> specified.");
    }
  } else {
    if (item.color1.IsComplete() || item.color2.IsComplete())
      Report(log, kFormat, item.name,
             L"<COLOREX> does not specify <BLEND>, yet has <COLOR1>, and/or <COLOR2> specified.");
    if (item.color.IsComplete()) {
      ResolveListColor(log, item, item.color, &colour);
    } else {
      Report(log, kFormat, item.name, L"<BLEND> not specified and <COLOR> not specified.");
    }
  }
  if (SUCCEEDED(FindNamedColor(item.name.c_str(), nullptr))) {
    Report(log, kFormat, item.name, L"Unable to add SKYN-COLOR.");
    return;
  }
  try {
    namedColours_.push_back(NamedColour{item.name, colour});
  } catch (...) {
    Report(log, kFormat, item.name, L"Unable to add SKYN-COLOR.");
  }
}

// Colours of the entries -----------------------------------------------------------

bool CQzWSkynXml::ResolveColor(const Context& context, const CQzWSkynXmlNode_Color& node, WSKYN_COLOR* out) {
  const WSKYN_XML_COLOUR& c = node.value;
  if (!c.reference.empty()) {
    WSKYN_COLORVALUE named{};
    if (SUCCEEDED(FindNamedColor(c.reference.c_str(), &named))) {
      *out = Literal(WordOf(named));
      return true;
    }
    const int32_t id = context.manager->FindElementId(c.reference.c_str(), WSKYN_KIND_COLOR);
    if (id != -1) {
      *out = WSKYN_COLOR{WSKYN_COLOR_ELEMENT, static_cast<uint32_t>(id), 1.0f};
      return true;
    }
    CQzString text;
    text.Format(kMessageLength, L"Color with given name not found: '%s'.", c.reference.c_str());
    SkinError(context, text);
    return false;
  }
  if (c.systemIndex >= 0) {
    *out = WSKYN_COLOR{WSKYN_COLOR_SYSTEM, static_cast<uint32_t>(c.systemIndex), c.alpha / 255.0f};
    return true;
  }
  *out = Literal(WordOf(WSKYN_COLORVALUE{c.blue, c.green, c.red, c.alpha}));
  return true;
}

bool CQzWSkynXml::ResolveColorEx(const Context& context, const CQzWSkynXmlColorEx& node, WSKYN_COLOREX* out) {
  if (!node.blend.IsComplete() || !node.color1.IsComplete() || !node.color2.IsComplete()) {
    SkinError(context, L"<COLOREX> requires <BLEND>, <COLOR1> and <COLOR2> to be specified.");
    return false;
  }
  WSKYN_COLOREX result{Literal(kMagenta), Literal(kMagenta), static_cast<float>(node.blend.value)};
  ResolveColor(context, node.color1, &result.a);
  ResolveColor(context, node.color2, &result.b);
  *out = result;
  return true;
}

// Metric and colour entries ----------------------------------------------------------

void CQzWSkynXml::ApplyMetric(const Context& context) {
  const auto& entry = *static_cast<const CQzWSkynXmlMetricSkyn*>(context.entry);
  int32_t axis = 0;
  if (FAILED(context.manager->GetMetricAxis(entry.name.c_str(), &axis))) {
    SkinError(context, L"Metric with given name not found.");
    return;
  }
  if (entry.dialogUnits && axis == 0) {
    SkinError(context, L"Dialog units are not supported by the given metric.");
    return;
  }
  CQzWSkynElement* metric = nullptr;
  if (FAILED(context.manager->CreateMetric(&metric, Dimension(entry.value, entry.dialogUnits), axis))) {
    SkinError(context, L"Unable to create metric.");
    return;
  }
  if (FAILED(context.manager->SetElement(entry.name.c_str(), WSKYN_KIND_METRIC, metric))) {
    SkinError(context, L"Unable to set metric.");
    delete metric;
  }
}

void CQzWSkynXml::ApplyColor(const Context& context) {
  const auto& entry = *static_cast<const CQzWSkynXmlColorSkyn*>(context.entry);
  WSKYN_COLOREX value = WSkyn_SingleColourEx(Literal(0));
  if (entry.colorEx.IsComplete()) {
    if (Refused(entry.colorEx) || !ResolveColorEx(context, entry.colorEx, &value)) return;
  } else if (entry.color.IsComplete()) {
    if (entry.color.IsRejected()) return;
    WSKYN_COLOR single = Literal(0);
    ResolveColor(context, entry.color, &single);
    value = WSkyn_SingleColourEx(single);
  } else {
    SkinError(context, L"Color is specified and requires <COLOR> or <COLOREX>.");
    return;
  }
  CQzWSkynElement* colour = nullptr;
  if (FAILED(context.manager->CreateColor(&colour, value))) {
    SkinError(context, L"Unable to create color.");
    return;
  }
  if (FAILED(context.manager->SetElement(entry.name.c_str(), WSKYN_KIND_COLOR, colour))) {
    SkinError(context, L"Unable to set color.");
    delete colour;
  }
}

// Fills ---------------------------------------------------------------------------------

void CQzWSkynXml::BuildFillFrame(const Context& context, const CQzWSkynXmlFillSkyn& fill, WSKYN_FILL_FRAME* frame) {
  const FrameNodes nodes{&fill.offset,        &fill.prefSize,    &fill.borderRect, &fill.borderColor,
                         &fill.borderColorEx, &fill.contentRect, &fill.clipRect};
  BuildFillFrame(context, nodes, frame);
}

void CQzWSkynXml::BuildFillFrame(const Context& context, const FrameNodes& fill, WSKYN_FILL_FRAME* frame) {
  *frame = WSKYN_FILL_FRAME{};
  if (fill.offset->IsComplete()) {
    for (int i = 0; i < 2; ++i) frame->offset[i] = Dimension(fill.offset->value[i], fill.offset->dialogUnits[i]);
  }
  if (fill.prefSize->IsComplete()) {
    for (int i = 0; i < 2; ++i)
      frame->preferredSize[i] = Dimension(fill.prefSize->value[i], fill.prefSize->dialogUnits[i]);
  }
  if (fill.borderRect->IsComplete()) {
    WSKYN_COLOREX colour =
        WSkyn_SingleColourEx(WSKYN_COLOR{WSKYN_COLOR_ELEMENT, kInvisibleBorderColourId, 0.0f});
    if (fill.borderColor->IsComplete()) {
      if (fill.borderColorEx->IsComplete())
        SkinError(context, L"Both <BORDER-COLOR> and <BORDER-COLOREX> are specified.");
      WSKYN_COLOR single = Literal(0);
      ResolveColor(context, *fill.borderColor, &single);
      colour = WSkyn_SingleColourEx(single);
    } else if (fill.borderColorEx->IsComplete()) {
      ResolveColorEx(context, *fill.borderColorEx, &colour);
    }
    if (AnyDialogUnits(*fill.borderRect))
      SkinError(context, L"One or more dimensions in <BORDER-RECT> is using dialog units.");
    frame->border.colour = colour;
    for (int i = 0; i < 4; ++i) frame->border.widths[i] = fill.borderRect->value[i];
  }
  if (fill.contentRect->IsComplete()) EncodeRect(*fill.contentRect, frame->contentRect);
  if (fill.clipRect->IsComplete()) EncodeRect(*fill.clipRect, frame->clipRect);
}

void CQzWSkynXml::SetFill(const Context& context, const std::wstring& name, CQzWSkynElement* fill,
                          const wchar_t* failure) {
  if (FAILED(context.manager->SetElement(name.c_str(), WSKYN_KIND_FILL, fill))) {
    SkinError(context, failure);
    delete fill;
  }
}

bool CQzWSkynXml::ResolveFillColour(const Context& context, const CQzWSkynXmlNode_Color& color,
                                    const CQzWSkynXmlColorEx& colorEx, const wchar_t* both, WSKYN_COLOREX* out) {
  if (colorEx.IsComplete()) {
    if (color.IsComplete()) SkinError(context, both);
    if (Refused(colorEx)) return false;
    ResolveColorEx(context, colorEx, out);
    return true;
  }
  if (color.IsRejected()) return false;
  WSKYN_COLOR single = Literal(0);
  ResolveColor(context, color, &single);
  *out = WSkyn_SingleColourEx(single);
  return true;
}

void CQzWSkynXml::ReadSubRect(const Context& context, const CQzWSkynXmlNode_Rect& node, int32_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = 0;
  if (!node.IsComplete()) return;
  if (AnyDialogUnits(node)) SkinError(context, L"One or more dimensions in <SUB-RECT> is using dialog units.");
  const int32_t* r = node.value;
  if (r[0] >= r[2] || r[1] >= r[3]) SkinError(context, L"<SUB-RECT> specifies an empty rectangle.");
  for (int i = 0; i < 4; ++i) out[i] = r[i] * 2;
}

HRESULT CQzWSkynXml::ReadImageFillSettings(const Context& context, const CQzWSkynXmlImageFillSkyn& node,
                                           WSKYN_IMAGE_FILL* out) {
  *out = WSKYN_IMAGE_FILL{};
  out->expand = kDefaultFillExpand;
  if (!node.fileName.IsComplete()) {
    SkinError(context, L"Image Fill specified without <FILENAME> specified.");
    return E_INVALIDARG;
  }
  out->image.fileName = node.fileName.value.c_str();
  ReadSubRect(context, node.subRect, out->image.subRect);
  if (node.expand.IsComplete()) out->expand = node.expand.value;
  if (node.edgeRect.IsComplete()) {
    if (AnyDialogUnits(node.edgeRect))
      SkinError(context, L"One or more dimensions in <EDGE-RECT> is using dialog units.");
    for (int i = 0; i < 4; ++i) out->edgeRect[i] = node.edgeRect.value[i] * 2;
  }
  ResolveImageFx(context, node.imageFx, &out->image.fx);
  return S_OK;
}

bool CQzWSkynXml::CreateImageFill(const Context& context, const WSKYN_IMAGE_FILL& image, const WSKYN_FILL_FRAME& frame,
                                  CQzWSkynElement** out) {
  CQzWSkynElement* fill = nullptr;
  const HRESULT hr = context.manager->CreateImageFill(&fill, image, frame, context.source);
  if (FAILED(hr) || !fill) {
    if (hr != QZSKYN_E_BADIMAGE && hr != E_OUTOFMEMORY && hr != E_INVALIDARG) {
      CQzString text;
      text.Format(kMessageLength, L"Unable to open file: %s.", image.image.fileName);
      SkinError(context, text);
    } else {
      SkinError(context, L"Failed to create image fill.");
    }
    return false;
  }
  if (!static_cast<CQzWSkynElementImageFill*>(fill)->IsImageValid()) {
    CQzString text;
    text.Format(kMessageLength, L"Invalid <SUB-RECT> specified for image file: %s.", image.image.fileName);
    SkinError(context, text);
    delete fill;
    return false;
  }
  *out = fill;
  return true;
}

CQzWSkynElement* CQzWSkynXml::MakeColorFill(const Context& context, const CQzWSkynXmlFillSkyn& entry,
                                            const WSKYN_FILL_FRAME& frame) {
  WSKYN_COLOREX colour = WSkyn_SingleColourEx(Literal(0));
  if (!entry.colorEx.IsComplete() && !entry.color.IsComplete()) {
    SkinError(context, L"Color Fill requires <COLOR> or <COLOREX>.");
    SkinError(context, L"Color fill requires <COLOR> or <COLOREX>.");
    return nullptr;
  }
  if (!ResolveFillColour(context, entry.color, entry.colorEx, L"Both <COLOR> and <COLOREX> are specified.", &colour))
    return nullptr;
  CQzWSkynElement* fill = nullptr;
  const HRESULT hr = context.manager->CreateColorFill(&fill, colour, frame);
  return MadeFill(context, hr, fill, L"Failed to create color fill.");
}

CQzWSkynElement* CQzWSkynXml::MakeGradientFill(const Context& context, const CQzWSkynXmlFillSkyn& entry,
                                               const WSKYN_FILL_FRAME& frame) {
  if (!entry.color1.IsComplete() || !entry.color2.IsComplete()) {
    SkinError(context, L"Gradient Fill specified without both <COLOR1> and <COLOR2> specified.");
    return nullptr;
  }
  WSKYN_GRADIENT_FILL gradient{Literal(0), Literal(0), entry.gradientMode.value};
  ResolveColor(context, entry.color1, &gradient.first);
  ResolveColor(context, entry.color2, &gradient.second);
  CQzWSkynElement* fill = nullptr;
  const HRESULT hr = context.manager->CreateGradientFill(&fill, gradient, frame);
  return MadeFill(context, hr, fill, L"Failed to create gradient fill.");
}

// A theme fill draws itself whole: the frame is not used.
CQzWSkynElement* CQzWSkynXml::MakeThemeFill(const Context& context, const CQzWSkynXmlFillSkyn& entry,
                                            const WSKYN_FILL_FRAME&) {
  if (!entry.theme.IsComplete() || !entry.themePart.IsComplete() || !entry.themeState.IsComplete()) {
    SkinError(context, L"Theme Fill specified without all of <THEME>, <THEME-PART>, and <THEME-STATE> specified.");
    return nullptr;
  }
  WSKYN_THEME_FILL theme{entry.theme.value, entry.themePart.value, entry.themeState.value, 0, {0, 0}, {0, 0}};
  if (entry.offset.IsComplete()) {
    for (int i = 0; i < 2; ++i) theme.offset[i] = Dimension(entry.offset.value[i], entry.offset.dialogUnits[i]);
  }
  if (entry.prefSize.IsComplete()) {
    for (int i = 0; i < 2; ++i)
      theme.preferredSize[i] = Dimension(entry.prefSize.value[i], entry.prefSize.dialogUnits[i]);
  }
  CQzWSkynElement* fill = nullptr;
  const HRESULT hr = context.manager->CreateThemeFill(&fill, theme);
  return MadeFill(context, hr, fill, L"Failed to create theme fill.");
}

CQzWSkynElement* CQzWSkynXml::MakePatternFill(const Context& context, const CQzWSkynXmlFillSkyn& entry,
                                              const WSKYN_FILL_FRAME& frame) {
  if (!entry.patternType.IsComplete() || !entry.patternMode.IsComplete() || !entry.color1.IsComplete() ||
      !entry.color2.IsComplete()) {
    SkinError(context, L"Pattern fill requires <PATTERN-TYPE>, <PATTERN-MODE>, <COLOR1> and <COLOR2>.");
    return nullptr;
  }
  WSKYN_PATTERN_FILL pattern{entry.patternType.value, entry.patternMode.value,
                             entry.brushOrgX.IsComplete() ? entry.brushOrgX.value : 0,
                             entry.brushOrgY.IsComplete() ? entry.brushOrgY.value : 0,
                             WSkyn_SingleColourEx(Literal(0)), WSkyn_SingleColourEx(Literal(0))};
  WSKYN_COLOR a = Literal(0), b = Literal(0);
  ResolveColor(context, entry.color1, &a);
  ResolveColor(context, entry.color2, &b);
  pattern.a = WSkyn_SingleColourEx(a);
  pattern.b = WSkyn_SingleColourEx(b);
  CQzWSkynElement* fill = nullptr;
  const HRESULT hr = context.manager->CreatePatternFill(&fill, pattern, frame);
  return MadeFill(context, hr, fill, L"Failed to create pattern fill.");
}

// An ellipse keeps its own content rectangle, size and offset: the frame is not used.
CQzWSkynElement* CQzWSkynXml::MakeEllipseFill(const Context& context, const CQzWSkynXmlFillSkyn& entry,
                                              const WSKYN_FILL_FRAME&) {
  const double thickness = entry.borderThickness.IsComplete() ? entry.borderThickness.value : 0;
  if (thickness < 0) {
    SkinError(context, L"Invalid <BORDER-THICKNESS>.");
    return nullptr;
  }
  if (!entry.color.IsComplete() && !entry.colorEx.IsComplete()) {
    SkinError(context, L"Ellipse fill requires <COLOR> or <COLOREX>.");
    return nullptr;
  }
  const bool border = entry.borderColor.IsComplete() || entry.borderColorEx.IsComplete();
  if (thickness > 0 && !border) {
    SkinError(context, L"Ellipse fill requires <BORDER-COLOR> or <BORDER-COLOREX>.");
    return nullptr;
  }
  if (thickness == 0 && border)
    SkinError(context, L"<BORDER-THICKNESS> is zero (no border), but <BORDER-COLOR> or <BORDER-COLOREX> is specified.");
  WSKYN_ELLIPSE_FILL ellipse{static_cast<float>(thickness), WSkyn_SingleColourEx(Literal(0)),
                             WSkyn_SingleColourEx(Literal(0)), {0, 0, 0, 0}, {0, 0}, {0, 0}};
  if (!ResolveFillColour(context, entry.color, entry.colorEx, L"Both <COLOR> and <COLOREX> are specified.",
                         &ellipse.fill))
    return nullptr;
  if (thickness > 0 && !ResolveFillColour(context, entry.borderColor, entry.borderColorEx,
                                          L"Both <BORDER-COLOR> and <BORDER-COLOREX> are specified.", &ellipse.border))
    return nullptr;
  if (entry.contentRect.IsComplete()) EncodeRect(entry.contentRect, ellipse.contentRect);
  for (int i = 0; i < 2; ++i) {
    if (entry.prefSize.IsComplete())
      ellipse.preferredSize[i] = Dimension(entry.prefSize.value[i], entry.prefSize.dialogUnits[i]);
    if (entry.offset.IsComplete()) ellipse.offset[i] = Dimension(entry.offset.value[i], entry.offset.dialogUnits[i]);
  }
  CQzWSkynElement* fill = nullptr;
  const HRESULT hr = context.manager->CreateEllipseFill(&fill, ellipse);
  return MadeFill(context, hr, fill, L"Failed to create ellipse fill.");
}

CQzWSkynElement* CQzWSkynXml::MakeImageFill(const Context& context, const CQzWSkynXmlFillSkyn& entry,
                                            const WSKYN_FILL_FRAME& frame) {
  WSKYN_IMAGE_FILL image{};
  if (FAILED(ReadImageFillSettings(context, entry, &image))) {
    SkinError(context, L"Failed to read image fill settings");
    return nullptr;
  }
  CQzWSkynElement* fill = nullptr;
  return CreateImageFill(context, image, frame, &fill) ? fill : nullptr;
}

CQzWSkynElement* CQzWSkynXml::MadeFill(const Context& context, HRESULT hr, CQzWSkynElement* fill,
                                       const wchar_t* failure) {
  if (SUCCEEDED(hr)) return fill;
  SkinError(context, failure);
  return nullptr;
}

// A fill entry's MODE picks its maker; a made fill is set under the entry's
// name, a fill not made was reported by its maker.
void CQzWSkynXml::ApplyFill(const Context& context) {
  using Maker = CQzWSkynElement* (CQzWSkynXml::*)(const Context&, const CQzWSkynXmlFillSkyn&, const WSKYN_FILL_FRAME&);
  struct Mode {
    const wchar_t* name;
    Maker make;
    const wchar_t* setFailure;
  };
  static const Mode kModes[] = {
      {L"Color", &CQzWSkynXml::MakeColorFill, L"Unable to set color fill."},
      {L"Gradient", &CQzWSkynXml::MakeGradientFill, L"Unable to set gradient fill."},
      {L"Theme", &CQzWSkynXml::MakeThemeFill, L"Unable to set theme fill."},
      {L"Pattern", &CQzWSkynXml::MakePatternFill, L"Unable to set pattern fill."},
      {L"Ellipse", &CQzWSkynXml::MakeEllipseFill, L"Unable to set ellipse fill."},
      {L"Image", &CQzWSkynXml::MakeImageFill, L"Unable to set image fill."},
  };
  const auto& entry = *static_cast<const CQzWSkynXmlFillSkyn*>(context.entry);
  WSKYN_FILL_FRAME frame{};
  BuildFillFrame(context, entry, &frame);
  for (const Mode& mode : kModes) {
    if (lstrcmpiW(entry.mode.c_str(), mode.name) != 0) continue;
    if (CQzWSkynElement* fill = (this->*mode.make)(context, entry, frame))
      SetFill(context, entry.name, fill, mode.setFailure);
    return;
  }
  CQzString text;
  text.Format(kMessageLength, L"Unexpected Fill mode: '%s'.", entry.mode.c_str());
  SkinError(context, text);
}

// Images ---------------------------------------------------------------------------------

void CQzWSkynXml::ResolveImageFx(const Context& context, const CQzWSkynXmlImageFX& node, WSKYN_IMAGE_FX* fx) {
  *fx = WSKYN_IMAGE_FX{0, 0.0f, 1.0f, 1.0f, 0};
  if (!node.IsComplete() || !node.preset.IsComplete()) return;
  const CQzWSkynXmlImageFXPreset& preset = node.preset;
  if (preset.color.IsComplete() && preset.colorEx.IsComplete())
    SkinError(context, L"Both <COLOR> and <COLOREX> are specified within <IMAGE-FX>.");
  auto is = [&](const wchar_t* name) { return lstrcmpiW(preset.type.c_str(), name) == 0; };
  const bool anyChild = preset.hsl.IsComplete() || preset.color.IsComplete() || preset.colorEx.IsComplete();
  const bool colourGiven = preset.color.IsComplete() || preset.colorEx.IsComplete();
  auto colour = [&]() {
    WSKYN_COLOREX pair = WSkyn_SingleColourEx(Literal(0));
    if (preset.color.IsComplete()) {
      WSKYN_COLOR single = Literal(0);
      ResolveColor(context, preset.color, &single);
      pair = WSkyn_SingleColourEx(single);
    } else if (preset.colorEx.IsComplete()) {
      ResolveColorEx(context, preset.colorEx, &pair);
    }
    // The effect keeps the literal word; system and element colours are read now.
    WSKYN_COLOR_PAIR evaluated = WSkyn_PairOfColourEx(pair);
    return WSkyn_EvaluateColourPair(&evaluated, nullptr);
  };
  auto takeHsl = [&]() {
    fx->hue = preset.hsl.value[0];
    fx->saturation = preset.hsl.value[1];
    fx->lightness = preset.hsl.value[2];
  };
  if (is(L"Hot") || is(L"Disabled")) {
    fx->preset = is(L"Hot") ? 1 : 2;
    if (anyChild)
      SkinError(context, fx->preset == 1 ? L"Image FX Preset type of 'Hot' does not use <HSL>, <COLOR> nor <COLOREX>."
                                         : L"Image FX Preset type of 'Disabled' does not use <HSL>, <COLOR> nor <COLOREX>.");
  } else if (is(L"ShiftHue")) {
    fx->preset = 3;
    if (!preset.hsl.IsComplete() || !colourGiven) {
      SkinError(context, L"Image FX Preset type of 'ShiftHue' requires <HSL> and one of <COLOR> or <COLOREX>.");
      return;
    }
    takeHsl();
    fx->colour = colour();
  } else if (is(L"SetHue")) {
    fx->preset = 4;
    if (!colourGiven) SkinError(context, L"Image FX Preset type of 'SetHue' requries one of <COLOR> or <COLOREX>.");
    else fx->colour = colour();
    if (preset.hsl.IsComplete()) takeHsl();
  } else if (is(L"Colorize")) {
    fx->preset = 5;
    if (!colourGiven) SkinError(context, L"Image FX Preset type of 'Colorize' requires one of <COLOR> or <COLOREX>.");
    else fx->colour = colour();
    if (preset.hsl.IsComplete()) SkinError(context, L"Image FX Preset type of 'Colorize' does not use <HSL>.");
  } else {
    CQzString text;
    text.Format(kMessageLength, L"Unexpected Image FX Preset type: '%s'.", preset.type.c_str());
    SkinError(context, text);
  }
}

void CQzWSkynXml::ApplyImage(const Context& context) {
  const auto& entry = *static_cast<const CQzWSkynXmlImageSkyn*>(context.entry);
  if (!entry.fileName.IsComplete()) {
    SkinError(context, L"Image requires <FILENAME>.");
    return;
  }
  WSKYN_IMAGE_REF_DEF definition{};
  definition.fileName = entry.fileName.value.c_str();
  ReadSubRect(context, entry.subRect, definition.subRect);
  ResolveImageFx(context, entry.imageFx, &definition.fx);
  CQzWSkynElement* image = nullptr;
  const HRESULT hr = context.manager->CreateImage(&image, definition, context.source);
  if (FAILED(hr) || !image) {
    if (hr != QZSKYN_E_BADIMAGE && hr != E_OUTOFMEMORY && hr != E_INVALIDARG) {
      CQzString text;
      text.Format(kMessageLength, L"Unable to open file: %s.", definition.fileName);
      SkinError(context, text);
    } else {
      SkinError(context, L"Unable to create image.");
    }
    return;
  }
  static_cast<CQzWSkynElementImage*>(image)->SetSmooth(entry.bicubic.IsComplete() && entry.bicubic.value);
  CQzWSkynImageRef* ref = static_cast<CQzWSkynElementImage*>(image)->ImageRef();
  if (!ref || !ref->IsSubRectValid()) {
    CQzString text;
    text.Format(kMessageLength, L"Invalid <SUB-RECT> specified for image file: %s.", definition.fileName);
    SkinError(context, text);
    delete image;
    return;
  }
  if (FAILED(context.manager->SetElement(entry.name.c_str(), WSKYN_KIND_IMAGE, image))) {
    SkinError(context, L"Unable to set image.");
    delete image;
  }
}

HRESULT WSkyn_LoadDescription(IQzWSkynManagerXMLI* manager, const CQzWSkynSkinSource* source, CQzErrorLog* log) {
  CQzWSkynXml reader;
  return reader.Load(manager, source, log);
}
