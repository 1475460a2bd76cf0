#include "shell/files/changedmediarefresh.h"

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/edit/mediaops.h"

void ChangedMedia_OnRefresh(void*, const RefreshMasks& masks) {
  if (!(masks.ui & kMediaPoolRefreshBit) || !App_CurrentProject) return;
  if (FAILED(Project_CatchUpChangedMedia(App_CurrentProject)))
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
}

void ChangedMedia_InstallRefresh() { Refresh_Register(REFRESH_ORDER_MEDIA, &ChangedMedia_OnRefresh, nullptr); }

void ChangedMedia_UninstallRefresh() { Refresh_Unregister(&ChangedMedia_OnRefresh, nullptr); }
