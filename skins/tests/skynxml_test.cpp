// Skin descriptions read into the node tree and applied to a real manager:
// names in any case, the SKYN type dispatch, fixed children read twice, the
// messages with their line numbers, named colours and their blend, the
// Color, Metric, Fill and Image entries, a description that cannot be read,
// and seeded mutations of a whole description, each followed by the return
// to the built-in skin.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "framework/errorlog.h"
#include "kernel/vocabulary/results.h"
#include "skins/skincontrols.h"
#include "skins/skinsource.h"
#include "skins/skynxmlapply.h"
#include "skins/tests/bitmapfile.h"
#include "skins/tests/canvas.h"
#include "ui/images/dibwic.h"
#include "skins/wskynmanager.h"
#include "skins/xml/skynxmlnodes.h"

namespace {

// Puts the thread into a COM single-threaded apartment for the lifetime of the object. Wherever it
// is used it is declared ahead of the manager, the reader and the parser's results, so C++
// destroys it after them and the apartment is still open while they release what they hold. Keep
// it first when adding locals or members.
class ComScope {
 public:
  ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComScope() { CoUninitialize(); }
};

// Copies the text of the log's entries, in log order, into strings of its own. A test can then
// clear or reload the log and still compare the earlier lines. The loop needs nothing from the
// iterator but equality, increment and member access.
std::vector<std::wstring> Lines(const CQzErrorLog& log) {
  std::vector<std::wstring> lines;
  for (auto it = log.begin(), end = log.end(); !(it == end); ++it) lines.emplace_back(static_cast<const wchar_t*>(it->text));
  return lines;
}

// Turns wide text into plain characters for test output; anything at or above 128 becomes '?'.
// Because that loses information, the result goes into failure messages and traces, while
// comparisons are made on the wide strings.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

// Ends each line with a newline, so a failed comparison prints the whole log readably. An empty
// list gives an empty string.
std::string Joined(const std::vector<std::wstring>& lines) {
  std::string out;
  for (const std::wstring& l : lines) out += Narrow(l) + "\n";
  return out;
}

// The outcome of one parse without a manager: the node tree, the log and a copy of its lines. The
// result starts as E_FAIL, so a read that stops before the parser runs can't be taken for a
// success.
struct Read {
  CQzWSkynXmlRootNode root;
  CQzErrorLog log;
  HRESULT hr = E_FAIL;
  std::vector<std::wstring> lines;
};

// Parses a document held in memory into read->root. It returns nothing and fills a structure
// instead because the ASSERT macros work only in functions returning void. A failed ASSERT here
// leaves just this function, which is why the caller wraps the call in ASSERT_NO_FATAL_FAILURE.
void ReadDocument(const std::string& xml, Read* read) {
  ASSERT_EQ(S_OK, read->log.Init());
  CQzXMLParser parser;
  read->hr = parser.ParseMemory(xml.data(), static_cast<DWORD>(xml.size()), &read->root, &read->log);
  read->lines = Lines(read->log);
}

TEST(SkinDescriptionTree, NamesInAnyCaseTypesByListAndMessagesWithTheirLines) {
  ComScope com;
  Read read;
  // The numbers after the pieces are the line numbers the expected messages quote. A line ends
  // where a piece contains \n, not where the source line ends: pieces 10 and 12 are spread over
  // two literals. Adding or removing a \n shifts every later number in the expected list.
  ASSERT_NO_FATAL_FAILURE(ReadDocument(
      "<skyns version=\"whatever\">\n"                                       // 1
      "<skyn-color-list><skyn-color name=\"A\"><COLOR>#FF0000</COLOR><color>0,0,255</color></skyn-color>\n"  // 2
      "<SKYN-COLOR Name=\"B\"><COLOR>256, 0, 0</COLOR></SKYN-COLOR>\n"       // 3
      "<SKYN-COLOR name=\"A\"/></skyn-color-list>\n"                         // 4
      "<SKYN-INFO><VERSION><NAME>x</NAME></VERSION><NAME> Plain </NAME></SKYN-INFO>\n"  // 5
      "<SKYN-LIST>\n"                                                        // 6
      "<SKYN type=\"fill\" name=\"F\" mode=\"Color\"><EXPAND>TILE, STRETCH</EXPAND></SKYN>\n"  // 7
      "<SKYN type=\"Brush\" name=\"G\"><COLOR>#FFFFFF</COLOR></SKYN>\n"      // 8
      "<SKYN name=\"H\"/>\n"                                                 // 9
      "<SKYN type=\"ImageSet\" name=\"S1\"/><SKYN type=\"ImageSetTristate\" name=\"T1\"/>"
      "<SKYN type=\"ImageSet\" name=\"S2\"/>\n"                              // 10
      "<SKYN type=\"Metric\" name=\"M1\" value=\"$4\"/><SKYN type=\"Metric\" name=\"M2\" value=\"4px\"/>\n"  // 11
      "<SKYN type=\"Control\" name=\"C\"><FILL-STATE-LIST><DEFAULT id=\"3\"><COLOR>#010203</COLOR></DEFAULT>"
      "<default><COLOR1>#040506</COLOR1></default></FILL-STATE-LIST></SKYN>\n"  // 12
      "<SKYN type=\"Color\" name=\"K\">stray</SKYN>\n"                       // 13
      "</SKYN-LIST></skyns>\n",
      &read));
  // Entries that can't be used are logged and passed over, so a document with eight complaints
  // still reads with S_OK. Failure is kept for documents that can't be parsed at all.
  ASSERT_EQ(S_OK, read.hr) << Joined(read.lines);
  CQzWSkynXmlRootNode& root = read.root;

  // Element names match in any case, so skyn-color and SKYN-COLOR land in one list. The second
  // entry, whose name wasn't found, and the third, which repeats the name A, are still kept here;
  // duplicates are dealt with when the description is applied, not while it is read.
  ASSERT_EQ(3, root.colors.ItemCount());
  EXPECT_EQ(L"A", root.colors.GetItem(0)->name);
  EXPECT_EQ(std::wstring(L"skyn-color"), root.colors.GetItem(0)->Name());  // as written
  // A fixed child is a single member of its parent, so a second <color> is read into the same
  // node. Here #FF0000 is read first and 0,0,255 over it, leaving red 0 and blue 255.
  EXPECT_EQ(255, root.colors.GetItem(0)->color.value.blue) << "the second COLOR overwrites the first";
  EXPECT_EQ(0, root.colors.GetItem(0)->color.value.red);
  EXPECT_EQ(L"", root.colors.GetItem(1)->name) << "\"Name\" is not the attribute \"name\"";
  // IsComplete tells that the element occurred, not that its value was usable. Code that needs a
  // valid colour can't rely on it alone: 256 is out of range and was refused, yet the node counts
  // as complete.
  EXPECT_TRUE(root.colors.GetItem(1)->color.IsComplete()) << "present although its text was rejected";
  EXPECT_EQ(L"A", root.colors.GetItem(2)->name) << "duplicates are collected";
  EXPECT_EQ(L" Plain ", root.info.name.value);

  EXPECT_EQ(1, root.skyns.Count(WSKYN_XML_FILL));
  EXPECT_EQ(0u, root.skyns.ItemAs<CQzWSkynXmlFillSkyn>(WSKYN_XML_FILL, 0)->expand.value);
  // Entries are kept in one list per type, in document order within it. The tri-state set standing
  // between S1 and S2 therefore doesn't separate them: they are items 0 and 1 of the image set
  // list.
  ASSERT_EQ(2, root.skyns.Count(WSKYN_XML_IMAGESET));
  EXPECT_EQ(L"S1", root.skyns.Item(WSKYN_XML_IMAGESET, 0)->name);
  EXPECT_EQ(L"S2", root.skyns.Item(WSKYN_XML_IMAGESET, 1)->name);
  ASSERT_EQ(1, root.skyns.Count(WSKYN_XML_IMAGESET_TRISTATE));
  ASSERT_EQ(2, root.skyns.Count(WSKYN_XML_METRIC));
  const auto* m1 = root.skyns.ItemAs<CQzWSkynXmlMetricSkyn>(WSKYN_XML_METRIC, 0);
  const auto* m2 = root.skyns.ItemAs<CQzWSkynXmlMetricSkyn>(WSKYN_XML_METRIC, 1);
  // A leading $ marks dialog units: "$4" becomes value 4 with the flag set. "4px" is not a number
  // in this notation and reads as 0. Unlike a refused colour, it leaves no message, as the
  // expected list below shows.
  EXPECT_EQ(4, m1->value);
  EXPECT_EQ(1, m1->dialogUnits);
  EXPECT_EQ(0, m2->value);
  const auto* control = root.skyns.ItemAs<CQzWSkynXmlControlSkyn>(WSKYN_XML_CONTROL, 0);
  ASSERT_NE(nullptr, control);
  // DEFAULT is held beside the numbered states rather than among them, so it doesn't add to the
  // item count.
  EXPECT_EQ(0, control->fillStates.ItemCount());
  EXPECT_TRUE(control->fillStates.defaultState.IsComplete());
  // Reading DEFAULT twice renews its attributes but adds up its children. The second one has no
  // id, so the 3 of the first goes back to -1, while COLOR from the first (blue 3) stays next to
  // COLOR1 from the second (blue 6).
  EXPECT_EQ(-1, control->fillStates.defaultState.id) << "the second DEFAULT has no id";
  EXPECT_EQ(3, control->fillStates.defaultState.color.value.blue) << "kept from the first DEFAULT";
  EXPECT_EQ(6, control->fillStates.defaultState.color1.value.blue);
  EXPECT_EQ(0, root.skyns.Count(WSKYN_XML_TEXT));

  const std::vector<std::wstring> expected = {
      L"Unexpected value for <COLOR> node: '256, 0, 0' (Line 3)",
      L"Unable to parse node <VERSION> on line 5.",
      L"Unexpected value for <EXPAND> node: 'TILE, STRETCH' (Line 7)",
      L"Unknown Fill mode: 'Brush' (Line 8)",
      L"Unable to parse node <SKYN> on line 8.",
      L"Empty 'type' attribute (Line 9)",
      L"Unable to parse node <SKYN> on line 9.",
      L"Unexpected value for <> node: 'stray' (Line 13)",
  };
  EXPECT_EQ(expected, read.lines) << Joined(read.lines);
}

TEST(SkinDescriptionTree, CompositesAnswerTheirChildrenInOrderAndNothingOutsideThem) {
  CQzWSkynXmlRootNode root;  // never filled: destroyed with its members only
  CQzWSkynXmlFillSkyn fill;
  CQzWSkynXmlControlSkyn control;
  CQzWSkynXmlAnimationSkyn animation;
  CQzWSkynXmlBitmapStyleSkyn bitmapStyle;
  CQzWSkynXmlTextSkyn text;
  // For one composite node: how many fixed children it answers for and the element names of its
  // first and last. Adding a child to a node type means changing the count here, and the end name
  // too if it is placed at an end.
  struct Case {
    CQzXMLNode* node;
    int count;
    const wchar_t* first;
    const wchar_t* last;
  } cases[] = {
      {&root, 4, L"SKYN-INFO", L"SKYN-LIST"},
      {&fill, 27, L"EDGE-RECT", L"CLIP-RECT"},
      {&control, 31, L"EDGE-RECT", L"TEXT-STATE-LIST"},
      {&animation, 8, L"ITEM-WIDTH", L"FRAME-COUNT"},
      {&bitmapStyle, 4, L"CONTENT-RECT", L"MASK"},
      {&text, 7, L"COLOR", L"FONT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.first));
    // An ASSERT, since the checks after it use the count as an index. Just past the end and at -1
    // the node must answer with null, which lets callers probe an index without asking for the
    // count first.
    ASSERT_EQ(c.count, c.node->GetChildCount());
    EXPECT_EQ(std::wstring(c.first), c.node->GetChild(0)->Name());
    EXPECT_EQ(std::wstring(c.last), c.node->GetChild(c.count - 1)->Name());
    EXPECT_EQ(nullptr, c.node->GetChild(c.count));
    EXPECT_EQ(nullptr, c.node->GetChild(-1));
  }
  // The list of SKYN entries has no fixed children: its items depend on the type attribute and are
  // reached by type and index. Asking for an item of an empty list gives null.
  EXPECT_EQ(0, root.skyns.GetChildCount());
  EXPECT_EQ(nullptr, root.skyns.Item(WSKYN_XML_FILL, 0));
}

// A manager with a folder of its own for the descriptions the tests write.
// A program's image sets, tri-state set, animation and bitmap styles of the
// names the mutated description sets (each empty until a skin sets it).
class StripManager : public CQzWSkynManager {
 public:
  // Registers the extra elements with null pictures, so that a skin has something to override. The
  // three Mut.Tool names are those that a tri-state entry called "Mut.Tool.[NAME].Images" sets,
  // with the placeholder replaced by Normal, Hot and Disabled. Without them the entry would have
  // no targets.
  HRESULT AddAppElements(IQzWSkynManagerAdd* add) override {
    for (const wchar_t* name : {L"Mut.Strip.ImageSet", L"Mut.Glyphs.ImageSet", L"Mut.Tool.Normal.Images", L"Mut.Tool.Hot.Images",
                                L"Mut.Tool.Disabled.Images"}) {
      const HRESULT hr =
          add->AddElement(NextId(), name, new CQzWSkynElementImageSet(static_cast<CQzWSkynImageRef*>(nullptr), 0, false));
      if (FAILED(hr)) return hr;
    }
    // From here on the first failure is carried in hr: the loop skips further additions once one
    // has failed, and the failing code is what gets returned.
    HRESULT hr = add->AddElement(NextId(), L"Mut.Spin.Animation",
                                 new CQzWSkynElementImageSetAnimation(nullptr, 0, false, 1.0));
    for (const wchar_t* name : {L"W", L"Mut.Thumb.Style"}) {
      if (SUCCEEDED(hr))
        hr = add->AddElement(NextId(), name,
                             new CQzWSkynElementFramedBitmapStyle(nullptr, nullptr, WSKYN_FRAMED_STYLE_DEF{}));
    }
    return hr;
  }

 private:
  // Ids run on without gaps from the first application id, based on the rows present at the moment
  // of the call. It has to be asked anew for each addition; an id fetched once and used twice
  // would collide.
  int32_t NextId() const { return kFirstId + ElementRowCount(); }
};

// Shared setup for tests that apply a description to a real manager. A test calls Load with the
// entries, which writes the file, applies it and fills lines; then it compares lines with the
// expected messages and asks the manager for the resulting values. Tests needing other sections
// call Write and the reader themselves.
class SkinDescriptionApply : public ::testing::Test {
 protected:
  // The process id in the folder name keeps test processes running side by side from overwriting
  // each other's Skyns.xml. The result of creating the folder is not checked, so one left behind
  // by an earlier process of the same id is simply reused.
  void SetUp() override {
    WSKYN_START start{};
    start.instance = GetModuleHandleW(nullptr);
    ASSERT_EQ(S_OK, manager.Init(&start));
    ASSERT_EQ(S_OK, log.Init());
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder = std::wstring(temp) + L"tavro-skynxml-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_EQ(S_OK, source.SetFolder(folder.c_str()));
  }
  // The file goes first because RemoveDirectoryW refuses a folder that isn't empty. A test that
  // leaves further files in the folder has to delete them itself.
  void TearDown() override {
    DeleteFileW((folder + L"Skyns.xml").c_str());
    RemoveDirectoryW(folder.c_str());
    manager.Cleanup();
  }
  // CREATE_ALWAYS replaces a previous description completely, so a shorter text leaves no tail of
  // a longer one. The file is opened without sharing and must be closed before the reader can open
  // it.
  void Write(const std::string& xml) {
    HANDLE f = CreateFileW((folder + L"Skyns.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    DWORD written = 0;
    WriteFile(f, xml.data(), static_cast<DWORD>(xml.size()), &written, nullptr);
    CloseHandle(f);
  }
  HRESULT Load(const std::string& list, const std::string& colours = "") {
    Write("<Skyns><SKYN-COLOR-LIST>" + colours + "</SKYN-COLOR-LIST><SKYN-LIST>" + list + "</SKYN-LIST></Skyns>");
    log.RemoveAll();
    const HRESULT hr = reader.Load(&manager, &source, &log);
    lines = Lines(log);
    return hr;
  }
  // Packs the element's current colour as 0xAARRGGBB so that one number can be compared. The
  // channels are widened before shifting: an alpha of 255 moved up 24 bits would not fit a signed
  // int.
  uint32_t ColourOf(const wchar_t* name) {
    const WSKYN_COLORVALUE v = manager.GetColorValue(manager.FindElementId(name));
    return (static_cast<uint32_t>(v.alpha) << 24) | (static_cast<uint32_t>(v.red) << 16) |
           (static_cast<uint32_t>(v.green) << 8) | v.blue;
  }
  // Gives 1 when a skin has replaced the named element and 0 when the built-in one is in force. It
  // distinguishes "set to transparent black" from "not set", which the colour value alone can't
  // do.
  int Overridden(const wchar_t* name) {
    int overridden = 0;
    manager.DescribeElement(manager.FindElementId(name), nullptr, nullptr, &overridden);
    return overridden;
  }

  // Members are destroyed in reverse order, so the COM apartment declared here closes after the
  // reader, source, log and manager are gone.
  ComScope com;
  CQzWSkynManager manager;
  CQzErrorLog log;
  CQzWSkynSkinSource source;
  CQzWSkynXml reader;
  std::wstring folder;
  std::vector<std::wstring> lines;
};

TEST_F(SkinDescriptionApply, NamedColoursBlendAndAreReferencedByColourEntries) {
  // The second argument becomes the colour list, which stands ahead of the entries in the
  // document. Names are looked up in any case: "greyer" finds Greyer, and for the same reason GREY
  // counts as a duplicate of Grey. A name that belongs to a built-in element, such as
  // System.Color.Window, can't be defined as a named colour.
  ASSERT_EQ(S_OK, Load("<SKYN type=\"Color\" name=\"System.Color.Window\"><COLOR>Grey</COLOR></SKYN>"
                       "<SKYN type=\"Color\" name=\"System.Color.ButtonFace\"><COLOR>greyer</COLOR></SKYN>"
                       "<SKYN type=\"Color\" name=\"System.Color.Highlight\"><COLOR>System.Color.Window</COLOR></SKYN>"
                       "<SKYN type=\"Color\" name=\"System.Color.MenuText\"><COLOR>#102030</COLOR>"
                       "<COLOREX><COLOR1>#FF0000</COLOR1><COLOR2>#0000FF</COLOR2><BLEND>0.25</BLEND></COLOREX></SKYN>"
                       "<SKYN type=\"Color\" name=\"No.Such.Color\"><COLOR>#FFFFFF</COLOR></SKYN>"
                       "<SKYN type=\"Color\" name=\"System.Color.Menu\"><COLOR>Missing</COLOR></SKYN>"
                       "<SKYN type=\"Color\" name=\"System.Color.InfoText\"><COLOR>256,0,0</COLOR></SKYN>",
                       "<SKYN-COLOR name=\"Grey\"><BLEND>0.5</BLEND><COLOR1>#000000</COLOR1><COLOR2>#FFFFFF</COLOR2>"
                       "</SKYN-COLOR>"
                       "<SKYN-COLOR name=\"Greyer\"><BLEND>0.5</BLEND><COLOR1>#FFFFFF</COLOR1><COLOR2>#000000</COLOR2>"
                       "</SKYN-COLOR>"
                       "<SKYN-COLOR name=\"GREY\"><COLOR>#FFFFFF</COLOR></SKYN-COLOR>"
                       "<SKYN-COLOR name=\"System.Color.Window\"><COLOR>#FFFFFF</COLOR></SKYN-COLOR>"
                       "<SKYN-COLOR name=\"Half\"><BLEND>0.5</BLEND><COLOR1>#000000</COLOR1></SKYN-COLOR>"));
  // BLEND is the share of COLOR1: 0.5 gives it a weight of 128 and COLOR2 the remaining 127. Grey
  // runs from black to white, so its channels are 127 = 0x7F. Greyer has the two swapped and gets
  // 128 = 0x80, which shows which of them takes the odd step.
  EXPECT_EQ(0xFF7F7F7Fu, ColourOf(L"System.Color.Window"));
  EXPECT_EQ(0xFF808080u, ColourOf(L"System.Color.ButtonFace"));
  EXPECT_EQ(0xFF7F7F7Fu, ColourOf(L"System.Color.Highlight")) << "an element reference follows the element";
  // COLOREX wins over COLOR; a quarter of red to blue: t = 64, w = 191.
  EXPECT_EQ(0xFF4000BFu, ColourOf(L"System.Color.MenuText"));
  // An unknown colour name is a different case from a malformed colour. The name can't be judged
  // until the entry is applied, so Menu is overridden and reads 0. The text 256,0,0 is refused
  // during parsing, and InfoText keeps its built-in colour.
  EXPECT_EQ(1, Overridden(L"System.Color.Menu"));
  EXPECT_EQ(0u, ColourOf(L"System.Color.Menu")) << "an unresolved colour is transparent black";
  // Starts with ones in every channel so that the zeros checked afterwards must have come from the
  // lookup. Half lacks COLOR2 and is reported, yet its name stays defined, so entries that refer
  // to it don't get a "not found" message as well.
  WSKYN_COLORVALUE half{1, 1, 1, 1};
  EXPECT_EQ(S_OK, reader.FindNamedColor(L"half", &half));
  EXPECT_EQ(0, half.alpha + half.red + half.green + half.blue) << "registered as transparent black";
  EXPECT_EQ(0, Overridden(L"System.Color.InfoText")) << "a refused colour changes nothing";
  // The order is by stage, not by place in the document: parsing comes first, then the colour
  // list, then the entries. That is why the complaint about InfoText, the last entry, heads the
  // list.
  const std::vector<std::wstring> expected = {
      L"Unexpected value for <COLOR> node: '256,0,0' (Line 1)",
      L"Color 'GREY' : Unable to add SKYN-COLOR.",
      L"Color 'System.Color.Window' : Given color name is reserved: 'System.Color.Window'.",
      L"Color 'Half' : <BLEND> specified without both <COLOR1> and <COLOR2> specified.",
      L"Skin 'No.Such.Color' : Unable to set color.",
      L"Skin 'System.Color.Menu' : Color with given name not found: 'Missing'.",
  };
  EXPECT_EQ(expected, lines) << Joined(lines);
}

TEST_F(SkinDescriptionApply, MetricsFillsAndImagesOfTheEntriesAndTheirMessages) {
  // A to E name no element of the manager, yet no message says so: the log reports what is wrong
  // with their settings. No.Metric has nothing wrong but its name, so there the name is reported.
  ASSERT_EQ(S_OK, Load("<SKYN type=\"Metric\" name=\"Dezu.ToolBar.ImageToTextSpace.Metric\" value=\"7\"/>"
                       "<SKYN type=\"Metric\" name=\"System.Dialog.Controls.Skynned.Metric\" value=\"$2\"/>"
                       "<SKYN type=\"Metric\" name=\"No.Metric\" value=\"1\"/>"
                       "<SKYN type=\"Fill\" mode=\"color\" name=\"Dezu.ToolBar.DropDownButton.Arrow.Fill\">"
                       "<COLOR>0x336699</COLOR><BORDER-RECT>$1,1,1,1</BORDER-RECT></SKYN>"
                       "<SKYN type=\"Fill\" mode=\"Solid\" name=\"A\"/>"
                       "<SKYN type=\"Fill\" mode=\"Color\" name=\"B\"/>"
                       "<SKYN type=\"Fill\" mode=\"Gradient\" name=\"C\"><COLOR1>#000000</COLOR1></SKYN>"
                       "<SKYN type=\"Image\" name=\"D\"><FILENAME>none.png</FILENAME><SUB-RECT>4,0,4,2</SUB-RECT></SKYN>"
                       "<SKYN type=\"Image\" name=\"E\"/>"));
  EXPECT_EQ(7, manager.GetMetric(manager.FindElementId(L"Dezu.ToolBar.ImageToTextSpace.Metric")));
  // The metric accepts plain pixels only. A "$" value is refused as a whole instead of being taken
  // as 2 pixels, so the built-in metric remains.
  EXPECT_EQ(0, Overridden(L"System.Dialog.Controls.Skynned.Metric"));
  // Stops the test before the cast below if the entry was not applied; the cast takes the element
  // for a colour fill without checking.
  ASSERT_EQ(1, Overridden(L"Dezu.ToolBar.DropDownButton.Arrow.Fill"));
  auto* fill = static_cast<CQzWSkynElementColorFill*>(
      manager.FindElement(manager.FindElementId(L"Dezu.ToolBar.DropDownButton.Arrow.Fill")));
  const WSKYN_COLORVALUE c = fill->Colour();
  // The 0x prefix reads like #: 0x336699 is red 0x33, green 0x66, blue 0x99. With six digits no
  // alpha is given and the colour is opaque.
  EXPECT_EQ(0x33, c.red);
  EXPECT_EQ(0x66, c.green);
  EXPECT_EQ(0x99, c.blue);
  EXPECT_EQ(255, c.alpha);
  EXPECT_EQ(1, fill->Frame().border.widths[0]) << "dialog units of a border are read as pixels";
  // Several of these entries show that checking goes on after a first problem. B is reported
  // twice, with texts that differ in the case of one letter, and D for both its rectangle and its
  // file. The rectangle 4,0,4,2 is empty because left and right are both 4.
  const std::vector<std::wstring> expected = {
      L"Skin 'System.Dialog.Controls.Skynned.Metric' : Dialog units are not supported by the given metric.",
      L"Skin 'No.Metric' : Metric with given name not found.",
      L"Skin 'Dezu.ToolBar.DropDownButton.Arrow.Fill' : One or more dimensions in <BORDER-RECT> is using dialog units.",
      L"Skin 'A' : Unexpected Fill mode: 'Solid'.",
      L"Skin 'B' : Color Fill requires <COLOR> or <COLOREX>.",
      L"Skin 'B' : Color fill requires <COLOR> or <COLOREX>.",
      L"Skin 'C' : Gradient Fill specified without both <COLOR1> and <COLOR2> specified.",
      L"Skin 'D' : <SUB-RECT> specifies an empty rectangle.",
      L"Skin 'D' : Unable to open file: none.png.",
      L"Skin 'E' : Image requires <FILENAME>.",
  };
  EXPECT_EQ(expected, lines) << Joined(lines);
}

TEST_F(SkinDescriptionApply, GradientFillsRunFromTheFirstColourToTheSecondInTheirDirection) {
  // The first fill names no GRADIENT-MODE and so runs from left to right, which is the default the
  // checks on "across" rely on. Its second colour comes from the colour list by name. The third
  // entry is complete but its element doesn't exist, hence the single message.
  ASSERT_EQ(S_OK, Load("<SKYN type=\"Fill\" mode=\"Gradient\" name=\"System.Dialog.Parent.Background.Fill\">"
                       "<COLOR1>#000000</COLOR1><COLOR2>Deep</COLOR2></SKYN>"
                       "<SKYN type=\"Fill\" mode=\"gradient\" name=\"System.Dialog.Child.Background.Fill\">"
                       "<COLOR1>#0000FF</COLOR1><COLOR2>#00FF00</COLOR2><GRADIENT-MODE>VERTICAL</GRADIENT-MODE></SKYN>"
                       "<SKYN type=\"Fill\" mode=\"Gradient\" name=\"No.Such.Fill\">"
                       "<COLOR1>#000000</COLOR1><COLOR2>#FFFFFF</COLOR2></SKYN>",
                       "<SKYN-COLOR name=\"Deep\"><COLOR>#FF0000</COLOR></SKYN-COLOR>"));
  const std::vector<std::wstring> expected = {L"Skin 'No.Such.Fill' : Unable to set gradient fill."};
  EXPECT_EQ(expected, lines) << Joined(lines);
  // The area is set off from the origin, and by different amounts in x and y, so a sampler that
  // forgot to subtract the left or top edge, or mixed them up, would give wrong end colours.
  const RECT area{10, 20, 110, 120};
  auto sample = [&](const wchar_t* name, int x, int y) {
    WSKYN_COLORVALUE c{};
    manager.SampleFillColor(&c, manager.FindElementId(name), area, x, y, nullptr);
    return (static_cast<uint32_t>(c.alpha) << 24) | (static_cast<uint32_t>(c.red) << 16) |
           (static_cast<uint32_t>(c.green) << 8) | c.blue;
  };
  const wchar_t* across = L"System.Dialog.Parent.Background.Fill";
  const wchar_t* down = L"System.Dialog.Child.Background.Fill";
  ASSERT_EQ(1, Overridden(across));
  ASSERT_EQ(1, Overridden(down));
  // Across: black at the left edge, red growing to the right, the same down a column.
  EXPECT_EQ(0xFF000000u, sample(across, 10, 20));
  EXPECT_EQ(sample(across, 60, 20), sample(across, 60, 119));
  // x = 109 is the last column inside, as the right edge 110 is exclusive. Red there is about
  // 99/100 of 255, or 252, so the bound of 0xF0 leaves room for rounding. The next check masks
  // green and blue, which must stay 0 along the whole run.
  EXPECT_GT((sample(across, 109, 20) >> 16) & 0xFF, 0xF0u);
  EXPECT_EQ(0u, sample(across, 109, 20) & 0xFFFFu);
  // Down: blue at the top, green at the bottom, the same along a row.
  EXPECT_EQ(0xFF0000FFu, sample(down, 10, 20));
  EXPECT_EQ(sample(down, 10, 70), sample(down, 109, 70));
  EXPECT_GT((sample(down, 10, 119) >> 8) & 0xFF, 0xF0u);
  // Painted, the fill shows what it samples.
  HDC dc = CreateCompatibleDC(nullptr);
  // The negative height makes the bitmap top-down, so pixel (x, y) is found at y * 120 + x. At 120
  // x 130 it covers the area, which ends at 110 and 120, with a margin to spare.
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 120, -130, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(nullptr, bitmap);
  HGDIOBJ old = SelectObject(dc, bitmap);
  manager.PaintFillRect(nullptr, dc, manager.FindElementId(across), &area, TRUE, nullptr);
  // GDI may queue drawing calls. The pixels are read straight from the bitmap's memory, so the
  // queue has to be emptied first or old contents could be read.
  GdiFlush();
  const auto* pixels = static_cast<const uint32_t*>(bits);
  // The system's gradient reaches the second colour one pixel past the right
  // edge, the sampled colour at the edge: they differ by one step at most.
  const int step = 1 + 255 / (area.right - area.left);
  for (int x : {10, 35, 60, 85, 109}) {
    for (int shift : {0, 8, 16}) {
      // A 32-bit pixel holds blue at bit 0, green at bit 8 and red at bit 16, the same places that
      // sample uses, so one shift serves both sides. Row 50 lies well inside the area.
      const int painted = (pixels[50 * 120 + x] >> shift) & 0xFF, sampled = (sample(across, x, 50) >> shift) & 0xFF;
      EXPECT_NEAR(sampled, painted, step) << "x = " << x << ", channel at bit " << shift;
    }
  }
  // The bitmap must be out of the device context before it is deleted, since GDI doesn't delete a
  // bitmap that is still selected.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(SkinDescriptionApply, PatternAndThemeFillsTakeTheirColoursPartsAndSizes) {
  // The first two entries set a pattern and a theme fill on elements that exist. The last two are
  // equally complete but name unknown elements, so what they test is the message of each kind when
  // the manager refuses the fill.
  ASSERT_EQ(S_OK, Load("<SKYN type=\"Fill\" mode=\"Pattern\" name=\"System.Dialog.Child.Background.Fill\">"
                       "<PATTERN-TYPE>SINGLEDOTS</PATTERN-TYPE><PATTERN-MODE>PATCOPY</PATTERN-MODE>"
                       "<COLOR1>#FF0000</COLOR1><COLOR2>#0000FF</COLOR2><BRUSH-ORG-X>1</BRUSH-ORG-X></SKYN>"
                       "<SKYN type=\"Fill\" mode=\"Theme\" name=\"System.Dialog.Parent.Background.Fill\">"
                       "<THEME>BUTTON</THEME><THEME-PART>BP_PUSHBUTTON</THEME-PART><THEME-STATE>PBS_NORMAL</THEME-STATE>"
                       "<PREF-SIZE>14,$2</PREF-SIZE><OFFSET>3,4</OFFSET></SKYN>"
                       "<SKYN type=\"Fill\" mode=\"Pattern\" name=\"No.Such.Fill\"><PATTERN-TYPE>SINGLEDOTS</PATTERN-TYPE>"
                       "<PATTERN-MODE>PATCOPY</PATTERN-MODE><COLOR1>#000000</COLOR1><COLOR2>#FFFFFF</COLOR2></SKYN>"
                       "<SKYN type=\"Fill\" mode=\"Theme\" name=\"No.Such.Theme.Fill\"><THEME>BUTTON</THEME>"
                       "<THEME-PART>BP_PUSHBUTTON</THEME-PART><THEME-STATE>PBS_NORMAL</THEME-STATE></SKYN>"));
  const std::vector<std::wstring> expected = {L"Skin 'No.Such.Fill' : Unable to set pattern fill.",
                                              L"Skin 'No.Such.Theme.Fill' : Unable to set theme fill."};
  EXPECT_EQ(expected, lines) << Joined(lines);
  const int32_t dots = manager.FindElementId(L"System.Dialog.Child.Background.Fill");
  const int32_t theme = manager.FindElementId(L"System.Dialog.Parent.Background.Fill");
  ASSERT_EQ(1, Overridden(L"System.Dialog.Child.Background.Fill"));
  ASSERT_EQ(1, Overridden(L"System.Dialog.Parent.Background.Fill"));

  // The single dots alternate the two colours along a row and down a column.
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  // Eight by eight, top-down. Being even, the width holds whole periods of the two-pixel pattern,
  // which the wrapped comparison below depends on.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(nullptr, bitmap);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT area{0, 0, 8, 8};
  manager.PaintFillRect(nullptr, dc, dots, &area, TRUE, nullptr);
  GdiFlush();
  const auto* pixels = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Compares a pixel with its right neighbour; at x = 7 the neighbour wraps to column 0. The
      // unused high byte is masked off because GDI doesn't give it a meaning. Either colour may
      // come first, so the check does not depend on where the brush origin places the pattern.
      const uint32_t p = pixels[y * 8 + x] & 0xFFFFFF, right = pixels[y * 8 + (x + 1) % 8] & 0xFFFFFF;
      EXPECT_TRUE(p == 0xFF0000 || p == 0x0000FF) << x << ", " << y << ": " << std::hex << p;
      EXPECT_NE(p, right) << x << ", " << y;
    }
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);

  // The theme fill's size and offset: 14 pixels, 2 dialog units; 3 and 4 pixels.
  SIZE size{};
  manager.GetFillPreferredSize(theme, &size);
  EXPECT_EQ(14, size.cx);
  // The $2 of the height is passed to the decoder as 2 * 2 + 1 = 5: twice the number, with the low
  // bit marking dialog units. The expected value is computed rather than written out because
  // dialog units depend on the system's font metrics.
  EXPECT_EQ(WSkyn_DecodeY(2 * 2 + 1), size.cy);
  POINT offset{};
  manager.GetFillOffset(theme, &offset);
  EXPECT_EQ(3, offset.x);
  EXPECT_EQ(4, offset.y);
}

TEST_F(SkinDescriptionApply, ThemeControlsReplaceTheControlAndUserControlsAreChecked) {
  // Looks the element up afresh at each use. Loading a skin replaces the element, so a pointer
  // kept from before the load would not show the new control.
  auto control = [&](const wchar_t* name) {
    return static_cast<CQzWSkynElementControl*>(manager.FindElement(manager.FindElementId(name)));
  };
  ASSERT_NE(nullptr, control(L"System.PushButton.Control"));
  // State 20 tells the two theme parts apart: the push button doesn't know it, the scroll arrow
  // does. Asked before and after the load, it proves that the states come from the part the skin
  // named and not from the element that was replaced.
  EXPECT_FALSE(control(L"System.PushButton.Control")->HasState(WSKYN_STATE_FILLS, 20)) << "a push button has 5 states";
  // After the good entry, each of the others breaks one rule: a theme control without its part, a
  // user control with neither picture nor states, a user control that also names a theme class,
  // and an unknown element. The thumb entry breaks a second rule as well, since the control has no
  // fill state 0, and gets two messages.
  ASSERT_EQ(S_OK, Load("<SKYN type=\"Control\" mode=\"theme\" name=\"System.PushButton.Control\">"
                       "<CONTROL>SCROLLBAR</CONTROL><CONTROL-PART>SBP_ARROWBTN</CONTROL-PART></SKYN>"
                       "<SKYN type=\"Control\" mode=\"Theme\" name=\"System.CheckBox.Control\"><CONTROL>BUTTON</CONTROL></SKYN>"
                       "<SKYN type=\"Control\" name=\"System.Tab.Control\"/>"
                       "<SKYN type=\"Control\" name=\"System.Fader.Thumb.Control\"><CONTROL>BUTTON</CONTROL>"
                       "<FILL-STATE-LIST><FILL-STATE id=\"0\" mode=\"Color\"><COLOR>#FF0000</COLOR></FILL-STATE>"
                       "</FILL-STATE-LIST></SKYN>"
                       "<SKYN type=\"Control\" mode=\"Theme\" name=\"No.Such.Control\"><CONTROL>BUTTON</CONTROL>"
                       "<CONTROL-PART>BP_PUSHBUTTON</CONTROL-PART></SKYN>"));
  const std::vector<std::wstring> expected = {
      L"Skin 'System.CheckBox.Control' : Theme control requires <CONTROL> and <PART> specified.",
      L"Skin 'System.Tab.Control' : A user control requires <FILENAME> and/or <FILL-STATE-LIST>.",
      L"Skin 'System.Fader.Thumb.Control' : User control should not have <CONTROL> nor <CONTROL-PART> specified",
      L"Skin 'System.Fader.Thumb.Control' : Fill state 0 defined but control does not support state 0.",
      L"Skin 'No.Such.Control' : Unable to set control skin.",
  };
  EXPECT_EQ(expected, lines) << Joined(lines);
  EXPECT_EQ(1, Overridden(L"System.PushButton.Control"));
  EXPECT_TRUE(control(L"System.PushButton.Control")->HasState(WSKYN_STATE_FILLS, 20)) << "a scroll arrow has 20";
  for (const wchar_t* kept : {L"System.CheckBox.Control", L"System.Tab.Control", L"System.Fader.Thumb.Control"})
    EXPECT_EQ(0, Overridden(kept)) << Narrow(kept);
}

// A user control for the list items' sixteen states: a DEFAULT colour fill,
// one state a gradient taking its second colour from the entry, texts from
// a DEFAULT colour with one state's shadow; a failing control changes nothing.
TEST_F(SkinDescriptionApply, UserControlsTakeEachStateFromItselfItsDefaultOrTheEntry) {
  const wchar_t* name = L"Dezu.WListView.ListViewItem.Select.Control";
  const int32_t id = manager.FindElementId(name);
  // Read before the load, while the built-in control is still in place, to be compared afterwards
  // with the font that the user control reports for the same state.
  WSKYN_FONT_DEF builtInFont{};
  manager.GetControlStateFont(name, 2, &builtInFont);
  ASSERT_TRUE(manager.ControlSupportsState(name, 0));
  // State 3 names no COLOR2 and finds it in the entry itself; state 15 has no mode and falls back
  // to DEFAULT. The second control has states 0 and 2 but no DEFAULT, so state 1 is left with
  // nothing to draw and the control is refused as a whole.
  ASSERT_EQ(S_OK, Load("<SKYN type=\"Control\" name=\"Dezu.WListView.ListViewItem.Select.Control\">"
                       "<COLOR2>#00FF00</COLOR2><FILL-STATE-LIST>"
                       "<DEFAULT mode=\"Color\"><COLOR>#102030</COLOR></DEFAULT>"
                       "<FILL-STATE id=\"3\" mode=\"Gradient\"><COLOR1>#0000FF</COLOR1></FILL-STATE>"
                       "<FILL-STATE id=\"3\" mode=\"Color\"><COLOR>#FFFFFF</COLOR></FILL-STATE>"
                       "<FILL-STATE id=\"15\"/></FILL-STATE-LIST>"
                       "<TEXT-STATE-LIST><DEFAULT><COLOR>#FF0000</COLOR><TEXT-PROPS>ALLCAPS</TEXT-PROPS></DEFAULT>"
                       "<TEXT-STATE id=\"2\"><TEXT-SHADOW><COLOR>#000000</COLOR><XOFFSET>2</XOFFSET></TEXT-SHADOW>"
                       "</TEXT-STATE></TEXT-STATE-LIST></SKYN>"
                       "<SKYN type=\"Control\" name=\"Dezu.WListView.ListViewItem.Overlay.Control\"><FILL-STATE-LIST>"
                       "<FILL-STATE id=\"0\" mode=\"Color\"><COLOR>#FFFFFF</COLOR></FILL-STATE>"
                       "<FILL-STATE id=\"2\" mode=\"Color\"><COLOR>#FFFFFF</COLOR></FILL-STATE>"
                       "</FILL-STATE-LIST></SKYN>"));
  const std::vector<std::wstring> expected = {
      L"Skin 'Dezu.WListView.ListViewItem.Overlay.Control' : No fill state or image defined for state 1."};
  EXPECT_EQ(expected, lines) << Joined(lines);
  ASSERT_EQ(1, Overridden(name));
  EXPECT_EQ(0, Overridden(L"Dezu.WListView.ListViewItem.Overlay.Control")) << "a failed control keeps the old one";
  auto* control = static_cast<CQzWSkynElementUserControl*>(manager.FindElement(id));
  ASSERT_EQ(WSKYN_CONTROL_USER, control->GetControlType());
  // A fill is made for each of the sixteen states the built-in control supports, though the
  // document spells out just two of them. Texts are counted differently: the highest TEXT-STATE id
  // is 2, giving texts for 0, 1 and 2.
  EXPECT_EQ(16, control->FillCount());
  EXPECT_EQ(3, control->TextCount()) << "up to the highest TEXT-STATE id";
  // With a width of 101 the last column is x = 100, so the gradient can be read at its exact start
  // and end.
  const RECT area{0, 0, 101, 10};
  // Samples at the fixed height y = 5, as none of the fills here changes from top to bottom, and
  // drops the alpha so that plain colour values can be compared.
  auto sample = [&](int32_t state, int x) {
    uint32_t c = 0;
    control->SampleStateColor(&manager, state, area, x, 5, nullptr, &c);
    return c & 0xFFFFFFu;
  };
  EXPECT_EQ(0x102030u, sample(0, 50)) << "the DEFAULT's colour";
  EXPECT_EQ(0x102030u, sample(15, 50)) << "a state without a mode takes the DEFAULT's";
  EXPECT_EQ(0x0000FFu, sample(3, 0)) << "the first of two states of one id counts";
  EXPECT_EQ(0x00FF00u, sample(3, 100)) << "the second colour comes from the entry";
  WSKYN_FONT_DEF font{};
  // No text state names a FONT, so the new control must report the font it took over from the one
  // it replaced. Otherwise a skin that only recolours the text would also change its typeface.
  ASSERT_EQ(S_OK, control->GetStateFontDef(&manager, 2, &font));
  EXPECT_EQ(builtInFont.kind, font.kind) << "the text keeps the control's font for the state";
  EXPECT_EQ(builtInFont.id, font.id);
  // The texts: red capitals, the second state's shadow 2 to the right.
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 60, -20, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(nullptr, bitmap);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT box{0, 0, 60, 20};
  const WSKYN_TEXT_FORMAT format{DT_LEFT | DT_TOP | DT_SINGLELINE};
  // Pixels near a colour (glyph edges are smoothed).
  auto count = [&](int32_t state, bool (*matches)(int r, int g, int b)) {
    // Whitens the whole bitmap (60 x 20 pixels of 4 bytes) before drawing, so that the count
    // belongs to this state alone and not to what an earlier call left behind.
    memset(bits, 0xFF, 60 * 20 * 4);
    control->DrawStateText(CQzWSkynPaintContext{&manager, nullptr, dc, nullptr}, state, L"HH", box, &format, nullptr,
                           nullptr);
    GdiFlush();
    int n = 0;
    for (int i = 0; i < 60 * 20; ++i) {
      const uint32_t p = static_cast<const uint32_t*>(bits)[i];
      n += matches((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    return n;
  };
  // These capture nothing and so convert to the plain function pointer that count takes. The
  // limits 0xC0 and 0x40 accept pixels close to the pure colour, while a half-covered glyph edge
  // on white falls outside both.
  auto red = [](int r, int g, int b) { return r > 0xC0 && g < 0x40 && b < 0x40; };
  auto dark = [](int r, int g, int b) { return r < 0x40 && g < 0x40 && b < 0x40; };
  EXPECT_GT(count(1, red), 0) << "red text";
  EXPECT_EQ(0, count(1, dark)) << "no shadow without TEXT-SHADOW";
  EXPECT_GT(count(2, dark), 0) << "the shadow of state 2";
  // State 3 has a fill but no text. The DEFAULT text fills gaps below the highest TEXT-STATE id
  // and does not extend the range, so the call is refused instead of drawing with the default.
  EXPECT_EQ(E_INVALIDARG, control->DrawStateText(CQzWSkynPaintContext{&manager, nullptr, dc, nullptr}, 3, L"HH", box,
                                                 &format, nullptr, nullptr))
      << "no text past the last text state";
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// A Text entry changes the fields its FONT names and keeps the rest of the
// text's font; its colour draws the text.
TEST_F(SkinDescriptionApply, TextEntriesTakeTheirColourShadowAndTheFontFieldsTheyName) {
  const int32_t id = manager.FindElementId(L"System.StaticText.Text");
  // The built-in font has to be captured before the load; it is the reference for the fields the
  // entry doesn't mention.
  WSKYN_FONT_DEF before{};
  manager.GetTextFontDef(id, &before);
  // StaticText appears twice. The second entry gives both COLOR and COLOREX and is refused, so the
  // checks below must still find the result of the first. The disabled text has no colour at all,
  // which is reported but doesn't stop its font from being applied.
  ASSERT_EQ(S_OK, Load("<SKYN type=\"Text\" name=\"System.StaticText.Text\"><COLOR>#102030</COLOR>"
                       "<FONT><SIZE>-20</SIZE></FONT><TEXT-SHADOW><COLOR>#FF0000</COLOR><XOFFSET>2</XOFFSET>"
                       "</TEXT-SHADOW></SKYN>"
                       "<SKYN type=\"Text\" name=\"System.StaticTextDisabled.Text\"><FONT><STYLE>BOLD</STYLE></FONT>"
                       "</SKYN>"
                       "<SKYN type=\"Text\" name=\"No.Such.Text\"><COLOR>#000000</COLOR></SKYN>"
                       "<SKYN type=\"Text\" name=\"System.StaticText.Text\"><COLOR>#FFFFFF</COLOR><COLOREX>"
                       "<COLOR1>#000000</COLOR1><COLOR2>#FFFFFF</COLOR2><BLEND>1</BLEND></COLOREX></SKYN>"));
  const std::vector<std::wstring> expected = {
      L"Skin 'System.StaticTextDisabled.Text' : <COLOREX> requires <BLEND>, <COLOR1> and <COLOR2> to be specified.",
      L"Skin 'No.Such.Text' : Unable to set text.",
      L"Skin 'System.StaticText.Text' : Both <COLOR> and <COLOREX> are specified.",
      L"Skin 'System.StaticText.Text' : Unable to interpret text settings.",
  };
  EXPECT_EQ(expected, lines) << Joined(lines);
  WSKYN_FONT_DEF after{};
  manager.GetTextFontDef(id, &after);
  // SIZE goes into the font height as written, sign included, and a negative height means
  // character height to GDI. Weight and face weren't named and must equal the built-in values.
  EXPECT_EQ(-20, after.font.lfHeight);
  EXPECT_EQ(before.font.lfWeight, after.font.lfWeight);
  EXPECT_STREQ(before.font.lfFaceName, after.font.lfFaceName) << "the face is kept";
  WSKYN_FONT_DEF bold{};
  manager.GetTextFontDef(manager.FindElementId(L"System.StaticTextDisabled.Text"), &bold);
  EXPECT_EQ(FW_BOLD, bold.font.lfWeight);
  // The comparison is with the other element's font: both static texts start from the same
  // built-in height, and STYLE must leave it alone.
  EXPECT_EQ(before.font.lfHeight, bold.font.lfHeight);
  // The text in its colour, its shadow two pixels right and one down in red.
  Canvas canvas(200, 40);
  const RECT rect{0, 0, 200, 40};
  const WSKYN_TEXT_FORMAT format{DT_LEFT | DT_TOP | DT_SINGLELINE};
  manager.DrawSkinText(canvas.Dc(), id, L"HHHH", &rect, &format, nullptr);
  // Counts pixels of exactly the given colours, which are found inside the strokes and not at
  // smoothed edges. The shadow gets the lower bound because the text drawn over it hides part of
  // it.
  EXPECT_GT(canvas.Count(0x102030), 20);
  EXPECT_GT(canvas.Count(0xFF0000), 10);
}

TEST_F(SkinDescriptionApply, ColoursThatNameThemselvesReadAsTransparentBlackInsteadOfLoopingForever) {
  // One colour refers to itself, and two refer to each other, the second through a blend. All the
  // names do exist, so loading finds nothing to report; the circle shows up only when a colour is
  // evaluated.
  ASSERT_EQ(S_OK, Load("<SKYN type=\"Color\" name=\"System.Color.Window\"><COLOR>System.Color.Window</COLOR></SKYN>"
                       "<SKYN type=\"Color\" name=\"System.Color.Menu\"><COLOR>System.Color.MenuText</COLOR></SKYN>"
                       "<SKYN type=\"Color\" name=\"System.Color.MenuText\"><COLOREX><COLOR1>System.Color.Menu</COLOR1>"
                       "<COLOR2>#FFFFFF</COLOR2><BLEND>0.5</BLEND></COLOREX></SKYN>"));
  EXPECT_TRUE(lines.empty()) << Joined(lines);
  EXPECT_EQ(0u, ColourOf(L"System.Color.Window"));
  // Menu -> MenuText -> Menu: the inner Menu reads 0, MenuText blends it half with white (t = 128, w = 127), Menu is that.
  EXPECT_EQ(0x7F7F7F7Fu, ColourOf(L"System.Color.MenuText"));
  manager.Refresh(WSKYN_REFRESH_ALL, FALSE);
  // Read from the other end of the circle the result is the same: Menu takes MenuText, whose inner
  // Menu is 0, so each channel is 0 * 128 plus white at weight 127, giving 0x7F. Alpha is blended
  // like the colours, which is why it isn't 0xFF.
  EXPECT_EQ(0x7F7F7F7Fu, ColourOf(L"System.Color.Menu"));
}

TEST_F(SkinDescriptionApply, MacroFontsBuildOnEachOtherInDocumentOrder) {
  // Written directly because the Load helper has no place for a font list. The document sets up
  // chains: Heading builds on Body, which stands before it, while Derived asks for Later, which
  // stands after it and is not known yet when Derived is read.
  Write("<Skyns><SKYN-FONT-LIST>"
        "<SKYN-FONT name=\"Body\"><STOCK-FONT>CAPTION</STOCK-FONT><BASE>System.Font.Menu.Font</BASE>"
        "<FACE>A face name longer than thirty-one characters</FACE><SIZE>-13</SIZE></SKYN-FONT>"
        "<SKYN-FONT name=\"Heading\"><MACRO>body</MACRO><STYLE>BOLD ,ITALIC, UNDERLINE</STYLE></SKYN-FONT>"
        "<SKYN-FONT name=\"Derived\"><BASE>No.Such.Font</BASE><MACRO>Later</MACRO><SIZE>9</SIZE></SKYN-FONT>"
        "<SKYN-FONT name=\"Later\"><BASE>System.Font.Small.Font</BASE></SKYN-FONT>"
        "<SKYN-FONT name=\"BODY\"><SIZE>1</SIZE></SKYN-FONT>"
        "<SKYN-FONT name=\"System.Font.Default.Font\"><SIZE>1</SIZE></SKYN-FONT>"
        "<SKYN-FONT><SIZE>1</SIZE></SKYN-FONT>"
        "</SKYN-FONT-LIST></Skyns>");
  ASSERT_EQ(S_OK, reader.Load(&manager, &source, &log));
  lines = Lines(log);
  WSKYN_FONT_DESC body, heading, derived, later;
  ASSERT_EQ(S_OK, reader.FindMacroFont(L"body", &body));
  // Body names both a stock font and a base, which is reported; the stock font is kept and the
  // base stays at -1.
  EXPECT_EQ(140, body.stockFont) << "the stock font wins over the base";
  EXPECT_EQ(-1, body.baseFont);
  // The face field of a LOGFONT holds 32 characters with the terminator, so 31 characters of the
  // long name are left.
  EXPECT_EQ(std::wstring(L"A face name longer than thirty-"), body.font.lfFaceName);
  EXPECT_EQ(-13, body.font.lfHeight);
  // The mask records which font fields were named. Derived, which names just SIZE, has 0x1, so the
  // 0x2000 here belongs to FACE. Fields outside the mask are left to the font that this one builds
  // on.
  EXPECT_EQ(0x2001u, body.setMask);
  ASSERT_EQ(S_OK, reader.FindMacroFont(L"Heading", &heading));
  EXPECT_EQ(140, heading.stockFont);
  EXPECT_EQ(-13, heading.font.lfHeight);
  // The style names are split at commas. In "BOLD ,ITALIC, UNDERLINE" the blank after BOLD spoils
  // that name, so the weight stays 400, while the blank before UNDERLINE does no harm.
  EXPECT_EQ(400, heading.font.lfWeight) << "\"BOLD \" names no style";
  EXPECT_EQ(1, heading.font.lfItalic);
  EXPECT_EQ(1, heading.font.lfUnderline);
  // The 0x2001 is inherited from Body through MACRO, and STYLE adds 0xF0 in one go. The style bits
  // are set as a group, even though BOLD was not recognised.
  EXPECT_EQ(0x20F1u, heading.setMask);
  ASSERT_EQ(S_OK, reader.FindMacroFont(L"Derived", &derived));
  // Neither the base nor the macro of Derived could be found. The font is still defined, falling
  // back to element 1031 as its base and keeping its own SIZE, so entries that use it go on
  // working.
  EXPECT_EQ(1031, derived.baseFont);
  EXPECT_EQ(0, derived.stockFont);
  EXPECT_EQ(0x1u, derived.setMask);
  ASSERT_EQ(S_OK, reader.FindMacroFont(L"Later", &later));
  EXPECT_EQ(manager.FindElementId(L"System.Font.Small.Font"), later.baseFont);
  // Asked with the spelling of the refused duplicate, the lookup still answers with the first
  // definition, whose height is -13 and not 1.
  EXPECT_EQ(-13, [&] { WSKYN_FONT_DESC f; reader.FindMacroFont(L"BODY", &f); return f.font.lfHeight; }())
      << "the first definition stays";
  // One list for all seven fonts, in document order. The name in front is quoted as the entry
  // writes it, so the duplicate shows as BODY although it clashes with Body, and the nameless font
  // shows as an empty name.
  const std::vector<std::wstring> expected = {
      L"Font 'Body' : <BASE> and <STOCK-FONT> both specified.",
      L"Font 'Derived' : Base font not found: 'No.Such.Font'.",
      L"Font 'Derived' : Macro font not found: 'Later'.",
      L"Font 'BODY' : Duplicate font name: 'BODY'.",
      L"Font 'System.Font.Default.Font' : Given font name is reserved: 'System.Font.Default.Font'.",
      L"Font '' : Invalid font name.",
  };
  EXPECT_EQ(expected, lines) << Joined(lines);
}

TEST_F(SkinDescriptionApply, ADescriptionThatCannotBeReadIsOneLineAndAppliesNothing) {
  DeleteFileW((folder + L"Skyns.xml").c_str());
  HRESULT hr = reader.Load(&manager, &source, &log);
  EXPECT_TRUE(FAILED(hr));
  lines = Lines(log);
  ASSERT_EQ(1u, lines.size()) << Joined(lines);
  wchar_t expected[128];
  // The message carries the very code that Load returned, as eight upper-case hex digits. Building
  // the text from hr keeps the test independent of which error the system reports for a file that
  // isn't there.
  wsprintfW(expected, L"Unable to load XML for Skins (Error code: 0x%.8lX)", static_cast<unsigned long>(hr));
  EXPECT_EQ(std::wstring(expected), lines[0]);

  // The colour entry is complete and correct, but SKYN-LIST and Skyns are never closed. The
  // manager must stay untouched, which holds because entries are applied after the whole document
  // has been read.
  Write("<Skyns><SKYN-LIST><SKYN type=\"Color\" name=\"System.Color.Window\"><COLOR>#FF0000</COLOR></SKYN>");
  log.RemoveAll();
  EXPECT_TRUE(FAILED(reader.Load(&manager, &source, &log)));
  EXPECT_EQ(0, Overridden(L"System.Color.Window")) << "a document that is not well-formed applies nothing";
  lines = Lines(log);
  ASSERT_FALSE(lines.empty());
  // Checks how the last line starts. The parser may log lines of its own first, so the number of
  // lines is left open here, unlike in the case of the absent file above.
  EXPECT_EQ(0u, lines.back().find(L"Unable to load XML for Skins (Error code: 0x")) << Joined(lines);
}

// The CRC-32 that zip archives carry, computed bit by bit in its reflected form. 0u - (crc & 1) is
// all ones when the low bit is set and 0 otherwise, so the polynomial is applied without a branch.
// Bytes are taken as unsigned, as a sign-extended one would disturb the upper bits. Empty data
// gives 0.
uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Appends the low bytes of value, least significant first, as zip headers need them. For example
// 0x04034B50 in 4 bytes becomes 50 4B 03 04, the "PK" mark of a local header. At most 4 bytes make
// sense for a 32-bit value.
void Put(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A zip archive holding the description as one stored entry.
std::string StoredZip(const std::string& data) {
  // The name is nine characters long, and both headers below state that length as the literal 9.
  // Changing the name means changing both.
  const std::string name = "Skyns.xml";
  std::string zip, directory;
  const uint32_t crc = Crc32(data), size = static_cast<uint32_t>(data.size());
  // The local header: signature, version 2.0, no flags, method 0 for stored, and an empty time and
  // date. Next come the checksum, the two sizes (equal, as nothing is compressed), the name length
  // and no extra field. Name and data follow directly.
  Put(&zip, 0x04034B50u, 4), Put(&zip, 20, 2), Put(&zip, 0, 2), Put(&zip, 0, 2), Put(&zip, 0, 4);
  Put(&zip, crc, 4), Put(&zip, size, 4), Put(&zip, size, 4), Put(&zip, 9, 2), Put(&zip, 0, 2);
  zip += name + data;
  // The central directory entry repeats these values and adds the version that made it, lengths
  // for extra field and comment, disk number and attributes, all 0. Its last field is the offset
  // of the local header, 0 because the archive starts with it.
  Put(&directory, 0x02014B50u, 4), Put(&directory, 20, 2), Put(&directory, 20, 2), Put(&directory, 0, 2);
  Put(&directory, 0, 2), Put(&directory, 0, 4), Put(&directory, crc, 4), Put(&directory, size, 4);
  Put(&directory, size, 4), Put(&directory, 9, 2), Put(&directory, 0, 2), Put(&directory, 0, 2);
  Put(&directory, 0, 2), Put(&directory, 0, 2), Put(&directory, 0, 4), Put(&directory, 0, 4);
  directory += name;
  // Taken after the entry and before the directory is appended, since the end record has to give
  // the offset at which the directory begins.
  const uint32_t at = static_cast<uint32_t>(zip.size());
  zip += directory;
  // The end record: disk numbers 0, one entry on this disk and one in total, the directory's size
  // and offset, and no comment. Readers look for this record first, so the archive can't be opened
  // without it.
  Put(&zip, 0x06054B50u, 4), Put(&zip, 0, 2), Put(&zip, 0, 2), Put(&zip, 1, 2), Put(&zip, 1, 2);
  Put(&zip, static_cast<uint32_t>(directory.size()), 4), Put(&zip, at, 4), Put(&zip, 0, 2);
  return zip;
}

// Image sets, tri-state sets, animations and framed styles of a description:
// the entries that make elements give their strips' counts, timing and
// pixels (each cell of the 96 x 4 strip one colour), and each entry that
// cannot its one message.
// A manager with an image and an image set of its own names for a skin to set.
class PictureManager : public CQzWSkynManager {
 public:
  // Two images and two image sets, registered without pictures. The name part, Sharp or Smooth, is
  // what the test uses to pair an image with a set. Once one addition fails the rest are skipped
  // and its code is returned.
  HRESULT AddAppElements(IQzWSkynManagerAdd* add) override {
    HRESULT hr = S_OK;
    for (const wchar_t* name : {L"Test.Sharp.Image", L"Test.Smooth.Image"})
      if (SUCCEEDED(hr)) hr = add->AddElement(kFirstId + ElementRowCount(), name, new CQzWSkynElementImage(nullptr));
    for (const wchar_t* name : {L"Test.Sharp.ImageSet", L"Test.Smooth.ImageSet"})
      if (SUCCEEDED(hr))
        hr = add->AddElement(kFirstId + ElementRowCount(), name,
                             new CQzWSkynElementImageSet(static_cast<CQzWSkynImageRef*>(nullptr), 0, false));
    return hr;
  }
};

// Whether a pixel of the canvas row lies strictly between black and white.
bool HasInBetween(Canvas& canvas, int width, int y) {
  for (int x = 0; x < width; ++x) {
    // The pictures used here are grey, so one channel is enough. Values up to 8 and from 247 pass
    // as black and white, which keeps small rounding in the scaling from counting as a step in
    // between.
    const uint32_t blue = canvas.At(x, y) & 0xFF;
    if (blue > 8 && blue < 247) return true;
  }
  return false;
}

// "BICUBIC" resamples a scaled picture smoothly: a checkerboard shrunk to half
// turns grey and a black-to-white edge stretched out gets its steps; without
// it the same paints keep only black and white.
TEST(SkinDescriptionPictures, BicubicPicturesAndImageSetsAreResampledSmoothly) {
  ComScope com;
  PictureManager manager;
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  ASSERT_EQ(S_OK, manager.Init(&start));
  // The result is kept because the matching QzDeInitWIC at the end runs only if this call returned
  // S_OK.
  const HRESULT wic = QzInitWIC();
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro-skynpictures-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  auto write = [&](const std::wstring& name, const std::string& bytes) {
    HANDLE f = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
  };
  // Halving the 8 x 8 board maps a block of two black and two white pixels onto one, so a smooth
  // scaler must give grey while picking a single pixel gives black or white. The second picture is
  // two items of 2 x 2, each a black column next to a white one.
  write(L"checks.bmp", SkinTest_BitmapFile(8, 8, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; }));
  write(L"edge.bmp", SkinTest_BitmapFile(4, 2, [](int x, int) { return x % 2 ? 0xFFFFFFu : 0u; }));
  write(L"Skyns.xml",
        "<Skyns><SKYN-LIST>"
        "<SKYN type=\"Image\" name=\"Test.Sharp.Image\"><FILENAME>checks.bmp</FILENAME></SKYN>"
        "<SKYN type=\"Image\" name=\"Test.Smooth.Image\"><FILENAME>checks.bmp</FILENAME><BICUBIC>1</BICUBIC></SKYN>"
        "<SKYN type=\"ImageSet\" name=\"Test.Sharp.ImageSet\"><FILENAME>edge.bmp</FILENAME><ITEM-WIDTH>2</ITEM-WIDTH>"
        "</SKYN>"
        "<SKYN type=\"ImageSet\" name=\"Test.Smooth.ImageSet\"><FILENAME>edge.bmp</FILENAME><ITEM-WIDTH>2</ITEM-WIDTH>"
        "<BICUBIC>1</BICUBIC></SKYN>"
        "</SKYN-LIST></Skyns>");
  CQzWSkynSkinSource source;
  ASSERT_EQ(S_OK, source.SetFolder(folder.c_str()));
  CQzErrorLog log;
  ASSERT_EQ(S_OK, log.Init());
  CQzWSkynXml reader;
  ASSERT_EQ(S_OK, reader.Load(&manager, &source, &log));
  EXPECT_EQ(0, log.Count(QZERRORLOG_ALL)) << Joined(Lines(log));
  // Looked up after the load, when the elements made by the skin are in place.
  auto element = [&](const wchar_t* name) { return manager.FindElement(manager.FindElementId(name)); };
  const struct {
    const wchar_t* name;
    bool smooth;
  } cases[] = {{L"Test.Sharp", false}, {L"Test.Smooth", true}};
  for (const auto& c : cases) {
    // The checked cast also tests that the skin left an element of the expected class; with
    // anything else the pointer is null and the ASSERT below stops the test.
    auto* image = dynamic_cast<CQzWSkynElementImage*>(element((std::wstring(c.name) + L".Image").c_str()));
    auto* set = dynamic_cast<CQzWSkynElementImageSet*>(element((std::wstring(c.name) + L".ImageSet").c_str()));
    ASSERT_TRUE(image && set) << c.name;
    EXPECT_EQ(c.smooth, image->IsSmooth());
    Canvas shrunk(4, 4);
    const RECT small{0, 0, 4, 4};
    ASSERT_EQ(S_OK, image->Draw(shrunk.Dc(), &small));
    EXPECT_EQ(c.smooth, HasInBetween(shrunk, 4, 1)) << "the checkerboard shrunk, " << c.name;
    Canvas stretched(16, 1);
    // Item 1 is columns 2 and 3 of the strip, black and white, stretched to 16 pixels. The smooth
    // version gets steps in the middle, yet both ends must stay pure: colour from the neighbouring
    // item must not bleed in.
    ASSERT_EQ(S_OK, set->PaintItem(stretched.Dc(), 1, RECT{0, 0, 16, 1}, nullptr));
    EXPECT_EQ(c.smooth, HasInBetween(stretched, 16, 0)) << "the edge stretched, " << c.name;
    EXPECT_EQ(0u, stretched.At(0, 0)) << c.name;
    EXPECT_EQ(0xFFFFFFu, stretched.At(15, 0)) << c.name;
    // Unscaled, a smooth picture is the picture.
    Canvas same(8, 8);
    const RECT whole{0, 0, 8, 8};
    ASSERT_EQ(S_OK, image->Draw(same.Dc(), &whole));
    EXPECT_EQ(0u, same.At(0, 0)) << c.name;
    EXPECT_EQ(0xFFFFFFu, same.At(1, 0)) << c.name;
  }
  // The manager lets go of its elements before the files are deleted and WIC is closed, as the
  // pictures were read through it.
  manager.Cleanup();
  for (const wchar_t* name : {L"checks.bmp", L"edge.bmp", L"Skyns.xml"}) DeleteFileW((folder + name).c_str());
  RemoveDirectoryW(folder.c_str());
  if (wic == S_OK) QzDeInitWIC();
}

TEST(SkinDescriptionStrips, EntriesMakeImageSetsAnimationsAndStylesAndReportEachProblem) {
  ComScope com;
  StripManager manager;
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  ASSERT_EQ(S_OK, manager.Init(&start));
  const HRESULT wic = QzInitWIC();
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro-skynstrips-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  // Four colours fill the 96 pixel strip in cells of 24. The fifth is for the 100 pixel strip,
  // where x / 24 reaches 4 for the last four columns.
  const uint32_t cells[] = {0xC00000, 0x00C000, 0x0000C0, 0x808000, 0x008080};
  auto write = [&](const std::wstring& name, const std::string& bytes) {
    HANDLE f = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
  };
  write(L"s96.bmp", SkinTest_BitmapFile(96, 4, [&](int x, int) { return cells[x / 24]; }));
  write(L"s100.bmp", SkinTest_BitmapFile(100, 4, [&](int x, int) { return cells[x / 24]; }));
  // The entries meant to fail aim at Mut.Glyphs.ImageSet, W or names that don't exist, or come
  // before the good entry for the same element. The later checks can thus expect those two
  // elements to be still unset and the others to carry the good entry.
  write(L"Skyns.xml",
        "<Skyns><SKYN-LIST>"
        "<SKYN type=\"ImageSet\" name=\"Mut.Strip.ImageSet\"><FILENAME>s96.bmp</FILENAME><ITEM-WIDTH>24</ITEM-WIDTH>"
        "</SKYN>"
        "<SKYN type=\"ImageSet\" name=\"Mut.Glyphs.ImageSet\"><FILENAME>s96.bmp</FILENAME></SKYN>"
        "<SKYN type=\"ImageSet\" name=\"No.Such.Set\"><FILENAME>s96.bmp</FILENAME><ITEM-WIDTH>8</ITEM-WIDTH></SKYN>"
        "<SKYN type=\"ImageSet\" name=\"Mut.Glyphs.ImageSet\"><FILENAME>none.png</FILENAME><ITEM-WIDTH>8</ITEM-WIDTH>"
        "</SKYN>"
        "<SKYN type=\"ImageSet\" name=\"Mut.Glyphs.ImageSet\"><FILENAME>s96.bmp</FILENAME><ITEM-WIDTH>8</ITEM-WIDTH>"
        "<SUB-RECT>0,0,200,4</SUB-RECT></SKYN>"
        "<SKYN type=\"ImageSetTristate\" name=\"Mut.Tool.Images\"><FILENAME>s100.bmp</FILENAME>"
        "<ITEM-WIDTH>24</ITEM-WIDTH></SKYN>"
        "<SKYN type=\"ImageSetTristate\" name=\"Mut.Tool.[NAME].Images\"><FILENAME>s100.bmp</FILENAME>"
        "<ITEM-WIDTH>24</ITEM-WIDTH><IMAGE-FX><PRESET type=\"Hot\"/></IMAGE-FX></SKYN>"
        "<SKYN type=\"ImageSetTristate\" name=\"Mut.Tool.[NAME].Images\"><FILENAME>s100.bmp</FILENAME>"
        "<ITEM-WIDTH>24</ITEM-WIDTH></SKYN>"
        "<SKYN type=\"Animation\" name=\"Mut.Spin.Animation\"><FILENAME>s96.bmp</FILENAME><ITEM-WIDTH>24</ITEM-WIDTH>"
        "</SKYN>"
        "<SKYN type=\"Animation\" name=\"Mut.Spin.Animation\"><FILENAME>s96.bmp</FILENAME><ITEM-WIDTH>24</ITEM-WIDTH>"
        "<FRAME-RATE>60</FRAME-RATE><FRAME-START>3</FRAME-START></SKYN>"
        "<SKYN type=\"BitmapStyle\" name=\"W\" mode=\"Tiled\"><MIN-SIZE>3</MIN-SIZE></SKYN>"
        "<SKYN type=\"BitmapStyle\" name=\"W\"><OVERLAY><FILENAME>none.png</FILENAME></OVERLAY></SKYN>"
        "<SKYN type=\"BitmapStyle\" name=\"W\"><OVERLAY><EDGE-RECT>1,1,1,1</EDGE-RECT></OVERLAY></SKYN>"
        "<SKYN type=\"BitmapStyle\" name=\"Mut.Thumb.Style\" mode=\"framed\"><CONTENT-RECT>10,10,10,10</CONTENT-RECT>"
        "<MIN-SIZE>64</MIN-SIZE></SKYN>"
        "</SKYN-LIST></Skyns>");
  CQzWSkynSkinSource source;
  ASSERT_EQ(S_OK, source.SetFolder(folder.c_str()));
  CQzErrorLog log;
  ASSERT_EQ(S_OK, log.Init());
  CQzWSkynXml reader;
  ASSERT_EQ(S_OK, reader.Load(&manager, &source, &log));
  // One line per faulty entry, in document order, except the last overlay: without a file name it
  // is reported for the fill and once more for the entry around it. The rectangle 0,0,200,4 is
  // refused because the picture is only 96 wide.
  const std::vector<std::wstring> expected = {
      L"Skin 'Mut.Glyphs.ImageSet' : ImageSet specified without both <FILENAME> and <ITEM-WIDTH> specified.",
      L"Skin 'No.Such.Set' : Unable to set image set.",
      L"Skin 'Mut.Glyphs.ImageSet' : Unable to open file: none.png.",
      L"Skin 'Mut.Glyphs.ImageSet' : Invalid <SUB-RECT> specified for image file: s96.bmp.",
      L"Skin 'Mut.Tool.Images' : ImageSetTristate specified without '[NAME]' placeholder in its name.",
      L"Skin 'Mut.Tool.[NAME].Images' : <IMAGE-FX> specified for tristate image set.",
      L"Skin 'Mut.Spin.Animation' : Animation specified without all of <FILENAME>, <ITEM-WIDTH>, and <FRAME-RATE> "
      L"specified.",
      L"Skin 'W' : Unexpected Bitmap Style mode: 'Tiled'.",
      L"Skin 'W' : Unable to open overlay or mask file.",
      L"Skin 'W' : Image Fill specified without <FILENAME> specified.",
      L"Skin 'W' : Failed to read image fill settings",
  };
  EXPECT_EQ(expected, Lines(log)) << Joined(Lines(log));
  auto id = [&](const wchar_t* name) { return manager.FindElementId(name); };
  auto overridden = [&](const wchar_t* name) {
    int set = 0;
    manager.DescribeElement(id(name), nullptr, nullptr, &set);
    return set;
  };
  EXPECT_EQ(0, overridden(L"Mut.Glyphs.ImageSet"));
  EXPECT_EQ(0, overridden(L"W"));

  // Strip info: 96 wide in items of 24 is 4 items, 100 wide is 5.
  struct StripCase {
    // The info triple is item width, item height and item count. For 100 pixels the count is 5, so
    // a last item of just 4 pixels still counts. Elements of another kind answer with zeros.
    const wchar_t* name;
    int32_t info[3];
  } strips[] = {{L"Mut.Strip.ImageSet", {24, 4, 4}},
                {L"Mut.Tool.Normal.Images", {24, 4, 5}},
                {L"Mut.Tool.Hot.Images", {24, 4, 5}},
                {L"Mut.Tool.Disabled.Images", {24, 4, 5}},
                {L"Mut.Spin.Animation", {0, 0, 0}},
                {L"Mut.Thumb.Style", {0, 0, 0}}};
  for (const StripCase& c : strips) {
    // Starts at -1 so that the zeros expected for the animation and the style must have been
    // written by the call.
    int32_t info[3] = {-1, -1, -1};
    manager.GetImageSetStripInfo(id(c.name), info);
    EXPECT_EQ(c.info[0], info[0]) << Narrow(c.name);
    EXPECT_EQ(c.info[1], info[1]) << Narrow(c.name);
    EXPECT_EQ(c.info[2], info[2]) << Narrow(c.name);
  }

  // Items, the point form, the whole strip and an opacity of nothing, against the cells.
  const int32_t strip = id(L"Mut.Strip.ImageSet");
  for (int32_t item = 0; item < 4; ++item) {
    Canvas canvas(24, 4);
    const RECT rect = canvas.Rect();
    manager.PaintImageSetItemRect(canvas.Dc(), strip, item, &rect);
    EXPECT_TRUE(canvas.AllOf(cells[item])) << "item " << item;
  }
  Canvas wide(96, 10);
  // Draws item 2 unscaled with its corner at (5, 3), so it covers columns 5 to 28 and rows 3 to 6.
  // The checks take the total of 96 pixels, both corners and the first column beyond.
  manager.PaintImageSetItemAt(wide.Dc(), strip, 2, 5, 3);
  EXPECT_EQ(24 * 4, wide.Count(cells[2]));
  EXPECT_EQ(cells[2], wide.At(5, 3));
  EXPECT_EQ(cells[2], wide.At(28, 6));
  EXPECT_EQ(kWhite, wide.At(29, 6));
  wide.Clear(kWhite);
  const RECT whole{0, 0, 96, 4};
  manager.PaintImageSetStrip(wide.Dc(), strip, &whole);
  for (int x = 0; x < 96; ++x) ASSERT_EQ(cells[x / 24], wide.At(x, 3)) << x;
  wide.Clear(kWhite);
  // An opacity of 0.001 is about 0.26 of 255 and ends up as the byte 0, so the canvas must stay
  // white even though the opacity passed in isn't 0.
  const WSKYN_IMAGE_PAINT_PARAMS faint{0.001f, 0, RECT{}, 0};
  manager.PaintImageSetStrip(wide.Dc(), strip, &whole, &faint);
  EXPECT_TRUE(wide.AllOf(kWhite)) << "an alpha byte of 0 draws nothing";
  RECT placed{};
  // The target of 100 x 100 is larger than the item, and the placed rectangle keeps the item's 24
  // x 4: with these flags it is positioned, not scaled up.
  EXPECT_EQ(1, manager.PlaceImageSetItem(strip, &placed, RECT{0, 0, 100, 100}, 0x5));
  EXPECT_EQ(24, placed.right - placed.left);
  EXPECT_EQ(4, placed.bottom - placed.top);

  // The animation: every item from the first whatever FRAME-START says, at 60
  // frames a second (its rate for the timers clamped to 30).
  const int32_t spin = id(L"Mut.Spin.Animation");
  WSKYN_ANIMATION_INFO info{};
  manager.GetAnimationInfo(spin, &info);
  EXPECT_EQ(4, info.frameCount);
  // The duration is in units of 100 nanoseconds: 4 frames at 60 a second are 0.0666667 seconds, or
  // 666667 units after rounding.
  EXPECT_EQ(666667, info.duration);
  EXPECT_EQ(24, info.frameWidth);
  EXPECT_EQ(4, info.frameHeight);
  EXPECT_DOUBLE_EQ(60.0, info.frameRate);
  EXPECT_DOUBLE_EQ(30.0, manager.GetAnimationFrameRate(spin));
  // Times are taken from the middle of a frame, for example 83333 units for frame 0, so rounding
  // can't tip them into a neighbour. Frames 4 and 7 lie in the second round and show cells 0 and
  // 3.
  for (const int frame : {0, 1, 2, 3, 4, 7}) {
    Canvas canvas(24, 4);
    const RECT rect = canvas.Rect();
    const auto time = static_cast<int64_t>((frame + 0.5) * 1e7 / 60);
    manager.PaintAnimationRect(canvas.Dc(), spin, time, &rect);
    EXPECT_TRUE(canvas.AllOf(cells[frame % 4])) << "frame " << frame;
  }

  // The framed style: content rectangles, the picture into its content, and
  // its renderer's fit of a 40 x 30 picture in 120 x 120 at (10, 22).
  const int32_t style = id(L"Mut.Thumb.Style");
  // The margins are 10 and MIN-SIZE is 64. At 120 the content is 100 wide. At 80 it would be 60,
  // below 64, so the content stays the whole rectangle, while the bounds still grow because 80
  // itself is large enough. At 45 both stay as they were.
  struct RectCase {
    RECT in, content, bounds;
  } rects[] = {{{0, 0, 120, 120}, {10, 10, 110, 110}, {-10, -10, 130, 130}},
               {{0, 0, 80, 80}, {0, 0, 80, 80}, {-10, -10, 90, 90}},
               {{5, 5, 50, 50}, {5, 5, 50, 50}, {5, 5, 50, 50}}};
  for (const RectCase& c : rects) {
    RECT content{}, bounds{};
    manager.GetStyleContentRect(style, c.in, &content);
    manager.GetStyleBoundsRect(style, c.in, &bounds);
    EXPECT_TRUE(EqualRect(&c.content, &content)) << c.in.right;
    EXPECT_TRUE(EqualRect(&c.bounds, &bounds)) << c.in.right;
  }
  CQzPtr<CQzDib> picture = CQzDib::Create(28, 40, 30);
  ASSERT_NE(nullptr, picture.Get());
  ASSERT_EQ(S_OK, picture->Fill(0xFF2080C0));
  Canvas frame(120, 120);
  const RECT all = frame.Rect();
  EXPECT_EQ(S_OK, manager.PaintDibWithStyle(frame.Dc(), style, picture.Get(), &all, TRUE, nullptr, nullptr));
  // Painted this way the 40 x 30 picture fills the whole 100 x 100 content, so its proportions are
  // not kept. The renderer further down does keep them: 40 x 2.5 = 100 and 30 x 2.5 = 75.
  EXPECT_EQ(100 * 100, frame.Count(0x2080C0));
  EXPECT_EQ(0x2080C0u, frame.At(10, 10));
  EXPECT_EQ(kWhite, frame.At(9, 60));
  CQzPtr<CQzWSkynBitmapStyleRenderer> renderer;
  ASSERT_EQ(S_OK, manager.GetStyleRenderer(style, &renderer));
  CQzPtr<CQzDib> target = CQzDib::Create(28, 120, 120);
  ASSERT_NE(nullptr, target.Get());
  ASSERT_EQ(S_OK, renderer->Render(target.Get(), picture.Get(), nullptr));
  auto pixel = [&](int x, int y) {
    // A positive biHeight means the rows are stored bottom-up, so from the top row the next one
    // down lies a stride earlier in memory. With this step, y counts downwards for either layout.
    const int step = target->Header()->biHeight > 0 ? -target->Stride() : target->Stride();
    return reinterpret_cast<const uint32_t*>(target->GetTopRow() + y * step)[x];
  };
  // Fitted as 100 x 75 at (10, 22): inside it the picture, above and below it nothing.
  EXPECT_EQ(0xFF2080C0u, pixel(10, 22));
  EXPECT_EQ(0xFF2080C0u, pixel(109, 96));
  EXPECT_EQ(0u, pixel(60, 21));
  EXPECT_EQ(0u, pixel(60, 97));
  // Asked for an image set, the call fails and also clears the pointer left from the success
  // above, so a caller can't go on with the earlier style's renderer by mistake.
  EXPECT_EQ(E_INVALIDARG, manager.GetStyleRenderer(strip, &renderer));
  EXPECT_EQ(nullptr, renderer.Get()) << "another kind empties the renderer";

  // The empty skin takes them all back.
  ASSERT_EQ(S_OK, manager.LoadSkin(L"", nullptr));
  for (const wchar_t* name : {L"Mut.Strip.ImageSet", L"Mut.Tool.Hot.Images", L"Mut.Spin.Animation", L"Mut.Thumb.Style"})
    EXPECT_EQ(0, overridden(name)) << Narrow(name);
  // The source is closed before the files and the folder it was opened on are deleted.
  source.Close();
  for (const wchar_t* name : {L"s96.bmp", L"s100.bmp", L"Skyns.xml"}) DeleteFileW((folder + name).c_str());
  RemoveDirectoryW(folder.c_str());
  manager.Cleanup();
  if (wic == S_OK) QzDeInitWIC();
}

// A description with every kind of entry, mutated by seed: bytes flipped,
// cut, doubled and replaced by markup pieces; odd seeds put it into a zip
// archive, every fourth archive with its own bytes mutated too. No load may
// crash or hang, the empty skin afterwards leaves no element of the skin
// behind, and the process holds no more GDI objects than before the runs.
TEST(SkinDescriptionMutation, SeededMutationsLoadAndTheEmptySkinBringsTheBuiltInsBack) {
  ComScope com;
  StripManager manager;
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  ASSERT_EQ(S_OK, manager.Init(&start));
  // LoadSkin takes a name under the manager's own skins folder, not a path, so the folder and the
  // archive of this test have to be created there.
  const std::wstring skin = std::wstring(manager.SkinsFolder()) + L"skynxml-mutation\\";
  CreateDirectoryW(manager.SkinsFolder(), nullptr);
  CreateDirectoryW(skin.c_str(), nullptr);
  // Covers the entry kinds and many of their options so that edits can reach much of the reader.
  // Some entries can't succeed as they stand: X, Y and Z name no element, and a.png and o.png are
  // not written below. Their error paths are therefore run from the start.
  const std::string base =
      "<?xml version=\"1.0\"?>\n<Skyns version=\"1\">\n<SKYN-INFO><NAME>Mutant</NAME></SKYN-INFO>\n"
      "<SKYN-COLOR-LIST><SKYN-COLOR name=\"Ink\"><COLOR>#80102030</COLOR></SKYN-COLOR>\n"
      "<SKYN-COLOR name=\"Mix\"><BLEND>0.3</BLEND><COLOR1>Ink</COLOR1><COLOR2>COLOR_WINDOW</COLOR2></SKYN-COLOR>"
      "</SKYN-COLOR-LIST>\n<SKYN-FONT-LIST><SKYN-FONT name=\"Big\"><SIZE>-20</SIZE><STYLE>BOLD,ITALIC</STYLE>"
      "</SKYN-FONT></SKYN-FONT-LIST>\n<SKYN-LIST>\n"
      "<SKYN type=\"Color\" name=\"System.Color.Window\"><COLOR>Mix</COLOR></SKYN>\n"
      "<SKYN type=\"Color\" name=\"System.Color.Menu\"><COLOREX><COLOR1>System.Color.Window</COLOR1>"
      "<COLOR2>COLOR_BTNFACE, 0.5</COLOR2><BLEND>0.5</BLEND></COLOREX></SKYN>\n"
      "<SKYN type=\"Metric\" name=\"Dezu.ToolBar.ImageToTextSpace.Metric\" value=\"12\"/>\n"
      "<SKYN type=\"Fill\" mode=\"Color\" name=\"Dezu.ToolBar.DropDownButton.Arrow.Fill\"><COLOR>255,0,0,128</COLOR>"
      "<OFFSET>$1,2</OFFSET><BORDER-RECT>1,1,1,1</BORDER-RECT><BORDER-COLOREX><COLOR1>#000000</COLOR1>"
      "<COLOR2>#FFFFFF</COLOR2><BLEND>1</BLEND></BORDER-COLOREX></SKYN>\n"
      "<SKYN type=\"Fill\" mode=\"Gradient\" name=\"System.Dialog.Child.Background.Fill\"><COLOR1>Ink</COLOR1>"
      "<COLOR2>#00FF00</COLOR2><GRADIENT-MODE>VERTICAL</GRADIENT-MODE></SKYN>\n"
      "<SKYN type=\"Fill\" mode=\"Pattern\" name=\"System.DoneBar.Bar.Fill\"><PATTERN-TYPE>SINGLEDOTS</PATTERN-TYPE>"
      "<PATTERN-MODE>PATINVERT</PATTERN-MODE><COLOR1>Mix</COLOR1><COLOR2>#FFFFFF</COLOR2><BRUSH-ORG-Y>3</BRUSH-ORG-Y>"
      "</SKYN>\n"
      "<SKYN type=\"Fill\" mode=\"Theme\" name=\"Dezu.WList.Zoom.Background.Fill\"><THEME>BUTTON</THEME>"
      "<THEME-PART>BP_PUSHBUTTON</THEME-PART><THEME-STATE>PBS_NORMAL</THEME-STATE><PREF-SIZE>$4,4</PREF-SIZE></SKYN>\n"
      "<SKYN type=\"Control\" mode=\"Theme\" name=\"System.Tab.Control\"><CONTROL>TAB</CONTROL>"
      "<CONTROL-PART>BP_PUSHBUTTON</CONTROL-PART></SKYN>\n"
      "<SKYN type=\"Fill\" mode=\"Ellipse\" name=\"X\"><BORDER-THICKNESS>2</BORDER-THICKNESS><COLOR>#FFFFFF</COLOR></SKYN>\n"
      "<SKYN type=\"Fill\" mode=\"Ellipse\" name=\"System.Dialog.Parent.Background.Fill\"><BORDER-THICKNESS>1.5"
      "</BORDER-THICKNESS><COLOR>Ink</COLOR><BORDER-COLOR>#000000</BORDER-COLOR><PREF-SIZE>$3,4</PREF-SIZE></SKYN>\n"
      "<SKYN type=\"Fill\" mode=\"Image\" name=\"System.ComboBox.List.Background.Hot.Fill\"><FILENAME>b.bmp</FILENAME>"
      "<EDGE-RECT>1,2,3,4</EDGE-RECT><EXPAND>TILE,STRETCH,TILEY_STRETCHX,TILEX_STRETCHY,STRETCH_BICUBIC</EXPAND>"
      "<SUB-RECT>0,0,8,8</SUB-RECT></SKYN>\n"
      "<SKYN type=\"Text\" name=\"System.StaticText.Text\"><COLOR>Mix</COLOR><TEXT-PROPS>ALLCAPS</TEXT-PROPS>"
      "<TEXT-SHADOW><COLOR>#000000</COLOR></TEXT-SHADOW><FONT><MACRO>Big</MACRO><SIZE>-9</SIZE></FONT></SKYN>\n"
      "<SKYN type=\"Image\" name=\"Y\"><FILENAME>a.png</FILENAME><IMAGE-FX><PRESET type=\"ShiftHue\"><HSL>0.5,1,1</HSL>"
      "<COLOR>#FF0000</COLOR></PRESET></IMAGE-FX></SKYN>\n"
      "<SKYN type=\"Control\" name=\"Z\"><FILL-STATE-LIST><FILL-STATE id=\"1\" mode=\"Color\"><COLOR>#00FF00</COLOR>"
      "</FILL-STATE><DEFAULT/></FILL-STATE-LIST><TEXT-STATE-LIST><TEXT-STATE id=\"2\"><FONT><MACRO>Big</MACRO></FONT>"
      "</TEXT-STATE></TEXT-STATE-LIST></SKYN>\n"
      "<SKYN type=\"BitmapStyle\" name=\"W\" mode=\"Framed\"><CONTENT-RECT>1,2,3,4</CONTENT-RECT><OVERLAY>"
      "<FILENAME>o.png</FILENAME><EXPAND>STRETCH</EXPAND></OVERLAY></SKYN>\n"
      "<SKYN type=\"ImageSet\" name=\"Mut.Strip.ImageSet\"><FILENAME>s.bmp</FILENAME><ITEM-WIDTH>4</ITEM-WIDTH>"
      "<SUB-RECT>0,0,8,4</SUB-RECT><BICUBIC>1</BICUBIC></SKYN>\n"
      "<SKYN type=\"ImageSetTristate\" name=\"Mut.Tool.[NAME].Images\"><FILENAME>s.bmp</FILENAME>"
      "<ITEM-WIDTH>2</ITEM-WIDTH></SKYN>\n"
      "<SKYN type=\"Animation\" name=\"Mut.Spin.Animation\"><FILENAME>s.bmp</FILENAME><ITEM-WIDTH>4</ITEM-WIDTH>"
      "<FRAME-RATE>12.5</FRAME-RATE><FRAME-START>3</FRAME-START></SKYN>\n"
      "<SKYN type=\"BitmapStyle\" name=\"Mut.Thumb.Style\"><CONTENT-RECT>2,2,2,2</CONTENT-RECT><MIN-SIZE>4</MIN-SIZE>"
      "<OVERLAY><FILENAME>b.bmp</FILENAME><EDGE-RECT>2,2,2,2</EDGE-RECT></OVERLAY><MASK><FILENAME>s.bmp</FILENAME>"
      "</MASK></SKYN>\n"
      "</SKYN-LIST>\n</Skyns>\n";
  // Pieces that upset markup or values: stray brackets and quotes, unmatched tags, an opened
  // comment, a reference to character 0, which XML forbids, a two-byte UTF-8 character and the
  // byte 0xFF, which can't occur in UTF-8.
  const char* pieces[] = {"<", ">", "</SKYN>", "<SKYN type=\"Color\">", "&amp;", "&#0;", "\"", "$", ",", "#", "0x",
                          "<COLOR>", "]]>", "<!--", "\xC3\xA9", "\xFF"};
  int32_t first = 0, last = 0;
  manager.GetIdRange(&first, &last);
  const std::wstring archive = std::wstring(manager.SkinsFolder()) + L"skynxml-mutation.zip";
  // Reports success as a value instead of asserting inside, so the loop can add the seed to the
  // message.
  auto write = [&](const std::string& text, const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
    return written == text.size();
  };
  // The description as written applies its colours, metric, fills and text;
  // the folder holds the image fill's picture (an archive does not).
  const HRESULT wic = QzInitWIC();
  ASSERT_TRUE(write(SkinTest_BitmapFile(8, 8, [](int x, int y) { return (x + y) % 2 ? 0x102030u : 0x405060u; }),
                    skin + L"b.bmp"));
  ASSERT_TRUE(write(SkinTest_BitmapFile(8, 4, [](int x, int) { return x < 4 ? 0xC02010u : 0x1020C0u; }),
                    skin + L"s.bmp"));
  ASSERT_TRUE(write(base, skin + L"Skyns.xml"));
  CQzErrorLog baseLog;
  ASSERT_EQ(S_OK, baseLog.Init());
  ASSERT_EQ(S_OK, manager.LoadSkin(L"skynxml-mutation", &baseLog));
  // Makes sure that the unmutated text really applies, since otherwise the runs below would
  // exercise little more than the parser. Overridden elements are counted, not entries: the
  // tri-state entry alone adds three.
  int applied = 0;
  for (int32_t id = first; id <= last; ++id) {
    int overridden = 0;
    manager.DescribeElement(id, nullptr, nullptr, &overridden);
    applied += overridden;
  }
  ASSERT_EQ(17, applied) << "the colours, metric, fills, ellipse, picture, text, image sets, animation and style\n"
                         << Joined(Lines(baseLog));
  // Returns to the built-in skin, and the canvas is made, before the GDI objects are counted. The
  // count thus includes what the first load leaves set up for good and the canvas, which is still
  // alive at the final comparison.
  manager.LoadSkin(L"", nullptr);
  Canvas canvas(24, 24);
  const RECT cell{2, 2, 22, 22};
  const DWORD gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
#ifdef TAVRO_LONG_SEED_TABLES
  constexpr uint32_t kSeeds = 10000;
#else
  // The short table for ordinary runs; defining TAVRO_LONG_SEED_TABLES selects the long one.
  constexpr uint32_t kSeeds = 200;
#endif
  // A load that takes a second is a hang: each seed's load, paints and unload stay below it.
  constexpr ULONGLONG kHangMs = 1000;
  ULONGLONG slowest = 0;
  uint32_t slowestSeed = 0;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    const ULONGLONG started = GetTickCount64();
    // A new generator for each seed, so a failing seed can be repeated alone without the ones
    // before it. The raw numbers are used with %, as the standard fixes the output of mt19937 but
    // not that of its distributions.
    std::mt19937 random(seed);
    std::string text = base;
    const int edits = 1 + static_cast<int>(random() % 6);
    // The loop ends early once an edit has removed everything, since the position is taken modulo
    // the length and that can't be 0.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = random() % text.size();
      // One of five edits: replace a byte, delete up to 12, repeat up to 40 in place, insert a
      // piece of markup, or cut off the rest. Lengths that reach past the end are shortened by
      // erase and substr themselves.
      switch (random() % 5) {
        case 0: text[at] = static_cast<char>(random() % 256); break;
        case 1: text.erase(at, 1 + random() % 12); break;
        case 2: text.insert(at, text.substr(at, 1 + random() % 40)); break;
        case 3: text.insert(at, pieces[random() % (sizeof pieces / sizeof pieces[0])]); break;
        default: text.resize(at); break;
      }
    }
    const bool zipped = seed % 2 != 0;
    if (zipped) {
      // The checksum and sizes are computed from the mutated text, so the archive itself is sound
      // and the damage gets through to the description reader.
      std::string zip = StoredZip(text);
      // This holds for seeds 3, 7, 11 and so on. Here bytes of the finished archive are
      // overwritten as well, which also tests the headers and checksum. The archive always has its
      // headers, so the modulo is never by 0.
      if (seed % 4 == 3) {
        for (int e = 1 + static_cast<int>(random() % 3); e > 0; --e) zip[random() % zip.size()] = static_cast<char>(random());
      }
      ASSERT_TRUE(write(zip, archive)) << "seed " << seed;
    } else {
      ASSERT_TRUE(write(text, skin + L"Skyns.xml")) << "seed " << seed;
    }
    CQzErrorLog log;
    ASSERT_EQ(S_OK, log.Init());
    // The result is ignored on purpose: a mutated description may load, load in part or fail. What
    // matters is that the calls below work in whichever state the manager is left.
    manager.LoadSkin(zipped ? L"skynxml-mutation.zip" : L"skynxml-mutation", &log);
    for (int32_t id = first; id <= last; ++id) manager.GetColorValue(id);  // every colour evaluates
    // Every fill the skin made paints (its pictures and canvases are let go with the skin).
    for (int32_t id = first; id <= last; ++id) {
      int32_t kind = -1;
      int overridden = 0;
      manager.DescribeElement(id, &kind, nullptr, &overridden);
      if (overridden && kind == WSKYN_KIND_FILL) manager.PaintFillRect(nullptr, canvas.Dc(), id, &cell, FALSE, nullptr);
      // Image sets, animations and styles paint, place and render too.
      if (overridden && kind == WSKYN_KIND_IMAGESET) {
        int32_t info[3] = {};
        manager.GetImageSetStripInfo(id, info);
        // Runs from one before the first item to one past the last, so indexes out of range are
        // tried too. If the count is 0, that leaves -1 and 0.
        for (int32_t item = -1; item <= info[2]; ++item) manager.PaintImageSetItemRect(canvas.Dc(), id, item, &cell);
        manager.PaintImageSetStrip(canvas.Dc(), id, &cell);
        manager.PaintImageSetItemPlaced(canvas.Dc(), id, 0, &cell, 0x5);
      }
      if (overridden && kind == WSKYN_KIND_ANIMATION) {
        manager.PaintAnimationPlaced(canvas.Dc(), id, 12345678, &cell, 0x5);
        manager.GetAnimationNextTime(id, 12345678);
      }
      if (overridden && kind == WSKYN_KIND_BITMAPSTYLE) {
        CQzPtr<CQzDib> picture = CQzDib::Create(28, 6, 4);
        CQzPtr<CQzDib> target = CQzDib::Create(28, 20, 20);
        CQzPtr<CQzWSkynBitmapStyleRenderer> renderer;
        manager.PaintDibWithStyle(canvas.Dc(), id, picture.Get(), &cell, TRUE, nullptr, nullptr);
        // A mutated style may have no renderer, so both the result and the pointer are looked at
        // before rendering.
        if (SUCCEEDED(manager.GetStyleRenderer(id, &renderer)) && renderer.Get())
          renderer->Render(target.Get(), picture.Get(), nullptr);
      }
    }
    // Going back to the built-in skin has to succeed whatever the mutated one did, and the loop
    // after it checks each id in the range. Without this, leftovers of one seed would distort the
    // next.
    ASSERT_EQ(S_OK, manager.LoadSkin(L"", nullptr)) << "seed " << seed;
    for (int32_t id = first; id <= last; ++id) {
      int overridden = 0;
      manager.DescribeElement(id, nullptr, nullptr, &overridden);
      ASSERT_EQ(0, overridden) << "seed " << seed << " id " << id;
    }
    // Covers the whole round for the seed, including writing the file, not the load alone. The
    // slowest round is remembered and printed at the end, which shows how close the runs come to
    // the limit.
    const ULONGLONG took = GetTickCount64() - started;
    if (took > slowest) slowest = took, slowestSeed = seed;
    ASSERT_LE(took, kHangMs) << "seed " << seed << " took " << took << " ms";
  }
  std::printf("slowest seed %u: %llu ms\n", slowestSeed, static_cast<unsigned long long>(slowest));
  // Compared after the last return to the built-in skin and before the cleanup, while the manager
  // and the canvas are both alive as they were at the first count. A higher number means that some
  // load, paint or render kept a GDI object.
  EXPECT_EQ(gdiObjects, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  // The files are deleted first so that the folder is empty when it is removed. The skins folder
  // itself stays, as it belongs to the manager and may hold other skins.
  DeleteFileW((skin + L"Skyns.xml").c_str());
  DeleteFileW((skin + L"b.bmp").c_str());
  DeleteFileW((skin + L"s.bmp").c_str());
  DeleteFileW(archive.c_str());
  RemoveDirectoryW(skin.c_str());
  manager.Cleanup();
  if (wic == S_OK) QzDeInitWIC();
}

}  // namespace
