// Finding a video FX window's owner again after it left the project: the
// window keeps the owner's identity (an event's identity pair, a track's id)
// and its project when it binds, lets go of the owner when it is deleted,
// and takes up the owner of that identity when one is there again (undo
// brings a deleted event or track back as a new record of the same identity).
#pragma once

#include <windows.h>

#include "effectsui/videofx/videofxowner.h"

// Keeps the bound owner's identity and project in the record (kinds without
// an identity keep none).
void VideoFxOwner_KeepIdentity(VideoFxOwner* owner);
// Whether the kind's owner can be found again by what KeepIdentity kept.
BOOL VideoFxOwner_HasIdentity(const VideoFxOwner& owner);
// The owner of the kept identity in the kept project, set into the record
// (TRUE), or FALSE when the project holds none. Media records are found by
// their own id (VideoFxOwner_BindMedia).
BOOL VideoFxOwner_FindAgain(VideoFxOwner* owner);
