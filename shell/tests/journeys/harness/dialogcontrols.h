// Finding and reading the controls of the program's dialogs from a journey.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace journey {

class RunningProgram;

// The first child (at any depth) of `window` with the control id, or null.
HWND FindControl(HWND window, int id);
// The first child (at any depth) of `window` of the window class, or null.
HWND FindDescendant(HWND window, const wchar_t* className);
// The first child (at any depth) of `window` that `wanted` takes, or null.
HWND FindDescendantWhere(HWND window, const std::function<bool(HWND)>& wanted);
// A window of the program's of the class: a child of the frame, or in a
// window of its own (a floating tool window), or null.
HWND FindProgramWindow(const RunningProgram& program, const wchar_t* className);
// The first window of the program's that `wanted` takes, shown or hidden (a
// tab behind another): one of its top-level windows or a child of one.
HWND FindProgramWindowWhere(const RunningProgram& program, const std::function<bool(HWND)>& wanted);
// The first shown window of the program's that `wanted` takes: one of its
// top-level windows, or a child (at any depth) of one; null when none is.
HWND FindShownProgramWindow(const RunningProgram& program, const std::function<bool(HWND)>& wanted);
// The first shown window of the program's of the class (docked or floating).
HWND FindShownProgramWindow(const RunningProgram& program, const wchar_t* className);
// The first shown window of the program's whose title starts with `prefix`.
HWND FindShownProgramWindowTitled(const RunningProgram& program, const std::wstring& prefix);
// The first shown child (at any depth) of `window` of the class, or null.
HWND FindShownDescendant(HWND window, const wchar_t* className);
// The program's shown properties sheet (a dialog whose title holds
// "Properties"), or null.
HWND FindPropertiesSheet(const RunningProgram& program);
// The page a wizard sheet now shows, once it holds the control `id`; null
// when no such page comes within a step's wait.
HWND WizardPageWith(RunningProgram& program, HWND sheet, int id);
// Whether the dialog's button `id` shows checked.
bool ButtonChecked(HWND dialog, int id);
// Clicks a radio button of the dialog (a wizard's page) and waits until it
// shows checked.
bool ChooseRadioButton(RunningProgram& program, HWND dialog, int id);
// The box the program shows whose text holds `words`, once it is open; null
// when none comes within a step's wait.
HWND BoxSaying(RunningProgram& program, const std::wstring& words);
// The check box of the program's question with a check box (a confirmation
// the user may turn off), labelled `label` and ticked, clicked off as a user
// does: empty when so, else the step that did not hold.
std::string UntickQuestionCheckBox(RunningProgram& program, HWND question, const std::wstring& label);
// A properties sheet is a dialog window as an error box is: while one is
// open (from before the command that opens it until it has closed) the
// program's waits let dialogs be, where a wait whose first look found the
// sheet before what it waits for would stop there as it does for a box.
// The program's setting comes back when this goes.
class SheetOpen {
 public:
  explicit SheetOpen(RunningProgram& program);
  ~SheetOpen();
  SheetOpen(const SheetOpen&) = delete;
  SheetOpen& operator=(const SheetOpen&) = delete;

 private:
  RunningProgram& program_;
  const bool allowed_;
};
// The text of a combo box's item, empty when there is none.
// (The system carries the text across the processes, as it does for the
// standard controls' messages.)
std::wstring ComboItem(HWND combo, int item);
// The texts of all its items.
std::vector<std::wstring> ComboItems(HWND combo);
// Chooses the first item of a dialog's combo box whose text holds `part`, as
// a user's pick does (the selection, then the dialog hears of it). False when
// no item holds it; `seen` gathers the items' texts for the failure.
bool ChooseItem(HWND dialog, int id, const std::wstring& part, std::string* seen);
// A drop-down list's item of exactly that text chosen as a user does: a click
// opens the list (or, a second pick from it, gives it the keyboard), Home,
// Down to the item, Enter where the list dropped (a combo box with an edit
// field: its arrow clicked, the arrow keys from the item chosen now). False
// when the list has no such item, or does not show it chosen and closed.
bool ChooseListItemWithKeys(RunningProgram& program, HWND combo, const std::wstring& text);

}  // namespace journey
