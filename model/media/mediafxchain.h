// The media FX chain of a media record (owner kind 6): the effects every event
// playing the media sees, applied at the media's own time. The record holds
// the chain; it is made here on first use and destroyed with the record by
// the destroyer start-up installs into the media library.
#pragma once

#include <windows.h>

#include <cstdint>

#include "media/mediarecord.h"

class CVideoEffectChain;

// Installs (or with FALSE takes back) what destroys a record's chain with the
// record (media/mediarecord.h): installed at start-up before any record holds
// a chain; without it a record's chain outlives the record.
void MediaFxChain_InstallDestroyer(BOOL install);
// The record's chain, made (empty) on first use; null for null media or when
// memory runs out.
CVideoEffectChain* Media_GetFxChain(QZMEDIA* media);
// The record's chain slot (the chain may still be null there), for the
// holder-based chain calls such as CVideoEffectChain::InsertCreating; null for
// null media. A chain placed in the slot is destroyed with the record.
CVideoEffectChain** Media_GetFxChainSlot(QZMEDIA* media);
// The effects of the record's chain; 0 without a chain.
int Media_FxChainCount(const QZMEDIA* media);
// The length the media's effects are timed against: the longest video stream.
int64_t Media_FxOwnerLength(const QZMEDIA* media);
