// The statuses every reader and writer of the MPEG library returns beside
// the standard HRESULTs (named in kernel/vocabulary/results.h).
#pragma once

#include "kernel/vocabulary/results.h"
