// A shell launcher that starts nothing and keeps what it was asked to open
// and to run; installed while it lives, with the launcher before it put back
// after.
#pragma once

#include <string>
#include <vector>

#include "shell/app/shelllauncher.h"

class RecordingLauncher final : public IShellLauncher {
 public:
  RecordingLauncher() : previous_(ShellLauncher_Install(this)) {}
  ~RecordingLauncher() { ShellLauncher_Install(previous_); }
  RecordingLauncher(const RecordingLauncher&) = delete;
  RecordingLauncher& operator=(const RecordingLauncher&) = delete;

  BOOL Open(const wchar_t* path) override {
    opened.push_back(path);
    return TRUE;
  }
  BOOL Run(const wchar_t* commandLine) override {
    started.push_back(commandLine);
    return TRUE;
  }
  BOOL Explore(const wchar_t* folder) override {
    explored.push_back(folder);
    return TRUE;
  }

  std::vector<std::wstring> opened, started, explored;

 private:
  IShellLauncher* previous_;
};
