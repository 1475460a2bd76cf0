#include "skins/xml/skynxmlnodes.h"

#include <new>

bool SkynXml_Attribute(ISAXAttributes* attributes, const wchar_t* name, std::wstring* value) {
  value->clear();
  if (!attributes) return false;
  const wchar_t* text = nullptr;
  int length = 0;
  if (FAILED(attributes->getValueFromName(L"", 0, name, lstrlenW(name), &text, &length)) || !text) return false;
  value->assign(text, static_cast<size_t>(length > 0 ? length : 0));
  return true;
}

namespace {

void ReadInt(ISAXAttributes* attributes, const wchar_t* name, int32_t* value) {
  std::wstring text;
  *value = -1;
  if (SkynXml_Attribute(attributes, name, &text)) {
    int32_t v = 0;
    if (SUCCEEDED(SkynXml_ParseInteger(StrSpan(text.c_str()), &v))) *value = v;
  }
}

}  // namespace

// Value nodes ------------------------------------------------------------------

HRESULT CQzWSkynXmlValueNode::OnStartElement(ISAXAttributes* attributes) {
  text_.clear();
  rejected_ = false;
  return CQzXMLNode::OnStartElement(attributes);
}

HRESULT CQzWSkynXmlValueNode::OnCharacters(CQzXMLParser* parser, const StrSpan& text) {
  parser_ = parser;
  if (!text.IsEmpty()) text_.append(text.text, static_cast<size_t>(text.Count()));
  return S_OK;
}

HRESULT CQzWSkynXmlValueNode::OnEndElement() {
  const StrSpan value = StrSpan(text_.c_str()).TrimLeading();
  rejected_ = !value.IsEmpty() && FAILED(ParseValue(value));
  if (rejected_ && parser_ && parser_->ErrorLog()) {
    CQzString message;
    message.Format(2600, L"Unexpected value for <%s> node: '%s'", m_name, value.text);
    parser_->ReportError(message);
  }
  text_.clear();
  return CQzXMLNode::OnEndElement();
}

HRESULT CQzWSkynXmlNode_String::OnStartElement(ISAXAttributes* attributes) {
  value.clear();
  return CQzXMLNode::OnStartElement(attributes);
}

HRESULT CQzWSkynXmlNode_String::OnCharacters(CQzXMLParser*, const StrSpan& text) {
  if (!text.IsEmpty()) value.append(text.text, static_cast<size_t>(text.Count()));
  return S_OK;
}

HRESULT CQzWSkynXmlKeyword::ParseValue(const StrSpan& text) {
  value = SkynXml_Keyword(table_, text);
  return S_OK;
}

HRESULT CQzWSkynXmlFlags::ParseValue(const StrSpan& text) {
  value = SkynXml_Flags(table_, text);
  return S_OK;
}

// Composites -------------------------------------------------------------------

CQzXMLNode* CQzWSkynXmlComposite::GetChild(int index) {
  return index >= 0 && index < GetChildCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

void CQzWSkynXmlComposite::Add(CQzXMLNode* child, const wchar_t* name) {
  child->SetName(name);
  children_.push_back(child);
}

CQzWSkynInfo::CQzWSkynInfo() {
  Add(&name, L"NAME");
  Add(&description, L"DESCRIPTION");
  Add(&preview, L"PREVIEW");
}

CQzWSkynXmlColorEx::CQzWSkynXmlColorEx() {
  Add(&color1, L"COLOR1");
  Add(&color2, L"COLOR2");
  Add(&blend, L"BLEND");
}

CQzWSkynXmlColorDef::CQzWSkynXmlColorDef() {
  Add(&color, L"COLOR");
  Add(&color1, L"COLOR1");
  Add(&color2, L"COLOR2");
  Add(&blend, L"BLEND");
}

HRESULT CQzWSkynXmlColorDef::ExchangeAttributes(ISAXAttributes* attributes, CQzString*) {
  SkynXml_Attribute(attributes, L"name", &name);
  return S_OK;
}

CQzWSkynXmlFont::CQzWSkynXmlFont() {
  Add(&stockFont, L"STOCK-FONT");
  Add(&base, L"BASE");
  Add(&macro, L"MACRO");
  Add(&face, L"FACE");
  Add(&size, L"SIZE");
  Add(&style, L"STYLE");
}

HRESULT CQzWSkynXmlFont::ExchangeAttributes(ISAXAttributes* attributes, CQzString*) {
  SkynXml_Attribute(attributes, L"name", &name);
  return S_OK;
}

CQzWSkynXmlTextShadow::CQzWSkynXmlTextShadow() {
  Add(&color, L"COLOR");
  Add(&colorEx, L"COLOREX");
  Add(&xOffset, L"XOFFSET");
  Add(&yOffset, L"YOFFSET");
}

CQzWSkynXmlImageFXPreset::CQzWSkynXmlImageFXPreset() {
  Add(&hsl, L"HSL");
  Add(&color, L"COLOR");
  Add(&colorEx, L"COLOREX");
}

HRESULT CQzWSkynXmlImageFXPreset::ExchangeAttributes(ISAXAttributes* attributes, CQzString*) {
  SkynXml_Attribute(attributes, L"type", &type);
  return S_OK;
}

CQzWSkynXmlImageFX::CQzWSkynXmlImageFX() { Add(&preset, L"PRESET"); }

CQzWSkynXmlTextState::CQzWSkynXmlTextState() {
  Add(&color, L"COLOR");
  Add(&colorEx, L"COLOREX");
  Add(&textProps, L"TEXT-PROPS");
  Add(&textShadow, L"TEXT-SHADOW");
  Add(&font, L"FONT");
}

HRESULT CQzWSkynXmlTextState::ExchangeAttributes(ISAXAttributes* attributes, CQzString*) {
  ReadInt(attributes, L"id", &id);
  return S_OK;
}

HRESULT CQzWSkynXmlSkynBase::ExchangeAttributes(ISAXAttributes* attributes, CQzString*) {
  SkynXml_Attribute(attributes, L"mode", &mode);
  SkynXml_Attribute(attributes, L"name", &name);
  return S_OK;
}

HRESULT CQzWSkynXmlMetricSkyn::ExchangeAttributes(ISAXAttributes* attributes, CQzString* text) {
  if (attributes) {
    value = 0;
    dialogUnits = 0;
    std::wstring v;
    if (SkynXml_Attribute(attributes, L"value", &v)) SkynXml_ParseMetricValue(StrSpan(v.c_str()), &value, &dialogUnits);
  }
  return CQzWSkynXmlSkynBase::ExchangeAttributes(attributes, text);
}

CQzWSkynXmlColorSkyn::CQzWSkynXmlColorSkyn() {
  Add(&color, L"COLOR");
  Add(&color1, L"COLOR1");
  Add(&color2, L"COLOR2");
  Add(&colorEx, L"COLOREX");
}

CQzWSkynXmlTextSkyn::CQzWSkynXmlTextSkyn() {
  Add(&color, L"COLOR");
  Add(&color1, L"COLOR1");
  Add(&color2, L"COLOR2");
  Add(&colorEx, L"COLOREX");
  Add(&textProps, L"TEXT-PROPS");
  Add(&textShadow, L"TEXT-SHADOW");
  Add(&font, L"FONT");
}

CQzWSkynXmlImageSkyn::CQzWSkynXmlImageSkyn() {
  Add(&imageFx, L"IMAGE-FX");
  Add(&fileName, L"FILENAME");
  Add(&subRect, L"SUB-RECT");
  Add(&bicubic, L"BICUBIC");
}

CQzWSkynXmlImageSetSkyn::CQzWSkynXmlImageSetSkyn() {
  Add(&itemWidth, L"ITEM-WIDTH");
  Add(&imageFx, L"IMAGE-FX");
  Add(&fileName, L"FILENAME");
  Add(&subRect, L"SUB-RECT");
  Add(&bicubic, L"BICUBIC");
}

CQzWSkynXmlAnimationSkyn::CQzWSkynXmlAnimationSkyn() {
  Add(&frameRate, L"FRAME-RATE");
  Add(&frameStart, L"FRAME-START");
  Add(&frameCount, L"FRAME-COUNT");
}

CQzWSkynXmlImageFillSkyn::CQzWSkynXmlImageFillSkyn() {
  Add(&edgeRect, L"EDGE-RECT");
  Add(&imageFx, L"IMAGE-FX");
  Add(&expand, L"EXPAND");
  Add(&fileName, L"FILENAME");
  Add(&subRect, L"SUB-RECT");
}

CQzWSkynXmlFillSkyn::CQzWSkynXmlFillSkyn() {
  Add(&color, L"COLOR");
  Add(&color1, L"COLOR1");
  Add(&color2, L"COLOR2");
  Add(&colorEx, L"COLOREX");
  Add(&offset, L"OFFSET");
  Add(&prefSize, L"PREF-SIZE");
  Add(&borderRect, L"BORDER-RECT");
  Add(&borderColor, L"BORDER-COLOR");
  Add(&borderColorEx, L"BORDER-COLOREX");
  Add(&theme, L"THEME");
  Add(&themePart, L"THEME-PART");
  Add(&themeState, L"THEME-STATE");
  Add(&gradientMode, L"GRADIENT-MODE");
  Add(&patternType, L"PATTERN-TYPE");
  Add(&patternMode, L"PATTERN-MODE");
  Add(&brushOrgX, L"BRUSH-ORG-X");
  Add(&brushOrgY, L"BRUSH-ORG-Y");
  Add(&borderThickness, L"BORDER-THICKNESS");
  Add(&control, L"CONTROL");
  Add(&controlPart, L"CONTROL-PART");
  Add(&contentRect, L"CONTENT-RECT");
  Add(&clipRect, L"CLIP-RECT");
}

HRESULT CQzWSkynXmlFillState::ExchangeAttributes(ISAXAttributes* attributes, CQzString* text) {
  ReadInt(attributes, L"id", &id);
  return CQzWSkynXmlFillSkyn::ExchangeAttributes(attributes, text);
}

CQzWSkynXmlControlSkyn::CQzWSkynXmlControlSkyn() {
  Add(&rowHeight, L"ROW-HEIGHT");
  Add(&imageCount, L"IMAGE-COUNT");
  Add(&fillStates, L"FILL-STATE-LIST");
  Add(&textStates, L"TEXT-STATE-LIST");
}

CQzWSkynXmlBitmapStyleSkyn::CQzWSkynXmlBitmapStyleSkyn() {
  Add(&contentRect, L"CONTENT-RECT");
  Add(&minSize, L"MIN-SIZE");
  Add(&overlay, L"OVERLAY");
  Add(&mask, L"MASK");
}

CQzWSkynXmlRootNode::CQzWSkynXmlRootNode() {
  Add(&info, L"SKYN-INFO");
  Add(&colors, L"SKYN-COLOR-LIST");
  Add(&fonts, L"SKYN-FONT-LIST");
  Add(&skyns, L"SKYN-LIST");
}

// The SKYN entries ---------------------------------------------------------------

namespace {

struct SkynType {
  const wchar_t* type;
  WSKYN_XML_TYPE list;
};
constexpr SkynType kSkynTypes[] = {
    {L"Metric", WSKYN_XML_METRIC},       {L"Fill", WSKYN_XML_FILL},
    {L"Text", WSKYN_XML_TEXT},           {L"Image", WSKYN_XML_IMAGE},
    {L"ImageSet", WSKYN_XML_IMAGESET},   {L"ImageSetTristate", WSKYN_XML_IMAGESET_TRISTATE},
    {L"Animation", WSKYN_XML_ANIMATION}, {L"Color", WSKYN_XML_COLOR},
    {L"Control", WSKYN_XML_CONTROL},     {L"BitmapStyle", WSKYN_XML_BITMAPSTYLE},
};

std::unique_ptr<CQzWSkynXmlSkynBase> MakeSkyn(WSKYN_XML_TYPE type) {
  switch (type) {
    case WSKYN_XML_METRIC: return std::unique_ptr<CQzWSkynXmlSkynBase>(new (std::nothrow) CQzWSkynXmlMetricSkyn());
    case WSKYN_XML_FILL: return std::unique_ptr<CQzWSkynXmlSkynBase>(new (std::nothrow) CQzWSkynXmlFillSkyn());
    case WSKYN_XML_TEXT: return std::unique_ptr<CQzWSkynXmlSkynBase>(new (std::nothrow) CQzWSkynXmlTextSkyn());
    case WSKYN_XML_IMAGE: return std::unique_ptr<CQzWSkynXmlSkynBase>(new (std::nothrow) CQzWSkynXmlImageSkyn());
    case WSKYN_XML_IMAGESET:
    case WSKYN_XML_IMAGESET_TRISTATE:
      return std::unique_ptr<CQzWSkynXmlSkynBase>(new (std::nothrow) CQzWSkynXmlImageSetSkyn());
    case WSKYN_XML_ANIMATION:
      return std::unique_ptr<CQzWSkynXmlSkynBase>(new (std::nothrow) CQzWSkynXmlAnimationSkyn());
    case WSKYN_XML_COLOR: return std::unique_ptr<CQzWSkynXmlSkynBase>(new (std::nothrow) CQzWSkynXmlColorSkyn());
    case WSKYN_XML_CONTROL: return std::unique_ptr<CQzWSkynXmlSkynBase>(new (std::nothrow) CQzWSkynXmlControlSkyn());
    case WSKYN_XML_BITMAPSTYLE:
      return std::unique_ptr<CQzWSkynXmlSkynBase>(new (std::nothrow) CQzWSkynXmlBitmapStyleSkyn());
    default: return nullptr;
  }
}

}  // namespace

CQzXMLNode* CQzWSkynXmlSkynNodes::CreateChild(CQzXMLParser* parser, const StrSpan& name, ISAXAttributes* attributes) {
  if (!name.EqualsNoCase(L"SKYN")) return nullptr;
  if (!attributes) {
    if (parser) parser->ReportError(L"'type' attribute not found");
    return nullptr;
  }
  std::wstring type;
  SkynXml_Attribute(attributes, L"type", &type);
  if (type.empty()) {
    if (parser) parser->ReportError(L"Empty 'type' attribute");
    return nullptr;
  }
  for (const SkynType& t : kSkynTypes) {
    if (lstrcmpiW(type.c_str(), t.type) != 0) continue;
    std::unique_ptr<CQzWSkynXmlSkynBase> node = MakeSkyn(t.list);
    if (!node) return nullptr;
    try {
      lists_[t.list].push_back(std::move(node));
    } catch (...) {
      return nullptr;
    }
    return lists_[t.list].back().get();
  }
  if (parser) {
    CQzString message;
    message.Format(520, L"Unknown Fill mode: '%s'", type.c_str());
    parser->ReportError(message);
  }
  return nullptr;
}

CQzWSkynXmlSkynBase* CQzWSkynXmlSkynNodes::Item(WSKYN_XML_TYPE type, int index) const {
  if (type < 0 || type >= WSKYN_XML_TYPE_COUNT || index < 0 || index >= Count(type)) return nullptr;
  return lists_[type][static_cast<size_t>(index)].get();
}
