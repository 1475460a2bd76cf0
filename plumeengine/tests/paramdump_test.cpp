// The scan's parameter dump: after each parameter's kind line come the
// values its kind keeps, as a developer of a plug-in reads them in the
// plug-in's log.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "plumeengine/plumeheap.h"
#include "plumeengine/plumelog.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/tests/ofxtestsets.h"

namespace {

// Holds one plug-in object for each test and compares what its dump writes with the expected text.
class ParamDumpTest : public ofxtest::PrivateHeapTest {
 protected:
  void SetUp() override {
    // The private heap has to exist before the plug-in and its parameters are made; TearDown goes
    // the other way round and deletes the plug-in first.
    PrivateHeapTest::SetUp();
    HRESULT hr = S_OK;
    plugin_ = new CPlumePlugIn(nullptr, 0, nullptr, nullptr, kPlumeContextFilter, nullptr, &hr);
  }
  void TearDown() override {
    delete plugin_;
    PrivateHeapTest::TearDown();
  }
  CPlumePlugInParameter* Add(int32_t kind, const wchar_t* name) {
    // Starts as a failure, so the check below passes only if Create reports success itself.
    HRESULT hr = E_FAIL;
    CPlumePlugInParameter* p = CPlumePlugInParameter::Create(plugin_, kind, name, &hr);
    EXPECT_EQ(hr, S_OK);
    // The dump covers the parameters in this list.
    plugin_->parameters.push_back(p);
    return p;
  }
  // The lines the dump writes after the parameter's kind line.
  std::wstring ValuesOf(const wchar_t* kind_word) {
    // A new log for each call, so the text holds a single dump.
    CPlumeLog log;
    plugin_->LogDumpPlugInParams(&log);
    const std::wstring text = log.Text();
    const std::wstring kind_line = std::wstring(L"    --PLUMEPLUGIN_PARAMTYPE_") + kind_word + L"\n";
    const size_t at = text.find(kind_line);
    // The whole log is returned behind a marker, so the comparison fails and its message shows
    // what was written instead.
    if (at == std::wstring::npos) return L"(no kind line) " + text;
    // Runs to the end of the log, so dumps of later parameters are included. An exact comparison
    // needs the parameter to be the last one; with several of one kind, the first is found.
    return text.substr(at + kind_line.size());
  }
  CPlumePlugIn* plugin_ = nullptr;
};

// A line as the log writes it (its own form of an address).
std::wstring LogLine(const wchar_t* format, const void* address) {
  // Letting the log format the address keeps the expected text independent of how it prints
  // pointers and ends its lines.
  CPlumeLog log;
  log.Write(kPlumeLogCallTrace, format, address);
  return log.Text();
}

// An empty set leaves the parameter as Create made it. Null values mean that the text holds an
// address and is built during the test; an empty text means that nothing may follow the kind line.
struct DumpCase {
  int32_t kind;
  const wchar_t* kind_word;
  std::function<void(CPlumePlugInParameter*, CPlumePlugIn*)> set;
  const wchar_t* values;
};

// Lines for fields a case does not set show the defaults of a new parameter, so changing such a
// default changes the expected texts here.
TEST_F(ParamDumpTest, EachKindsValuesFollowItsKindLine) {
  const DumpCase cases[] = {
      {kPlumeParamPage, L"PAGE", nullptr, nullptr},  // the empty page: its list's address
      {kPlumeParamGroup, L"GROUP", [](CPlumePlugInParameter* p, CPlumePlugIn*) { p->group_open = 1; },
       L"         Group Open         = 1\n"},
      {kPlumeParamPushButton, L"PUSHBUTTON", nullptr, L""},
      {kPlumeParamBoolean, L"BOOLEAN",
       [](CPlumePlugInParameter* p, CPlumePlugIn*) {
         // Default and value differ, so exchanged lines would be noticed.
         p->int_default[0] = 1;
         p->int_value[0] = 0;
       },
       L"         Default            = 1\n"
       L"         Value              = 0\n"},
      {kPlumeParamChoice, L"CHOICE",
       [](CPlumePlugInParameter* p, CPlumePlugIn*) {
         p->int_default[0] = 1;
         p->int_value[0] = 2;
         // The option texts are copied to the private heap and not given as literals, as the
         // parameter keeps the pointer.
         p->options.push_back({p, 0, PlumeHeap_DuplicateString(L"Soft")});
         p->options.push_back({p, 1, PlumeHeap_DuplicateString(L"Hard")});
       },
       L"         Default            = 1\n"
       L"         Value              = 2\n"
       L"         Choice 0           = 'Soft'\n"
       L"         Choice 1           = 'Hard'\n"},
      {kPlumeParamRGBA, L"RGBA",
       [](CPlumePlugInParameter* p, CPlumePlugIn*) {
         p->double_default[0] = 1.0;
         p->double_default[3] = 1.0;
         p->double_value[1] = 0.5;
       },
       L"         Default            = (1, 0, 0, 1)\n"
       L"         Value              = (0, 0.5, 0, 0)\n"},
      {kPlumeParamInteger2D, L"INTEGER2D",
       [](CPlumePlugInParameter* p, CPlumePlugIn*) {
         // One component of each pair is set and the other left, which shows both a given limit
         // and the untouched one, such as (-10, -2147483648).
         p->int_default[1] = 7;
         p->int_value[0] = -3;
         p->int_min[0] = -10;
         p->int_max[1] = 20;
       },
       L"         Default            = (0, 7)\n"
       L"         Value              = (-3, 0)\n"
       L"         Minimum            = (-10, -2147483648)\n"
       L"         Maximum            = (2147483647, 20)\n"
       L"         Display Minimum    = (0, 0)\n"
       L"         Display Maximum    = (100, 100)\n"},
      {kPlumeParamDouble, L"DOUBLE",
       [](CPlumePlugInParameter* p, CPlumePlugIn*) {
         // Two bits at once: 2 turns fAngle to YES and 256 fNormalizedYAbsolute, while the other
         // lines stay NO. The dump has to test each bit, not compare the whole number.
         p->double_type = 2 | 256;
         p->double_default[0] = 45.0;
         p->double_value[0] = 90.5;
         p->double_min[0] = -360.0;
         p->double_max[0] = 360.0;
       },
       L"         fPlain             = NO\n"
       L"         fAngle             = YES\n"
       L"         fScale             = NO\n"
       L"         fTime              = NO\n"
       L"         fAbsoluteTime      = NO\n"
       L"         fNormalizedX       = NO\n"
       L"         fNormalizedXAbsolute = NO\n"
       L"         fNormalizedY       = NO\n"
       L"         fNormalizedYAbsolute = YES\n"
       L"         Default            = (45)\n"
       L"         Value              = (90.5)\n"
       L"         Minimum            = (-360)\n"
       L"         Maximum            = (360)\n"
       L"         Display Minimum    = (0)\n"
       L"         Display Maximum    = (1)\n"
       L"         Increment          = 0.1\n"
       L"         Digits             = 2\n"},
      {kPlumeParamDouble3D, L"DOUBLE3D",
       [](CPlumePlugInParameter* p, CPlumePlugIn*) {
         // A three-dimensional parameter prints a shorter set of flag lines, and here bit 4 is
         // fNormalizedXY.
         p->double_type = 4;
         // The last label alone is set, so the first two show that a null text is printed as
         // 'NULL'.
         p->dimension_labels[2] = PlumeHeap_DuplicateString(L"depth");
       },
       L"         fPlain             = NO\n"
       L"         fScale             = NO\n"
       L"         fNormalizedXY      = YES\n"
       L"         fNormalizedXYAbsolute = NO\n"
       L"         Default            = (0, 0, 0)\n"
       L"         Value              = (0, 0, 0)\n"
       L"         Minimum            = (-1.79769e+308, -1.79769e+308, -1.79769e+308)\n"
       L"         Maximum            = (1.79769e+308, 1.79769e+308, 1.79769e+308)\n"
       L"         Display Minimum    = (0, 0, 0)\n"
       L"         Display Maximum    = (1, 1, 1)\n"
       L"         Dimension Label 0  = 'NULL'\n"
       L"         Dimension Label 1  = 'NULL'\n"
       L"         Dimension Label 2  = 'depth'\n"
       L"         Increment          = 0.1\n"
       L"         Digits             = 2\n"},
      {kPlumeParamString, L"STRING",
       [](CPlumePlugInParameter* p, CPlumePlugIn*) {
         p->text_value = PlumeHeap_DuplicateString(L"C:\\clip.png");
         p->string_mode = kPlumeStringFilePath;
         p->file_path_exists = false;
       },
       L"         Value              = 'C:\\clip.png'\n"
       L"         Default            = 'NULL'\n"
       L"         String Mode        = File Path\n"
       L"         File Path Exists   = NO\n"},
      {kPlumeParamCustom, L"CUSTOM",
       [](CPlumePlugInParameter* p, CPlumePlugIn*) { p->default_text = PlumeHeap_DuplicateString(L"a=1"); },
       L"         Value              = 'NULL'\n"
       L"         Default            = 'a=1'\n"},
  };
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.kind);
    // ValuesOf returns everything up to the log's end, so parameters of earlier cases have to go
    // first. The loop walks a copy of the list, so it stays valid if Destroy takes entries out of
    // the original.
    for (CPlumePlugInParameter* p : std::vector<CPlumePlugInParameter*>(plugin_->parameters)) p->Destroy();
    CPlumePlugInParameter* p = Add(c.kind, L"p");
    // Calling an empty std::function throws, so cases without a setter are passed over.
    if (c.set) c.set(p, plugin_);
    std::wstring expected;
    if (c.values != nullptr) {
      expected = c.values;
    } else {
      // The address of the child list is known only now that the parameter exists.
      expected = LogLine(L"         NO CHILDREN FOR PAGE hlstChildren = 0x%p", p->children);
    }
    EXPECT_EQ(ValuesOf(c.kind_word), expected);
  }
}

TEST_F(ParamDumpTest, APageNamesItsChildrenAndAChoiceWithoutOptionsSaysSo) {
  CPlumePlugInParameter* page = Add(kPlumeParamPage, L"Main");
  CPlumePlugInParameter* mode = Add(kPlumeParamChoice, L"mode");
  CPlumePlugInParameter* gain = Add(kPlumeParamDouble, L"gain");
  // An entry names the page, the child's index and the child. The children are also in the
  // plug-in's own list, so the dump has a part for each of them as well.
  page->children->push_back({page, 0, mode});
  page->children->push_back({page, 1, gain});
  const std::wstring values = ValuesOf(L"PAGE");
  // The text has to begin with these lines; equality would fail, since the dumps of mode and gain
  // follow. The blank line closes the list of children.
  EXPECT_EQ(values.find(L"         Child              = Parent 'Main', Index 0, Parameter 'mode'\n"
                        L"         Child              = Parent 'Main', Index 1, Parameter 'gain'\n\n"),
            0u)
      << std::string(values.begin(), values.end());
  const std::wstring choice = ValuesOf(L"CHOICE");
  // The address printed is that of the list itself, so an empty list still has one to show.
  EXPECT_EQ(choice.find(L"         Default            = 0\n         Value              = 0\n" +
                        LogLine(L"         NO CHOICES FOR CHOICE hlstChoices = 0x%p", &mode->options)),
            0u)
      << std::string(choice.begin(), choice.end());
}

}  // namespace
