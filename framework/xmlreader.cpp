/*
 * Feeds a document to the system's SAX reader and routes its events into the caller's node tree.
 * ParseFile loads the whole file and passes it to ParseMemory, which checks the name lengths,
 * creates the reader and connects a stream, a content handler and an error handler to it. The
 * content handler keeps a stack of the open elements' nodes and calls the node at the top. The
 * parser object holds the log, locator and version that handlers and nodes share during a parse,
 * so one parser can run one parse at a time.
 */
#include <new>

#include "framework/xml.h"
#include "framework/xmlnamelimit.h"
#include "kernel/fileio/qzfileio.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzrefcounted.h"

// MinGW ships the SAX interfaces without their identifiers.
extern "C" {
const CLSID CLSID_SAXXMLReader = {0x079aa557, 0x4a18, 0x424a, {0x8e, 0xee, 0xe3, 0x9f, 0x0a, 0x8d, 0x41, 0xb9}};
const CLSID CLSID_SAXXMLReader30 = {0x3124c396, 0xfb13, 0x4836, {0xa6, 0xad, 0x13, 0x17, 0xf1, 0x71, 0x36, 0x88}};
const IID IID_ISAXXMLReader = {0xa4f96ed0, 0xf829, 0x476e, {0x81, 0xc0, 0xcd, 0xc7, 0xbd, 0x2a, 0x08, 0x02}};
const IID IID_ISAXContentHandler = {0x1545cdfa, 0x9e4e, 0x4497, {0xa8, 0xa4, 0x2b, 0xf7, 0xd0, 0x11, 0x2c, 0x44}};
const IID IID_ISAXErrorHandler = {0xa60511c4, 0xccf5, 0x479e, {0x98, 0xa3, 0xdc, 0x8d, 0xc5, 0x45, 0xb7, 0xd0}};
}

// Nodes ----------------------------------------------------------------------

CQzXMLNode* CQzXMLNode::CreateChild(CQzXMLParser*, const StrSpan& name, ISAXAttributes*) {
  const int count = GetChildCount();
  for (int i = 0; i < count; ++i) {
    CQzXMLNode* child = GetChild(i);
    if (child && name.EqualsNoCase(child->Name())) return child;
  }
  return nullptr;
}

HRESULT CQzXMLNode::OnStartElement(ISAXAttributes* attributes) {
  // Cleared first, so a node that is reused, or whose element is cut off by a failed parse, does
  // not still count as complete.
  m_complete = 0;
  return ExchangeAttributes(attributes, nullptr);
}

// Blank text, such as the indentation between child elements, is dropped before ParseValue. A
// value that does not parse is logged but does not end the parse; without a log it passes
// silently. Nodes that do not override ParseValue get E_NOTIMPL and so report any other text as
// unexpected.
HRESULT CQzXMLNode::OnCharacters(CQzXMLParser* parser, const StrSpan& text) {
  const StrSpan trimmed = text.TrimLeading();
  if (trimmed.IsEmpty()) return S_OK;
  if (FAILED(ParseValue(trimmed)) && parser && parser->ErrorLog()) {
    CQzString message;
    message.Format(2600, L"Unexpected value for <%s> node: '%s'", m_name,
                   static_cast<const wchar_t*>(trimmed.ToString()));
    parser->ReportError(message);
  }
  return S_OK;
}

HRESULT CQzXMLNode::OnEndElement() {
  m_complete = 1;
  return S_OK;
}

// Parser ---------------------------------------------------------------------

int CQzXMLParser::LocatorLine() const {
  int line = -1;
  if (!m_locator || FAILED(m_locator->getLineNumber(&line))) return -1;
  return line;
}

// Works just while ParseMemory runs, because the log is set there and cleared at its end; at other
// times the call does nothing.
void CQzXMLParser::ReportError(const wchar_t* text) {
  if (!m_errorLog) return;
  if (!text) text = L"";
  const int line = LocatorLine();
  CQzString entry;
  // A text of 2600 characters or more is logged whole, without the line number.
  if (line >= 0 && lstrlenW(text) < 2600) {
    entry.Format(2600, L"%s (Line %d)", text, line);
  } else {
    entry = text;
  }
  m_errorLog->Add(QZERRORLOG_ERROR, 0, entry, 0, 0, TRUE);
}

namespace {

// The IUnknown part shared by the small COM objects below. QueryInterface knows IUnknown and the
// single interface named by InterfaceId, and the reference count comes from QzRefCounted.
template <typename Interface>
class ComObject : public Interface, protected QzRefCounted {
 public:
  ~ComObject() override = default;
  HRESULT WINAPI QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, InterfaceId())) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return Add(); }
  ULONG WINAPI Release() override { return Drop(); }

 protected:
  virtual const IID& InterfaceId() const = 0;
};

// Reads from the caller's memory without copying or owning it, so the bytes must stay valid until
// the parse is over.
class MemReadSequentialStream final : public ComObject<ISequentialStream> {
 public:
  MemReadSequentialStream(const void* bytes, DWORD count) : m_position(static_cast<const BYTE*>(bytes)), m_remaining(count) {}
  HRESULT WINAPI Read(void* buffer, ULONG count, ULONG* read) override {
    // With 10 bytes left, a request for 4096 copies 10 and returns S_FALSE; the next one copies
    // none and returns S_FALSE again, which tells the reader that the data has ended.
    const ULONG n = count < m_remaining ? count : static_cast<ULONG>(m_remaining);
    // An empty document may come with a null pointer, which must not reach memcpy.
    if (n > 0) memcpy(buffer, m_position, n);
    m_position += n;
    m_remaining -= n;
    if (read) *read = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT WINAPI Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

 protected:
  const IID& InterfaceId() const override { return IID_ISequentialStream; }

 private:
  const BYTE* m_position;
  DWORD m_remaining;
};

// Passes the reader's own messages to the current log. The parser is borrowed and must outlive
// this object.
class SAXErrorHandler final : public ComObject<ISAXErrorHandler> {
 public:
  explicit SAXErrorHandler(CQzXMLParser* parser) : m_parser(parser) {}
  HRESULT WINAPI error(ISAXLocator* locator, const wchar_t* message, HRESULT code) override {
    return Log(QZERRORLOG_ERROR, locator, message, code);
  }
  HRESULT WINAPI fatalError(ISAXLocator* locator, const wchar_t* message, HRESULT code) override {
    return Log(QZERRORLOG_ERROR, locator, message, code);
  }
  HRESULT WINAPI ignorableWarning(ISAXLocator* locator, const wchar_t* message, HRESULT code) override {
    return Log(QZERRORLOG_WARNING, locator, message, code);
  }

 protected:
  const IID& InterfaceId() const override { return IID_ISAXErrorHandler; }

 private:
  HRESULT Log(UINT kind, ISAXLocator* locator, const wchar_t* message, HRESULT code) {
    CQzErrorLog* log = m_parser->ErrorLog();
    if (!log) return S_OK;
    CQzString text((message && *message) ? message : L"Unspecified error");
    text.TrimRight();  // the reader's messages end with a line break
    int line = -1;
    // An error may come without a locator; the one stored by putDocumentLocator then supplies the
    // line, if it is still set.
    if (!locator) locator = m_parser->Locator();
    if (locator && SUCCEEDED(locator->getLineNumber(&line)) && line >= 0) {
      CQzString suffix;
      suffix.Format(64, L" (line %d)", line);
      text += suffix;
    }
    CQzString codeText;
    codeText.Format(64, L" [Error code: 0x%.8lX].", static_cast<unsigned long>(code));
    text += codeText;
    log->Add(kind, 0, text, 0, 0, TRUE);
    return S_OK;
  }
  CQzXMLParser* m_parser;
};

// Holds one stack entry per open element. A null entry stands for an element that no node takes,
// so everything below it is skipped while starts and ends still pair up.
class SAXHandler final : public ComObject<ISAXContentHandler> {
 public:
  ~SAXHandler() override {
    if (m_stack) QzList_Destroy(m_stack);
  }

  // Must succeed before the reader gets this handler, since the callbacks use the parser and the
  // stack without testing them.
  HRESULT Reset(CQzXMLParser* parser, CQzXMLNode* root) {
    if (!parser || !root) return E_INVALIDARG;
    m_parser = parser;
    m_root = root;
    if (m_stack) QzList_Destroy(m_stack);
    m_stack = nullptr;
    return QzList_CreateExZ(&m_stack, sizeof(void*), 10, 10, 0, nullptr, nullptr, nullptr);
  }

  HRESULT WINAPI putDocumentLocator(ISAXLocator* locator) override {
    m_parser->SetLocator(locator);
    return S_OK;
  }
  HRESULT WINAPI startDocument() override { return S_OK; }
  HRESULT WINAPI endDocument() override {
    m_parser->SetLocator(nullptr);
    return S_OK;
  }
  HRESULT WINAPI startPrefixMapping(const wchar_t*, int, const wchar_t*, int) override { return S_OK; }
  HRESULT WINAPI endPrefixMapping(const wchar_t*, int) override { return S_OK; }

  HRESULT WINAPI startElement(const wchar_t*, int, const wchar_t* localName, int localLength, const wchar_t*, int,
                              ISAXAttributes* attributes) override {
    // A missing name becomes a span of length 0, not one measured up to a NUL.
    const StrSpan name(localName ? localName : L"", localName ? localLength : 0);
    // An empty stack means this is the root element, the one place where a version attribute is
    // looked for.
    if (m_stack->count == 0) {
      const wchar_t* version = nullptr;
      int versionLength = 0;
      if (attributes && SUCCEEDED(attributes->getValueFromName(L"", 0, L"version", 7, &version, &versionLength)) &&
          version) {
        UINT major = 0, minor = 0;
        const CQzString text(version, versionLength);
        if (SUCCEEDED(QzXml_ReadVersion(StrSpan(text), &major, &minor))) m_parser->SetVersion(major, minor);
      }
      // Runs also when the version is absent or unreadable and then sees 0 and 0, the values set
      // before the parse. A failure returned from a handler makes the reader stop.
      HRESULT hr = m_parser->CheckVersion(m_parser->VersionMajor(), m_parser->VersionMinor());
      if (FAILED(hr)) return hr;
      // The root takes whatever name the document uses; a caller that expects a certain name has
      // to compare it afterwards.
      m_root->SetName(name);
      hr = m_root->OnStartElement(attributes);
      if (FAILED(hr)) return hr;
      return Push(m_root);
    }
    CQzXMLNode* top = Top();
    CQzXMLNode* child = nullptr;
    // With <x><y/></x> and no node for x, x is reported once and null is pushed; y then finds a
    // null top, is not reported and pushes null too.
    if (top) {
      child = top->CreateChild(m_parser, name, attributes);
      if (child) {
        // A child that refuses its start is skipped with its whole content and no message here,
        // whereas the same failure in the root ends the parse.
        if (FAILED(child->OnStartElement(attributes))) child = nullptr;
      } else if (m_parser->ErrorLog()) {
        const CQzString element = name.ToString();
        const int line = m_parser->LocatorLine();
        CQzString message;
        if (line >= 0) {
          message.Format(520, L"Unable to parse node <%s> on line %d.", static_cast<const wchar_t*>(element), line);
        } else {
          message.Format(520, L"Unable to parse node <%s>.", static_cast<const wchar_t*>(element));
        }
        m_parser->ErrorLog()->Add(QZERRORLOG_ERROR, 0, message, 0, 0, TRUE);
      }
    }
    // Pushed even when null, because endElement removes one entry for every element.
    return Push(child);
  }

  HRESULT WINAPI endElement(const wchar_t*, int, const wchar_t*, int, const wchar_t*, int) override {
    if (m_stack->count == 0) return S_OK;
    CQzXMLNode* top = Top();
    HRESULT hr = top ? top->OnEndElement() : S_OK;
    // The entry is removed before a failure is returned, so the stack matches the open elements
    // either way.
    QzList_DeleteList(m_stack, m_stack->count - 1, 1, 0);
    return FAILED(hr) ? hr : S_OK;
  }

  HRESULT WINAPI characters(const wchar_t* text, int length) override {
    if (m_stack->count == 0 || !text) return S_OK;
    CQzXMLNode* top = Top();
    if (!top) return S_OK;
    // The text comes with a length and need not end in a NUL, so the span carries both.
    HRESULT hr = top->OnCharacters(m_parser, StrSpan(text, length));
    return FAILED(hr) ? hr : S_OK;
  }

  HRESULT WINAPI ignorableWhitespace(const wchar_t*, int) override { return S_OK; }
  HRESULT WINAPI processingInstruction(const wchar_t*, int, const wchar_t*, int) override { return S_OK; }
  HRESULT WINAPI skippedEntity(const wchar_t*, int) override { return S_OK; }

 protected:
  const IID& InterfaceId() const override { return IID_ISAXContentHandler; }

 private:
  // Needs a stack that is not empty; the callers test the count first.
  CQzXMLNode* Top() const { return *QzList_Item<CQzXMLNode*>(m_stack, m_stack->count - 1); }
  HRESULT Push(CQzXMLNode* node) { return QzList_InsertList(m_stack, -1, &node, 1); }

  CQzXMLParser* m_parser = nullptr;
  CQzXMLNode* m_root = nullptr;
  tQZLIST* m_stack = nullptr;
};

// Tries the version-independent class first and then the 3.0 one. When both fail, the first error
// is returned. COM must already be initialised on the calling thread.
HRESULT CreateSaxReader(ISAXXMLReader** reader) {
  HRESULT hr = CoCreateInstance(CLSID_SAXXMLReader, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                                reinterpret_cast<void**>(reader));
  if (FAILED(hr)) {
    const HRESULT versioned = CoCreateInstance(CLSID_SAXXMLReader30, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                                               reinterpret_cast<void**>(reader));
    if (SUCCEEDED(versioned)) hr = versioned;
  }
  return hr;
}

}  // namespace

// S_OK means that the reader got through the document, not that every value was accepted: unknown
// elements and bad values appear just in the log.
HRESULT CQzXMLParser::ParseMemory(const void* bytes, DWORD count, CQzXMLNode* root, CQzErrorLog* log) {
  if (!root || (!bytes && count > 0)) return E_INVALIDARG;
  // Done before the reader exists, because the reader itself may not survive an overlong name.
  if (!Xml_NamesFit(bytes, count)) {
    if (log) {
      CQzString text;
      text.Format(128, L"A name is longer than %u characters [Error code: 0x%.8lX].",
                  static_cast<unsigned>(kXmlLongestName), static_cast<unsigned long>(QZ_E_MALFORMED));
      log->Add(QZERRORLOG_ERROR, 0, text, 0, 0, TRUE);
    }
    return QZ_E_MALFORMED;
  }
  ISAXXMLReader* reader = nullptr;
  HRESULT hr = CreateSaxReader(&reader);
  if (FAILED(hr)) return hr;

  // The log is borrowed for this parse; it is cleared again below so that no pointer to it remains
  // in the parser.
  m_errorLog = log;
  m_locator = nullptr;
  auto* content = new (std::nothrow) SAXHandler();
  auto* errors = new (std::nothrow) SAXErrorHandler(this);
  auto* stream = new (std::nothrow) MemReadSequentialStream(bytes, count);
  if (!content || !errors || !stream) {
    hr = E_OUTOFMEMORY;
  } else {
    hr = content->Reset(this, root);
  }
  if (SUCCEEDED(hr)) hr = reader->putContentHandler(content);
  if (SUCCEEDED(hr)) hr = reader->putErrorHandler(errors);
  if (SUCCEEDED(hr)) {
    VARIANT input;
    VariantInit(&input);
    input.vt = VT_UNKNOWN;
    // The variant adds no reference of its own and is not cleared, so the one Release of stream
    // below is the matching one.
    input.punkVal = stream;
    // Without the reset a document that has no version would show that of the document parsed
    // before.
    SetVersion(0, 0);
    hr = reader->parse(input);
    // Detaches the handlers while they still exist, so the reader keeps no link to them after the
    // parse.
    reader->putContentHandler(nullptr);
    reader->putErrorHandler(nullptr);
  }
  if (stream) stream->Release();
  m_errorLog = nullptr;
  m_locator = nullptr;
  if (content) content->Release();
  if (errors) errors->Release();
  reader->Release();
  return FAILED(hr) ? hr : S_OK;
}

// Failures before ParseMemory give a result code but no log entry. The file is opened without
// sharing and stays open during the parse.
HRESULT CQzXMLParser::ParseFile(const wchar_t* path, CQzXMLNode* root, CQzErrorLog* log) {
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Covers every failed open, for instance a file that another program is using, not just a
  // missing one.
  if (file == INVALID_HANDLE_VALUE) return QZ_E_FILEMISSING;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    CloseHandle(file);
    return E_FAIL;
  }
  // Rejects an empty file and one of 4 GiB or more, whose size does not fit the DWORD used below.
  if (info.nFileSizeHigh != 0 || info.nFileSizeLow == 0) {
    CloseHandle(file);
    return QZ_E_MALFORMED;
  }
  const DWORD size = info.nFileSizeLow;
  HGLOBAL block = GlobalAlloc(GPTR, size);
  if (!block) {
    CloseHandle(file);
    return E_OUTOFMEMORY;
  }
  DWORD read = 0;
  HRESULT hr;
  if (!QzReadFile(file, block, size, &read, nullptr)) {
    hr = QZ_E_SHORTRECORD;
  } else {
    // Passes the count that was really read, not the size asked for, so unread zero bytes of the
    // block are not parsed.
    hr = ParseMemory(block, read, root, log);
  }
  GlobalFree(block);
  CloseHandle(file);
  return hr;
}
