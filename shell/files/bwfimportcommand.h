// File > Import > Broadcast Wave: the chosen WAVE files with a bext chunk go
// onto new audio tracks of the current project at their time stamps
// (interchange/bwf/bwfimport.h), after the questions about differing dates
// and material cut at the timeline start.
#pragma once

#include <windows.h>

struct CommandCall;

enum : UINT {
  IDS_BWF_DIALOG_TITLE = 18312,    // Import Broadcast Wave
  IDS_BWF_NONE = 18317,            // none of the selected files is a Broadcast Wave file
  IDS_BWF_DATES_DIFFER = 18318,    // date and/or time differ: continue?
  IDS_BWF_CUT_OR_SKIPPED = 18319,  // some files cut or skipped by the timeline start: continue?
  IDS_BWF_NONE_PLACED = 18320,     // none could be placed because of the timeline start
};

HRESULT FileCommand_ImportBwf(CommandCall* call);
