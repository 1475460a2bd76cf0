// The threads of a program that does not end, as Wine's debugger shows them.
#pragma once

#include <windows.h>

#include <string>

namespace journey {

// Writes the backtrace of every thread of every program running in this Wine
// prefix (Wine's debugger, "bt all") to a file of the temporary folder named
// for the process; the file's path, or empty when the debugger did not run or
// did not finish in time. What a hung program waits on (a lock, a wait for a
// thread, a call into the system's decoders) shows in its threads' frames.
std::wstring WriteThreadDump(HANDLE process);

// For a failure: "; its threads: PATH (process ID)", with the id as the
// debugger prints it (hex), or "; no thread dump" when none was written. The
// dump (its first 256 KB) goes to stderr too, for the run's log.
std::string ThreadDumpNote(HANDLE process);

}  // namespace journey
