// Script tool windows from the scripting side: a control written in JScript
// or VBScript answers the program after the run that made it has ended (its
// engine is held open by the window) and lets its engine go with the window;
// a control without members gets the default answers; a member that throws
// is reported to the output and the undo step it left open is closed with
// its change kept; CreateDockWindow refuses bad arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/fileio/qzsummary.h"
#include "persistence/undocommands.h"
#include "scripting/application.h"
#include "scripting/dockwindows/dockcontrol.h"
#include "scripting/dockwindows/dockhost.h"
#include "scripting/dockwindows/dockwindowobject.h"
#include "scripting/scriptoutput.h"
#include "scripting/tests/scriptprojectfixture.h"

namespace {

using scripttest::Narrow;
using scripttest::ScriptProjectTest;

// The program's side of one window, as the control's window object reaches it.
class RecordingSite final : public IScriptDockSite {
 public:
  HRESULT SetChildWindow(HWND) override { return S_OK; }
  HRESULT ClearChildWindow() override { return S_OK; }
  // Holds only the latest text, so a test that moves the window twice sees the second text and not
  // the first.
  HRESULT SetText(const wchar_t* text) override {
    shown = text;
    return S_OK;
  }
  HRESULT Activate() override { return S_OK; }
  HRESULT SetActiveWindow(HWND) override { return S_OK; }
  HRESULT FocusTimeline() override { return S_OK; }
  HWND Window() override { return nullptr; }
  std::wstring shown;
};

// Keeps each control it is asked to make a window for, as the shell's host does.
class KeepingHost final : public IScriptDockHost {
 public:
  // The control and its object go into the lists before the control is called, so Release() also
  // lets go of a window whose creation failed.
  HRESULT Create(ScriptRoot* root, ScriptDockControl* control, const wchar_t* title, int kind, bool,
                 IDispatch** window) override {
    titles.push_back(title);
    kinds.push_back(kind);
    control->AddRef();
    controls.push_back(control);
    // The reference that comes with creation is the one the objects list keeps; Release() gives it
    // back.
    ScriptDockWindowObject* object = ScriptDockWindowObject::Create(root, &site);
    objects.push_back(object);
    *window = nullptr;
    // Attach has to come first: the script controls store the window there and use it in
    // WindowCreated. If either fails, the caller gets E_FAIL and a null window.
    if (FAILED(control->Attach(object)) || FAILED(control->WindowCreated())) return E_FAIL;
    // A second reference, for the caller, apart from the one in the list.
    object->AddRef();
    *window = object;
    return S_OK;
  }
  // Detaches each window object before dropping its reference, because a script variable may still
  // hold the object. The emptied lists make a second call harmless, which TearDown relies on when
  // a test has already released.
  void Release() {
    for (ScriptDockWindowObject* object : objects) {
      object->Detach();
      object->Release();
    }
    for (ScriptDockControl* control : controls) control->Release();
    objects.clear();
    controls.clear();
  }
  RecordingSite site;
  std::vector<std::wstring> titles;
  std::vector<int> kinds;
  std::vector<ScriptDockControl*> controls;
  std::vector<ScriptDockWindowObject*> objects;
};

class CollectedOutput final : public IScriptOutput {
 public:
  HRESULT Write(const wchar_t* text) override {
    // Texts are joined without a separator, so tests compare the whole string or search for a part
    // of it.
    written += text;
    return S_OK;
  }
  HRESULT Clear() override { return S_OK; }
  std::wstring written;
};

class ScriptDockTest : public ScriptProjectTest {
 protected:
  void SetUp() override {
    ScriptProjectTest::SetUp();
    savedHost_ = ScriptDockHost_Install(&host);
    savedOutput_ = ScriptOutput_Install(&output);
    // Counted after the base fixture is set up, so that objects it made are not taken for leaks.
    objectsBefore_ = ScriptObject::LiveCount();
  }
  void TearDown() override {
    // The windows must go before the count, since the controls held here keep script objects
    // alive.
    host.Release();
    // An EXPECT, so that a leak still lets the lines below put the earlier host and output back;
    // the installed ones are members that die with the fixture.
    EXPECT_EQ(ScriptObject::LiveCount(), objectsBefore_) << "script objects kept after their windows went";
    ScriptOutput_Install(savedOutput_);
    ScriptDockHost_Install(savedHost_);
    ScriptProjectTest::TearDown();
  }
  HRESULT RunIn(int language, const wchar_t* text) {
    return ScriptingHost_RunScriptText(text, language, false, L"", L"tool window");
  }
  // A project without a summary, or without this item, reads as an empty title.
  std::wstring Title() const {
    const wchar_t* title = project->summary ? QzSummary_GetItem(project->summary, QzSummaryCode("INAM")) : nullptr;
    return title ? title : L"";
  }

  KeepingHost host;
  CollectedOutput output;

 private:
  IScriptDockHost* savedHost_ = nullptr;
  IScriptOutput* savedOutput_ = nullptr;
  LONG objectsBefore_ = 0;
};

// The counter is a script variable, so it goes on counting only if the engine of the run is still
// there. There is no Destroyed member, and Moved returns nothing; the test uses both.
constexpr const wchar_t* kJScriptControl =
    L"var win = null, moves = 0;\n"
    L"var control = {\n"
    L"  Attach: function (w) { win = w; return 0; },\n"
    L"  WindowCreated: function () { win.SetText('made'); return 0; },\n"
    L"  MayClose: function () { return 1; },\n"
    L"  PreferredSize: function (size) { size.Width = 320; size.Height = 240; return 0; },\n"
    L"  Moved: function () { moves++; win.SetText('moved ' + moves); }\n"
    L"};\n"
    L"if (!Tavro.CreateDockWindow(control, 'Tool', 512, false).IsOpen) throw new Error('not made');\n";

// Does the same as the JScript control. The counter starts as Empty, which VBScript adds as 0, so
// the first move shows 1.
constexpr const wchar_t* kVBScriptControl =
    L"Class Control\n"
    L"  Private win\n"
    L"  Private moves\n"
    L"  Public Function Attach(w)\n    Set win = w\n    Attach = 0\n  End Function\n"
    L"  Public Function WindowCreated()\n    win.SetText \"made\"\n    WindowCreated = 0\n  End Function\n"
    L"  Public Function MayClose()\n    MayClose = 1\n  End Function\n"
    L"  Public Function PreferredSize(size)\n    size.Width = 320\n    size.Height = 240\n"
    L"    PreferredSize = 0\n  End Function\n"
    L"  Public Sub Moved()\n    moves = moves + 1\n    win.SetText \"moved \" & moves\n  End Sub\n"
    L"End Class\n"
    L"Dim c\nSet c = New Control\n"
    L"Dim w\nSet w = Tavro.CreateDockWindow(c, \"Tool\", 512, False)\n"
    L"If Not w.IsOpen Then Err.Raise 5\n";

TEST_F(ScriptDockTest, ControlsOfBothLanguagesAnswerAfterTheirRunHasEnded) {
  struct Case {
    int language;
    const wchar_t* text;
  };
  const Case cases[] = {{kScriptLanguageJScript, kJScriptControl}, {kScriptLanguageVBScript, kVBScriptControl}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_EQ(RunIn(c.language, c.text), S_OK) << Narrow(Details()) << Narrow(output.written);
    // One in each round, because the round before released its own. Titles and kinds are not
    // cleared, hence back() below.
    ASSERT_EQ(host.controls.size(), 1u);
    EXPECT_EQ(host.titles.back(), L"Tool");
    EXPECT_EQ(host.kinds.back(), 512);
    EXPECT_EQ(host.site.shown, L"made");
    // The run is over; its control still answers.
    ScriptDockControl* control = host.controls[0];
    control->Moved();
    control->Moved();
    EXPECT_EQ(host.site.shown, L"moved 2");
    // MayClose answered 1, and that counts as a veto.
    EXPECT_TRUE(control->VetoesClose());
    // Start at 0, so 320 and 240 can only come from the script's size object.
    int width = 0, height = 0;
    EXPECT_EQ(control->PreferredSize(&width, &height), S_OK);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    // A member it does not have is left out.
    control->Destroyed();
    EXPECT_EQ(output.written, L"");
    host.Release();
    // Cleared so that the next language has to write "made" itself.
    host.site.shown.clear();
  }
}

TEST_F(ScriptDockTest, AControlWithoutMembersGetsTheDefaultAnswers) {
  ASSERT_EQ(RunIn(kScriptLanguageJScript, L"Tavro.CreateDockWindow({}, 'Empty', 500);"), S_OK) << Narrow(Details());
  ASSERT_EQ(host.controls.size(), 1u);
  ScriptDockControl* control = host.controls[0];
  EXPECT_FALSE(control->VetoesClose());
  // Start at 1 to show that the call sets the width to 0 even when it answers E_NOTIMPL.
  int width = 1, height = 1;
  EXPECT_EQ(control->PreferredSize(&width, &height), E_NOTIMPL);
  EXPECT_EQ(width, 0);
  control->Moved();
  EXPECT_EQ(output.written, L"");
}

TEST_F(ScriptDockTest, AMemberThatThrowsIsReportedAndTheUndoStepItLeftOpenIsClosedWithItsChange) {
  // Moved throws after BeginUndo and the title change, with no EndUndo, so closing the step is
  // left to the program.
  constexpr const wchar_t* kThrowing =
      L"var control = {\n"
      L"  Moved: function () {\n"
      L"    Tavro.BeginUndo('Retitle');\n"
      L"    Tavro.Project.Summary(0) = 'Moved title';\n"
      L"    throw new Error('broken control');\n"
      L"  },\n"
      L"  MayClose: function () { throw new Error('no answer'); }\n"
      L"};\n"
      L"Tavro.CreateDockWindow(control, 'Thrower', 500);\n";
  ASSERT_EQ(RunIn(kScriptLanguageJScript, kThrowing), S_OK) << Narrow(Details());
  ASSERT_EQ(host.controls.size(), 1u);
  // Taken after the run, so the difference below comes from Moved alone.
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  host.controls[0]->Moved();
  EXPECT_NE(output.written.find(L"Script window Moved"), std::wstring::npos) << Narrow(output.written);
  EXPECT_NE(output.written.find(L"broken control"), std::wstring::npos) << Narrow(output.written);
  EXPECT_EQ(Title(), L"Moved title");
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
  // A control that cannot answer does not keep its window open.
  EXPECT_FALSE(host.controls[0]->VetoesClose());
  EXPECT_NE(output.written.find(L"no answer"), std::wstring::npos) << Narrow(output.written);
}

TEST_F(ScriptDockTest, CreateDockWindowRefusesBadArguments) {
  // Each try records 0 when accepted or its error number, so a wrong acceptance shows at its place
  // in the list. Kind 499 lies just below 500, which other tests here use with success.
  constexpr const wchar_t* kTries =
      L"var long = ''; for (var i = 0; i < 64; i++) long += 'x';\n"
      L"var tries = [[null, 'T', 500], [{}, '', 500], [{}, long, 500], [{}, 'T', 16], [{}, 'T', 22],\n"
      L"             [{}, 'T', 499], [{}, 'T', 600]], codes = [];\n"
      L"for (var i = 0; i < tries.length; i++) {\n"
      L"  try { Tavro.CreateDockWindow(tries[i][0], tries[i][1], tries[i][2]); codes.push(0); }\n"
      L"  catch (e) { codes.push(e.number); }\n"
      L"}\n"
      L"Tavro.WriteOutput(codes.join(','));\n";
  ASSERT_EQ(RunIn(kScriptLanguageJScript, kTries), S_OK) << Narrow(Details());
  // JScript's e.number is signed, so 0x80070057 has to be compared as -2147024809.
  const std::wstring invalid = std::to_wstring(static_cast<LONG>(E_INVALIDARG));
  std::wstring expected;
  // Seven is the number of rows in tries; the two must change together.
  for (int i = 0; i < 7; ++i) expected += (i ? L"," : L"") + invalid;
  EXPECT_EQ(output.written, expected);
  // KeepingHost records a control as soon as it is asked for a window, so an empty list means the
  // refusals came before the host was called.
  EXPECT_TRUE(host.controls.empty());
  // Without a program to make windows, nothing is made.
  output.written.clear();
  // Returns the test's own host, which is put back after the run.
  IScriptDockHost* ours = ScriptDockHost_Install(nullptr);
  ASSERT_EQ(RunIn(kScriptLanguageJScript,
                  L"try { Tavro.CreateDockWindow({}, 'T', 500); } catch (e) { Tavro.WriteOutput('' + e.number); }"),
            S_OK);
  ScriptDockHost_Install(ours);
  // Arguments that are accepted elsewhere fail here with -2147418113, a different code from that
  // of bad arguments.
  EXPECT_EQ(output.written, std::to_wstring(static_cast<LONG>(E_UNEXPECTED)));
}

}  // namespace
