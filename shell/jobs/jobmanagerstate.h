// Between the job record and the job manager: a job being freed stops being
// the running job or one that waits for the GUI thread.
#pragma once

struct Job;

void JobManagerState_ForgetJob(Job* job);
