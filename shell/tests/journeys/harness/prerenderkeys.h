// Prerendering as a user asks for it: Shift+M (Tools > Selectively Prerender
// Video) opens the prerender's format dialog, whose OK renders the whole
// project; the progress window offers Close once the render is done.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace journey {

class RunningProgram;

// Presses Shift+M (again if no dialog comes), lets `arrange` (when given) set
// the dialog as the user does (its format, template and boxes; it answers
// what went wrong, empty when nothing), takes the dialog's OK, waits for the
// render's end and closes its progress window. Fails the test (fatally) when
// a step does not come.
void PrerenderWholeProjectByKey(RunningProgram& program, const std::function<std::string(HWND)>& arrange = {});

}  // namespace journey
