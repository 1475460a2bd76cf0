// Streaming XML: a tree of caller-built nodes is filled by the system's SAX
// reader (no document model) and written back as indented XML; plus the
// locale-free conversions between value text and numbers.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <msxml2.h>

#include <cstdint>

#include "framework/errorlog.h"
#include "framework/strings.h"

// Text that the span does not own; length -1 means up to the NUL.
struct StrSpan {
  const wchar_t* text = nullptr;
  int length = -1;

  StrSpan() = default;
  StrSpan(const wchar_t* t, int n = -1) : text(t), length(n) {}

  bool IsEmpty() const { return !text || length == 0 || (length < 0 && text[0] == 0); }
  // Characters in the span (measures a NUL-terminated one).
  int Count() const;
  // The character at i, or 0 past the end.
  wchar_t At(int i) const { return (!text || (length >= 0 && i >= length)) ? 0 : text[i]; }
  StrSpan TrimLeading() const;
  // The null span when fewer than n characters remain.
  StrSpan Advance(int n) const;
  bool EqualsNoCase(const wchar_t* other) const;
  int CopyTo(wchar_t* buffer, int capacity) const;
  CQzString ToString() const;
};

class CQzXMLParser;

class CQzXMLNode {
 public:
  CQzXMLNode() = default;
  explicit CQzXMLNode(const wchar_t* name) { SetName(name); }
  virtual ~CQzXMLNode() = default;
  CQzXMLNode(const CQzXMLNode&) = delete;
  CQzXMLNode& operator=(const CQzXMLNode&) = delete;

  virtual int GetChildCount() { return 0; }
  virtual CQzXMLNode* GetChild(int) { return nullptr; }
  virtual CQzXMLNode* CreateChild(CQzXMLParser* parser, const StrSpan& name, ISAXAttributes* attributes);
  virtual HRESULT OnStartElement(ISAXAttributes* attributes);
  virtual HRESULT OnCharacters(CQzXMLParser* parser, const StrSpan& text);
  virtual HRESULT OnEndElement();
  virtual HRESULT ParseValue(const StrSpan&) { return E_NOTIMPL; }
  virtual HRESULT WriteValue(CQzXMLParser*, IStream*) { return E_NOTIMPL; }
  // Reads attributes (attributes given) and/or appends them (attributeText given).
  virtual HRESULT ExchangeAttributes(ISAXAttributes*, CQzString*) { return S_OK; }

  void SetName(const wchar_t* name) { StrSpan(name).CopyTo(m_name, 64); }
  void SetName(const StrSpan& name) { name.CopyTo(m_name, 64); }
  const wchar_t* Name() const { return m_name; }
  bool IsComplete() const { return m_complete != 0; }

 protected:
  wchar_t m_name[64] = {};
  int32_t m_complete = 0;
};

class CQzXMLParser {
 public:
  // utf16Output: write UTF-16 code units; otherwise UTF-8 (plain ASCII stays
  // byte for byte what the narrow code page would give).
  explicit CQzXMLParser(BOOL utf16Output = FALSE) : m_utf16Output(utf16Output) {}
  virtual ~CQzXMLParser();
  CQzXMLParser(const CQzXMLParser&) = delete;
  CQzXMLParser& operator=(const CQzXMLParser&) = delete;

  // Called once per document before the root starts; a failure ends the parse.
  virtual HRESULT CheckVersion(UINT, UINT) { return S_OK; }

  HRESULT ParseFile(const wchar_t* path, CQzXMLNode* root, CQzErrorLog* log);
  HRESULT ParseMemory(const void* bytes, DWORD count, CQzXMLNode* root, CQzErrorLog* log);
  // Adds an error (with the line when known) to the current parse's log.
  void ReportError(const wchar_t* text);

  // Writing. The file is written beside the target and then replaces it, so a
  // failed write leaves the previous file as it was.
  HRESULT WriteXmlFile(CQzXMLNode* root, const wchar_t* path);
  HRESULT WriteXmlToMemory(CQzXMLNode* root, BYTE** bytes, DWORD* count);
  HRESULT WriteNode(CQzXMLNode* node, IStream* stream);
  HRESULT WriteStartTag(IStream* stream, const wchar_t* name, const wchar_t* attributeText);
  HRESULT WriteEndTag(IStream* stream, const wchar_t* name, BOOL hadChildren);
  HRESULT WriteText(IStream* stream, const wchar_t* text);

  UINT VersionMajor() const { return m_versionMajor; }
  UINT VersionMinor() const { return m_versionMinor; }

  // Used by the SAX handlers.
  void SetLocator(ISAXLocator* locator) { m_locator = locator; }
  ISAXLocator* Locator() const { return m_locator; }
  CQzErrorLog* ErrorLog() const { return m_errorLog; }
  void SetVersion(UINT major, UINT minor) {
    m_versionMajor = major;
    m_versionMinor = minor;
  }
  int LocatorLine() const;  // -1 when unknown

 private:
  HRESULT WriteIndent(IStream* stream);
  HRESULT WriteRaw(IStream* stream, const wchar_t* text, int length);
  HRESULT Flush();
  HRESULT WriteNodeTree(CQzXMLNode* node, IStream* stream);

  // Output is gathered and handed to the stream in large writes.
  IStream* m_pendingStream = nullptr;
  BYTE* m_pending = nullptr;
  int m_pendingBytes = 0;
  int m_writeDepth = 0;

  BOOL m_utf16Output;
  int m_indent = 0;
  UINT m_versionMajor = 0;
  UINT m_versionMinor = 0;
  CQzErrorLog* m_errorLog = nullptr;
  ISAXLocator* m_locator = nullptr;
};

// Value text. Flags of the number filter: bit 0 a comma ends the number, bit 1 a
// full stop ends it. Every conversion is independent of the user's locale.
enum : UINT {
  QZXML_COMMA_ENDS = 1,
  QZXML_STOP_ENDS = 2,
};

StrSpan QzXml_FilterNumber(const StrSpan& text, UINT flags, wchar_t* buffer64, BOOL* hexadecimal);
StrSpan QzXml_ParseInt32(const StrSpan& text, UINT flags, int32_t* value);
StrSpan QzXml_ParseUInt32(const StrSpan& text, UINT flags, uint32_t* value);
StrSpan QzXml_ParseInt64(const StrSpan& text, UINT flags, int64_t* value);
StrSpan QzXml_ParseDouble(const StrSpan& text, UINT flags, double* value);
// QZ_E_MALFORMED for empty, non-numeric or trailing text.
HRESULT QzXml_ReadInt32(const StrSpan& text, int32_t* value);
HRESULT QzXml_ReadUInt32(const StrSpan& text, uint32_t* value);
HRESULT QzXml_ReadInt64(const StrSpan& text, int64_t* value);
HRESULT QzXml_ReadDouble(const StrSpan& text, double* value);
HRESULT QzXml_ReadVersion(const StrSpan& text, UINT* major, UINT* minor);

// Number texts as written: "%d", "%I64d", "%g".
CQzString QzXml_Int32Text(int32_t value);
CQzString QzXml_Int64Text(int64_t value);
CQzString QzXml_DoubleText(double value);

CQzString QzXml_EscapeText(const wchar_t* text);
CQzString QzXml_UnescapeText(const wchar_t* text);
// The same; a text with nothing to replace is shared, not copied.
CQzString QzXml_EscapeText(const CQzString& text);
CQzString QzXml_UnescapeText(const CQzString& text);

// The plain escaping of template texts: "<" and ">" always, "&" unless it
// already begins "&amp;" (so a text escaped once stays as it is).
// 1 when the text holds something to escape, else 0 (also for no text).
int XmlText_NeedsEscape(const wchar_t* text);
// Characters of the escaped text, without the terminator.
size_t XmlText_EscapedLength(const wchar_t* text);
// Writes the escaped text, terminated, into out (capacity characters with the
// terminator): E_POINTER without out or text, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)
// (out left empty) when it does not fit.
HRESULT XmlText_Escape(wchar_t* out, size_t capacity, const wchar_t* text);

HRESULT QzXml_ExchangeStringAttribute(ISAXAttributes* attributes, CQzString* attributeText, CQzString* value,
                                      const wchar_t* name, const CQzString& defaultValue);
HRESULT QzXml_ExchangeIntAttribute(ISAXAttributes* attributes, CQzString* attributeText, int32_t* value,
                                   const wchar_t* name, int32_t defaultValue);
// Appends name="value" (or name='value') to an attribute text.
HRESULT QzXml_AppendAttribute(CQzString* attributeText, const wchar_t* uri, const wchar_t* localName,
                              const wchar_t* qualifiedName, const wchar_t* type, const wchar_t* value);

struct tQZXMLNAMEVALUE {
  const wchar_t* name;
  int32_t value;
};
CQzString QzXml_FlagsToText(const tQZXMLNAMEVALUE* table, int rows, uint32_t flags);
CQzString QzXml_ValueToText(const tQZXMLNAMEVALUE* table, int rows, int32_t value);
int32_t QzXml_TextToValue(const tQZXMLNAMEVALUE* table, int rows, const StrSpan& text);
uint32_t QzXml_TextToFlags(const StrSpan& text, const tQZXMLNAMEVALUE* table, int rows);
