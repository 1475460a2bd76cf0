/*
 * Exercises the writing and reading of device files through real files in the temp folder. A
 * written device is compared with a byte-exact reference and read back, hand-made bodies pin down
 * single reading rules, and a thousand seeded damaged copies must either be refused with the
 * device untouched or load in a consistent state. The fixture supplies the file path and holds COM
 * open around each test body. The damage helpers draw their choices from the generator passed in,
 * so a seed number alone repeats a failing case.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "midi/devices/devicefile.h"
#include "midi/devices/devicefilecommands.h"
#include "midi/devices/devicemanager.h"
#include "midi/tests/deviceequality.h"

namespace {

using patchvalue::Make;

// Ties CoInitializeEx and CoUninitialize to one lifetime on one thread, so COM is also released
// when an ASSERT returns early from a test.
class ComScope {
 public:
  ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComScope() { CoUninitialize(); }
};

// Builds a path without creating anything. GetTempPathW ends its result with a backslash, so the
// name can follow directly, and the process id keeps test programs running side by side off each
// other's files. The same name gives the same path again within a process.
std::wstring TempFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"tavro-devicefile-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

// Binary mode matters here: text mode on Windows would alter line ends, and the form uses bare
// carriage returns that are compared byte for byte. A file that cannot be opened gives an empty
// string.
std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Truncation keeps the tail of a longer earlier file from surviving under shorter bytes. The
// stream closes on return, so a reader called next sees the complete content.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out << bytes;
}

MidiPatch Patch(uint32_t value, const wchar_t* name, int32_t group) {
  MidiPatch p;
  p.value = value;
  p.name = name;
  p.group = group;
  return p;
}

// Three patches (one a drum kit) in two groups, with texts XML must escape.
MidiPatchDevice ThreePatchDevice() {
  MidiPatchDevice device;
  device.SetName(L"Synth & \"Co\"");
  device.SetDescription(L"<desk> unit");
  // A patch names its group by position, so this order makes Keys group 0 and Kits group 1 for the
  // patches below.
  device.AddGroup(L"Keys", nullptr);
  device.AddGroup(L"Kits", nullptr);
  device.AddPatch(Patch(Make(0, 0, 0), L"Grand", 0), nullptr);
  // Make puts the program in the lowest byte, its third argument in the next and its second in the
  // one above: 5 + 3 * 256 + 2 * 65536 = 131845, the number expected in the written file.
  device.AddPatch(Patch(Make(5, 2, 3), L"E.Piano", 0), nullptr);
  // The last argument sets the top bit: 16 + 120 * 65536 + 2147483648 = 2155347984, which does not
  // fit a signed 32-bit number, so this patch also checks that values are written unsigned.
  device.AddPatch(Patch(Make(16, 120, 0, true), L"Room Kit", 1), nullptr);
  return device;
}

// TearDown deletes the file while path_ still exists, and com_, declared first, is destroyed last.
// A test that wrote no file loses nothing, since the result of the deletion is ignored.
class DeviceFileTest : public ::testing::Test {
 protected:
  void TearDown() override { DeleteFileW(path_.c_str()); }
  ComScope com_;
  std::wstring path_ = TempFile(L"device.xml");
};

TEST_F(DeviceFileTest, TheWrittenFormMatchesItsReferenceAndReadsBackEqual) {
  MidiPatchDevice device = ThreePatchDevice();
  ASSERT_EQ(S_OK, DeviceFile_Write(&device, path_.c_str()));
  // Starting from a cleared mark is also what lets AFailedWriteKeepsTheOldFileAndTheModifiedMark
  // show that later edits set it again.
  EXPECT_FALSE(device.IsModified());
  // The plain reference of the form: carriage returns and tabs between elements.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r"
      "<mididevice devicename=\"Synth &amp; &quot;Co&quot;\" version=\"1\" desc=\"&lt;desk&gt; unit\">\r\t"
      "<patchmap mapname=\"Synth &amp; &quot;Co&quot;\" version=\"1\" patches=\"3\">\r\t\t"
      "<patch name=\"Grand\">\r\t\t\t<value>0</value>\r\t\t\t<group>0</group>\r\t\t</patch>\r\t\t"
      "<patch name=\"E.Piano\">\r\t\t\t<value>131845</value>\r\t\t\t<group>0</group>\r\t\t</patch>\r\t\t"
      "<patch name=\"Room Kit\">\r\t\t\t<value>2155347984</value>\r\t\t\t<group>1</group>\r\t\t</patch>\r\t\t"
      "\r\t</patchmap>\r\t"
      "<groups version=\"1\" num=\"2\">\r\t\t"
      "<group name=\"Keys\">\r\t\t\t<index>0</index></group>\r\t\t"
      "<group name=\"Kits\">\r\t\t\t<index>1</index></group>\r\t\t"
      "</groups>\r</mididevice>\r";
  // Bytes are compared, not parsed content, so a single moved tab or carriage return fails here
  // even where the XML would mean the same.
  EXPECT_EQ(expected, ReadBytes(path_));

  MidiPatchDevice read;
  ASSERT_EQ(S_OK, DeviceFile_Read(&read, path_.c_str()));
  // A read device carries the path it came from and SameDevice compares paths, so the source gets
  // the same path before the comparison.
  device.SetFilePath(path_);
  EXPECT_TRUE(SameDevice(device, read));
  EXPECT_FALSE(read.IsModified());
}

TEST_F(DeviceFileTest, TheReadingRulesOfTheFormHold) {
  struct Case {
    const char* what;
    const char* body;  // inside <mididevice devicename="D" version="1" desc="d">
    HRESULT result;
    int patches, groups;  // after reading into a device of one patch and one group
  };
  // In the billion case the second G is a repeat and the blank name is dropped, which leaves one
  // group, and the patch is kept. The last case spells its element in capitals, and S_OK instead
  // of the missing-element result shows that letter case does not matter there.
  const Case cases[] = {
      {"patches 0 with patch elements empties the device",
       "<patchmap patches=\"0\"><patch name=\"a\"><value>1</value><group>-1</group></patch></patchmap>"
       "<groups num=\"0\"/>",
       S_OK, 0, 0},
      {"a repeated program and bank keeps the first",
       "<patchmap patches=\"2\"><patch name=\"a\"><value>7</value><group>-1</group></patch>"
       "<patch name=\"b\"><value>7</value><group>-1</group></patch></patchmap><groups num=\"0\"/>",
       S_OK, 1, 0},
      {"without patchmap nothing changes", "<groups num=\"0\"/>", kMidiDeviceFileMissingElement, 1, 1},
      {"without groups nothing changes",
       "<patchmap patches=\"1\"><patch name=\"a\"><value>1</value><group>0</group></patch></patchmap>",
       kMidiDeviceFileMissingElement, 1, 1},
      {"a patch without its group ends the list",
       "<patchmap patches=\"3\"><patch name=\"a\"><value>1</value><group>-1</group></patch>"
       "<patch name=\"b\"><value>2</value></patch><patch name=\"c\"><value>3</value><group>-1</group></patch>"
       "</patchmap><groups num=\"0\"/>",
       S_OK, 1, 0},
      {"a count that is not a number fails", "<patchmap patches=\"many\"/><groups num=\"0\"/>", S_FALSE, 1, 1},
      {"a count of a billion reads what is there",
       "<patchmap patches=\"1000000000\"><patch name=\"a\"><value>1</value><group>0</group></patch></patchmap>"
       "<groups num=\"1000000000\"><group name=\"G\"><index>9</index></group><group name=\"G\"><index>1</index>"
       "</group><group name=\" \"><index>2</index></group></groups>",
       S_OK, 1, 1},
      {"no count reads no patches",
       "<PATCHMAP><patch name=\"a\"><value>1</value><group>-1</group></patch></PATCHMAP><groups num=\"0\"/>",
       S_OK, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path_, std::string("<mididevice devicename=\"D\" version=\"1\" desc=\"d\">") + c.body + "</mididevice>");
    MidiPatchDevice device;
    device.SetName(L"Before");
    device.AddGroup(L"Old", nullptr);
    device.AddPatch(Patch(Make(1, 0, 0), L"old", 0), nullptr);
    // The device already holds a name, a patch and a group when the copy is taken, so a failed
    // read that clears or half fills it is noticed, and so is a successful read that adds to the
    // old content instead of replacing it.
    const MidiPatchDevice before = device;
    EXPECT_EQ(c.result, DeviceFile_Read(&device, path_.c_str()));
    EXPECT_EQ(c.patches, device.PatchCount());
    EXPECT_EQ(c.groups, device.GroupCount());
    if (c.result != S_OK) EXPECT_TRUE(SameDevice(before, device));
    else EXPECT_EQ(L"D", device.Name());
  }
  EXPECT_EQ(E_POINTER, DeviceFile_Read(nullptr, path_.c_str()));
  MidiPatchDevice device;
  // A file that cannot be opened gives S_FALSE, as a bad count does. SUCCEEDED accepts that value,
  // so a caller must compare with S_OK to know that the device was read.
  EXPECT_EQ(S_FALSE, DeviceFile_Read(&device, TempFile(L"missing.xml").c_str()));
}

TEST_F(DeviceFileTest, AGroupTakesItsPlaceByFileOrderNotByItsIndex) {
  WriteBytes(path_,
             "<mididevice devicename=\"D\"><patchmap patches=\"2\">"
             "<patch name=\"a\"><value>1</value><group>1</group></patch>"
             "<patch name=\"b\"><value>2</value><group>7</group></patch></patchmap>"
             "<groups num=\"2\"><group name=\"First\"><index>1</index></group>"
             "<group name=\"Second\"><index>0</index></group></groups></mididevice>");
  MidiPatchDevice device;
  ASSERT_EQ(S_OK, DeviceFile_Read(&device, path_.c_str()));
  ASSERT_EQ(2, device.GroupCount());
  EXPECT_EQ(L"First", *device.Group(0));
  // Patch a keeps its number 1, which means Second, the second group in the file, although that
  // group's own index element says 0.
  EXPECT_EQ(1, device.Patch(0)->group);
  EXPECT_EQ(kMidiNoGroup, device.Patch(1)->group) << "a group the file lacks";
}

// Byte damage: bytes changed, cut out or put in, numbers grown.
std::string DamageBytes(std::mt19937& random, std::string bytes) {
  const char* const pieces[] = {"<", ">", "\"", "&", "1000000000", "-7", "abc", "4294967295", "256",
                                "</patch>", "<patch name=\"x\">", "<value>", "</group>", " ", "\xff", "\0"};
  const int edits = 1 + static_cast<int>(random() % 4);
  // The emptiness check guards the modulo below, which would divide by zero once a cut had removed
  // the last byte.
  for (int e = 0; e < edits && !bytes.empty(); ++e) {
    const size_t at = random() % bytes.size();
    switch (random() % 4) {
      case 0: bytes[at] = static_cast<char>(random() & 0xFF); break;
      // Cuts 1 to 24 bytes; erase stops by itself at the end of the text, so a place near the end
      // is fine.
      case 1: bytes.erase(at, 1 + random() % 24); break;
      case 2: bytes.insert(at, pieces[random() % (sizeof pieces / sizeof *pieces)]); break;
      default: {
        // A number or an attribute's value replaced.
        const size_t quote = bytes.find_first_of("\">", at);
        // Entries 4 to 8 of the table are the number-like pieces, so reordering it changes what
        // lands here. The piece goes in front of the next quote or bracket and lengthens what
        // stands there: a patch count of 3 can turn into 3256.
        if (quote != std::string::npos) bytes.insert(quote, pieces[4 + random() % 5]);
      }
    }
  }
  return bytes;
}

// Returns the positions in rising order. The damage code picks one of them at random, and the
// mutation test uses their number as an upper bound for what may load.
std::vector<size_t> Places(const std::string& bytes, const std::string& what) {
  std::vector<size_t> at;
  for (size_t p = bytes.find(what); p != std::string::npos; p = bytes.find(what, p + 1)) at.push_back(p);
  return at;
}

// Damage that keeps the XML well formed: numbers replaced by wrong ones,
// attributes and elements taken out, programs repeated.
std::string DamageContent(std::mt19937& random, std::string bytes) {
  const char* const numbers[] = {"0",          "-1",         "-7",         "127", "128", "255", "256", "4294967295",
                                 "4294967296", "2147483648", "1000000000", "abc", "",    "+3",  "0x10"};
  const int edits = 1 + static_cast<int>(random() % 3);
  for (int e = 0; e < edits; ++e) {
    // Ten equal chances set the mix: four for a number, two for an attribute, two for an inner
    // element, one for a repeated patch and one for a whole section. An edit that finds nothing to
    // work on still uses up its turn.
    const unsigned kind = random() % 10;
    if (kind < 4) {  // a number
      std::vector<size_t> starts;
      // Just the first digit of a run is a candidate, so 131845 counts once and is replaced whole
      // instead of in part.
      for (size_t p = 0; p < bytes.size(); ++p)
        if (isdigit(static_cast<unsigned char>(bytes[p])) && (p == 0 || !isdigit(static_cast<unsigned char>(bytes[p - 1]))))
          starts.push_back(p);
      if (starts.empty()) continue;
      const size_t at = starts[random() % starts.size()];
      size_t end = at;
      while (end < bytes.size() && isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
      bytes.replace(at, end - at, numbers[random() % (sizeof numbers / sizeof *numbers)]);
    } else if (kind < 6) {  // an attribute
      const std::vector<size_t> at = Places(bytes, "=\"");
      if (at.empty()) continue;
      const size_t eq = at[random() % at.size()];
      // The cut runs from the space before the attribute's name to its closing quote, so the tag
      // stays well formed. The search for that quote starts at eq + 2 to step over the equals sign
      // and the opening quote.
      const size_t from = bytes.rfind(' ', eq), to = bytes.find('"', eq + 2);
      if (from != std::string::npos && to != std::string::npos) bytes.erase(from, to + 1 - from);
    } else if (kind < 8) {  // an element of a patch or a group
      const char* const tags[] = {"value", "group", "index"};
      const std::string tag = tags[random() % 3];
      // The closing bracket in the pattern limits the match to elements without attributes: the
      // group number inside a patch is found, the named group elements of the list are not.
      const std::vector<size_t> at = Places(bytes, "<" + tag + ">");
      if (at.empty()) continue;
      const size_t from = at[random() % at.size()];
      const size_t to = bytes.find("</" + tag + ">", from);
      // The 3 covers the two opening characters and the bracket of the end tag, so for value 8
      // characters go along with the content.
      if (to != std::string::npos) bytes.erase(from, to + tag.size() + 3 - from);
    } else if (kind < 9) {  // a program repeated
      // The space after the name keeps patchmap from matching. The copy goes in right behind its
      // source, and the 8 is the length of the closing patch tag.
      const std::vector<size_t> at = Places(bytes, "<patch ");
      if (at.empty()) continue;
      const size_t from = at[random() % at.size()];
      const size_t to = bytes.find("</patch>", from);
      if (to != std::string::npos) bytes.insert(to + 8, bytes.substr(from, to + 8 - from));
    } else {  // the program map or the groups
      const std::string tag = random() % 2 ? "patchmap" : "groups";
      // No bracket follows the name here because these two elements carry attributes. If an
      // earlier edit already took the section out, nothing is erased.
      const size_t from = bytes.find("<" + tag), to = bytes.find("</" + tag + ">");
      if (from != std::string::npos && to != std::string::npos) bytes.erase(from, to + tag.size() + 3 - from);
    }
  }
  return bytes;
}

// Damaged files: broken XML, wrong numbers, huge counts, missing attributes
// and elements. A read either fails and leaves the device as it was, or
// keeps only what the rules allow; imported into the device list, a file
// that fails to read leaves the list as it was. Seeds 1-500 damage bytes,
// seeds 501-1000 the content of well-formed files.
TEST_F(DeviceFileTest, SeededMutationsFailCleanlyOrLoadWhatTheRulesKeep) {
  ASSERT_EQ(S_OK, MIDIDeviceManager_Create());
  // ASSERT macros return from the test at once, so a destructor takes the manager down. Left
  // standing, it would make the next test's MIDIDeviceManager_Create answer S_FALSE.
  struct ManagerScope {
    ~ManagerScope() { MIDIDeviceManager_Destroy(); }
  } manager;
  MidiPatchDevice source = ThreePatchDevice();
  ASSERT_EQ(S_OK, DeviceFile_Write(&source, path_.c_str()));
  const std::string original = ReadBytes(path_);
  int loaded[2] = {0, 0};
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    std::mt19937 random(seed);
    const bool content = seed > 500;
    const std::string bytes = content ? DamageContent(random, original) : DamageBytes(random, original);
    WriteBytes(path_, bytes);
    MidiPatchDevice device;
    device.SetName(L"Kept");
    device.AddPatch(Patch(Make(99, 0, 0), L"kept", kMidiNoGroup), nullptr);
    const MidiPatchDevice before = device;
    const HRESULT hr = DeviceFile_Read(&device, path_.c_str());
    const int32_t listed = MIDIDeviceManager_GetDeviceCount();
    int32_t imported = -1;
    // Importing reads the same file again through the manager and must agree with the direct read.
    // The manager lives through all seeds and its list grows with each success, so the count is
    // taken afresh before every import.
    ASSERT_EQ(hr, MIDIDeviceFile_Import(path_.c_str(), &imported)) << "seed " << seed;
    ASSERT_EQ(hr == S_OK ? listed + 1 : listed, MIDIDeviceManager_GetDeviceCount()) << "seed " << seed;
    if (hr == S_OK) {
      ASSERT_EQ(device.PatchCount(), MIDIDeviceManager_GetDevice(imported)->PatchCount()) << "seed " << seed;
    } else {
      ASSERT_TRUE(hr == S_FALSE || hr == kMidiDeviceFileMissingElement) << "seed " << seed << " gave " << std::hex << hr;
      ASSERT_TRUE(SameDevice(before, device)) << "seed " << seed;
      continue;
    }
    ++loaded[content];
    // Content damage is exempt from this bound, because it may copy up to three patches and then
    // give the copies new values.
    if (!content) {
      ASSERT_LE(device.PatchCount(), 4) << "seed " << seed;
    }
    // A program needs its value, a group its index.
    ASSERT_LE(size_t(device.PatchCount()), Places(bytes, "<value").size()) << "seed " << seed;
    ASSERT_LE(size_t(device.GroupCount()), Places(bytes, "<index").size()) << "seed " << seed;
    for (int32_t i = 0; i < device.PatchCount(); ++i) {
      const MidiPatch& p = *device.Patch(i);
      ASSERT_LE(patchvalue::Program(p.value), 127u) << "seed " << seed;
      ASSERT_TRUE(p.group >= kMidiNoGroup && p.group < device.GroupCount()) << "seed " << seed;
      if (i > 0) {
        // Patches stay sorted by value after a load, whatever order the file has them in.
        ASSERT_LE(device.Patch(i - 1)->value, p.value) << "seed " << seed;
      }
      // Two patches with the same value would both be found at one index, so one of them would
      // fail this check; FindGroup does the same for names below.
      ASSERT_EQ(i, device.FindPatch(p.value)) << "seed " << seed << ": a repeated program and bank";
    }
    for (int32_t i = 0; i < device.GroupCount(); ++i) {
      ASSERT_EQ(i, device.FindGroup(*device.Group(i))) << "seed " << seed;
      ASSERT_NE(std::wstring::npos, device.Group(i)->find_first_not_of(L" \t")) << "seed " << seed;
    }
  }
  // The content damage reaches the rules: most of those files still load.
  EXPECT_GT(loaded[1], 250) << "of the well-formed files";
}

TEST_F(DeviceFileTest, AFailedWriteKeepsTheOldFileAndTheModifiedMark) {
  MidiPatchDevice device = ThreePatchDevice();
  ASSERT_EQ(S_OK, DeviceFile_Write(&device, path_.c_str()));
  const std::string before = ReadBytes(path_);
  device.SetDescription(L"changed");
  device.AddPatch(Patch(Make(1, 0, 0), L"new", kMidiNoGroup), nullptr);
  // TempFile only joins text, so the backslash in the name points into a folder that was not
  // created, and the write has nowhere to go.
  const std::wstring folderPath = TempFile(L"no-such-folder\\device.xml");
  EXPECT_TRUE(FAILED(DeviceFile_Write(&device, folderPath.c_str())));
  EXPECT_TRUE(device.IsModified());
  EXPECT_EQ(E_INVALIDARG, DeviceFile_Write(&device, L""));
  EXPECT_EQ(before, ReadBytes(path_));
}

}  // namespace
