// The log of the control-surface drivers the program could not use: the DLLs
// skipped as they loaded, the drivers whose object failed and the drivers that
// threw or faulted while they were called (left out). Each driver host writes
// its notes here as well as to its own list; the program opens it at start-up
// beside the audio plug-ins' log, and a closed log drops the lines.
#pragma once

#include "kernel/base/qzlog.h"

// One log for the program (made on first use; its own lock for its lines).
inline CLog& SurfaceDriver_Log() {
  static CLog log;
  return log;
}
