// Prerendering as a user asks for it: Shift+M (Tools > Selectively Prerender
// Video) opens the prerender's format dialog, whose OK renders the whole
// project; the progress window offers Close once the render is done.
#pragma once

namespace journey {

class RunningProgram;

// Presses Shift+M (again if no dialog comes), takes the dialog's OK, waits for
// the render's end and closes its progress window. Fails the test (fatally)
// when a step does not come.
void PrerenderWholeProjectByKey(RunningProgram& program);

}  // namespace journey
