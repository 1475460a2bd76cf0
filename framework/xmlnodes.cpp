/*
 * Turns element text into typed values and back for the leaf nodes. The string node takes its text
 * directly in OnCharacters; the others rely on the base class, which trims leading blanks and
 * calls ParseValue. Each WriteValue hands its formatted text to the parser's WriteText. The two
 * four-number nodes share ReadFour.
 */
#include "framework/xmlnodes.h"

#include "kernel/vocabulary/results.h"

HRESULT CQzXMLNode_String::OnStartElement(ISAXAttributes* attributes) {
  HRESULT hr = CQzXMLNode::OnStartElement(attributes);
  // An empty element may send no text at all, so without this a reused node would keep the string
  // of the element before.
  value.Empty();
  return hr;
}

// The reader may deliver one element's text in several pieces, so later pieces are appended.
// Leading blanks are kept, unlike in the base class.
HRESULT CQzXMLNode_String::OnCharacters(CQzXMLParser*, const StrSpan& text) {
  if (text.IsEmpty()) return S_OK;
  if (value.GetLength() == 0) {
    value = QzXml_UnescapeText(text.ToString());  // shares the chunk's buffer
  } else {
    value += QzXml_UnescapeText(text.ToString());
  }
  return S_OK;
}

HRESULT CQzXMLNode_String::WriteValue(CQzXMLParser* parser, IStream* stream) {
  return parser->WriteText(stream, QzXml_EscapeText(value));
}

HRESULT CQzXMLNode_Bool::ParseValue(const StrSpan& text) {
  if (text.EqualsNoCase(L"false")) {
    value = 0;
    return S_OK;
  }
  if (text.EqualsNoCase(L"true")) {
    value = 1;
    return S_OK;
  }
  int32_t number = 0;
  StrSpan rest = QzXml_ParseInt32(text, 0, &number);
  // A rest that has not moved means no number was read. A number is stored as it is: "2" leaves 2,
  // which WriteValue writes as TRUE.
  if (!rest.text || rest.text == text.text) return QZ_E_MALFORMED;
  value = number;
  return S_OK;
}

HRESULT CQzXMLNode_Bool::WriteValue(CQzXMLParser* parser, IStream* stream) {
  return parser->WriteText(stream, value ? L"TRUE" : L"FALSE");
}

HRESULT CQzXMLNode_Int::ParseValue(const StrSpan& text) { return QzXml_ReadInt32(text, &value); }
HRESULT CQzXMLNode_Int::WriteValue(CQzXMLParser* parser, IStream* stream) {
  return parser->WriteText(stream, QzXml_Int32Text(value));
}

HRESULT CQzXMLNode_Int64::ParseValue(const StrSpan& text) { return QzXml_ReadInt64(text, &value); }
HRESULT CQzXMLNode_Int64::WriteValue(CQzXMLParser* parser, IStream* stream) {
  return parser->WriteText(stream, QzXml_Int64Text(value));
}

HRESULT CQzXMLNode_Double::ParseValue(const StrSpan& text) { return QzXml_ReadDouble(text, &value); }
HRESULT CQzXMLNode_Double::WriteValue(CQzXMLParser* parser, IStream* stream) {
  return parser->WriteText(stream, QzXml_DoubleText(value));
}

namespace {

// Up to four numbers, each optionally after a comma; true when four were read.
template <typename T, typename Parse>
bool ReadFour(StrSpan text, T* out, Parse parse) {
  int stored = 0;
  for (int i = 0; i < 4 && !text.IsEmpty(); ++i) {
    text = text.TrimLeading();
    // For the rectangle text "1, 2, 3, 4" the first pass reads 1, and each later pass drops one
    // comma first. Text after the fourth number is not looked at.
    if (text.At(0) == L',') text = text.Advance(1);
    T number{};
    StrSpan rest = parse(text, &number);
    if (!rest.text || rest.text == text.text) break;
    out[i] = number;
    ++stored;
    text = rest;
  }
  return stored == 4;
}

}  // namespace

HRESULT CQzXMLNode_FColor::ParseValue(const StrSpan& text) {
  // ReadFour may fill some entries before it fails, so it works on a scratch array and value
  // changes only after all four were read.
  double read[4] = {};
  const bool ok = ReadFour(text, read, [](const StrSpan& t, double* v) { return QzXml_ParseDouble(t, 0, v); });
  if (!ok) return QZ_E_MALFORMED;
  for (int i = 0; i < 4; ++i) value[i] = static_cast<float>(read[i]);
  return S_OK;
}

HRESULT CQzXMLNode_FColor::WriteValue(CQzXMLParser* parser, IStream* stream) {
  CQzString text;
  // Three decimals are written, so 0.12345 becomes 0.123 in the file.
  text.Format(256, L"%.3f, %.3f, %.3f, %.3f", value[0], value[1], value[2], value[3]);
  return parser->WriteText(stream, text);
}

HRESULT CQzXMLNode_Rect::ParseValue(const StrSpan& text) {
  int32_t read[4] = {};
  const bool ok = ReadFour(text, read, [](const StrSpan& t, int32_t* v) {
    return QzXml_ParseInt32(t, QZXML_COMMA_ENDS, v);
  });
  if (!ok) return QZ_E_MALFORMED;
  for (int i = 0; i < 4; ++i) value[i] = read[i];
  return S_OK;
}

HRESULT CQzXMLNode_Rect::WriteValue(CQzXMLParser* parser, IStream* stream) {
  CQzString text;
  text.Format(256, L"%d, %d, %d, %d", value[0], value[1], value[2], value[3]);
  return parser->WriteText(stream, text);
}
