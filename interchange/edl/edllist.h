// An edit list as it is read from its file, before the project is touched:
// the rows with the lines they came from, and where the reading stopped. An
// import job reads it on its worker and applies it on the GUI thread, so a
// cancelled read leaves the project as it was.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "interchange/edl/edlrow.h"

struct QZPROJECT;

struct EdlListRow {
  EdlRow row;
  int lineNumber = 0;
  std::wstring lineText;
};

struct EdlList {
  std::vector<EdlListRow> rows;
  // S_OK, 1 for an empty file, EDL_S_PARSEERROR at the line below, QZ_E_CANCELLED.
  HRESULT result = S_OK;
  int errorLine = 0;
  std::wstring errorText;
  // The table's rows are events as written: a row the project refuses is a
  // line that did not parse, and the rows after it are not added. A text
  // list's rows are what its grammar made of the lines: a refused row is skipped.
  bool refusedRowStops = true;
  // The project's length update after the rows: the text lists' also counts
  // prerendered lengths.
  bool prerenderedLength = false;
};

// Applies the list to the project in one undo step named after the file: the
// unlocked events go and every row becomes an event. The list's result
// (with the error detail of the line that did not parse), or 1 for an empty
// file and QZ_E_CANCELLED for a cancelled read, which change nothing.
// With a control, the rows are made in batches of kEdlRowsBetweenChecks:
// after each the control is told the share made and asked whether to stop;
// a stop rolls the step back (QZ_E_CANCELLED, the project as it was). While
// undo is off nothing could take the rows back: the list is made whole.
struct EdlJobControl;
constexpr size_t kEdlRowsBetweenChecks = 256;
HRESULT EdlList_Apply(QZPROJECT* project, const EdlList& list, const wchar_t* fileName, EdlJobControl* control = nullptr);

// Adds the error detail of a line that did not parse (its number and text).
void EdlList_AddParseError(int lineNumber, const std::wstring& line);
