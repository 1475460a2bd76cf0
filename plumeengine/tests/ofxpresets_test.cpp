// OpenFX presets: the writer's exact layout, a save and load of every
// persistent kind (to six decimals), the reader's wider forms (keys,
// interpolations, control points, case of element names, wrong kinds and
// missing parameters), the two folders and their name search, and the same
// files written and read while the program runs under a decimal-comma
// locale. Then the effect instance's preset entries with the real filter.
#include <gtest/gtest.h>
#include <objbase.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/plumepresets.h"
#include "plumeengine/tests/ofxtestsets.h"
#include "plumeengine/videoplugininstanceplume.h"
#include "plumeengine/videopluginlist.h"
#include "model/tests/mutation.h"
#include "model/tests/readlimits.h"

namespace {

// Key times in the code count 10,000,000 units to a second, while preset files count frames. At
// the fixture's 30 frames a second, kSecond / 2 is frame 15 and kSecond is frame 30.
constexpr int64_t kSecond = 10000000;

// Returns the raw bytes with no newline or character conversion, so comparisons against expected
// text are exact. A file that can't be opened gives an empty string, the same as an empty file; a
// caller expecting content then fails its comparison.
std::string ReadAll(const std::wstring& path) {
  std::string text;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof(buffer), &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(h);
  return text;
}

// CREATE_ALWAYS empties an existing file first, so a shorter text leaves no tail of a longer one.
// The mutation test depends on this, since it writes the same path twice for each seed. The folder
// must already exist.
void WriteAll(const std::wstring& path, const std::string& text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  CloseHandle(h);
}

// The process id in the name keeps test programs that run at the same time out of each other's
// folders. The result ends in a backslash, so callers append a file name or a subfolder directly.
std::wstring TempFolder(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"tavro-presets-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// Deletes the files directly inside the folder and then the folder itself. It does not descend,
// and RemoveDirectoryW removes only an empty directory, so nested folders have to be removed
// innermost first. For a folder that does not exist, the search fails and nothing is deleted.
void RemoveFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // The "*" pattern also returns "." and "..", which carry the directory attribute and are
      // skipped here along with real subfolders.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

// Puts the whole program (not one thread) under a locale whose decimal
// point is a comma; false when the system has none of the names.
bool UseDecimalCommaLocale() {
  // A name that setlocale accepts does not prove a decimal comma, so each candidate is tested by
  // printing 1.5. The function returns with the first working locale still active, and the caller
  // has to put "C" back.
  for (const char* name : {"German", "German_Germany.1252", "de-DE", "French", "fr-FR"}) {
    if (setlocale(LC_ALL, name) == nullptr) continue;
    char text[32];
    snprintf(text, sizeof(text), "%f", 1.5);
    if (std::string(text) == "1,500000") return true;
  }
  // The loop may have left an accepted locale that prints a point, so the program is returned to
  // "C" before reporting failure.
  setlocale(LC_ALL, "C");
  return false;
}

// Gives each test a filter plug-in with one parameter of every kind, named "p" and the kind's
// number, so the names in the expected XML depend on the numeric values of the kinds. Boolean is
// p4, choice p5, and so on up to custom, p15. The preset folders are temporary ones, so the tests
// control which files the list can find.
class PresetTest : public ofxtest::PrivateHeapTest {
 protected:
  void SetUp() override {
    PrivateHeapTest::SetUp();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HRESULT hr = S_OK;
    plugin_ = new CPlumePlugIn(nullptr, 0, nullptr, nullptr, kPlumeContextFilter, nullptr, &hr);
    // The rate that relates key times to the frame numbers in preset files. The keyframe tests
    // count on 30: a file time of 15 has to land at half a second.
    plugin_->frame_rate = 30.0;
    // Relies on the kinds from page to custom being consecutive integers. Kinds numbered below 4
    // get a parameter too, but the expected text holds no element for them.
    for (int32_t kind = kPlumeParamPage; kind <= kPlumeParamCustom; ++kind) {
      Add(kind, (L"p" + std::to_wstring(kind)).c_str());
    }
    // Four options make the valid indices 0 to 3, so the 2 that SetValues chooses names a real
    // option.
    CPlumePlugInParameter* choice = plugin_->FindParameter(L"p5");
    for (int i = 0; i < 4; ++i) choice->options.push_back({choice, i, PlumeHeap_DuplicateString(L"option")});
    // With the persistent flag cleared, this parameter must stay out of the written text and keep
    // its value through a load. It is the counterpart to the saved ones in ExpectSavedValues.
    Add(kPlumeParamDouble, L"unsaved")->flags &= ~kPlumeParamPersistent;
    plugin_folder_ = TempFolder(L"plugin");
    user_folder_ = TempFolder(L"user");
    plugin_->presets = new CPlumePresetList(plugin_);
    // The "sub" folder is deliberately not created here, so the first SavePreset also has to make
    // it.
    plugin_->presets->SetFolders(plugin_folder_.c_str(), (user_folder_ + L"sub\\").c_str());
  }
  // Undoes SetUp in reverse: the plug-in goes before the base fixture is torn down, and "sub" goes
  // before its parent because RemoveFolder does not descend.
  void TearDown() override {
    delete plugin_;
    RemoveFolder(user_folder_ + L"sub\\");
    RemoveFolder(user_folder_);
    RemoveFolder(plugin_folder_);
    CoUninitialize();
    PrivateHeapTest::TearDown();
  }
  CPlumePlugInParameter* Add(int32_t kind, const wchar_t* name) {
    HRESULT hr = E_FAIL;
    CPlumePlugInParameter* p = CPlumePlugInParameter::Create(plugin_, kind, name, &hr);
    // A non-fatal EXPECT, because the ASSERT macros return without a value and can't be used in a
    // function that returns a pointer.
    EXPECT_EQ(hr, S_OK);
    p->instance = true;
    plugin_->parameters.push_back(p);
    return p;
  }
  // Finds a parameter by rebuilding the name given in SetUp, so it works only for kinds within
  // that loop's range.
  CPlumePlugInParameter* P(int32_t kind) { return plugin_->FindParameter((L"p" + std::to_wstring(kind)).c_str()); }
  // The values are picked to strain the text format. 1234.5678916 must round to 1234.567892, 1e-7
  // must become 0.000000, and -1000000.125 must keep its sign and all its digits. The string
  // carries XML's reserved characters and a non-ASCII letter. Changing a value here means changing
  // kOfxPresetsExpected and ExpectSavedValues as well.
  void SetValues() {
    P(kPlumeParamBoolean)->SetBoolean(1);
    P(kPlumeParamChoice)->SetChoice(2);
    P(kPlumeParamRGB)->SetRgb(0.25, 0.5, 0.125);
    P(kPlumeParamRGBA)->SetRgba(0.1, 0.2, 0.3, 0.4);
    P(kPlumeParamInteger)->SetInteger(-42);
    P(kPlumeParamInteger2D)->SetInteger2D(7, 8);
    P(kPlumeParamInteger3D)->SetInteger3D(1, -2, 3);
    P(kPlumeParamDouble)->SetDouble(1234.5678916);
    P(kPlumeParamDouble2D)->SetDouble2D(-0.5, 2.0);
    P(kPlumeParamDouble3D)->SetDouble3D(1e-7, 3.25, -1000000.125);
    P(kPlumeParamString)->SetString(L"a < b & \"c\" \u00e9");
    P(kPlumeParamCustom)->SetCustom(L"<custom/>");
    plugin_->FindParameter(L"unsaved")->SetDouble(9.0);
  }
  // Resets every parameter, the non-persistent one included. Tests that need a blank instance with
  // no keys call DeleteAnimation as well.
  void ResetAll() {
    for (CPlumePlugInParameter* p : plugin_->parameters) p->ResetToDefault();
  }
  CPlumePlugIn* plugin_ = nullptr;
  std::wstring plugin_folder_;
  std::wstring user_folder_;
};

// The exact text for the state SetValues leaves. The plug-in is built without a descriptor, so its
// identifier is empty and its version is 0 0. Elements follow the order in which the parameters
// were added, \xc3\xa9 is the accented letter in UTF-8, and no newline follows the closing tag.
const char kOfxPresetsExpected[] =
    "<?xml version=\"1.0\"?>\n\n"
    "<OfxPreset>\n"
    "    <OfxPlugin></OfxPlugin>\n"
    "    <OfxPluginVersion>0 0</OfxPluginVersion>\n"
    "    <OfxParamTypeBoolean name=\"p4\">\n        <OfxParamValue>true</OfxParamValue>\n    </OfxParamTypeBoolean>\n"
    "    <OfxParamTypeChoice name=\"p5\">\n        <OfxParamValue>2</OfxParamValue>\n    </OfxParamTypeChoice>\n"
    "    <OfxParamTypeRGB name=\"p6\">\n        <OfxParamValue>0.250000 0.500000 0.125000</OfxParamValue>\n"
    "    </OfxParamTypeRGB>\n"
    "    <OfxParamTypeRGBA name=\"p7\">\n        <OfxParamValue>0.100000 0.200000 0.300000 0.400000</OfxParamValue>\n"
    "    </OfxParamTypeRGBA>\n"
    "    <OfxParamTypeInteger name=\"p8\">\n        <OfxParamValue>-42</OfxParamValue>\n    </OfxParamTypeInteger>\n"
    "    <OfxParamTypeInteger2D name=\"p9\">\n        <OfxParamValue>7 8</OfxParamValue>\n    </OfxParamTypeInteger2D>\n"
    "    <OfxParamTypeInteger3D name=\"p10\">\n        <OfxParamValue>1 -2 3</OfxParamValue>\n    </OfxParamTypeInteger3D>\n"
    "    <OfxParamTypeDouble name=\"p11\">\n        <OfxParamValue>1234.567892</OfxParamValue>\n    </OfxParamTypeDouble>\n"
    "    <OfxParamTypeDouble2D name=\"p12\">\n        <OfxParamValue>-0.500000 2.000000</OfxParamValue>\n"
    "    </OfxParamTypeDouble2D>\n"
    "    <OfxParamTypeDouble3D name=\"p13\">\n        <OfxParamValue>0.000000 3.250000 -1000000.125000</OfxParamValue>\n"
    "    </OfxParamTypeDouble3D>\n"
    "    <OfxParamTypeString name=\"p14\">\n"
    "        <OfxParamValue>a &lt; b &amp; &quot;c&quot; \xc3\xa9</OfxParamValue>\n    </OfxParamTypeString>\n"
    "    <OfxParamTypeCustom name=\"p15\">\n        <OfxParamValue>&lt;custom/&gt;</OfxParamValue>\n"
    "    </OfxParamTypeCustom>\n"
    "</OfxPreset>";

TEST_F(PresetTest, TheWriterLayoutExactly) {
  SetValues();
  // The text is checked in memory first and then as saved, so a byte order mark or changed line
  // ends added while writing the file would show up as a difference in the second check only.
  EXPECT_EQ(PlumePreset_Text(plugin_, false), kOfxPresetsExpected);
  ASSERT_EQ(plugin_->SavePreset(L"Mine"), S_OK);
  EXPECT_EQ(ReadAll(user_folder_ + L"sub\\Mine.xml"), kOfxPresetsExpected);  // the missing folder was made
  EXPECT_EQ(plugin_->GetPresetCount(), 1);
  EXPECT_EQ(plugin_->presets->At(0)->plugin_preset, 0);
  EXPECT_EQ(plugin_->presets->At(0)->file_exists, 1);
}

// Every persistent value comes back as written, to six decimals; the
// parameter without the persist flag keeps its own value.
void ExpectSavedValues(CPlumePlugIn* plugin, double unsaved) {
  // The buffers are shared by all the checks below, so each expectation has to come before the
  // next getter overwrites them.
  int32_t i[3] = {};
  double d[4] = {};
  auto P = [plugin](int32_t kind) { return plugin->FindParameter((L"p" + std::to_wstring(kind)).c_str()); };
  P(kPlumeParamBoolean)->GetBoolean(i);
  EXPECT_EQ(i[0], 1);
  P(kPlumeParamChoice)->GetChoice(i);
  EXPECT_EQ(i[0], 2);
  P(kPlumeParamRGB)->GetRgb(d, d + 1, d + 2);
  EXPECT_EQ(d[0], 0.25);
  EXPECT_EQ(d[2], 0.125);
  P(kPlumeParamRGBA)->GetRgba(d, d + 1, d + 2, d + 3);
  // Exact equality holds although 0.4 has no exact binary form: parsing "0.400000" gives the same
  // nearest double as the literal.
  EXPECT_EQ(d[3], 0.4);
  P(kPlumeParamInteger)->GetInteger(i);
  EXPECT_EQ(i[0], -42);
  P(kPlumeParamInteger2D)->GetInteger2D(i, i + 1);
  EXPECT_EQ(i[1], 8);
  P(kPlumeParamInteger3D)->GetInteger3D(i, i + 1, i + 2);
  EXPECT_EQ(i[1], -2);
  P(kPlumeParamDouble)->GetDouble(d);
  // The rounded number from the file, not the 1234.5678916 that was set; the digits past the sixth
  // decimal are lost in saving.
  EXPECT_EQ(d[0], 1234.567892);
  P(kPlumeParamDouble2D)->GetDouble2D(d, d + 1);
  EXPECT_EQ(d[0], -0.5);
  P(kPlumeParamDouble3D)->GetDouble3D(d, d + 1, d + 2);
  // The 1e-7 that was set is below the sixth decimal, so it was written as 0.000000 and comes back
  // as zero.
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[2], -1000000.125);
  EXPECT_STREQ(P(kPlumeParamString)->GetStringText(), L"a < b & \"c\" \u00e9");
  EXPECT_STREQ(P(kPlumeParamCustom)->GetCustomText(), L"<custom/>");
  // The caller passes whatever this parameter held just before the load, because the file has no
  // element for it.
  plugin->FindParameter(L"unsaved")->GetDouble(d);
  EXPECT_EQ(d[0], unsaved);
}

TEST_F(PresetTest, ASavedPresetLoadsBackEveryPersistentValue) {
  SetValues();
  ASSERT_EQ(plugin_->SavePreset(L"Mine"), S_OK);
  ResetAll();
  // The changed flags are cleared after the reset, so the flag checked after the load can only
  // have been set by the load itself.
  for (CPlumePlugInParameter* p : plugin_->parameters) p->flags &= ~kPlumeParamValueChanged;
  plugin_->FindParameter(L"unsaved")->SetDouble(3.0);
  EXPECT_EQ(plugin_->LoadPreset(L"MINE"), S_OK);  // names compare without case
  ExpectSavedValues(plugin_, 3.0);
  EXPECT_NE(P(kPlumeParamDouble)->flags & kPlumeParamValueChanged, 0u);
  // Saving again over the same user preset replaces it.
  P(kPlumeParamInteger)->SetInteger(5);
  // "mine" matches the existing "Mine", so the count stays at 1 and no second entry appears. The 5
  // searched for below can come only from the integer parameter, as no other saved value is
  // written that way.
  ASSERT_EQ(plugin_->SavePreset(L"mine"), S_OK);
  EXPECT_EQ(plugin_->GetPresetCount(), 1);
  EXPECT_NE(ReadAll(user_folder_ + L"sub\\Mine.xml").find("<OfxParamValue>5</OfxParamValue>"), std::string::npos);
  EXPECT_EQ(plugin_->DeletePreset(L"Mine"), S_OK);
  EXPECT_EQ(GetFileAttributesW((user_folder_ + L"sub\\Mine.xml").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(plugin_->GetPresetCount(), 0);
  // Once deleted, the name is no longer in the list, and both loading and deleting an unknown name
  // return E_FAIL.
  EXPECT_EQ(plugin_->LoadPreset(L"Mine"), E_FAIL);
  EXPECT_EQ(plugin_->DeletePreset(L"Mine"), E_FAIL);
}

TEST_F(PresetTest, UnderADecimalCommaLocaleTheFilesKeepThePoint) {
  if (!UseDecimalCommaLocale()) GTEST_SKIP() << "no decimal-comma locale on this system";
  SetValues();
  // With the locale now active, plain printf formatting would give "1234,567892", so matching the
  // same expected text shows that the writer does not follow the program's locale.
  EXPECT_EQ(PlumePreset_Text(plugin_, false), kOfxPresetsExpected);
  ASSERT_EQ(plugin_->SavePreset(L"Komma"), S_OK);
  EXPECT_EQ(ReadAll(user_folder_ + L"sub\\Komma.xml"), kOfxPresetsExpected);
  ResetAll();
  EXPECT_EQ(plugin_->LoadPreset(L"Komma"), S_OK);
  ExpectSavedValues(plugin_, 0.0);  // reset, not in the file
  // The program's locale is as it was: only the writing thread switched, and only meanwhile.
  char text[32];
  // The comma must still be there. A writer or reader that left the program on a point locale
  // would pass the file checks above and fail here.
  snprintf(text, sizeof(text), "%f", 2.5);
  EXPECT_STREQ(text, "2,500000");
  // The locale belongs to the whole process and would otherwise carry over into later tests.
  setlocale(LC_ALL, "C");
}

TEST_F(PresetTest, TheReaderAcceptsKeysAndSkipsWhatDoesNotFit) {
  // A hand-written file without an XML declaration, with a lower-case root and another plug-in's
  // identifier and version, still loads. Each element tests one rule, and the elements that don't
  // fit must not stop those after them: the string at the very end still has to arrive.
  WriteAll(plugin_folder_ + L"Hand.xml",
           "<ofxpreset>\n"
           "  <OfxPlugin>org.someone.else</OfxPlugin><OfxPluginVersion>9 9</OfxPluginVersion>\n"
           "  <Unknown><OfxParamValue>1</OfxParamValue></Unknown>\n"
           "  <OFXPARAMTYPEBOOLEAN name=\"p4\"><OfxParamValue>T</OfxParamValue></OFXPARAMTYPEBOOLEAN>\n"
           "  <OfxParamTypeDouble name=\"p8\"><OfxParamValue>2.5</OfxParamValue></OfxParamTypeDouble>\n"
           "  <OfxParamTypeDouble name=\"gone\"><OfxParamValue>2.5</OfxParamValue></OfxParamTypeDouble>\n"
           "  <OfxParamTypeDouble name=\"P11\"><OfxParamValue>2.5</OfxParamValue></OfxParamTypeDouble>\n"
           "  <OfxParamTypeInteger2D name=\"p9\"><OfxParamValue>3 4 5</OfxParamValue></OfxParamTypeInteger2D>\n"
           "  <OfxParamTypeDouble2D name=\"p12\">\n"
           "    <OfxParamValue>0.5 0.25</OfxParamValue>\n"
           "    <OfxParamKeyframe time=\"15\">\n"
           "      <OfxParamKeyframeInterpolation>hold</OfxParamKeyframeInterpolation>\n"
           "      <OfxParamValue>1 2</OfxParamValue>\n"
           "      <OfxParamKeyframeInterpolation>manual</OfxParamKeyframeInterpolation>\n"
           "      <OfxParamPrevControlPoint time=\"12\" index=\"1\">1.5</OfxParamPrevControlPoint>\n"
           "    </OfxParamKeyframe>\n"
           "    <OfxParamKeyframe time=\"30\"><OfxParamValue>3 4</OfxParamValue>"
           "<OfxParamKeyframeInterpolation>bouncy</OfxParamKeyframeInterpolation></OfxParamKeyframe>\n"
           "    <OfxParamKeyframe><OfxParamValue>7 7</OfxParamValue></OfxParamKeyframe>\n"
           "  </OfxParamTypeDouble2D>\n"
           "  <OfxParamTypeString name=\"p14\"><OfxParamValue>x &amp; y</OfxParamValue></OfxParamTypeString>\n"
           "</ofxpreset>");
  // Both parameters start at 6, which differs from the file's 2.5 and from a truncated 2, so an
  // element applied by mistake would be visible.
  P(kPlumeParamInteger)->SetInteger(6);
  P(kPlumeParamDouble)->SetDouble(6.0);
  ASSERT_EQ(plugin_->LoadPreset(L"hand"), S_OK);
  int32_t i[3] = {};
  double d[3] = {};
  P(kPlumeParamBoolean)->GetBoolean(i);
  EXPECT_EQ(i[0], 1);  // "T"
  P(kPlumeParamInteger)->GetInteger(i);
  EXPECT_EQ(i[0], 6);  // a double element for an integer parameter changes nothing
  P(kPlumeParamDouble)->GetDouble(d);
  EXPECT_EQ(d[0], 6.0);  // parameter names compare exactly
  P(kPlumeParamInteger2D)->GetInteger2D(i, i + 1);
  // The file gives "3 4 5" for a parameter with two components; the first two numbers are used and
  // the third is dropped.
  EXPECT_EQ(i[0], 3);
  EXPECT_EQ(i[1], 4);
  EXPECT_STREQ(P(kPlumeParamString)->GetStringText(), L"x & y");
  CPlumePlugInParameter* pos = P(kPlumeParamDouble2D);
  pos->GetDouble2D(d, d + 1);
  // The value outside the keyframes is stored as the parameter's plain value, even though the same
  // element also brings keys.
  EXPECT_EQ(d[1], 0.25);
  ASSERT_NE(pos->curve, nullptr);
  ASSERT_EQ(pos->curve->KeyCount(), 2);  // the keyframe without a time is ignored
  const PlumeParamKey* first = pos->curve->KeyAt(0);
  // Compared with a tolerance, while the values read as plain numbers are compared exactly.
  EXPECT_NEAR(first->time, 15.0, 1e-6);
  EXPECT_EQ(first->values[0], 1.0);
  EXPECT_EQ(first->values[1], 2.0);
  EXPECT_EQ(first->interpolation, kPlumeKeyManual);  // the one before the value is ignored
  // The file's index="1" selects the second component, so the control point at frame 12 with value
  // 1.5 lands in slot 1 of the incoming handle.
  EXPECT_EQ(first->in_time[1], 12.0);
  EXPECT_EQ(first->in_value[1], 1.5);
  // One second is frame 30, exactly on the second key, so the result is that key's 3 whatever the
  // interpolation.
  pos->GetDouble2DAt(kSecond, d, d + 1);
  EXPECT_EQ(d[0], 3.0);
  EXPECT_NE(pos->curve->KeyAt(1)->interpolation, 0);  // "bouncy" left the key's own kind
  // Any other word than true, t or 1 is false.
  WriteAll(plugin_folder_ + L"No.xml",
           "<OfxPreset><OfxParamTypeBoolean name=\"p4\"><OfxParamValue>yes</OfxParamValue></OfxParamTypeBoolean>"
           "</OfxPreset>");
  ASSERT_EQ(plugin_->LoadPreset(L"No"), S_OK);
  // The earlier file left this parameter at 1, so a 0 shows that "yes" was applied as false and
  // not skipped.
  P(kPlumeParamBoolean)->GetBoolean(i);
  EXPECT_EQ(i[0], 0);
}

// The writer's keys (asked for only here: the instance never asks) read back
// through the reader's keyframe elements.
TEST_F(PresetTest, KeysWrittenOnRequestReadBack) {
  CPlumePlugInParameter* pos = P(kPlumeParamDouble2D);
  pos->SetDouble2DAt(kSecond / 2, 1.0, 2.0);  // frame 15
  pos->SetDouble2DAt(kSecond, 3.0, 4.0);      // frame 30
  pos->curve->SetKeyInterpolation(0, kPlumeKeyManual);
  // Gives the second component of the first key an outgoing handle at frame 20, between the two
  // keys, with value 2.5. Handle times are in frames, unlike the times passed to the setters
  // above.
  pos->curve->SetKeyHandle(0, kPlumeHandleOut, 1, 20.0, 2.5);
  P(kPlumeParamString)->SetStringAt(kSecond, L"later & <more>");
  const std::string text = PlumePreset_Text(plugin_, true);
  // The value has to be written before the interpolation, because the reader ignores an
  // interpolation that comes ahead of the key's value.
  EXPECT_NE(text.find("        <OfxParamKeyframe time=\"15.000000\">\n"
                      "            <OfxParamValue>1.000000 2.000000</OfxParamValue>\n"
                      "            <OfxParamKeyframeInterpolation>manual</OfxParamKeyframeInterpolation>\n"),
            std::string::npos)
      << text;
  WriteAll(plugin_folder_ + L"Keys.xml", text);
  // Removes every key before the load, so the keys checked below must come from the file.
  for (CPlumePlugInParameter* p : plugin_->parameters) p->DeleteAnimation();
  ASSERT_EQ(plugin_->LoadPreset(L"Keys"), S_OK);
  ASSERT_NE(pos->curve, nullptr);
  ASSERT_EQ(pos->curve->KeyCount(), 2);
  EXPECT_EQ(pos->curve->KeyAt(0)->interpolation, kPlumeKeyManual);
  EXPECT_EQ(pos->curve->KeyAt(0)->out_time[1], 20.0);
  EXPECT_EQ(pos->curve->KeyAt(0)->out_value[1], 2.5);
  EXPECT_EQ(pos->curve->KeyAt(1)->values[1], 4.0);
  EXPECT_STREQ(P(kPlumeParamString)->GetStringTextAt(kSecond), L"later & <more>");
}

// Every value of the instance is a finite number within its range, or a text.
std::string BrokenValue(CPlumePlugIn* plugin) {
  // Returns the name of the first parameter that breaks the rule, with " key" added when a key
  // does, or an empty string when none does. Integer values are not examined here.
  for (CPlumePlugInParameter* p : plugin->parameters) {
    // Narrows each wide character to a single byte, which is enough for the plain ASCII names this
    // fixture uses.
    const std::string name(p->name, p->name + wcslen(p->name));
    if (PlumeParamKind_IsDouble(p->kind) || PlumeParamKind_IsColour(p->kind)) {
      for (int c = 0; c < PlumeParamKind_Components(p->kind); ++c) {
        const double v = p->double_value[c];
        const bool colour = PlumeParamKind_IsColour(p->kind);
        // isfinite has to be tested as well as the range, because comparisons with NaN are false
        // and NaN would pass both limits. Colours are held to 0 to 1, other doubles to their own
        // minimum and maximum for each component.
        if (!std::isfinite(v) || v < (colour ? 0.0 : p->double_min[c]) || v > (colour ? 1.0 : p->double_max[c]))
          return name;
      }
    }
    if (p->curve != nullptr) {
      for (int k = 0; k < p->curve->KeyCount(); ++k) {
        // Keys are checked only for being finite, not against the parameter's range.
        for (double v : p->curve->KeyAt(k)->values)
          if (!std::isfinite(v)) return name + " key";
      }
    }
  }
  return "";
}

// Seeded mutations of a real preset with keys (written by the preset
// writer): each is refused or applied within the read limits to values the
// parameters can hold, and the instance then writes a preset that, read
// into the defaults again, writes the same text.
TEST_F(PresetTest, MutatedPresetsApplySoundValuesAndWriteBackTheSame) {
  SetValues();
  CPlumePlugInParameter* pos = P(kPlumeParamDouble2D);
  pos->SetDouble2DAt(kSecond / 2, 1.0, 2.0);
  pos->SetDouble2DAt(kSecond, 3.0, 4.0);
  pos->curve->SetKeyInterpolation(0, kPlumeKeyManual);
  pos->curve->SetKeyHandle(0, kPlumeHandleOut, 1, 20.0, 2.5);
  P(kPlumeParamInteger)->SetIntegerAt(kSecond, 9);
  const std::string real = PlumePreset_Text(plugin_, true);
  const std::vector<uint8_t> good(real.begin(), real.end());
  const std::wstring path = plugin_folder_ + L"Mutated.xml";
  // Clears values and keys, so what is found after a read comes from that read and not from the
  // previous seed.
  auto fresh = [&] {
    ResetAll();
    for (CPlumePlugInParameter* p : plugin_->parameters) p->DeleteAnimation();
  };
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 5000;
#else
  const unsigned seeds = 150;
#endif
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    const std::vector<uint8_t> bytes = test_mutation::Mutate(good, seed);
    WriteAll(path, std::string(bytes.begin(), bytes.end()));
    fresh();
    HRESULT hr = E_FAIL;
    // The read runs inside the measuring call and hands its result out through hr. That result is
    // not asserted, since a mutated file may be refused or applied; it is only printed when the
    // value check fails.
    const test_mutation::ReadCost cost = test_mutation::MeasureRead([&] { hr = PlumePreset_Read(plugin_, path.c_str()); });
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size()));
    EXPECT_EQ(BrokenValue(plugin_), "") << std::hex << hr;
    // This text is compared with its own second writing, not with the original preset. A mutation
    // may legitimately change values, and the first writing already rounds them to six decimals,
    // so from then on reading and writing must change nothing.
    const std::string first = PlumePreset_Text(plugin_, true);
    WriteAll(path, first);
    fresh();
    EXPECT_EQ(PlumePreset_Read(plugin_, path.c_str()), S_OK);
    EXPECT_EQ(PlumePreset_Text(plugin_, true), first);
    // Stops at the first failing seed and reports its number, so that one case can be run again
    // and the log is not flooded by the rest.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "seed " << seed;
      return;
    }
  }
}

// Numbers no writer writes: not a number, infinite, past the 64-bit time of
// a key or the 32-bit range of an integer. The value stays as it was (or
// is clamped), and no key lands at an impossible time.
TEST_F(PresetTest, NumbersPastTheirRangeLeaveTheValueOrAreClamped) {
  // element is the XML placed inside the root, and value is only the label shown in a failure
  // trace.
  struct Case {
    const char* element;
    const char* value;
  };
  // 1e999 is beyond the largest double, about 1.8e308, and 1e12 is beyond the largest 32-bit
  // integer, 2147483647. Frame 1e300 at 30 frames a second would be about 3.3e305 time units,
  // where a 64-bit time ends near 9.2e18.
  const Case cases[] = {
      {"<OfxParamTypeDouble name=\"p11\"><OfxParamValue>nan</OfxParamValue></OfxParamTypeDouble>", "double nan"},
      {"<OfxParamTypeDouble name=\"p11\"><OfxParamValue>-inf</OfxParamValue></OfxParamTypeDouble>", "double -inf"},
      {"<OfxParamTypeRGB name=\"p6\"><OfxParamValue>0.5 1e999 0.5</OfxParamValue></OfxParamTypeRGB>", "colour past double"},
      {"<OfxParamTypeInteger name=\"p8\"><OfxParamValue>1e12</OfxParamValue></OfxParamTypeInteger>", "integer 1e12"},
      {"<OfxParamTypeDouble name=\"p11\"><OfxParamKeyframe time=\"1e300\"><OfxParamValue>2</OfxParamValue>"
       "</OfxParamKeyframe></OfxParamTypeDouble>",
       "key at 1e300 frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ResetAll();
    for (CPlumePlugInParameter* p : plugin_->parameters) p->DeleteAnimation();
    WriteAll(plugin_folder_ + L"Range.xml", std::string("<?xml version=\"1.0\"?><OfxPreset>") + c.element + "</OfxPreset>");
    // The XML is well formed in every case, so the read succeeds; an unusable number does not make
    // the whole file fail.
    EXPECT_EQ(PlumePreset_Read(plugin_, (plugin_folder_ + L"Range.xml").c_str()), S_OK);
    EXPECT_EQ(BrokenValue(plugin_), "");
    // No curve may exist at all, so the key with the impossible time must not leave even an empty
    // one behind.
    EXPECT_EQ(P(kPlumeParamDouble)->curve, nullptr);
    int32_t i[3] = {};
    P(kPlumeParamInteger)->GetInts(kPlumeParamInteger, i, 1);
    // 0 is the reset value, left when the number is refused; int_max is the result when it is
    // clamped. The other cases don't touch this integer, so it stays 0 for them.
    EXPECT_TRUE(i[0] == 0 || i[0] == P(kPlumeParamInteger)->int_max[0]) << i[0];
  }
}

TEST_F(PresetTest, AMalformedFileAppliesNothing) {
  // The root element is never closed, but the integer element inside it is complete. A reader that
  // applied elements as it met them would already have stored the 9.
  WriteAll(plugin_folder_ + L"Broken.xml",
           "<OfxPreset><OfxParamTypeInteger name=\"p8\"><OfxParamValue>9</OfxParamValue></OfxParamTypeInteger>");
  P(kPlumeParamInteger)->SetInteger(1);
  // S_FALSE is distinct from the E_FAIL of an unknown name. It also passes the SUCCEEDED macro, so
  // a caller has to compare with S_OK to know that the preset was applied.
  EXPECT_EQ(plugin_->LoadPreset(L"Broken"), S_FALSE);
  int32_t v = 0;
  P(kPlumeParamInteger)->GetInteger(&v);
  EXPECT_EQ(v, 1);
}

TEST_F(PresetTest, PlugInPresetsComeFirstAndCannotBeChanged) {
  WriteAll(plugin_folder_ + L"Warm.xml", "<OfxPreset/>");
  WriteAll(plugin_folder_ + L"@hidden.xml", "<OfxPreset/>");
  WriteAll(plugin_folder_ + L"notes.txt", "x");
  SetValues();
  // Goes straight to the list, because SavePreset looks the name up first and would be refused, as
  // checked below. The count of 2 is this entry and "Warm": neither the file starting with "@" nor
  // the .txt file is listed.
  ASSERT_EQ(plugin_->presets->Add(plugin_, L"warm", false), S_OK);  // a user preset differing in case
  ASSERT_EQ(plugin_->GetPresetCount(), 2);
  EXPECT_STREQ(plugin_->presets->At(0)->name, L"Warm");
  EXPECT_EQ(plugin_->presets->At(0)->plugin_preset, 1);
  EXPECT_STREQ(plugin_->presets->At(1)->name, L"warm");
  // The search ignores case and returns the first match, so a plug-in preset hides a user preset
  // of the same name.
  EXPECT_EQ(plugin_->presets->FindIndex(L"WARM"), 0);
  EXPECT_EQ(plugin_->SavePreset(L"warm"), E_FAIL);  // finds the plug-in's preset
  EXPECT_EQ(plugin_->DeletePreset(L"warm"), E_FAIL);
  // Deleting by index reaches the hidden user preset that its name can't. Afterwards only index 0
  // is left, so the same call fails.
  EXPECT_EQ(plugin_->presets->Delete(1), S_OK);
  EXPECT_EQ(plugin_->presets->Delete(1), E_FAIL);
  EXPECT_EQ(plugin_->GetPresetCount(), 1);
}

// Compositor and general share one folder word, and a number outside the known contexts still
// gives a word rather than null.
TEST(PresetFolders, ContextWordsAndFolders) {
  EXPECT_STREQ(PlumePreset_ContextFolder(kPlumeContextCompositor), L"General");
  EXPECT_STREQ(PlumePreset_ContextFolder(kPlumeContextGeneral), L"General");
  EXPECT_STREQ(PlumePreset_ContextFolder(kPlumeContextFilter), L"Filter");
  EXPECT_STREQ(PlumePreset_ContextFolder(kPlumeContextGenerator), L"Generator");
  EXPECT_STREQ(PlumePreset_ContextFolder(kPlumeContextTransition), L"Transition");
  EXPECT_STREQ(PlumePreset_ContextFolder(kPlumeContextRetimer), L"Retimer");
  EXPECT_STREQ(PlumePreset_ContextFolder(kPlumeContextPaint), L"Paint");
  EXPECT_STREQ(PlumePreset_ContextFolder(99), L"Unknown");
}

// The effect instance with the real filter: the default entry first, then the files.
class PlumeInstancePresetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Removes OpenFX's search path variable for this process, so plug-ins installed on the machine
    // through it don't enter the scan.
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    HRESULT hr = E_FAIL;
    manager_ = new CPlumePlugInManager(&hr);
    // A failed ASSERT here skips the test body, but TearDown still runs.
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(manager_->ScanAll(exe), S_OK);
    ASSERT_EQ(VideoPlugInList_Startup(nullptr, manager_), S_OK);
    folder_ = TempFolder(L"instance");
  }
  void TearDown() override {
    // The list was started with the manager, so it is shut down before the manager is deleted.
    VideoPlugInList_Shutdown();
    delete manager_;
    RemoveFolder(folder_);
    CoUninitialize();
  }
  // An instance of the test plug-ins' invert, or null.
  static std::unique_ptr<CVideoPluginInstancePlume> MakeInvert() {
    const VideoPlugInDescriptor* descriptor =
        VideoPlugInList_Get()->FindById(L"{Plume:net.tavro.test.invert}", kVideoPlugInKindEffect);
    // Null when the scan did not find the test plug-in; callers check for this before using the
    // result.
    if (descriptor == nullptr) return nullptr;
    HRESULT hr = E_FAIL;
    std::unique_ptr<CVideoPluginInstancePlume> instance(
        static_cast<CVideoPluginInstancePlume*>(descriptor->CreateInstance(&hr)));
    // An instance that was created but reports failure is freed here, so callers see either a
    // working instance or null.
    if (FAILED(hr)) instance.reset();
    return instance;
  }
  CPlumePlugInManager* manager_ = nullptr;
  std::wstring folder_;
};

TEST_F(PlumeInstancePresetTest, TheDefaultEntryThenThePresetFiles) {
  std::unique_ptr<CVideoPluginInstancePlume> instance = MakeInvert();
  ASSERT_NE(instance, nullptr);
  CPlumePlugIn* plugin = instance->GetPlumePlugIn();
  CPlumePresetList* list = plugin->PresetList();
  ASSERT_NE(list, nullptr);
  // The folders of the Part: beside the module and in the documents folder.
  EXPECT_NE(std::wstring(list->plugin_folder).find(L"\\..\\Presets\\net.tavro.test.invert\\Filter\\"), std::wstring::npos)
      << list->plugin_folder;
  EXPECT_NE(std::wstring(list->user_folder).find(L"\\OFX Presets\\net.tavro.test.invert\\Filter\\"), std::wstring::npos)
      << list->user_folder;
  // Moves the list away from the real documents folder before anything is saved. The "none" folder
  // does not exist, and a missing folder simply adds no presets, so the default entry is the only
  // one.
  list->SetFolders((folder_ + L"none\\").c_str(), folder_.c_str());
  EXPECT_EQ(instance->GetPresetCount(), 1);
  wchar_t name[260];
  EXPECT_EQ(instance->GetPresetName(0, name, 260), S_OK);
  EXPECT_STREQ(name, kPlumeDefaultPresetName);
  EXPECT_TRUE(instance->IsPluginPreset(0));
  EXPECT_EQ(instance->SavePreset(kPlumeDefaultPresetName), E_ACCESSDENIED);
  plugin->FindParameter(L"mix")->SetDouble(0.25);
  ASSERT_EQ(instance->SavePreset(L"Quarter"), S_OK);
  EXPECT_EQ(instance->GetPresetCount(), 2);
  EXPECT_EQ(instance->GetPresetName(1, name, 260), S_OK);
  EXPECT_STREQ(name, L"Quarter");
  EXPECT_FALSE(instance->IsPluginPreset(1));
  // A plug-in from a real module writes its identifier, where the bare one in the other fixture
  // leaves the element empty.
  EXPECT_NE(ReadAll(folder_ + L"Quarter.xml").find("<OfxPlugin>net.tavro.test.invert</OfxPlugin>"), std::string::npos);
  ASSERT_EQ(instance->LoadPreset(kPlumeDefaultPresetName), S_OK);
  double mix = 0;
  plugin->FindParameter(L"mix")->GetDouble(&mix);
  // The parameter was at 0.25, so 1.0 shows that loading the default entry put the plug-in's
  // default back.
  EXPECT_EQ(mix, 1.0);
  ASSERT_EQ(instance->LoadPreset(L"Quarter"), S_OK);
  plugin->FindParameter(L"mix")->GetDouble(&mix);
  EXPECT_EQ(mix, 0.25);
  wchar_t applied[260];
  // Copies at most 259 characters and always ends the text with a null.
  lstrcpynW(applied, instance->presetName, 260);
  EXPECT_STREQ(applied, L"Quarter");
  EXPECT_EQ(instance->DeletePreset(L"Quarter"), S_OK);
  EXPECT_EQ(instance->GetPresetCount(), 1);
  EXPECT_EQ(instance->LoadPreset(L"Quarter"), E_FAIL);
}

// The windows tell a refusal (E_ACCESSDENIED) apart from a failure: the
// default entry and the presets beside the module are refused whatever the
// case of the name typed, and neither file nor list changes.
TEST_F(PlumeInstancePresetTest, ThePlugInsOwnPresetsAreRefused) {
  std::unique_ptr<CVideoPluginInstancePlume> instance = MakeInvert();
  ASSERT_NE(instance, nullptr);
  // Only the plug-in's folder is created. The user folder stays missing, so its absence further
  // down proves that the refused saves wrote nothing.
  const std::wstring own = folder_ + L"own\\";
  const std::wstring user = folder_ + L"user\\";
  ASSERT_TRUE(CreateDirectoryW(own.c_str(), nullptr));
  const std::string warm = "<OfxPreset><OfxParamTypeDouble name=\"mix\"><OfxParamValue>0.5</OfxParamValue>"
                           "</OfxParamTypeDouble></OfxPreset>";
  WriteAll(own + L"Warm.xml", warm);
  instance->GetPlumePlugIn()->PresetList()->SetFolders(own.c_str(), user.c_str());
  // The default entry, the exact name of the plug-in's file, and the same name in another case.
  const wchar_t* const refused[] = {kPlumeDefaultPresetName, L"Warm", L"wARM"};
  for (const wchar_t* name : refused) {
    EXPECT_EQ(instance->SavePreset(name), E_ACCESSDENIED) << testing::PrintToString(std::wstring(name));
    EXPECT_EQ(instance->DeletePreset(name), E_ACCESSDENIED) << testing::PrintToString(std::wstring(name));
  }
  EXPECT_EQ(ReadAll(own + L"Warm.xml"), warm);
  EXPECT_EQ(GetFileAttributesW(user.c_str()), INVALID_FILE_ATTRIBUTES) << "a refused save made the user folder";
  // The default entry and "Warm"; the refused calls neither added nor removed one.
  EXPECT_EQ(instance->GetPresetCount(), 2);
  EXPECT_TRUE(instance->IsPluginPreset(1));
  ASSERT_EQ(instance->LoadPreset(L"Warm"), S_OK);  // the plug-in's preset still applies
  double mix = 0;
  instance->GetPlumePlugIn()->FindParameter(L"mix")->GetDouble(&mix);
  EXPECT_EQ(mix, 0.5);
  // "Warmer" begins with a plug-in preset's name, so this also shows that whole names are
  // compared. The save now creates the user folder that the refusals left missing.
  EXPECT_EQ(instance->SavePreset(L"Warmer"), S_OK);  // a name of its own is the user's
  EXPECT_NE(GetFileAttributesW((user + L"Warmer.xml").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(instance->DeletePreset(L"Warmer"), S_OK);
  // Both subfolders must go before TearDown, which can remove their parent only when it is empty.
  RemoveFolder(own);
  RemoveFolder(user);
}

}  // namespace
