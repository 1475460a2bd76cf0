// An OpenFX plug-in's resource files in tavro.exe: a copy of the test
// plug-ins' invert in a folder of its own, named to the program, with a
// default resource file and one for the user's interface language in its
// Resources folder (and one for another language beside them). The Plug-In
// Chooser of the Video Output FX button lists the invert under the label of
// the user's language: that file is read after the default one and wins, its
// resource set for another locale is passed over, and the other language's
// file is not read.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "effectsui/plugintree/pluginexplorer.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/listviewlines.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/testofxplugins.h"

namespace journey {
namespace ofx_resource_text {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kModule[] = L"invert";  // the test invert's file name, without ".ofx"
constexpr char kIdentifier[] = "net.tavro.test.invert";
constexpr char kOtherLanguage[] = "xx-XX";  // a language no user runs in
constexpr wchar_t kDefaultLabel[] = L"Invert (default file)";
constexpr wchar_t kLanguageLabel[] = L"Invert (user's language)";
constexpr wchar_t kOtherLocaleLabel[] = L"Invert (other locale's set)";
constexpr wchar_t kOtherFileLabel[] = L"Invert (other language's file)";

std::string Utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

// The user's interface language as a language-country code, as the system gives it.
std::string UserLanguage() {
  wchar_t code[LOCALE_NAME_MAX_LENGTH] = {};
  if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), code, LOCALE_NAME_MAX_LENGTH, 0) <= 0) return "";
  return Utf8(code);
}

// One resource set of the invert: its label, for the locale given (none: every locale).
std::string ResourceSet(const std::wstring& label, const std::string& locale) {
  const std::string attribute = locale.empty() ? "" : " ofxLocale=\"" + locale + "\"";
  return "    <OfxResourceSet ofxHost=\"all\"" + attribute + ">\n      <OfxPropLabel>" + Utf8(label) +
         "</OfxPropLabel>\n    </OfxResourceSet>\n";
}

bool WriteResourceFile(const std::wstring& path, const std::vector<std::string>& sets) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OfxImageEffectResource>\n  <OfxPlugin name=\"" +
                     std::string(kIdentifier) + "\">\n";
  for (const std::string& set : sets) text += set;
  text += "  </OfxPlugin>\n</OfxImageEffectResource>\n";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
  CloseHandle(file);
  return ok;
}

std::string Joined(const std::vector<std::wstring>& lines) {
  std::string text;
  for (const std::wstring& line : lines) text += Narrow(line) + "; ";
  return text;
}

TEST(OfxResourceTextJourney, TheChooserListsAPlugInUnderItsLabelInTheUsersLanguage) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::string language = UserLanguage();
  ASSERT_FALSE(language.empty()) << "the system names no interface language";
  ASSERT_NE(language, kOtherLanguage);

  // The plug-in's own folder: its module in Win64, its texts in Resources beside it.
  const std::wstring root = WorkFolder(L"ofx resources");
  const std::wstring modules = root + L"Win64\\";
  const std::wstring resources = root + L"Resources\\";
  CreateDirectoryW(modules.c_str(), nullptr);
  CreateDirectoryW(resources.c_str(), nullptr);
  std::wstring plugInFolder;
  {
    const TestOfxPlugIns built;  // where the build put the test plug-ins
    plugInFolder = built.Folder();
  }
  ASSERT_TRUE(CopyFileW((plugInFolder + L"\\" + kModule + L".ofx").c_str(), (modules + kModule + L".ofx").c_str(), FALSE))
      << "the test invert is not built beside the program";
  const std::wstring base = resources + kModule;
  const std::wstring userLanguage(language.begin(), language.end());
  const std::wstring otherLanguage(kOtherLanguage, kOtherLanguage + sizeof kOtherLanguage - 1);
  ASSERT_TRUE(WriteResourceFile(base + L".xml", {ResourceSet(kDefaultLabel, "")}));
  ASSERT_TRUE(WriteResourceFile(base + L"." + userLanguage + L".xml",
                                {ResourceSet(kLanguageLabel, ""), ResourceSet(kOtherLocaleLabel, kOtherLanguage)}));
  ASSERT_TRUE(WriteResourceFile(base + L"." + otherLanguage + L".xml", {ResourceSet(kOtherFileLabel, "")}));

  const KeyTreeSnapshot keptPlugInTree(kStoredPlugInTreeKey);
  keptPlugInTree.Clear();  // the invert listed under this start's label, from the top folder
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", root.c_str());
  const bool started = program.Start(L"\"" + MediaFolder() + L"ramp.png\"");
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
  ASSERT_TRUE(started) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);

  HWND host = program.FindChild(kPreviewToolbarHostClass);
  HWND toolbar = host ? FindDescendant(host, TOOLBARCLASSNAMEW) : nullptr;
  ASSERT_NE(toolbar, nullptr) << "the preview's toolbar";
  program.AllowBoxes(true);  // the chooser is a dialog of the program's
  RECT button{};
  ASSERT_TRUE(program.AskRect(toolbar, TB_GETRECT, kPreviewCmdOutputFx, &button));
  program.Click(toolbar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  HWND chooser = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (chooser = FindPlugInChooser(program)) != nullptr; }), program)
      << "no plug-in chooser for the video output";
  HWND list = PlugInChooserList(chooser);
  ASSERT_NE(list, nullptr) << "the chooser has no list";

  EXPECT_TRUE(program.WaitUntil([&] { return FindListItem(program, list, kLanguageLabel) >= 0; }))
      << "the invert is not listed under its label in " << language << ": " << Joined(ListViewLines(program, list));
  for (const wchar_t* passedOver : {kDefaultLabel, kOtherLocaleLabel, kOtherFileLabel, L"Invert"}) {
    EXPECT_LT(FindListItem(program, list, passedOver), 0) << "listed as " << Narrow(passedOver);
  }

  HWND inner = GetDlgItem(chooser, kExpIdInner);
  ASSERT_NE(inner, nullptr);
  program.ClickBoxButton(inner, kExpIdCancel);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(chooser); }), program) << "the chooser stayed open";
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace ofx_resource_text
}  // namespace journey
