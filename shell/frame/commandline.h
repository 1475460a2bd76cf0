// The command line: options with '-' or '/', a value after ':' or as the next
// argument, bare arguments as files to open. Start-up reads the early flags
// before any window exists; the frame executes the whole line once the
// program is up, and a second instance's line when it is handed over.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"

enum : int {
  CMDOPT_SEPARATOR = 0,
  CMDOPT_NOWINDOW = 1,
  CMDOPT_NOLOGO = 2,
  CMDOPT_LOGO = 3,
  CMDOPT_RESPONSE_FILE = 5,
  CMDOPT_NOTIFYWINDOW = 7,
  CMDOPT_ONETIMEINIT = 8,
  CMDOPT_REGSERVER = 9,
  CMDOPT_TIMESELECT = 10,
  CMDOPT_TIMEFORMAT = 11,
  CMDOPT_SCRIPTARGS = 18,
  CMDOPT_QUESCRIPT = 19,
  CMDOPT_OPENPROJ = 20,
  CMDOPT_SOLOTRACK = 21,
  CMDOPT_CMDMODULE = 22,
  CMDOPT_NODXGROVEL = 36,
  CMDOPT_NOVSTGROVEL = 37,
  CMDOPT_COLORS = 38,
  CMDOPT_OPEN = CMD_FILE_OPEN,
  CMDOPT_SAVEAS = CMD_FILE_SAVE_AS,
  CMDOPT_RENDERAS = CMD_FILE_RENDER_AS,
  CMDOPT_EXIT = CMD_FILE_EXIT,
  CMDOPT_SCRIPT = CMD_SCRIPT_RUN_FILE,
};

struct CommandLineItem {
  int option;
  bool hasValue;
  std::wstring value;
};

// Splits into arguments: white space outside double quotes separates; a
// doubled quote inside quotes is one literal quote.
std::vector<std::wstring> CommandLine_Split(const wchar_t* text);
// E_INVALIDARG for an unknown option, a lone '-' or '/', a missing value or
// nothing to parse; `failedAt` (may be null) gets the argument that failed.
HRESULT CommandLine_Parse(std::vector<CommandLineItem>* items, const std::vector<std::wstring>& arguments,
                          size_t first, size_t* failedAt = nullptr);
// Parses and applies the arguments group by group: each file to open with the
// output options after it. The result of the last group, or the first failure
// (the groups after it are not applied).
HRESULT CommandLine_ApplyAll(const std::vector<std::wstring>& arguments, size_t first);
// Applies the UTF-16 command line held in the file: QZ_E_FILEMISSING when it cannot
// be read, 1 when it holds no argument.
HRESULT CommandLine_ReadResponseFile(const wchar_t* path);
// Reads the process command line and applies the flags that start-up needs
// before any window exists. A line that does not parse is ignored.
void CommandLine_ReadEarlyFlags();
void CommandLine_ApplyEarlyFlags(const wchar_t* text);
// Applies a command line (the first argument, the program, skipped when asked
// unless it is an option): 1 when there was nothing to do.
HRESULT CommandLine_Execute(const wchar_t* text, BOOL skipFirst);
// True when the line holds anything beyond the program's name.
bool CommandLine_HasArguments(const wchar_t* text);
// True when the line (the program's name skipped) asks for work of its own:
// a file to write (SAVEAS, RENDERAS), a script to run (SCRIPT, QUESCRIPT), a
// response file, or a run nobody attends (EXIT, NOWINDOW, ONETIMEINIT). A
// line that does not parse asks for none.
bool CommandLine_AsksForJobs(const wchar_t* text);
// The command modules named with "CMDMODULE": 0 stored, 1 for an empty path,
// E_INVALIDARG for 260 characters or more.
HRESULT CommandLine_AddModule(const wchar_t* path);
const std::vector<std::wstring>& CommandLine_Modules();
void CommandLine_ClearModules();
