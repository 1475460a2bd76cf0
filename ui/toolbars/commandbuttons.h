// The program's toolbar buttons, described once per command in four button
// tables (searched in order), with their image-index coding, and the tooltip
// text of every command. Menus take their command icons from the same tables.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "kernel/vocabulary/commandids.h"

// Image indices at or above 0x1000 name image n of additional strip s as s * 0x1000 + n.
constexpr int kCommandStripCount = 5;
constexpr int kCommandStripUnit = 0x1000;
constexpr int kFirstScriptCommand = CMD_SCRIPT_FIRST;
constexpr int kLastScriptCommand = CMD_SCRIPT_LAST;

// The command's button from the tables (a shared record for script commands
// with an image); null when there is none.
const TBBUTTON* Command_FindButton(int command);
// -1 for 0 and for commands without a button.
int Command_GetImageIndex(int command);
// The command's tooltip text; null for 0, "" for a command without one.
const wchar_t* Command_GetTooltipText(int command);

// Replaces coded strip indices by base[s] + n (bases[0] unused; a strip with
// base 0 stays coded) and removes the buttons start-up does not offer.
void MainToolbar_FixButtonTables(const int bases[kCommandStripCount + 1], BOOL musicGeneratorAvailable);
// Entry index of the main commands' table (what the customise dialog offers); null past its end.
const TBBUTTON* CommandButtons_MainTableEntry(int index);
constexpr int kMainTableEntries = 83;
// Puts the tables back as built; for tests that fix them.
void CommandButtons_Reset();

// Where script commands get their images and names (the scripting host).
class IScriptCommandSource {
 public:
  virtual int ImageIndex(int command) = 0;                   // not above 0: no image
  virtual const wchar_t* Name(int command) = 0;              // null: unknown
  virtual BOOL MapStoredId(int storedId, int* current) = 0;  // FALSE: the script is gone

 protected:
  ~IScriptCommandSource() = default;
};
// Installs the source (null takes it back); without one script commands
// have no image, no name, and stored ones are gone.
void CommandButtons_InstallScriptSource(IScriptCommandSource* source);
// The kind of audio editor the "open in audio editor" command names (0 to 2).
void CommandButtons_SetAudioEditorKind(int kind);
// The installed script source (never null).
IScriptCommandSource& CommandButtons_ScriptSource();
