// The broadcast-wave import job: the chosen files' bext chunks read on the
// job's worker (touching no project; progress and cancel go by files), then
// on the GUI thread the questions about differing dates and material cut at
// the timeline start and the new tracks and events in one undo step. A
// cancelled import leaves the project as it was.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "interchange/bwf/bwfimport.h"

struct QZPROJECT;

enum : UINT {
  IDS_BWF_NONE = 18317,            // none of the selected files is a Broadcast Wave file
  IDS_BWF_DATES_DIFFER = 18318,    // date and/or time differ: continue?
  IDS_BWF_CUT_OR_SKIPPED = 18319,  // some files cut or skipped by the timeline start: continue?
  IDS_BWF_NONE_PLACED = 18320,     // none could be placed because of the timeline start
  IDS_JOB_IMPORTING_BWF = 18321,   // Importing BWF file %s
};

// Queues the import of the files into the project with the options (their
// ruler offset and cursor taken now). E_INVALIDARG without files,
// E_POINTER without a project, E_OUTOFMEMORY, or the job manager's result;
// without a job manager the import runs at once and its result is returned
// (1 when nothing was imported).
HRESULT BwfImport_Queue(QZPROJECT* project, const std::vector<std::wstring>& paths, const BwfImportOptions& options,
                        HWND owner);
