// The disk reader's settings as the user's preferences give them: every
// reader the engine makes (its start, a mixdown, a monitor run) takes them.
#pragma once

#include "audio/engine/graph/diskreader.h"

DiskReaderSettings EngineReader_Settings();
