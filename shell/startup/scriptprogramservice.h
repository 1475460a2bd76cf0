// The program side of the script objects (saving, the busy overlay, jobs,
// the refresh) and the runner the script job and the command line's
// "SCRIPT" run files with; start-up installs both.
#pragma once

class IScriptProgram;
class IScriptFileRunner;

IScriptProgram* ScriptProgram_Service();
IScriptFileRunner* ScriptFileRunner_Service();
