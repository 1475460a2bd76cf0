// Command templates as a user keeps them, through the Command Properties
// dialog of a command marker inserted with C in the timeline: a command,
// parameter and comment typed, a template name typed in the template box and
// the toolbar's Save button clicked write "cmdtemp.xml" in the user's
// application-data folder (UTF-16 with its byte-order mark, CR LF lines, the
// ampersands and angle brackets escaped, an "&amp;" already there kept); the
// next run of the program lists the template, and choosing it fills the
// dialog. Saved again under the name in other letters, it replaces the one
// template; Delete takes it out of the list, and the exit's save keeps the
// file so.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/cmdtemplates/cmdtemplates.h"
#include "shell/tests/journeys/harness/commandpropertiesdialog.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace command_templates {

// The program's own folder of the user's application data.
constexpr wchar_t kTemplatesFile[] = L"\\Ulvo\\Tavro Raz\\cmdtemp.xml";
constexpr wchar_t kTemplateName[] = L"Journey Link";
constexpr wchar_t kTemplateNameOtherCase[] = L"JOURNEY link";
constexpr wchar_t kCommand[] = L"Journey Cue";
constexpr wchar_t kParameter[] = L"http://example.com/?a=1&b=2";
constexpr wchar_t kComment[] = L"one & two &amp; three < four";
constexpr wchar_t kCommentReadBack[] = L"one & two & three < four";
constexpr wchar_t kSecondComment[] = L"five > six";
constexpr wchar_t kByteOrderMark = 0xFEFF;

std::wstring TemplatesPath() {
  wchar_t appData[MAX_PATH] = L"";
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
  return std::wstring(appData) + kTemplatesFile;
}

// The file's text as it lies on the disk (its byte-order mark first), empty
// when there is none.
std::wstring FileText(const std::wstring& path) {
  std::wstring text;
  if (FILE* f = _wfopen(path.c_str(), L"rb")) {
    wchar_t buffer[1024];
    for (size_t n; (n = fread(buffer, sizeof(wchar_t), 1024, f)) > 0;) text.append(buffer, n);
    fclose(f);
  }
  return text;
}

// What the file holds for one template, written exactly so.
std::wstring ExpectedFile(const std::wstring& name, const std::wstring& command, const std::wstring& parameter,
                          const std::wstring& comment) {
  return std::wstring(1, kByteOrderMark) + L"<?xml version=\"1.0\" encoding=\"utf-16\" standalone=\"yes\"?>\r\n" +
         L"<TEMPLATES>\r\n" + L"  <TEMPLATE>\r\n" + L"    <NAME>" + name + L"</NAME>\r\n" + L"    <TYPE>" + command +
         L"</TYPE>\r\n" + L"    <PARAMETER>" + parameter + L"</PARAMETER>\r\n" + L"    <COMMENT>" + comment +
         L"</COMMENT>\r\n" + L"  </TEMPLATE>\r\n" + L"</TEMPLATES>\r\n";
}

std::wstring ExpectedEmptyFile() {
  return std::wstring(1, kByteOrderMark) + L"<?xml version=\"1.0\" encoding=\"utf-16\" standalone=\"yes\"?>\r\n" +
         L"<TEMPLATES>\r\n" + L"</TEMPLATES>\r\n";
}

// The user's templates file put back as it was once the journey is done.
class TemplatesFileSnapshot {
 public:
  TemplatesFileSnapshot() : path_(TemplatesPath()), kept_(path_ + L".journey") {
    had_ = MoveFileExW(path_.c_str(), kept_.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  }
  ~TemplatesFileSnapshot() {
    DeleteFileW(path_.c_str());
    if (had_) MoveFileExW(kept_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_, kept_;
  bool had_ = false;
};

// Types over a box of the dialog as the user does: a click into it, then the keys.
void TypeInto(RunningProgram& program, HWND dialog, int id, const std::wstring& text) {
  HWND box = GetDlgItem(dialog, id);
  ASSERT_NE(box, nullptr) << id;
  RECT client{};
  GetClientRect(box, &client);
  program.Click(box, {client.left + 6, (client.top + client.bottom) / 2});
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND focus = program.FocusWindow();
    return focus == box || IsChild(box, focus);
  })) << "no focus in box " << id;
  TypeOverField(text);
  ASSERT_TRUE(program.WaitUntil([&] { return WindowText(box) == text; }))
      << "box " << id << " shows " << Narrow(WindowText(box));
}

// Clicks the template toolbar's button `index` (0 save, 1 delete).
void ClickTemplateButton(RunningProgram& program, HWND dialog, int index) {
  HWND toolbar = GetDlgItem(dialog, IDC_COMMAND_TOOLBAR);
  ASSERT_NE(toolbar, nullptr) << "no template toolbar";
  RECT button{};
  ASSERT_TRUE(program.AskRect(toolbar, TB_GETITEMRECT, WPARAM(index), &button));
  program.Click(toolbar, {(button.left + button.right) / 2, (button.top + button.bottom) / 2});
}

void CloseWithoutSaving(RunningProgram& program) {
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(CommandTemplatesJourney, ASavedTemplateIsWrittenOfferedNextRunReplacedAndDeleted) {
  const StoreSnapshot store;  // the command bar it shows is kept shown at the exit
  const TemplatesFileSnapshot file;
  const std::wstring written =
      ExpectedFile(kTemplateName, kCommand, L"http://example.com/?a=1&amp;b=2", L"one &amp; two &amp; three &lt; four");
  {
    RunningProgram program;
    HWND dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenCommandPropertiesByKey(program, &dialog));
    ASSERT_NO_FATAL_FAILURE(TypeInto(program, dialog, IDC_COMMAND_COMMAND, kCommand));
    ASSERT_NO_FATAL_FAILURE(TypeInto(program, dialog, IDC_COMMAND_PARAMETER, kParameter));
    ASSERT_NO_FATAL_FAILURE(TypeInto(program, dialog, IDC_COMMAND_COMMENT, kComment));
    ASSERT_NO_FATAL_FAILURE(TypeInto(program, dialog, IDC_COMMAND_TEMPLATE, kTemplateName));
    ASSERT_NO_FATAL_FAILURE(ClickTemplateButton(program, dialog, 0));
    ASSERT_TRUE(program.WaitUntil([&] { return FileText(file.Path()) == written; }))
        << "cmdtemp.xml holds: " << Narrow(FileText(file.Path()));
    program.ClickBoxButton(dialog, IDOK);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(dialog); })) << program.Failure();
    CloseWithoutSaving(program);
  }
  RunningProgram program;
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenCommandPropertiesByKey(program, &dialog));
  std::string seen;
  ASSERT_TRUE(ChooseItem(dialog, IDC_COMMAND_TEMPLATE, kTemplateName, &seen)) << "the next run lists " << seen;
  HWND command = GetDlgItem(dialog, IDC_COMMAND_COMMAND), parameter = GetDlgItem(dialog, IDC_COMMAND_PARAMETER),
       comment = GetDlgItem(dialog, IDC_COMMAND_COMMENT);
  // The file's "&amp;" reads back as an ampersand: one typed as "&amp;" comes back as "&".
  EXPECT_TRUE(program.WaitUntil([&] {
    return WindowText(command) == kCommand && WindowText(parameter) == kParameter &&
           WindowText(comment) == kCommentReadBack;
  })) << "the template filled: " << Narrow(WindowText(command)) << " | " << Narrow(WindowText(parameter)) << " | "
      << Narrow(WindowText(comment));

  // The same name in other letters is the same template.
  ASSERT_NO_FATAL_FAILURE(TypeInto(program, dialog, IDC_COMMAND_COMMENT, kSecondComment));
  ASSERT_NO_FATAL_FAILURE(TypeInto(program, dialog, IDC_COMMAND_TEMPLATE, kTemplateNameOtherCase));
  ASSERT_NO_FATAL_FAILURE(ClickTemplateButton(program, dialog, 0));
  const std::wstring replaced =
      ExpectedFile(kTemplateName, kCommand, L"http://example.com/?a=1&amp;b=2", L"five &gt; six");
  EXPECT_TRUE(program.WaitUntil([&] { return FileText(file.Path()) == replaced; }))
      << "cmdtemp.xml holds: " << Narrow(FileText(file.Path()));

  ASSERT_NO_FATAL_FAILURE(ClickTemplateButton(program, dialog, 1));
  HWND templates = GetDlgItem(dialog, IDC_COMMAND_TEMPLATE);
  EXPECT_TRUE(program.WaitUntil([&] { return ComboItems(templates).empty(); }))
      << "Delete left " << ComboItems(templates).size() << " templates listed";
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(dialog); })) << program.Failure();
  CloseWithoutSaving(program);
  // The exit writes the list as it stands into the file it was read from: the deletion lasts.
  EXPECT_EQ(Narrow(FileText(file.Path())), Narrow(ExpectedEmptyFile()));
}

}  // namespace command_templates
}  // namespace journey
