// The frame's single command dispatch: every WM_COMMAND of the frame, every
// repeat tick of a held button and every forwarded command ends here. The
// command table names the handler; after it the common tail shows a failure
// in the error box (its wording chosen by the handler's error context) and
// marks the command state for the next idle refresh.
#pragma once

#include <windows.h>

#include "shell/dispatch/commandtable.h"

struct FrameContext;

// Notification codes that change what a command does.
enum : UINT {
  CMDCODE_MENU = 0,
  CMDCODE_ACCELERATOR = 1,
  CMDCODE_REPEAT_PRESS = 2,
  CMDCODE_REPEAT_RELEASE = 3,
  CMDCODE_REPEAT_TICK = 42,
};

// Result of a command that did nothing and met no error.
constexpr HRESULT kCommandNothingDone = 1;
// Resource string of the detail line for a command that is not available yet.
constexpr UINT IDS_COMMAND_NOT_BUILT = 45210;
// The reasons some of them give: what they wait for.
enum : UINT {
  IDS_PUBLISH_COMPONENT_MISSING = 1783,
  IDS_SCRIPTS_NEED_SCRIPTING_HOST = 46852,
  IDS_AAF_NEEDS_INTERCHANGE_LIBRARY = 46853,
};
// The reason string of a command that is not built, or 0 when it names none.
UINT CommandDispatch_NotBuiltReason(UINT id);

// Runs the command; the result after the common tail. A command that is not
// built answers E_NOTIMPL (and the error box names it); one that is built but
// has nothing to act on now answers 1 and shows nothing; an id that is no
// command answers S_FALSE.
HRESULT Frame_OnCommand(FrameContext* context, UINT id, HWND source, UINT code);

// Who hears every dispatched command (a running tutorial, tests).
struct CommandOutcome {
  UINT id;
  CommandState state;  // as the table gave it before the command ran
  HRESULT result;
};
// Hears the outcome of every dispatched command (tests).
struct ICommandObserver {
  virtual void Observe(const CommandOutcome& outcome) = 0;

 protected:
  ~ICommandObserver() = default;
};
// Installs the observer (null takes it back); returns the one it replaces.
// Without one nobody hears.
ICommandObserver* CommandDispatch_InstallObserver(ICommandObserver* observer);
