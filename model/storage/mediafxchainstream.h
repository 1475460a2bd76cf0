// The media FX chain inside the media record's stored block: the effect count
// and current effect ride in the block's header, each effect follows the
// stream records in its own instance record (model/storage/subrecordstream.h).
#pragma once

#include <windows.h>

// Names the media FX chain in the details of an effect that could not be read.
constexpr UINT IDS_LABEL_MEDIA_FILTER = 1564;

// Installs (or with FALSE removes) the service that writes and reads the
// chain's effects inside the media record's stored block; installed at
// start-up.
void MediaFxChain_InstallPersist(BOOL install);
