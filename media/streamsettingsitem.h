// The video stream settings that the stored stream record has no field for:
// the stereoscopic 3-D layout, the swap of its left and right views and the
// first word of the alpha matte colour (its blue, at video extension offset
// 44; the record keeps offsets 40 and 48 to 63). They travel as one metadata
// item of the media record, written only when some video stream has one of
// them set, so records without them are stored as before; its entries carry
// the swap only when some stream has it, so that items without it keep their
// earlier form.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct QZMEDIA;

// The item's key.
extern const GUID MEDIAITEM_STREAMSETTINGS;

// Replaces the record's item with its video streams' present settings, or
// removes it when none has any; before the metadata count is taken.
HRESULT MediaStreamSettings_UpdateItem(QZMEDIA* media);
// After a read: gives each video stream whose stored record was applied
// (`applied[i]` for the record's stream i) the settings of the item. A
// damaged item or entry changes nothing and is no error.
void MediaStreamSettings_TakeItem(QZMEDIA* media, const std::vector<bool>& applied);
