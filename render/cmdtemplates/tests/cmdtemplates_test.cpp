// Command templates: the bytes of "cmdtemp.xml" and its reading back, the
// list's rules (names in any letter case, the untitled name), a damaged file
// refused with the user told while the built-in commands still show, and
// the command properties dialog as a user works it: the caption commands'
// markup, saving a template with the toolbar's button, one dialog at a time.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <objbase.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "render/cmdtemplates/cmdtemplates.h"
#include "render/cmdtemplates/commandpropertiesdlg.h"
#include "timeline/rulers/markerbardialogs.h"
#include "timeline/view/tests/paintbitmap.h"

namespace {

// Tests the template list and its file directly, and the dialog by driving its real window. The
// fixture points the list at a temporary file whose name holds the process id, so parallel runs do
// not collide, and it catches message boxes so that none blocks. For the dialog, a thread timer
// calls Tick from inside the running message loop, and each tick performs one step of the test.
// Steps store what they see in locals, which the test checks after the dialog has ended. The last
// step has to close the dialog, or the run never returns.
std::wstring TempFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name + std::to_wstring(GetCurrentProcessId()) + L".xml";
}

// A file that cannot be opened gives an empty vector, so the size check in the test fails instead
// of a read.
std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  return bytes;
}

// Puts the byte order mark in front and writes the characters as UTF-16, so a test passes only the
// XML text. An existing file is replaced.
void WriteAll(const std::wstring& path, const std::wstring& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  const std::wstring bom = L"\xFEFF" + text;
  DWORD written = 0;
  WriteFile(file, bom.data(), static_cast<DWORD>(bom.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
}

CommandEditRecord Record(const wchar_t* command, const wchar_t* parameter, const wchar_t* comment) {
  CommandEditRecord r{};
  lstrcpynW(r.command, command, kCommandNameChars);
  lstrcpynW(r.parameter, parameter, kCommandParameterChars);
  lstrcpynW(r.comment, comment, kCommandCommentChars);
  return r;
}

// Serves as the program's error box as well: installed in SetUp, it collects the texts that would
// have been shown.
class CommandTemplatesTest : public ::testing::Test, public IQzErrorBox {
 protected:
  void SetUp() override {
    com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    path_ = TempFile(L"cmdtemp ");
    DeleteFileW(path_.c_str());
    DeleteFileW((path_ + L".damaged").c_str());
    // The path is set before anything can load or save, so the user's own template file is never
    // touched. Freeing then drops templates left by an earlier test without writing them.
    CommandTemplates_SetFilePath(path_.c_str());
    CommandTemplates_Free();
    previousBox_ = QzErrorHandler_InstallBox(this);
  }
  void TearDown() override {
    QzErrorHandler_InstallBox(previousBox_);
    CommandTemplates_Free();
    CommandTemplates_SetFilePath(nullptr);
    DeleteFileW(path_.c_str());
    DeleteFileW((path_ + L".damaged").c_str());
    // Only a successful CoInitializeEx is balanced, which includes S_FALSE for a thread that was
    // already initialised.
    if (SUCCEEDED(com_)) CoUninitialize();
  }
  // Answers OK at once. A real box would run its own message loop and hold up the dialog under
  // test.
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    boxes_.push_back(text ? text : L"");
    return IDOK;
  }
  HRESULT com_ = E_FAIL;
  std::wstring path_;
  std::vector<std::wstring> boxes_;
  IQzErrorBox* previousBox_ = nullptr;
};

// Compares the file character by character, so indentation, line ends and empty elements are part
// of the format. A change to the writer has to be made here too.
TEST_F(CommandTemplatesTest, TheFileIsWrittenExactlyAndReadBack) {
  CommandEditRecord a = Record(L"URL", L"http://example.org/?a=1&amp;b=2", L"Tom & Jerry <live>");
  CommandEditRecord b = Record(L"608CC1", L"", L"");
  ASSERT_EQ(CommandTemplates_Store(L"Link", &a), S_OK);
  ASSERT_EQ(CommandTemplates_Store(L"Caption", &b), S_OK);
  ASSERT_EQ(CommandTemplates_Save(), S_OK);
  const std::wstring expected =
      L"\xFEFF<?xml version=\"1.0\" encoding=\"utf-16\" standalone=\"yes\"?>\r\n"
      L"<TEMPLATES>\r\n"
      L"  <TEMPLATE>\r\n"
      L"    <NAME>Link</NAME>\r\n"
      L"    <TYPE>URL</TYPE>\r\n"
      L"    <PARAMETER>http://example.org/?a=1&amp;b=2</PARAMETER>\r\n"
      L"    <COMMENT>Tom &amp; Jerry &lt;live&gt;</COMMENT>\r\n"
      L"  </TEMPLATE>\r\n"
      L"  <TEMPLATE>\r\n"
      L"    <NAME>Caption</NAME>\r\n"
      L"    <TYPE>608CC1</TYPE>\r\n"
      L"    <PARAMETER></PARAMETER>\r\n"
      L"    <COMMENT></COMMENT>\r\n"
      L"  </TEMPLATE>\r\n"
      L"</TEMPLATES>\r\n";
  const std::vector<uint8_t> bytes = ReadAll(path_);
  // The byte order mark counts as one character of expected, and each character takes two bytes on
  // Windows.
  ASSERT_EQ(bytes.size(), expected.size() * 2);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2), expected);

  CommandTemplates_Free();
  ASSERT_EQ(CommandTemplates_Load(), S_OK);
  ASSERT_EQ(CommandTemplates_Count(), 2);
  EXPECT_STREQ(CommandTemplates_At(0)->name, L"Link");
  // The text was stored with "&amp;", which the writer leaves alone and the reader turns into "&".
  // This parameter therefore comes back different from what went in, while the plain "&" of the
  // comment survives unchanged.
  EXPECT_STREQ(CommandTemplates_At(0)->parameter, L"http://example.org/?a=1&b=2");
  EXPECT_STREQ(CommandTemplates_At(0)->comment, L"Tom & Jerry <live>");
  EXPECT_STREQ(CommandTemplates_At(1)->command, L"608CC1");
}

// The root element is in small letters here on purpose, since Load accepts it in that form as
// well.
TEST_F(CommandTemplatesTest, NamesMatchInAnyCaseAndAMissingElementLeavesItsFieldEmpty) {
  WriteAll(path_, L"<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<templates><TEMPLATE><TYPE>TEXT</TYPE>"
                  L"<COMMENT>no name</COMMENT></TEMPLATE><TEMPLATE><NAME>Intro</NAME><TYPE>TITLE</TYPE>"
                  L"</TEMPLATE></templates>\r\n");
  ASSERT_EQ(CommandTemplates_Load(), S_OK);
  ASSERT_EQ(CommandTemplates_Count(), 2);
  EXPECT_STREQ(CommandTemplates_At(0)->name, L"");
  EXPECT_STREQ(CommandTemplates_At(0)->comment, L"no name");
  CommandEditRecord replaced = Record(L"AUTHOR", L"Ann", L"");
  // Replacing changes the texts but neither the place nor the spelling of the name: item 1 is
  // still "Intro" after a store under "INTRO".
  ASSERT_EQ(CommandTemplates_Store(L"INTRO", &replaced), S_OK);
  ASSERT_EQ(CommandTemplates_Count(), 2) << "the same name in other letters replaces it";
  EXPECT_STREQ(CommandTemplates_At(1)->name, L"Intro");
  EXPECT_STREQ(CommandTemplates_At(1)->command, L"AUTHOR");
  wchar_t name[kTemplateNameChars] = L"";
  // The command and the parameter both differ from the stored ones in letter case only, so the
  // record still matches.
  CommandEditRecord same = Record(L"author", L"ANN", L"");
  EXPECT_EQ(CommandTemplates_FindForRecord(&same, name, kTemplateNameChars), S_OK);
  EXPECT_STREQ(name, L"Intro");
  CommandEditRecord other = Record(L"URL", L"", L"");
  // Without a match the result is 1, which is a success code, so a caller has to compare with S_OK
  // instead of using FAILED.
  EXPECT_EQ(CommandTemplates_FindForRecord(&other, name, kTemplateNameChars), 1);
  EXPECT_STREQ(name, QzGetString(nullptr, kUntitledTemplate));
  EXPECT_EQ(CommandTemplates_Delete(L"Nothing"), E_FAIL);
  EXPECT_EQ(CommandTemplates_Delete(L"intro"), S_OK);
  EXPECT_EQ(CommandTemplates_Count(), 1);
  EXPECT_EQ(CommandTemplate_GetCaptionKind(L"608cc3"), 3);
  EXPECT_EQ(CommandTemplate_GetCaptionKind(L"608CC5"), 0);
  EXPECT_EQ(CommandTemplate_GetCaptionKind(L"TEXT"), 0);
}

TEST_F(CommandTemplatesTest, FilesThatAreNotTemplatesAreRefused) {
  struct Case {
    std::wstring text;
    HRESULT result;
  };
  // The first text breaks off inside an element and is no XML; the second is well formed but has
  // the wrong root. Each has its own error code.
  const Case cases[] = {
      {L"<TEMPLATES><TEMPLATE><NAME>cut off", QZ_E_MALFORMED},
      {L"<OTHER><TEMPLATE><NAME>x</NAME></TEMPLATE></OTHER>", QZ_E_NOTFOUND},
  };
  for (const Case& c : cases) {
    WriteAll(path_, c.text);
    EXPECT_EQ(CommandTemplates_Load(), c.result) << std::string(c.text.begin(), c.text.end());
    // The list was empty before the load, so a count of 0 shows that a refused file adds nothing.
    EXPECT_EQ(CommandTemplates_Count(), 0);
  }
  DeleteFileW(path_.c_str());
  EXPECT_EQ(CommandTemplates_Load(), QZ_E_FILEMISSING);
}

// The dialog as a user works it, from a thread timer while it runs.
class CommandDialogTest : public CommandTemplatesTest {
 protected:
  using Step = std::function<void(HWND)>;
  // Returns only when a step has closed the dialog. The count checked at the end catches a dialog
  // that closed before all steps had run.
  HRESULT Run(CommandEditRecord* record, std::vector<Step> steps, HWND owner = nullptr) {
    steps_ = std::move(steps);
    next_ = 0;
    current_ = this;
    // With no window given, the timer belongs to the thread, and whichever loop dispatches its
    // messages calls Tick. That works for the dialog's own loop and for an installed one.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &Tick);
    QZTIMESETTINGS format{};
    format.timeFormat = 0;
    const HRESULT hr = CommandPropertiesDlg_Run(owner, record, &format);
    KillTimer(nullptr, timer);
    current_ = nullptr;
    EXPECT_EQ(next_, steps_.size()) << "every step ran";
    return hr;
  }
  // A timer callback has no object, so the running test is found through current_. Ticks that come
  // before the dialog is visible or after the last step do nothing.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    CommandDialogTest* self = current_;
    HWND dialog = CommandPropertiesDlg_Window();
    if (!self || !dialog || !IsWindowVisible(dialog) || self->busy_ || self->next_ >= self->steps_.size()) return;
    // A step may dispatch messages itself. The flag keeps a tick that arrives meanwhile from
    // starting the next step inside the current one.
    self->busy_ = true;
    self->steps_[self->next_++](dialog);
    self->busy_ = false;
  }
  // Sends press and release to the middle of the button, for a size of 75 by 23 to point 37, 11.
  // Both are sent, so the dialog has handled the click when this returns.
  static void Click(HWND button) {
    RECT r{};
    GetClientRect(button, &r);
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, r.bottom / 2));
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, r.bottom / 2));
  }
  // Selects and deletes the old text, then enters the new one character by character as the
  // keyboard would. Taking the focus also makes the box left behind report that it lost it.
  static void Type(HWND edit, const std::wstring& text) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 1);
    for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
  }
  // An editable combo box keeps its text in a child edit control, and that child has to get the
  // typed characters.
  static HWND ComboEdit(HWND dialog, int id) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(GetDlgItem(dialog, id), &info);
    return info.hwndItem;
  }
  static std::wstring Text(HWND dialog, int id) {
    wchar_t text[1024] = L"";
    GetDlgItemTextW(dialog, id, text, 1024);
    return text;
  }
  std::vector<Step> steps_;
  size_t next_ = 0;
  bool busy_ = false;
  static inline CommandDialogTest* current_ = nullptr;
};

// Checks the path from choosing a caption command to the markup in the record. The texts come from
// calling CommandProperties_CaptionMarkup directly, so the test does not depend on the exact
// markup.
TEST_F(CommandDialogTest, ACaptionCommandTurnsTheCommentIntoCaptionMarkup) {
  CommandEditRecord record = Record(L"TEXT", L"hello", L"");
  LRESULT builtIns = 0;
  std::wstring shownTemplate, markupShown;
  bool parameterEnabled = true;
  const HRESULT hr = Run(&record, {
      [&](HWND d) {
        builtIns = SendDlgItemMessageW(d, IDC_COMMAND_COMMAND, CB_GETCOUNT, 0, 0);
        shownTemplate = Text(d, IDC_COMMAND_TEMPLATE);
        HWND combo = GetDlgItem(d, IDC_COMMAND_COMMAND);
        const LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"608CC1"));
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        // CB_SETCURSEL sends no notification to the parent, so the one a user's choice would cause
        // is sent by hand.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_COMMAND_COMMAND, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
        parameterEnabled = IsWindowEnabled(GetDlgItem(d, IDC_COMMAND_PARAMETER)) != FALSE;
        Type(GetDlgItem(d, IDC_COMMAND_COMMENT), L"Hello there");
        SetFocus(GetDlgItem(d, IDC_COMMAND_POSITION));  // leaving the comment box
      },
      [&](HWND d) {
        // The parameter box already shows the markup before OK, because the previous step moved
        // the focus out of the comment.
        markupShown = Text(d, IDC_COMMAND_PARAMETER);
        Click(GetDlgItem(d, IDOK));
      },
  });
  EXPECT_EQ(hr, S_OK);
  // Strings 46001 to 46014 make 46014 - 46001 + 1 = 14 items.
  EXPECT_EQ(builtIns, 14);
  EXPECT_EQ(shownTemplate, QzGetString(nullptr, kUntitledTemplate)) << "no template holds the record";
  EXPECT_FALSE(parameterEnabled);
  std::wstring parameter, comment;
  ASSERT_TRUE(CommandProperties_CaptionMarkup(L"Hello there", 1, &parameter, &comment));
  EXPECT_EQ(markupShown, parameter);
  EXPECT_STREQ(record.command, L"608CC1");
  EXPECT_EQ(std::wstring(record.parameter), parameter);
  EXPECT_EQ(std::wstring(record.comment), comment) << "the comment in pop-on markup";
  EXPECT_STREQ(CommandPropertiesDlg_LastCommand(), L"608CC1");
}

// Follows one damaged file through the dialog: it is moved aside and reported, the list starts
// empty, and a template saved afterwards makes a new file at the old path.
TEST_F(CommandDialogTest, SavingATemplateWritesTheFileAndADamagedFileIsKeptAside) {
  WriteAll(path_, L"<TEMPLATES><TEMPLATE><NAME>broken");  // damaged
  CommandEditRecord record = Record(L"URL", L"http://example.org", L"Home & away");
  LRESULT builtIns = 0, templates = -1, afterSave = 0;
  bool secondRefused = false;
  const HRESULT hr = Run(&record, {
      [&](HWND d) {
        builtIns = SendDlgItemMessageW(d, IDC_COMMAND_COMMAND, CB_GETCOUNT, 0, 0);
        templates = SendDlgItemMessageW(d, IDC_COMMAND_TEMPLATE, CB_GETCOUNT, 0, 0);
        Type(ComboEdit(d, IDC_COMMAND_TEMPLATE), L"Home page");
        HWND toolbar = GetDlgItem(d, IDC_COMMAND_TOOLBAR);
        RECT button{};
        // TB_GETRECT finds the button by its command id and gives its place within the toolbar, so
        // the click does not depend on the button order.
        SendMessageW(toolbar, TB_GETRECT, IDC_COMMAND_SAVE_TEMPLATE, reinterpret_cast<LPARAM>(&button));
        const LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
        SendMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(toolbar, WM_LBUTTONUP, 0, at);
        afterSave = SendDlgItemMessageW(d, IDC_COMMAND_TEMPLATE, CB_GETCOUNT, 0, 0);
        CommandEditRecord other{};
        // This call only posts a Cancel to the open dialog and returns at once. The first dialog
        // closes after the step has ended, which is why both calls give QZ_E_CANCELLED.
        secondRefused = CommandPropertiesDlg_Run(nullptr, &other, nullptr) == QZ_E_CANCELLED;  // closes this one
      },
  });
  EXPECT_EQ(hr, QZ_E_CANCELLED) << "a second dialog closed the first with Cancel";
  EXPECT_TRUE(secondRefused);
  EXPECT_EQ(builtIns, 14) << "the built-in commands show all the same";
  EXPECT_EQ(templates, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(L".damaged"), std::wstring::npos);
  EXPECT_NE(GetFileAttributesW((path_ + L".damaged").c_str()), INVALID_FILE_ATTRIBUTES) << "the user's file is kept";
  EXPECT_EQ(afterSave, 1);
  // The list is dropped first, so what is checked next can only come from the file.
  CommandTemplates_Free();
  ASSERT_EQ(CommandTemplates_Load(), S_OK) << "the saved file reads back";
  ASSERT_EQ(CommandTemplates_Count(), 1);
  EXPECT_STREQ(CommandTemplates_At(0)->name, L"Home page");
  EXPECT_STREQ(CommandTemplates_At(0)->comment, L"Home & away");
}

// The marker bar's command markers are edited in this dialog once it is installed.
TEST_F(CommandDialogTest, TheMarkerBarEditsItsMarkersInTheDialog) {
  // Goes through the marker bar's own entry point, so the installed service and the copying in
  // both directions are tested too. The previous service is put back afterwards.
  ICommandMarkerDialog* const previous = CommandMarker_InstallDialog(CommandProperties_MarkerBarDialogService());
  CommandMarkerDialogData data;
  data.command = L"TEXT";
  data.parameter = L"old";
  data.comment = L"note";
  data.position = 10000000;
  // The steps and the timer are set up by hand because the Run helper would call the dialog
  // directly and skip the marker bar.
  steps_ = {[](HWND d) {
    Type(GetDlgItem(d, IDC_COMMAND_PARAMETER), L"new text");
    Click(GetDlgItem(d, IDOK));
  }};
  next_ = 0;
  current_ = this;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &Tick);
  const HRESULT hr = CommandMarker_EditDialog(nullptr, &data);
  KillTimer(nullptr, timer);
  current_ = nullptr;
  CommandMarker_InstallDialog(previous);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(data.parameter, L"new text");
  EXPECT_EQ(data.command, L"TEXT");
  EXPECT_EQ(data.comment, L"note");
  // The position was shown as text and parsed again on OK, so this value has to survive both
  // conversions.
  EXPECT_EQ(data.position, 10000000);
}

// With TAVRO_CMDTEMPLATE_SHOTS naming a folder: the dialog as the screen
// shows it (render/makemovie/tests/shots.sh runs this under Xvfb).
TEST_F(CommandDialogTest, TheDialogForTheShots) {
  wchar_t folder[MAX_PATH] = L"";
  if (!GetEnvironmentVariableW(L"TAVRO_CMDTEMPLATE_SHOTS", folder, MAX_PATH)) GTEST_SKIP() << "no shots folder";
  CommandEditRecord saved = Record(L"URL", L"http://example.org", L"Home page");
  // Gives the template box an entry. The edited record differs from it, so the box shows the
  // untitled name.
  ASSERT_EQ(CommandTemplates_Store(L"Home page", &saved), S_OK);
  CommandEditRecord record = Record(L"608CC1", L"", L"Welcome to the show");
  const std::wstring file = std::wstring(folder) + L"\\command-properties.bmp";
  Run(&record, {[file](HWND d) {
    SetForegroundWindow(d);
    RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const DWORD until = GetTickCount() + 400;
    // The signed difference stays right when the tick count wraps: from 0xFFFFFF00, adding 400
    // gives 0x90, and subtracting the start again leaves 400.
    while (static_cast<int>(until - GetTickCount()) > 0) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(20);
    }
    RECT r{};
    GetWindowRect(d, &r);
    PaintBitmap shot(r.right - r.left, r.bottom - r.top);
    HDC screen = GetDC(nullptr);
    // Copied from the screen and not painted by the window, so the frame and the caption are in
    // the picture.
    BitBlt(shot.dc(), 0, 0, shot.width(), shot.height(), screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(shot.Save(file));
    Click(GetDlgItem(d, IDCANCEL));
  }});
}

}  // namespace

// F1 and the caption's help button ask the installed help for the dialog's
// topic; the dialog stays open, and without a help installed nothing is asked.
TEST_F(CommandDialogTest, F1AndTheCaptionsHelpButtonAskForTheDialogsTopic) {
  struct Help : ICommandPropertiesHelp {
    std::vector<int> topics;
    void ShowHelp(HWND, int topic) override { topics.push_back(topic); }
  } help;
  ICommandPropertiesHelp* previous = CommandPropertiesDlg_InstallHelp(&help);
  CommandEditRecord record = Record(L"URL", L"http://example.org", L"");
  bool openAfter = false;
  const HRESULT hr = Run(&record, {
      [&](HWND d) {
        HELPINFO info{};
        info.cbSize = sizeof(info);
        info.iContextType = HELPINFO_WINDOW;
        info.hItemHandle = GetDlgItem(d, IDC_COMMAND_PARAMETER);
        SendMessageW(d, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        SendMessageW(d, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
        openAfter = IsWindowVisible(d) != FALSE;
        // Help is taken away while the dialog is open, so the WM_HELP that follows must add
        // nothing. The two expected topics come from the two messages before it.
        CommandPropertiesDlg_InstallHelp(nullptr);
        SendMessageW(d, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        Click(GetDlgItem(d, IDCANCEL));
      },
  });
  CommandPropertiesDlg_InstallHelp(previous);
  EXPECT_EQ(hr, QZ_E_CANCELLED);
  EXPECT_TRUE(openAfter);
  EXPECT_EQ(help.topics, (std::vector<int>{kCommandPropertiesHelpTopic, kCommandPropertiesHelpTopic}));
}

// The dialog runs modeless, in the installed loop when there is one (the
// program's main loop) and else in its own: either way the owner takes no
// input while it is up, the keys reach the dialog (Enter is its OK) and what
// was typed is read back.
TEST_F(CommandDialogTest, TheDialogRunsModelessInTheInstalledLoopOrItsOwn) {
  // Shows what an installed loop owes the dialog: disable the owner, show the window, pump
  // messages until it hides, and enable the owner again.
  struct Loop : ICommandPropertiesLoop {
    HWND dialog = nullptr, owner = nullptr;
    void Run(HWND d, HWND o) override {
      dialog = d;
      owner = o;
      EnableWindow(o, FALSE);
      // The dialog comes hidden: the loop shows it once the owner is off.
      EXPECT_FALSE(IsWindowVisible(d));
      ShowWindow(d, SW_SHOW);
      MSG msg;
      while (IsWindowVisible(d) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(d, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      EnableWindow(o, TRUE);
    }
  };
  for (bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "installed loop" : "own loop");
    HWND owner = CreateWindowExW(0, L"Static", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    Loop loop;
    // Installing null in the second pass makes sure that the dialog falls back to its own loop.
    ICommandPropertiesLoop* previous = CommandPropertiesDlg_InstallLoop(installed ? &loop : nullptr);
    CommandEditRecord record = Record(L"URL", L"http://example.org", L"");
    HWND shown = nullptr;
    bool ownerDisabled = false;
    const HRESULT hr = Run(
        &record,
        {
            [&](HWND d) {
              shown = d;
              ownerDisabled = !IsWindowEnabled(owner);
              HWND edit = GetDlgItem(d, IDC_COMMAND_PARAMETER);
              SetFocus(edit);
              SendMessageW(edit, EM_SETSEL, 0, -1);
              // Posted and not sent, so that the keys pass through the loop and IsDialogMessageW,
              // which turns Enter into OK. The queue keeps their order, so the whole text is in
              // the box before Enter arrives.
              for (wchar_t c : std::wstring(L"http://example.com")) PostMessageW(edit, WM_CHAR, c, 1);
              // Enter in the one-line position box (the parameter box takes its own).
              HWND position = GetDlgItem(d, IDC_COMMAND_POSITION);
              PostMessageW(position, WM_KEYDOWN, VK_RETURN, 1);
              PostMessageW(position, WM_KEYUP, VK_RETURN, 0xC0000001);
            },
        },
        owner);
    CommandPropertiesDlg_InstallLoop(previous);
    EXPECT_EQ(hr, S_OK);
    EXPECT_STREQ(record.parameter, L"http://example.com");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner takes input again";
    // The handle is cleared when the window is destroyed; if it stayed set, the second pass would
    // be refused.
    EXPECT_EQ(CommandPropertiesDlg_Window(), nullptr);
    EXPECT_FALSE(IsWindow(shown)) << "the dialog is gone once it ends";
    if (installed) {
      EXPECT_EQ(loop.dialog, shown);
      EXPECT_EQ(loop.owner, owner);
    }
    DestroyWindow(owner);
  }
}
