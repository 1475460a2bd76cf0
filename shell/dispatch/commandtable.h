// The frame's command table: every command id the menus, toolbars, keys,
// control surfaces and the command line can send, with its dotted name, its
// status-bar help string and the handler that carries it out. A command whose
// subsystem is not built yet has no handler: the menus show it grayed and the
// dispatch reports it as not available.
#pragma once

#include <windows.h>

#include <cstdint>

struct FrameContext;

// One call of the dispatch. Handlers may set the error context (which names
// the operation in the error box) and an extra text for the box.
struct CommandCall {
  FrameContext* frame;
  UINT id;
  HWND source;   // the control window of WM_COMMAND, or null (menus, keys)
  UINT code;     // the notification code: 0 menu, 1 key or forwarding
  UINT errorContext;
  const wchar_t* extraText;
};

// The handler's result goes through the common tail: negative results are
// shown in the error box; 1 means nothing was done and nothing went wrong.
typedef HRESULT (*CommandHandler)(CommandCall* call);
// Whether a built command can run in the program's present state (a window it
// needs exists). Null: always.
typedef BOOL (*CommandAvailable)();

struct CommandRow {
  uint16_t firstId;
  uint16_t lastId;        // the same as firstId for a single command
  const wchar_t* name;    // the dotted name of firstId, or null
  CommandHandler handler; // null: the subsystem is not built yet
  CommandAvailable available;
};

// Error contexts of the dispatch: the error box's operation texts.
enum : UINT {
  CMDERR_NONE = 0,
  CMDERR_RENDER_AS = 7,
  CMDERR_NEW_OR_CLOSE = 16,
  CMDERR_SYNC_CHASE_MTC = 18,
  CMDERR_SYNC_GENERATE_MTC = 19,
  CMDERR_SYNC_GENERATE_MIDI_CLOCK = 20,
  CMDERR_MIDI_METRONOME = 21,
  CMDERR_OPEN_OR_IMPORT = 22,
  CMDERR_SAVE = 23,
  CMDERR_TOOLBAR = 24,
  CMDERR_SCRIPTS = 46,
};

// The rows, ordered by first id without overlaps.
const CommandRow* CommandTable_Rows(int* count);
// The row holding the id, or null for an id that is no command.
const CommandRow* CommandTable_Find(UINT id);
// The command of a dotted name (compared without regard to case), or 0.
UINT CommandTable_FindByName(const wchar_t* name);
// The status-bar help string of a command is the string with its id; 0 for
// an id that is no command.
UINT CommandTable_HelpStringId(UINT id);

enum CommandState : int {
  COMMAND_UNKNOWN = 0,      // not in the table
  COMMAND_NOT_BUILT = 1,    // its subsystem is not built yet
  COMMAND_UNAVAILABLE = 2,  // built, but what it needs is not there now
  COMMAND_ENABLED = 3,
};
CommandState CommandTable_State(UINT id);
