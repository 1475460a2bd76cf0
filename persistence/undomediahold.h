// The use a sub-clip holds on its source, taken again when an undo or a redo
// lists the sub-clip in the project once more.
#pragma once

#include <windows.h>

#include "media/medialist.h"

// For a record with a sub-clip path: finds or creates its first source in the
// list, takes one use of it there and makes the record a pseudo media over
// it. A record without streams is made whole (streams and reader) as a new
// sub-clip is; one read back with its streams keeps them. S_FALSE for a record
// that is no sub-clip; on failure no use is taken.
HRESULT UndoMediaHold_Take(QZMEDIA* media, MediaList* list);
