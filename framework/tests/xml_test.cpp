/*
 * Checks number, version and escaping helpers, typed XML nodes, the reader and writer in
 * CQzXMLParser, and the whole-buffer stream write. The reader and writer tests share one pattern:
 * build a Doc tree whose children are plain members, run it through a parser, then compare node
 * values, the HRESULT and often the error log. Parse and AllText are the common path in and out.
 * Tests that touch files work in the temp folder and delete the files they wrote.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include "framework/streampeek.h"
#include "framework/xmlnamelimit.h"
#include "framework/xmlnodes.h"
#include "kernel/fileio/qzwholefile.h"
#include "kernel/vocabulary/results.h"

namespace {

// Must be the first local in a test that parses or writes: locals die in reverse order, so
// CoUninitialize then runs after the parsers, logs and documents are gone.
class ComScope {
 public:
  ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComScope() { CoUninitialize(); }
};

// A record with fixed children: <doc><count/><ratio/><label/><nested><inner/></nested></doc>
class Nested : public CQzXMLNode {
 public:
  Nested() : CQzXMLNode(L"nested"), inner(0, L"inner") {}
  int GetChildCount() override { return 1; }
  // The index can be ignored because GetChildCount allows only 0.
  CQzXMLNode* GetChild(int) override { return &inner; }
  CQzXMLNode_Int inner;
};

class Doc : public CQzXMLNode {
 public:
  // count starts at -1, a value the version test relies on to tell "never read" from a parsed
  // number.
  Doc() : count(-1, L"count"), ratio(0, L"ratio"), label(L"label") {}
  int GetChildCount() override { return 4; }
  CQzXMLNode* GetChild(int i) override {
    // Position in this array is the child index and also the order in which the writer emits the
    // elements. There is no range check, so the array and GetChildCount have to change together.
    CQzXMLNode* children[] = {&count, &ratio, &label, &nested};
    return children[i];
  }
  HRESULT ExchangeAttributes(ISAXAttributes* a, CQzString* text) override {
    // Serves both directions: this one call fills title in the reader tests and puts title='...'
    // into the writer's output.
    return QzXml_ExchangeStringAttribute(a, text, &title, L"title", CQzString(L"untitled"));
  }
  CQzXMLNode_Int count;
  CQzXMLNode_Double ratio;
  CQzXMLNode_String label;
  Nested nested;
  CQzString title;
};

// Pass a parser when its state is needed after the call, such as the version numbers, or when a
// subclass overrides a hook; otherwise a local one is used and dropped. The length travels
// separately, so zero bytes inside a document do not cut it short.
HRESULT Parse(const std::string& xml, CQzXMLNode* root, CQzErrorLog* log, CQzXMLParser* parser = nullptr) {
  CQzXMLParser local;
  return (parser ? parser : &local)->ParseMemory(xml.data(), static_cast<DWORD>(xml.size()), root, log);
}

// Joins the messages so that a test can search for a phrase without knowing which entry holds it.
std::wstring AllText(const CQzErrorLog& log) {
  std::wstring text;
  for (auto it = log.begin(), end = log.end(); !(it == end); ++it) {
    text += static_cast<const wchar_t*>(it->text);
    text += L"\n";
  }
  return text;
}

TEST(QzXmlValueTest, NumberFilterAndCheckedReads) {
  // Each row gives the value and the text left unread. Only "#" and lower-case "0x" start a hex
  // number, so "0X1F" stops after its 0 and leaves "X1F". Commas between digits are skipped, and
  // 4294967297, which is 2^32 + 1, wraps to 1.
  struct {
    const wchar_t* text;
    int32_t value;
    const wchar_t* rest;
  } const cases[] = {{L"0x1F", 31, L""},   {L"#1f", 31, L""},   {L"31", 31, L""},         {L"0X1F", 0, L"X1F"},
                     {L"-#10", -16, L""},  {L"1,000", 1000, L""}, {L"12.7", 12, L""},      {L"4294967297", 1, L""},
                     {L"  7  ", 7, L"  "}, {L"7 x", 7, L" x"},  {L"0x", 0, L"x"}};
  for (const auto& c : cases) {
    // No row expects -99, so a parse that never writes its output fails here.
    int32_t value = -99;
    StrSpan rest = QzXml_ParseInt32(StrSpan(c.text), 0, &value);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_STREQ(rest.text, c.rest) << c.text;
  }
  // Starts at 9 so that the 0 below must have been written. "-#10" is -16 when signed; the
  // unsigned read stops at 0 instead of wrapping to 4294967280.
  uint32_t unsignedValue = 9;
  QzXml_ParseUInt32(StrSpan(L"-#10"), 0, &unsignedValue);
  EXPECT_EQ(unsignedValue, 0u);
  int32_t v = 0;
  // With this flag the comma ends the number, so the same text that gave 1000 above gives 1.
  QzXml_ParseInt32(StrSpan(L"1,000"), QZXML_COMMA_ENDS, &v);
  EXPECT_EQ(v, 1);

  // The Read functions want the whole text used up. Blanks around the number are fine, but any
  // other rest, or no digits at all, is malformed.
  EXPECT_EQ(QzXml_ReadInt32(StrSpan(L" 7 "), &v), S_OK);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(QzXml_ReadInt32(StrSpan(L"7 x"), &v), QZ_E_MALFORMED);
  EXPECT_EQ(QzXml_ReadInt32(StrSpan(L"0X1F"), &v), QZ_E_MALFORMED);
  EXPECT_EQ(QzXml_ReadInt32(StrSpan(L"abc"), &v), QZ_E_MALFORMED);
  EXPECT_EQ(QzXml_ReadInt32(StrSpan(L""), &v), QZ_E_MALFORMED);
  int64_t big = 0;
  // Lies beyond the 32-bit range, so a read that went through an int32_t would not return it.
  EXPECT_EQ(QzXml_ReadInt64(StrSpan(L"-9000000000"), &big), S_OK);
  EXPECT_EQ(big, -9000000000LL);

  double d = 0;
  EXPECT_EQ(QzXml_ReadDouble(StrSpan(L"1.5"), &d), S_OK);
  EXPECT_EQ(d, 1.5);
  // The comma is skipped as a thousands mark, not taken as a decimal point: "1,5" is 15.
  EXPECT_EQ(QzXml_ReadDouble(StrSpan(L"1,5"), &d), S_OK);
  EXPECT_EQ(d, 15.0);
  EXPECT_EQ(QzXml_ReadDouble(StrSpan(L"1e5"), &d), QZ_E_MALFORMED);  // no exponents
  // Counted spans end where they say.
  EXPECT_EQ(QzXml_ReadInt32(StrSpan(L"12345", 2), &v), S_OK);
  EXPECT_EQ(v, 12);
}

TEST(QzXmlValueTest, NumbersIgnoreTheUserLocale) {
  // A locale with a decimal comma must not change reading or writing.
  setlocale(LC_ALL, "German_Germany.1252");
  double d = 0;
  EXPECT_EQ(QzXml_ReadDouble(StrSpan(L"0.25"), &d), S_OK);
  EXPECT_EQ(d, 0.25);
  EXPECT_EQ(QzXml_DoubleText(0.25), L"0.25");
  // Six significant digits are kept, so 1234567 is rounded to 1.23457 times a million.
  EXPECT_EQ(QzXml_DoubleText(1234567.0), L"1.23457e+06");
  // setlocale acts on the whole process, so without this the tests that follow would run under the
  // other locale.
  setlocale(LC_ALL, "C");
}

TEST(QzXmlValueTest, Versions) {
  // The minor part is a whole number, not a fraction: "1.05" is major 1, minor 5. A period or a
  // comma may separate the two, and a missing minor part reads as 0.
  struct {
    const wchar_t* text;
    HRESULT hr;
    UINT major, minor;
  } const cases[] = {{L"1.05", S_OK, 1, 5}, {L"1,05", S_OK, 1, 5}, {L"2", S_OK, 2, 0},
                     {L"2;1", QZ_E_MALFORMED, 0, 0}, {L"x", QZ_E_MALFORMED, 0, 0}, {L"1.5 z", QZ_E_MALFORMED, 0, 0}};
  for (const auto& c : cases) {
    UINT major = 0, minor = 0;
    EXPECT_EQ(QzXml_ReadVersion(StrSpan(c.text), &major, &minor), c.hr) << c.text;
    // Failing rows are judged by their HRESULT alone; the zeros in their last two columns are not
    // compared.
    if (c.hr == S_OK) {
      EXPECT_EQ(major, c.major);
      EXPECT_EQ(minor, c.minor);
    }
  }
}

TEST(QzXmlValueTest, EscapingRoundTrips) {
  // An XML reader turns a raw CR or CRLF into LF. CRLF is therefore written as a plain LF, and a
  // lone CR as a reference that survives; the way back turns LF into CRLF and the reference into
  // CR.
  EXPECT_EQ(QzXml_EscapeText(L"a&b<c>d\r\ne\rf"), L"a&#38;b&#60;c&#62;d\ne&#13;f");
  EXPECT_EQ(QzXml_UnescapeText(L"a&#38;b&#60;c&#62;d\ne&#13;f"), L"a&b<c>d\r\ne\rf");
  CQzString attributes;
  // The quote character follows the value: double quotes by default, single quotes when the value
  // holds double ones. With both kinds inside, single quotes enclose it and each inner one becomes
  // &#39;.
  QzXml_AppendAttribute(&attributes, L"", L"a", L"a", L"", L"say \"hi\"");
  QzXml_AppendAttribute(&attributes, L"", L"b", L"b", L"", L"plain");
  QzXml_AppendAttribute(&attributes, L"", L"c", L"c", L"", L"\"both' kinds");
  EXPECT_EQ(attributes, L"a='say \"hi\"' b=\"plain\" c='\"both&#39; kinds'");
  // A namespace is not supported, and the third and fourth arguments must match exactly, case
  // included; a null third argument is an invalid call instead.
  EXPECT_EQ(QzXml_AppendAttribute(&attributes, L"urn:x", L"a", L"a", L"", L"v"), E_NOTIMPL);
  EXPECT_EQ(QzXml_AppendAttribute(&attributes, L"", L"a", L"A", L"", L"v"), E_NOTIMPL);
  EXPECT_EQ(QzXml_AppendAttribute(&attributes, L"", nullptr, L"a", L"", L"v"), E_INVALIDARG);
}

// The template escaping leaves an "&amp;" that is already there alone.
TEST(XmlTextTest, EscapesAnglesAndLoneAmpersands) {
  // Only the full "&amp;" counts as already escaped: "&amp" without its semicolon and even "&lt;"
  // get their ampersand escaped. In "&&amp;&" the first and last ampersands are replaced while the
  // middle entity stays, which gives three entities.
  const struct {
    const wchar_t* text;
    int needs;
    const wchar_t* escaped;
  } cases[] = {
      {L"", 0, L""},
      {L"plain text", 0, L"plain text"},
      {L"&amp;", 0, L"&amp;"},
      {L"a&amp;b", 0, L"a&amp;b"},
      {L"a&b<c", 1, L"a&amp;b&lt;c"},
      {L"x>y", 1, L"x&gt;y"},
      {L"&", 1, L"&amp;"},
      {L"&am", 1, L"&amp;am"},
      {L"&amp", 1, L"&amp;amp"},
      {L"&lt;", 1, L"&amp;lt;"},
      {L"&&amp;&", 1, L"&amp;&amp;&amp;"},
      {L"<<>>", 1, L"&lt;&lt;&gt;&gt;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << std::wstring(c.text) << "\"");
    EXPECT_EQ(XmlText_NeedsEscape(c.text), c.needs);
    const size_t length = XmlText_EscapedLength(c.text);
    EXPECT_EQ(length, wcslen(c.escaped));
    // EscapedLength leaves out the terminator, hence the + 1. The '#' fill makes a missing
    // terminator show up in the comparison below.
    std::vector<wchar_t> out(length + 1, L'#');
    ASSERT_EQ(XmlText_Escape(out.data(), out.size(), c.text), S_OK);
    EXPECT_EQ(std::wstring(out.data()), c.escaped);
    // An empty result has no smaller buffer to try, and tight[0] would not exist.
    if (length > 0) {
      // Holds every character but not the terminator, the smallest shortfall possible.
      std::vector<wchar_t> tight(length, L'#');
      EXPECT_EQ(XmlText_Escape(tight.data(), tight.size(), c.text), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER))
          << "one character short";
      EXPECT_EQ(tight[0], L'\0') << "a refused escape leaves an empty text";
    }
  }
  // Null is harmless to the question, which answers 0, but an error for the conversion.
  EXPECT_EQ(XmlText_NeedsEscape(nullptr), 0);
  wchar_t out[4];
  EXPECT_EQ(XmlText_Escape(out, 4, nullptr), E_POINTER);
  EXPECT_EQ(XmlText_Escape(nullptr, 4, L"a"), E_POINTER);
}

// Random texts of the escaped characters: the escaped text holds no bare
// "<", ">" or lone "&", and reading the three entities back gives the text
// (for texts that do not already hold "&amp;").
TEST(XmlTextTest, EscapedTextReadsBackForRandomTexts) {
  // Includes the letters of "&amp;" so that random texts often contain broken pieces of the
  // entity, such as "&am" or "mp;".
  const wchar_t alphabet[] = L"&<>a;mp";
  for (uint32_t seed : {1u, 7u, 42u, 1234u, 99991u}) {
    std::mt19937 random(seed);
    for (int round = 0; round < 200; ++round) {
      std::wstring text;
      const int length = static_cast<int>(random() % 12);
      // The - 1 keeps the array's terminator out of the choice.
      for (int i = 0; i < length; ++i) text += alphabet[random() % (sizeof(alphabet) / sizeof(wchar_t) - 1)];
      // Escaping would leave this entity as it is, and reading it back would give "&", so the
      // round trip cannot hold for such a text.
      if (text.find(L"&amp;") != std::wstring::npos) continue;
      std::vector<wchar_t> out(XmlText_EscapedLength(text.c_str()) + 1);
      ASSERT_EQ(XmlText_Escape(out.data(), out.size(), text.c_str()), S_OK) << "seed " << seed;
      const std::wstring escaped = out.data();
      EXPECT_EQ(escaped.find_first_of(L"<>"), std::wstring::npos) << "seed " << seed;
      // With complete "&amp;" texts skipped above, each remaining ampersand is a lone one, so the
      // presence of any of the three characters decides the answer.
      EXPECT_EQ(XmlText_NeedsEscape(text.c_str()), text.find_first_of(L"&<>") != std::wstring::npos ? 1 : 0)
          << "seed " << seed;
      std::wstring back;
      for (size_t i = 0; i < escaped.size();) {
        ASSERT_TRUE(escaped[i] != L'&' || escaped.compare(i, 4, L"&lt;") == 0 || escaped.compare(i, 4, L"&gt;") == 0 ||
                    escaped.compare(i, 5, L"&amp;") == 0)
            << "seed " << seed << ": a bare ampersand in " << testing::PrintToString(escaped);
        // Decodes in a single pass, moving past each entity as it goes. "&amp;lt;" therefore reads
        // back as "&lt;" and is not decoded a second time to "<".
        if (escaped.compare(i, 4, L"&lt;") == 0) back += L'<', i += 4;
        else if (escaped.compare(i, 4, L"&gt;") == 0) back += L'>', i += 4;
        else if (escaped.compare(i, 5, L"&amp;") == 0) back += L'&', i += 5;
        else back += escaped[i++];
      }
      EXPECT_EQ(back, text) << "seed " << seed;
    }
  }
}

// A whole buffer written to whatever object answers IStream: the object
// without a stream face answers that, a short write is its own failure.
TEST(StreamWriteAllTest, AsksTheObjectForItsStreamAndWritesTheWholeBuffer) {
  // An in-memory stream that lives on the stack: Release only counts and never deletes. It takes
  // at most most_ bytes in one call and keeps them for the test to inspect.
  class Writer final : public IStream {
   public:
    explicit Writer(ULONG most) : most_(most) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
      *out = nullptr;
      if (iid != IID_IUnknown && !(answersStream && iid == IID_IStream)) return E_NOINTERFACE;
      *out = this;
      // The pointer handed out carries its own reference, which the caller has to release; the
      // final count check depends on this.
      AddRef();
      return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG size, ULONG* written) override {
      const ULONG n = size < most_ ? size : most_;
      bytes.append(static_cast<const char*>(data), n);
      if (written) *written = n;
      // A partial write still reports S_OK, so the caller can notice the shortfall only through
      // *written.
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
      return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
    bool answersStream = true;
    // The first reference stands for the test's own hold on the object.
    ULONG references = 1;
    std::string bytes;

   private:
    ULONG most_;
  };
  const char kText[] = "<cmd>a&amp;b</cmd>";
  // sizeof(kText) is 19, since it counts the terminator. The "short" row accepts 5 of those bytes
  // and expects exactly 5 in the end, so a second attempt at the remainder would fail the row.
  const struct {
    const char* name;
    bool answersStream;
    ULONG most;
    HRESULT result;
    size_t written;
  } cases[] = {
      {"whole", true, 1000, S_OK, sizeof(kText)},
      {"short", true, 5, QZ_E_SHORTWRITE, 5},
      {"no stream face", false, 1000, E_NOINTERFACE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writer writer(c.most);
    writer.answersStream = c.answersStream;
    // Handed over as a bare IUnknown, so the function has to ask for IStream and meets the refusal
    // in the last row.
    IUnknown* object = &writer;
    EXPECT_EQ(Stream_WriteAll(object, kText, sizeof(kText)), c.result);
    EXPECT_EQ(writer.bytes.size(), c.written);
    // Back at 1 means that whatever QueryInterface handed out was released, on the failing paths
    // as well.
    EXPECT_EQ(writer.references, 1u) << "the stream was let go";
  }
  EXPECT_EQ(Stream_WriteAll(static_cast<IUnknown*>(nullptr), kText, 1), E_POINTER);
}

TEST(QzXmlValueTest, NameTables) {
  const tQZXMLNAMEVALUE table[] = {{L"Left", 1}, {L"Right", 2}, {L"Top", 4}};
  // 5 is 1 + 4, so the names come out in table order; 8 matches no entry and gives an empty text.
  EXPECT_EQ(QzXml_FlagsToText(table, 3, 5), L"Left,Top");
  EXPECT_EQ(QzXml_FlagsToText(table, 3, 8), L"");
  EXPECT_EQ(QzXml_ValueToText(table, 3, 2), L"Right");
  EXPECT_EQ(QzXml_TextToValue(table, 3, StrSpan(L"top")), 4);
  // The span ends after three characters, so the x is never compared.
  EXPECT_EQ(QzXml_TextToValue(table, 3, StrSpan(L"topx", 3)), 4);
  // Names match without regard to case, while empty and unknown entries are skipped. left and
  // RIGHT give 1 + 2 = 3.
  EXPECT_EQ(QzXml_TextToFlags(StrSpan(L"  left, RIGHT,,bogus,top "), table, 3), 3u);  // "top " keeps its blank
}

TEST(QzXmlNodeTest, TypedValuesFromText) {
  CQzXMLNode_Bool b(7);
  for (const wchar_t* t : {L"TRUE", L"True", L"true"}) {
    // Reset for each spelling, so a 1 left by the previous one cannot pass.
    b.value = 0;
    EXPECT_EQ(b.ParseValue(StrSpan(t)), S_OK);
    EXPECT_EQ(b.value, 1);
  }
  // A leading number is enough here: the letters after it are ignored, and the value is stored as
  // 12 rather than reduced to 1.
  EXPECT_EQ(b.ParseValue(StrSpan(L"12abc")), S_OK);
  EXPECT_EQ(b.value, 12);
  EXPECT_EQ(b.ParseValue(StrSpan(L"yes")), QZ_E_MALFORMED);
  // A refused text leaves the earlier value in place.
  EXPECT_EQ(b.value, 12);

  CQzXMLNode_FColor color(9, 9, 9, 9);
  EXPECT_EQ(color.ParseValue(StrSpan(L"1, 0.5, 0.25, 1")), S_OK);
  EXPECT_EQ(color.value[1], 0.5f);
  EXPECT_EQ(color.value[2], 0.25f);
  EXPECT_EQ(color.ParseValue(StrSpan(L"1, 2, 3")), QZ_E_MALFORMED);
  // Commas with no blank after them do not separate colour components, although the rectangle
  // below accepts them.
  EXPECT_EQ(color.ParseValue(StrSpan(L"1,5,0,1")), QZ_E_MALFORMED);
  EXPECT_EQ(color.value[1], 0.5f);
  // Four numbers are required; a fifth is ignored.
  EXPECT_EQ(color.ParseValue(StrSpan(L"1 2 3 4 5")), S_OK);
  EXPECT_EQ(color.value[3], 4.0f);

  CQzXMLNode_Rect rect;
  for (const wchar_t* t : {L"1,2,3,4", L"1 2 3 4", L"1, 2, 3, 4"}) {
    // Clears the first and last fields so that values from the previous separator style cannot
    // satisfy the checks.
    rect.value[0] = rect.value[3] = 0;
    EXPECT_EQ(rect.ParseValue(StrSpan(t)), S_OK) << t;
    EXPECT_EQ(rect.value[0], 1);
    EXPECT_EQ(rect.value[3], 4);
  }
}

TEST(QzXmlReaderTest, FillsTheTreeAndReportsUnknownElements) {
  ComScope com;
  Doc doc;
  CQzErrorLog log;
  ASSERT_EQ(log.Init(), S_OK);
  CQzXMLParser parser;
  const std::string xml =
      "<?xml version=\"1.0\"?>\n<anything version=\"1,5\" title=\"T &amp; U\">\n"
      "  <count> 42 </count>\n  <ratio>0.75</ratio>\n  <label>  keep blanks &#38; more</label>\n"
      "  <unknown><count>5</count></unknown>\n  <nested><inner>9</inner></nested>\n"
      "  <count>oops</count>\n</anything>\n";
  // An unknown element or a bad value is only logged, and the parse as a whole still succeeds.
  ASSERT_EQ(Parse(xml, &doc, &log, &parser), S_OK);
  // The root may have any name; the node takes over the one found in the document.
  EXPECT_STREQ(doc.Name(), L"anything");
  EXPECT_EQ(parser.VersionMajor(), 1u);
  EXPECT_EQ(parser.VersionMinor(), 5u);
  EXPECT_EQ(doc.title, L"T & U");
  EXPECT_EQ(doc.count.value, 42);  // the bad second value keeps the first
  EXPECT_EQ(doc.ratio.value, 0.75);
  // Strings keep their leading blanks, whereas the number in <count> was read in spite of them.
  EXPECT_EQ(doc.label.value, L"  keep blanks & more");
  EXPECT_EQ(doc.nested.inner.value, 9);
  EXPECT_TRUE(doc.IsComplete());
  const std::wstring text = AllText(log);
  EXPECT_NE(text.find(L"Unable to parse node <unknown> on line 6."), std::wstring::npos) << text;
  EXPECT_NE(text.find(L"Unexpected value for <count> node: 'oops'"), std::wstring::npos) << text;
  EXPECT_EQ(log.Count(QZERRORLOG_ALL), 2);  // the count inside <unknown> is not reported
}

TEST(QzXmlReaderTest, BadInputFailsWithAnHresultAndALoggedPosition) {
  ComScope com;
  const std::string big(1 << 20, 'x');
  const struct {
    const char* what;
    std::string xml;
  } cases[] = {
      {"malformed", "<doc><count>1</label></doc>"},
      {"truncated", "<doc><count>1</count><ratio>0."},
      {"garbage", "\x01\x02\x03 not xml"},
      {"bad utf-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?><doc><label>\xC3\x28\xFF</label></doc>"},
      {"two roots", "<doc/><doc/>"},
  };
  for (const auto& c : cases) {
    // A new document and log for each row, so that a message from one input cannot vouch for the
    // next.
    Doc doc;
    CQzErrorLog log;
    ASSERT_EQ(log.Init(), S_OK);
    const HRESULT hr = Parse(c.xml, &doc, &log);
    // The exact code is left open because the failures differ in kind; what matters is a failure
    // code and a logged error that quotes it.
    EXPECT_TRUE(FAILED(hr)) << c.what;
    EXPECT_GE(log.Count(QZERRORLOG_ERROR), 1) << c.what;
    EXPECT_NE(AllText(log).find(L"[Error code: 0x"), std::wstring::npos) << c.what;
  }
  // Inputs a reader may accept or refuse: either way an HRESULT, and a refusal is logged.
  std::string deep;
  // Opens 5000 elements and closes none, which tests nesting depth as well as truncation.
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  const std::string uncertain[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><doc><count>1</count></doc>",
      "<?xml version=\"1.0\" encoding=\"no-such-charset\"?><doc><count>1</count></doc>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><doc><label>caf\xE9</label></doc>",
      "<doc>" + deep,
      "\xFF\xFE<\0d\0o\0c\0/\0>\0",
      "<doc><count>&undefined;</count></doc>",
  };
  for (const std::string& xml : uncertain) {
    Doc doc;
    CQzErrorLog log;
    ASSERT_EQ(log.Init(), S_OK);
    const HRESULT hr = Parse(xml, &doc, &log);
    if (FAILED(hr)) {
      EXPECT_GE(log.Count(QZERRORLOG_ALL), 1) << xml.substr(0, 60);
    }
  }
  // A huge attribute value is read whole; no log needed.
  Doc doc;
  // The log pointer may be null, here together with a value of 1048576 characters.
  EXPECT_EQ(Parse("<doc title=\"" + big + "\"><count>3</count></doc>", &doc, nullptr), S_OK);
  EXPECT_EQ(doc.title.GetLength(), 1 << 20);
  EXPECT_EQ(doc.count.value, 3);
  // Unknown element names up to the longest name are cut in the message, not
  // overflowed; longer ones are refused with one short message.
  CQzErrorLog log;
  ASSERT_EQ(log.Init(), S_OK);
  // Exactly the longest permitted name: the parse succeeds and the element is reported once as
  // unknown.
  EXPECT_EQ(Parse("<doc><" + std::string(kXmlLongestName, 'n') + "/></doc>", &doc, &log), S_OK);
  ASSERT_EQ(log.Count(QZERRORLOG_ALL), 1);
  EXPECT_LE(log.GetAt(0)->text.GetLength(), 520);
  CQzErrorLog refusal;
  ASSERT_EQ(refusal.Init(), S_OK);
  // This name is above the limit, so the document itself is refused, unlike the unknown element
  // just before.
  EXPECT_EQ(Parse("<doc><" + std::string(20000, 'n') + "/></doc>", &doc, &refusal), QZ_E_MALFORMED);
  ASSERT_EQ(refusal.Count(QZERRORLOG_ALL), 1);
  EXPECT_LE(refusal.GetAt(0)->text.GetLength(), 520);
  // A 1 MB name may be refused by the reader. Accepted, it is the one unknown
  // element, reported cut like the one above; refused, the refusal is logged.
  CQzErrorLog log2;
  ASSERT_EQ(log2.Init(), S_OK);
  const HRESULT hr = Parse("<doc><" + big + "/></doc>", &doc, &log2);
  if (SUCCEEDED(hr)) {
    EXPECT_EQ(hr, S_OK);
    ASSERT_EQ(log2.Count(QZERRORLOG_ALL), 1);
    EXPECT_LE(log2.GetAt(0)->text.GetLength(), 520);
  } else {
    EXPECT_GE(log2.Count(QZERRORLOG_ERROR), 1);
  }
}

// Names past the longest the reader is given: damaged documents whose errors
// would quote them are refused before the system's reader sees them (Wine's
// overruns its stack with such a name); names up to the limit, and long
// values, text and comments, still read.
TEST(QzXmlReaderTest, OverlongNamesAreRefusedAndLongContentStillReads) {
  ComScope com;
  const std::string longest(kXmlLongestName, 'n');
  // One character past the limit, to pin down the exact boundary together with longest.
  const std::string over(kXmlLongestName + 1, 'n');
  const std::string huge(5000, '0');
  const struct {
    const char* what;
    std::string xml;
  } refused[] = {
      {"attribute without a value", "<doc T" + huge + "><count>1</count></doc>"},
      {"attribute name one over", "<doc " + over + "=\"1\"/>"},
      {"tag mismatch", "<doc><c" + huge + ">1</d" + huge + "></doc>"},
      {"undefined entity", "<doc><label>&" + huge + ";</label></doc>"},
      {"utf-16 attribute", std::string("\xFF\xFE<\0d\0o\0c\0 \0", 10) + [&] {
         // Follows each character with a zero byte, which is how little-endian UTF-16 stores
         // ASCII.
         std::string units;
         for (char c : huge) units += std::string{c, '\0'};
         return units;
       }() + std::string("/\0>\0", 4)},
  };
  for (const auto& c : refused) {
    Doc doc;
    CQzErrorLog log;
    ASSERT_EQ(log.Init(), S_OK);
    EXPECT_EQ(Parse(c.xml, &doc, &log), QZ_E_MALFORMED) << c.what;
    // The wording shows that the name check made the refusal; a syntax error from the XML reader
    // would not say this.
    EXPECT_NE(AllText(log).find(L"longer than"), std::wstring::npos) << c.what;
  }
  // The limit is inclusive and applies to names only. The 5000 characters of huge are too many for
  // a name but fine as an attribute value, comment, text or CDATA section.
  const std::string read[] = {
      "<doc " + longest + "=\"1\"><count>3</count></doc>",
      "<doc title=\"" + huge + "\"><count>3</count></doc>",
      "<doc><!-- " + huge + " --><count>3</count><label>" + huge + "</label></doc>",
      "<doc><label><![CDATA[" + huge + "]]></label><count>3</count></doc>",
  };
  for (const auto& xml : read) {
    Doc doc;
    EXPECT_EQ(Parse(xml, &doc, nullptr), S_OK) << xml.substr(0, 40);
    EXPECT_EQ(doc.count.value, 3) << xml.substr(0, 40);
  }
}

TEST(QzXmlReaderTest, FileErrors) {
  ComScope com;
  Doc doc;
  CQzXMLParser parser;
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  CQzString empty(folder);
  // GetTempPathW returns a path that ends in a backslash, so the file name can be appended
  // directly.
  empty += L"qz_empty_test.xml";
  HANDLE file = CreateFileW(empty, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // The file was opened without sharing, so it has to be closed before the parser can open it.
  // Nothing was written, which leaves it at zero bytes.
  CloseHandle(file);
  EXPECT_EQ(parser.ParseFile(empty, &doc, nullptr), QZ_E_MALFORMED);
  DeleteFileW(empty);
  EXPECT_EQ(parser.ParseFile(L"C:\\no\\such\\file.xml", &doc, nullptr), QZ_E_FILEMISSING);
  // A parse without a root node to fill is an invalid call, even for well-formed XML.
  EXPECT_EQ(parser.ParseMemory("<a/>", 4, nullptr, nullptr), E_INVALIDARG);
}

class RejectingParser : public CQzXMLParser {
 public:
  // Accepts major versions 0 and 1. A document without a version attribute counts as 0 and
  // therefore passes.
  HRESULT CheckVersion(UINT major, UINT) override { return major > 1 ? QZ_E_NEWERVERSION : S_OK; }
};

TEST(QzXmlReaderTest, VersionHookCanRefuseADocument) {
  ComScope com;
  Doc doc;
  RejectingParser parser;
  EXPECT_EQ(Parse("<doc version=\"2.0\"><count>5</count></doc>", &doc, nullptr, &parser), QZ_E_NEWERVERSION);
  // Still the constructor's value: the hook ran before any child was read.
  EXPECT_EQ(doc.count.value, -1);
  EXPECT_EQ(Parse("<doc><count>5</count></doc>", &doc, nullptr, &parser), S_OK);
  // The same parser has just seen version 2.0, so the 0 shows that each parse starts with a
  // cleared version.
  EXPECT_EQ(parser.VersionMajor(), 0u);
}

class FailingNode : public CQzXMLNode_Int {
 public:
  FailingNode() : CQzXMLNode_Int(0, L"count") {}
  // Stands for a failure in the middle of writing; the tests expect this exact code to reach the
  // caller.
  HRESULT WriteValue(CQzXMLParser*, IStream*) override { return E_ABORT; }
};

// Adds a switchable fifth child at index 4, after the regular four, so the failure comes when the
// other elements have already been written.
class WriteDoc : public Doc {
 public:
  int GetChildCount() override { return fail ? 5 : 4; }
  CQzXMLNode* GetChild(int i) override { return i == 4 ? &failing : Doc::GetChild(i); }
  bool fail = false;
  FailingNode failing;
};

TEST(QzXmlWriterTest, WritesIndentedXmlThatReadsBack) {
  ComScope com;
  WriteDoc doc;
  // Doc gives its root no name, and only a parse would supply one, so a document built in code has
  // to set it.
  doc.SetName(L"doc");
  doc.title = L"say \"x\"";
  doc.count.value = -12;
  doc.ratio.value = 0.125;
  doc.label.value = L"a&b<c\r\nline\rcr";
  doc.nested.inner.value = 77;
  CQzXMLParser writer;
  BYTE* bytes = nullptr;
  DWORD count = 0;
  ASSERT_EQ(writer.WriteXmlToMemory(&doc, &bytes, &count), S_OK);
  // Copied by count, so no terminator is needed. The buffer belongs to the caller and is released
  // with CoTaskMemFree.
  const std::string text(reinterpret_cast<char*>(bytes), count);
  CoTaskMemFree(bytes);
  // Compared byte for byte. Nesting indents by two blanks and markup lines end in CRLF, but the
  // line break inside the label is a bare LF and its lone CR a reference, following the escaping
  // rules.
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n\r\n"
            "<doc title='say \"x\"'>\r\n"
            "  <count>-12</count>\r\n"
            "  <ratio>0.125</ratio>\r\n"
            "  <label>a&#38;b&#60;c\nline&#13;cr</label>\r\n"
            "  <nested>\r\n"
            "    <inner>77</inner>\r\n"
            "  </nested>\r\n\r\n"
            "</doc>\r\n\r\n");
  WriteDoc back;
  ASSERT_EQ(Parse(text, &back, nullptr), S_OK);
  EXPECT_EQ(std::wstring(back.title), std::wstring(doc.title));
  // Wine's SAX reader hands a character reference to CR on as a line end.
  const std::wstring label(back.label.value);
  EXPECT_TRUE(label == L"a&b<c\r\nline\rcr" || label == L"a&b<c\r\nline\r\ncr") << label;
  EXPECT_EQ(back.count.value, -12);
  EXPECT_EQ(back.nested.inner.value, 77);
}

TEST(QzXmlWriterTest, NonAsciiTextSurvivesTheFile) {
  ComScope com;
  Doc doc;
  doc.SetName(L"doc");
  // Covers three widths in UTF-8: two bytes for the accented letter, three for each ideograph and
  // four for the surrogate pair.
  doc.label.value = L"Caf\x00E9 \x4E2D\x6587 \xD83C\xDFB5";
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  CQzString path(folder);
  // The test creates neither subfolder itself, so on a first run the writer has to.
  path += L"qz_xml_test\\sub\\unicode.xml";
  // The second round replaces the first round's file, and the reader is not told the encoding, so
  // it has to work it out from the file.
  for (BOOL utf16 : {FALSE, TRUE}) {
    CQzXMLParser writer(utf16);
    ASSERT_EQ(writer.WriteXmlFile(&doc, path), S_OK);
    Doc back;
    CQzXMLParser reader;
    ASSERT_EQ(reader.ParseFile(path, &back, nullptr), S_OK) << utf16;
    EXPECT_EQ(back.label.value, doc.label.value) << utf16;
  }
  DeleteFileW(path);
}

TEST(QzXmlWriterTest, AFailedWriteLeavesTheOldFile) {
  ComScope com;
  WriteDoc doc;
  doc.SetName(L"doc");
  doc.count.value = 1;
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  CQzString path(folder);
  path += L"qz_xml_keep.xml";
  CQzXMLParser writer;
  ASSERT_EQ(writer.WriteXmlFile(&doc, path), S_OK);
  doc.count.value = 2;
  doc.fail = true;
  // The node's own error comes through unchanged rather than as a general save failure.
  EXPECT_EQ(writer.WriteXmlFile(&doc, path), E_ABORT);
  // A writer that cannot create its file beside the target changes nothing either.
  CQzString blocker(path);
  blocker += kQzWholeFileSideSuffix;
  // A folder that occupies the side file's name prevents that file from being created.
  CreateDirectoryW(blocker, nullptr);
  // Switched off so that the blocked side file is the only possible cause of the next failure.
  doc.fail = false;
  EXPECT_EQ(writer.WriteXmlFile(&doc, path), QZ_E_SAVEFAILED);
  RemoveDirectoryW(blocker);
  Doc back;
  CQzXMLParser reader;
  ASSERT_EQ(reader.ParseFile(path, &back, nullptr), S_OK);
  // Both failed writes carried count 2, so reading 1 shows that the first file is untouched.
  EXPECT_EQ(back.count.value, 1);
  DeleteFileW(path);
}

// Mutated documents from a fixed seed: whatever the bytes, the parse returns an
// HRESULT and nothing crashes.
TEST(QzXmlReaderTest, MutatedDocumentsNeverCrash) {
  ComScope com;
  const std::string seed =
      "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n\r\n<ROOT version=\"1.0\" title=\"t\">\r\n"
      "  <count>42</count>\r\n  <ratio>0.5</ratio>\r\n  <label>text &#38; more</label>\r\n"
      "  <nested>\r\n    <inner>7</inner>\r\n  </nested>\r\n\r\n</ROOT>\r\n";
  // The constant seed makes each run produce the same mutations, so a failing round can be
  // repeated.
  std::mt19937 random(20261215);
  const char kInteresting[] = "<>&;/\"'=#x0\xC3\xFF\x00\r\n ";
  int failures = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string xml = seed;
    const int edits = 1 + static_cast<int>(random() % 6);
    // A cut at position 0 empties the text, and the modulo by its size would then divide by zero,
    // so the loop stops.
    for (int e = 0; e < edits && !xml.empty(); ++e) {
      const size_t at = random() % xml.size();
      switch (random() % 5) {
        case 0: xml[at] = static_cast<char>(random() & 0xFF); break;
        case 1: xml.erase(at, 1 + random() % 8); break;
        // sizeof - 1 drops only the closing terminator; the zero byte within the list can still be
        // chosen.
        case 2: xml.insert(at, 1, kInteresting[random() % (sizeof(kInteresting) - 1)]); break;
        case 3: xml.resize(at); break;
        // Copies up to 31 bytes from elsewhere in the document, which yields duplicated or
        // unbalanced tags.
        case 4: xml.insert(at, xml.substr(random() % xml.size(), random() % 32)); break;
      }
    }
    Doc doc;
    CQzErrorLog log;
    ASSERT_EQ(log.Init(), S_OK);
    const HRESULT hr = Parse(xml, &doc, &log);
    if (FAILED(hr)) ++failures;
  }
  EXPECT_GT(failures, 0);  // the mutations did reach the reader's error paths
}

}  // namespace
