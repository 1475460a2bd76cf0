// The node tree a skin description ("Skyns.xml") is read into by the
// framework's XML reader: one node per element, value nodes that parse their
// text at the end tag (keeping their previous value and reporting the text
// when it does not parse), composites whose fixed children are members, and
// the lists whose items are made at every occurrence, in document order.
// A node counts as present (IsComplete) once its end tag has been read.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/xml.h"
#include "skins/xml/skynxmlvalues.h"

// The exact attribute of that name, false when the tag has none.
bool SkynXml_Attribute(ISAXAttributes* attributes, const wchar_t* name, std::wstring* value);

// Gathers the element's text; at the end tag the text (leading white space
// removed) is parsed unless it is empty, and a rejection is reported.
class CQzWSkynXmlValueNode : public CQzXMLNode {
 public:
  HRESULT OnStartElement(ISAXAttributes* attributes) override;
  HRESULT OnCharacters(CQzXMLParser* parser, const StrSpan& text) override;
  HRESULT OnEndElement() override;
  // The last text the element held was refused (the node kept its value).
  bool IsRejected() const { return rejected_; }

 private:
  std::wstring text_;
  CQzXMLParser* parser_ = nullptr;
  bool rejected_ = false;
};

class CQzWSkynXmlNode_String : public CQzXMLNode {
 public:
  HRESULT OnStartElement(ISAXAttributes* attributes) override;
  HRESULT OnCharacters(CQzXMLParser* parser, const StrSpan& text) override;
  std::wstring value;
};

class CQzWSkynXmlNode_Int : public CQzWSkynXmlValueNode {
 public:
  HRESULT ParseValue(const StrSpan& text) override { return SkynXml_ParseInteger(text, &value); }
  int32_t value = 0;
};

class CQzWSkynXmlNode_Number : public CQzWSkynXmlValueNode {
 public:
  HRESULT ParseValue(const StrSpan& text) override { return SkynXml_ParseNumber(text, &value); }
  double value = 0;
};

class CQzWSkynXmlNode_Bool : public CQzWSkynXmlValueNode {
 public:
  HRESULT ParseValue(const StrSpan& text) override { return SkynXml_ParseBool(text, &value); }
  int32_t value = 0;
};

class CQzWSkynXmlNode_Color : public CQzWSkynXmlValueNode {
 public:
  HRESULT ParseValue(const StrSpan& text) override { return SkynXml_ParseColour(text, &value); }
  WSKYN_XML_COLOUR value;
};

class CQzWSkynXmlNode_HSL : public CQzWSkynXmlValueNode {
 public:
  HRESULT ParseValue(const StrSpan& text) override { return SkynXml_ParseHsl(text, value); }
  float value[3] = {};
};

class CQzWSkynXmlNode_Point : public CQzWSkynXmlValueNode {
 public:
  HRESULT ParseValue(const StrSpan& text) override { return SkynXml_ParseCoordinates(text, 2, value, dialogUnits); }
  int32_t value[2] = {};  // x, y
  int32_t dialogUnits[2] = {};
};

class CQzWSkynXmlNode_Rect : public CQzWSkynXmlValueNode {
 public:
  HRESULT ParseValue(const StrSpan& text) override { return SkynXml_ParseCoordinates(text, 4, value, dialogUnits); }
  int32_t value[4] = {};  // left, top, right, bottom
  int32_t dialogUnits[4] = {};
};

class CQzWSkynXmlExpand : public CQzWSkynXmlValueNode {
 public:
  HRESULT ParseValue(const StrSpan& text) override { return SkynXml_ParseExpand(text, &value); }
  uint32_t value = 0;
};

// One keyword of its table; a text of no row stores 0.
class CQzWSkynXmlKeyword : public CQzWSkynXmlValueNode {
 public:
  CQzWSkynXmlKeyword(const WSKYN_XML_TABLE& table, int32_t initial) : table_(table), value(initial) {}
  HRESULT ParseValue(const StrSpan& text) override;

 private:
  const WSKYN_XML_TABLE& table_;

 public:
  int32_t value;
};

class CQzWSkynXmlFlags : public CQzWSkynXmlValueNode {
 public:
  explicit CQzWSkynXmlFlags(const WSKYN_XML_TABLE& table) : table_(table) {}
  HRESULT ParseValue(const StrSpan& text) override;

 private:
  const WSKYN_XML_TABLE& table_;

 public:
  uint32_t value = 0;
};

// Fixed children, looked up by name without regard to case.
class CQzWSkynXmlComposite : public CQzXMLNode {
 public:
  int GetChildCount() override { return static_cast<int>(children_.size()); }
  CQzXMLNode* GetChild(int index) override;

 protected:
  void Add(CQzXMLNode* child, const wchar_t* name);

 private:
  std::vector<CQzXMLNode*> children_;
};

class CQzWSkynInfo : public CQzWSkynXmlComposite {
 public:
  CQzWSkynInfo();
  CQzWSkynXmlNode_String name, description, preview;
};

class CQzWSkynXmlColorEx : public CQzWSkynXmlComposite {
 public:
  CQzWSkynXmlColorEx();
  CQzWSkynXmlNode_Color color1, color2;
  CQzWSkynXmlNode_Number blend;
};

class CQzWSkynXmlColorDef : public CQzWSkynXmlComposite {
 public:
  CQzWSkynXmlColorDef();
  HRESULT ExchangeAttributes(ISAXAttributes* attributes, CQzString* text) override;
  CQzWSkynXmlNode_Color color, color1, color2;
  CQzWSkynXmlNode_Number blend;
  std::wstring name;
};

class CQzWSkynXmlFont : public CQzWSkynXmlComposite {
 public:
  CQzWSkynXmlFont();
  HRESULT ExchangeAttributes(ISAXAttributes* attributes, CQzString* text) override;
  CQzWSkynXmlKeyword stockFont{kSkynStockFonts, 100};
  CQzWSkynXmlNode_String base, macro, face;
  CQzWSkynXmlNode_Int size;
  CQzWSkynXmlFlags style{kSkynFontStyles};
  std::wstring name;
};

class CQzWSkynXmlTextShadow : public CQzWSkynXmlComposite {
 public:
  CQzWSkynXmlTextShadow();
  CQzWSkynXmlNode_Color color;
  CQzWSkynXmlColorEx colorEx;
  CQzWSkynXmlNode_Int xOffset, yOffset;
};

class CQzWSkynXmlImageFXPreset : public CQzWSkynXmlComposite {
 public:
  CQzWSkynXmlImageFXPreset();
  HRESULT ExchangeAttributes(ISAXAttributes* attributes, CQzString* text) override;
  CQzWSkynXmlNode_HSL hsl;
  CQzWSkynXmlNode_Color color;
  CQzWSkynXmlColorEx colorEx;
  std::wstring type;
};

class CQzWSkynXmlImageFX : public CQzWSkynXmlComposite {
 public:
  CQzWSkynXmlImageFX();
  CQzWSkynXmlImageFXPreset preset;
};

class CQzWSkynXmlTextState : public CQzWSkynXmlComposite {
 public:
  CQzWSkynXmlTextState();
  HRESULT ExchangeAttributes(ISAXAttributes* attributes, CQzString* text) override;
  CQzWSkynXmlNode_Color color;
  CQzWSkynXmlColorEx colorEx;
  CQzWSkynXmlFlags textProps{kSkynTextProps};
  CQzWSkynXmlTextShadow textShadow;
  CQzWSkynXmlFont font;
  int32_t id = -1;
};

// A SKYN entry: its "mode" and "name".
class CQzWSkynXmlSkynBase : public CQzWSkynXmlComposite {
 public:
  HRESULT ExchangeAttributes(ISAXAttributes* attributes, CQzString* text) override;
  std::wstring mode, name;
};

class CQzWSkynXmlMetricSkyn : public CQzWSkynXmlSkynBase {
 public:
  HRESULT ExchangeAttributes(ISAXAttributes* attributes, CQzString* text) override;
  int32_t value = 0;
  int32_t dialogUnits = 0;
};

class CQzWSkynXmlColorSkyn : public CQzWSkynXmlSkynBase {
 public:
  CQzWSkynXmlColorSkyn();
  CQzWSkynXmlNode_Color color, color1, color2;
  CQzWSkynXmlColorEx colorEx;
};

class CQzWSkynXmlTextSkyn : public CQzWSkynXmlSkynBase {
 public:
  CQzWSkynXmlTextSkyn();
  CQzWSkynXmlNode_Color color, color1, color2;
  CQzWSkynXmlColorEx colorEx;
  CQzWSkynXmlFlags textProps{kSkynTextProps};
  CQzWSkynXmlTextShadow textShadow;
  CQzWSkynXmlFont font;
};

class CQzWSkynXmlImageSkyn : public CQzWSkynXmlSkynBase {
 public:
  CQzWSkynXmlImageSkyn();
  CQzWSkynXmlImageFX imageFx;
  CQzWSkynXmlNode_String fileName;
  CQzWSkynXmlNode_Rect subRect;
  CQzWSkynXmlNode_Bool bicubic;
};

class CQzWSkynXmlImageSetSkyn : public CQzWSkynXmlSkynBase {
 public:
  CQzWSkynXmlImageSetSkyn();
  CQzWSkynXmlNode_Int itemWidth;
  CQzWSkynXmlImageFX imageFx;
  CQzWSkynXmlNode_String fileName;
  CQzWSkynXmlNode_Rect subRect;
  CQzWSkynXmlNode_Bool bicubic;
};

class CQzWSkynXmlAnimationSkyn : public CQzWSkynXmlImageSetSkyn {
 public:
  CQzWSkynXmlAnimationSkyn();
  CQzWSkynXmlNode_Number frameRate;
  CQzWSkynXmlNode_Int frameStart, frameCount;
};

class CQzWSkynXmlImageFillSkyn : public CQzWSkynXmlSkynBase {
 public:
  CQzWSkynXmlImageFillSkyn();
  CQzWSkynXmlNode_Rect edgeRect;
  CQzWSkynXmlImageFX imageFx;
  CQzWSkynXmlExpand expand;
  CQzWSkynXmlNode_String fileName;
  CQzWSkynXmlNode_Rect subRect;
};

class CQzWSkynXmlFillSkyn : public CQzWSkynXmlImageFillSkyn {
 public:
  CQzWSkynXmlFillSkyn();
  CQzWSkynXmlNode_Color color, color1, color2;
  CQzWSkynXmlColorEx colorEx;
  CQzWSkynXmlNode_Point offset, prefSize;
  CQzWSkynXmlNode_Rect borderRect;
  CQzWSkynXmlNode_Color borderColor;
  CQzWSkynXmlColorEx borderColorEx;
  CQzWSkynXmlKeyword theme{kSkynThemes, 17}, themePart{kSkynThemeParts, -1}, themeState{kSkynThemeStates, -1};
  CQzWSkynXmlKeyword gradientMode{kSkynGradientModes, 0}, patternType{kSkynPatternTypes, 0};
  CQzWSkynXmlKeyword patternMode{kSkynPatternModes, -1};
  CQzWSkynXmlNode_Int brushOrgX, brushOrgY;
  CQzWSkynXmlNode_Number borderThickness;
  CQzWSkynXmlKeyword control{kSkynControls, 17}, controlPart{kSkynControlParts, -1};
  CQzWSkynXmlNode_Rect contentRect, clipRect;
};

class CQzWSkynXmlFillState : public CQzWSkynXmlFillSkyn {
 public:
  HRESULT ExchangeAttributes(ISAXAttributes* attributes, CQzString* text) override;
  int32_t id = -1;
};

// A list of items of one element name, made at every occurrence.
template <typename T>
class CQzWSkynXmlTNodes : public CQzXMLNode {
 public:
  explicit CQzWSkynXmlTNodes(const wchar_t* itemName) : itemName_(itemName) {}
  int GetChildCount() override { return static_cast<int>(items_.size()); }
  CQzXMLNode* CreateChild(CQzXMLParser*, const StrSpan& name, ISAXAttributes*) override {
    if (!name.EqualsNoCase(itemName_.c_str())) return nullptr;
    // Inside the system reader's callback: a failed allocation leaves no item
    // and the element is reported as unknown.
    std::unique_ptr<T> item(new (std::nothrow) T());
    if (!item) return nullptr;
    item->SetName(name);
    try {
      items_.push_back(std::move(item));
    } catch (...) {
      return nullptr;
    }
    return items_.back().get();
  }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  T* GetItem(int index) const {
    return index >= 0 && index < ItemCount() ? items_[static_cast<size_t>(index)].get() : nullptr;
  }

 private:
  std::wstring itemName_;
  std::vector<std::unique_ptr<T>> items_;
};

// A state list: its items and one DEFAULT state, never in the list.
template <typename T>
class CQzWSkynXmlStateNodes : public CQzWSkynXmlTNodes<T> {
 public:
  explicit CQzWSkynXmlStateNodes(const wchar_t* itemName) : CQzWSkynXmlTNodes<T>(itemName) {}
  CQzXMLNode* CreateChild(CQzXMLParser* parser, const StrSpan& name, ISAXAttributes* attributes) override {
    if (name.EqualsNoCase(L"DEFAULT")) return &defaultState;
    return CQzWSkynXmlTNodes<T>::CreateChild(parser, name, attributes);
  }
  T defaultState;
};

class CQzWSkynXmlControlSkyn : public CQzWSkynXmlFillSkyn {
 public:
  CQzWSkynXmlControlSkyn();
  CQzWSkynXmlNode_Int rowHeight, imageCount;
  CQzWSkynXmlStateNodes<CQzWSkynXmlFillState> fillStates{L"FILL-STATE"};
  CQzWSkynXmlStateNodes<CQzWSkynXmlTextState> textStates{L"TEXT-STATE"};
};

class CQzWSkynXmlBitmapStyleSkyn : public CQzWSkynXmlSkynBase {
 public:
  CQzWSkynXmlBitmapStyleSkyn();
  CQzWSkynXmlNode_Rect contentRect;
  CQzWSkynXmlNode_Int minSize;
  CQzWSkynXmlImageFillSkyn overlay, mask;
};

// The SKYN types, in the order the entries are applied.
enum WSKYN_XML_TYPE : int {
  WSKYN_XML_METRIC,
  WSKYN_XML_FILL,
  WSKYN_XML_TEXT,
  WSKYN_XML_IMAGE,
  WSKYN_XML_IMAGESET,
  WSKYN_XML_IMAGESET_TRISTATE,
  WSKYN_XML_ANIMATION,
  WSKYN_XML_COLOR,
  WSKYN_XML_CONTROL,
  WSKYN_XML_BITMAPSTYLE,
  WSKYN_XML_TYPE_COUNT,
};

// The SKYN entries, one list per type; a SKYN's "type" picks the list.
class CQzWSkynXmlSkynNodes : public CQzXMLNode {
 public:
  CQzXMLNode* CreateChild(CQzXMLParser* parser, const StrSpan& name, ISAXAttributes* attributes) override;
  int Count(WSKYN_XML_TYPE type) const { return static_cast<int>(lists_[type].size()); }
  CQzWSkynXmlSkynBase* Item(WSKYN_XML_TYPE type, int index) const;
  template <typename T>
  T* ItemAs(WSKYN_XML_TYPE type, int index) const {
    return static_cast<T*>(Item(type, index));
  }

 private:
  std::vector<std::unique_ptr<CQzWSkynXmlSkynBase>> lists_[WSKYN_XML_TYPE_COUNT];
};

class CQzWSkynXmlRootNode : public CQzWSkynXmlComposite {
 public:
  CQzWSkynXmlRootNode();
  CQzWSkynInfo info;
  CQzWSkynXmlTNodes<CQzWSkynXmlColorDef> colors{L"SKYN-COLOR"};
  CQzWSkynXmlTNodes<CQzWSkynXmlFont> fonts{L"SKYN-FONT"};
  CQzWSkynXmlSkynNodes skyns;
};
