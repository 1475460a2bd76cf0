// The loops under every disc job: the job runs on its own thread while the
// GUI thread pumps its messages (the progress window and the rest of the
// program stay responsive), polls the job's status, relays it into the
// progress object and aborts the job when the user confirms Cancel.
#pragma once

#include <windows.h>

#include <string>

#include "disc/drivelib/cdiprogress.h"
#include "disc/drivelib/discjob.h"

enum : UINT {
  IDS_DISC_ERASING_CDRW = 1635,
  IDS_DISC_TEST_PREPARING = 2022,
  IDS_DISC_PREPARING = 2033,
};

// The step text of a job's state (preparing, lead-in, tracks, lead-out,
// closing) for a real write or a test write; null for another state.
const wchar_t* DiscJob_StepText(int32_t state, bool testWrite);

// Erases the used rewritable disc with `job` (not started), relaying its
// status into the progress object; polls until the job says it has ended,
// also after a Cancel. 0, or 0x8004E00C after a confirmed Cancel; a job
// that does not start gives its failure.
HRESULT DiscErase_RunModal(IQzCDJob* job, IQZCDIProgressEx* progress);

struct DiscBurnOptions {
  bool testWrite = false;
  // A used rewritable disc in the recorder is erased first (a write-once
  // disc never is); the erase job of the recorder's folder.
  bool eraseRewritable = true;
  std::wstring recorderFolder;
};

// Runs the burn job (not started) to its end: erases first when asked,
// then starts it and polls until the progress object is finished (the
// job's own end, or a confirmed Cancel, which aborts it). The job's result,
// 0x8004E00C for a Cancel.
HRESULT DiscBurn_RunJob(IQzCDJob* job, IQZCDIProgressEx* progress, const DiscBurnOptions& options);
