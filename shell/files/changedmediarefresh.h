// The idle refresh's last media step: once the views (timeline, trimmer,
// video services, media pool) have read the changed marks of the records,
// the events of changed media take the change up (a pan/crop laid out on
// the offline stand-in frame moves to the real one) and the marks are
// cleared, so that each change is taken up once.
#pragma once

#include "shell/app/refresh.h"

// The receiver: with the media-pool bit of the user-interface mask and a
// current project. When the project's lock cannot be had the bit is raised
// again and the marks wait for the next idle.
void ChangedMedia_OnRefresh(void* context, const RefreshMasks& masks);

// Registers it at the media place of the refresh (start-up) and takes it off.
void ChangedMedia_InstallRefresh();
void ChangedMedia_UninstallRefresh();
