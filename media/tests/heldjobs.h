// A media job service for tests: keeps the jobs until the test runs them, with a cancel switch.
#pragma once

#include <vector>

#include "media/mediajobs.h"

class HeldJobs final : public IMediaJobs {
 public:
  struct Held {
    MediaJobWork work;
    MediaJobDone done;
    void* context;
  };
  HRESULT Queue(MediaJobWork work, MediaJobDone done, MediaJobTitle, void* context) override {
    jobs.push_back({work, done, context});
    return S_OK;
  }
  void SetJobValue(int percent) override { values.push_back(percent); }
  BOOL IsCurrentCancelled() override { return cancelled; }
  void RunAll() {
    auto run = std::move(jobs);
    jobs.clear();
    for (const Held& job : run) {
      const HRESULT result = job.work(job.context);
      results.push_back(result);
      job.done(job.context, result);
    }
  }
  std::vector<Held> jobs;
  std::vector<int> values;
  std::vector<HRESULT> results;  // what each job's work gave the job service, in the order run
  BOOL cancelled = FALSE;
};
