// The project-level builders of audio proxies: every media of a project, or
// one media found by its id, and the project side of a proxy swap (modify
// lock, transport, the tracks and length of the project).
#pragma once

#include <windows.h>

#include <cstdint>

#include "media/audioproxy.h"

struct QZPROJECT;

// Updates the nested proxies of every media, then, with the preference on,
// builds or attaches the proxies of each media of the project in the list's
// order, holding its entry while it works. E_FAIL without a project.
HRESULT Project_BuildAudioProxies(QZPROJECT* project);
// The media of the program-wide list with the id: its nested proxy updated
// and its proxies built. 0 with the preference off, E_OUTOFMEMORY without the
// program-wide list, the list's failure when the id is not there.
HRESULT Media_BuildAudioProxiesById(QZPROJECT* project, int32_t mediaId);

// The project side of a proxy swap, for the open document (a job that ends
// after its project closed touches no project); start-up installs it with
// AudioProxy_SetProjectHost.
IAudioProxyProjectHost* ProjectProxies_Host();
