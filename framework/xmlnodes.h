// Leaf nodes holding one typed value: read from the element's text, written
// back as it. A value that does not parse keeps its previous value.
#pragma once

#include "framework/xml.h"

// Collects its text in OnCharacters and so does not use ParseValue. Each start of the element
// empties the value, so an element without text yields an empty string rather than the earlier
// one.
class CQzXMLNode_String : public CQzXMLNode {
 public:
  explicit CQzXMLNode_String(const wchar_t* name = L"") : CQzXMLNode(name) {}
  HRESULT OnStartElement(ISAXAttributes* attributes) override;
  HRESULT OnCharacters(CQzXMLParser* parser, const StrSpan& text) override;
  HRESULT WriteValue(CQzXMLParser* parser, IStream* stream) override;
  CQzString value;
};

// Accepts the words true and false in any case, or a number.
class CQzXMLNode_Bool : public CQzXMLNode {
 public:
  explicit CQzXMLNode_Bool(int32_t initial = 0, const wchar_t* name = L"") : CQzXMLNode(name), value(initial) {}
  HRESULT ParseValue(const StrSpan& text) override;
  HRESULT WriteValue(CQzXMLParser* parser, IStream* stream) override;
  // Zero is false and anything else true; the number read is kept, not reduced to 1.
  int32_t value;
};

// An element that is empty or holds just blanks does not reach ParseValue, so the initial value
// serves as the default for it.
class CQzXMLNode_Int : public CQzXMLNode {
 public:
  explicit CQzXMLNode_Int(int32_t initial = 0, const wchar_t* name = L"") : CQzXMLNode(name), value(initial) {}
  HRESULT ParseValue(const StrSpan& text) override;
  HRESULT WriteValue(CQzXMLParser* parser, IStream* stream) override;
  int32_t value;
};

class CQzXMLNode_Int64 : public CQzXMLNode {
 public:
  explicit CQzXMLNode_Int64(int64_t initial = 0, const wchar_t* name = L"") : CQzXMLNode(name), value(initial) {}
  HRESULT ParseValue(const StrSpan& text) override;
  HRESULT WriteValue(CQzXMLParser* parser, IStream* stream) override;
  int64_t value;
};

class CQzXMLNode_Double : public CQzXMLNode {
 public:
  explicit CQzXMLNode_Double(double initial = 0, const wchar_t* name = L"") : CQzXMLNode(name), value(initial) {}
  HRESULT ParseValue(const StrSpan& text) override;
  HRESULT WriteValue(CQzXMLParser* parser, IStream* stream) override;
  double value;
};

// Four floats as one text separated by commas; fewer than four readable numbers leave the whole
// array unchanged.
class CQzXMLNode_FColor : public CQzXMLNode {
 public:
  CQzXMLNode_FColor(float c0 = 0, float c1 = 0, float c2 = 0, float c3 = 0, const wchar_t* name = L"")
      : CQzXMLNode(name), value{c0, c1, c2, c3} {}
  HRESULT ParseValue(const StrSpan& text) override;
  HRESULT WriteValue(CQzXMLParser* parser, IStream* stream) override;
  float value[4];
};

// Four integers in the order of the array, read all or none like the colour; they stay zero until
// a read succeeds.
class CQzXMLNode_Rect : public CQzXMLNode {
 public:
  explicit CQzXMLNode_Rect(const wchar_t* name = L"") : CQzXMLNode(name) {}
  HRESULT ParseValue(const StrSpan& text) override;
  HRESULT WriteValue(CQzXMLParser* parser, IStream* stream) override;
  int32_t value[4] = {};
};
