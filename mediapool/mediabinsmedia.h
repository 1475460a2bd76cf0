// Media references of the bin tree: removing a media record from every bin
// and handing references over to another record.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZMEDIA;

// Removes the media id from every bin under the project lock; marks the
// project modified when it was found. S_FALSE when no bin held it.
HRESULT MediaPool_RemoveMedia(QZPROJECT* project, int32_t mediaId);
// Moves the references of the old media to the new one in the project's bins
// (null: the current project). S_FALSE when no bin held the old media.
HRESULT MediaPool_ReplaceMedia(QZMEDIA* oldMedia, QZMEDIA* newMedia, QZPROJECT* project);
