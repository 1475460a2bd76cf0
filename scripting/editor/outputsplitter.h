// The bar between the script editor's code pane and its output pane: a
// press within two pixels of it starts a drag once the mouse leaves the
// system's drag rectangle, the bar follows the mouse (kept two frame widths
// from the code pane's top and the status line), and the height it leaves
// the output pane is kept for the rest of the program's run, so that an
// editor opened later starts with it. A lost capture puts the height back;
// a double click on the bar switches between the least height (three text
// lines) and the most. Over the bar the cursor is the up-down arrow.
#pragma once

#include <windows.h>

// Where the editor's panes lie along its height, as its layout has them.
struct OutputSplitterSpan {
  int codeTop = 0;    // the code pane's top
  int statusTop = 0;  // the status line's top: the output pane ends there
  int line = 0;       // a text line's height
};

// The output pane's least height: three text lines and their margins.
int OutputSplitter_LeastHeight(const OutputSplitterSpan& span);
// The bar's thickness: a window frame's.
int OutputSplitter_BarThickness();
// The output pane's height in the span: the height kept for the run (the
// least height until the user drags the bar), within the bar's limits.
int OutputSplitter_Height(const OutputSplitterSpan& span);
// Forgets the kept height (the least height again).
void OutputSplitter_Reset();

// The editor window's messages the bar takes: true when it took it (with
// *result the answer); *relayout asks the editor to lay its panes out again.
bool OutputSplitter_OnMessage(HWND editor, UINT message, WPARAM wParam, LPARAM lParam, const OutputSplitterSpan& span,
                              LRESULT* result, bool* relayout);
