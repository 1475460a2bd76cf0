// Tool windows that scripts make (Tavro.CreateDockWindow): the program's
// treatment of the script's control as the window lives, the window's
// layout kept between runs, and the modal form run as a dialog.
#pragma once

#include "scripting/dockwindows/dockhost.h"

IScriptDockHost* ScriptDockWindows_Host();

// The message a tool window gets after it was moved by its dock area.
constexpr UINT kScriptDockMovedMessage = 1867;
