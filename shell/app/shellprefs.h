// Preferences of the shell kept beside the preference block: the external
// editors' extra settings, the exception switch, the block's checksum and the
// main frame's layout switches.
// They are stored under the same "Application" key by the preference store.
#pragma once

#include <windows.h>

#include <cstdint>

struct ShellPrefs {
  int32_t soundEditorKind = 0;      // the audio editor's kind: which offer a direct mode
  wchar_t imageEditor[260] = {};    // the image editor found or chosen (empty: none)
  int32_t passOnExceptions = 0;     // "Pass on exceptions": access violations go to the system's handler
  uint32_t checksum = 0;            // of the start-up preferences, set on save
  // The main frame's layout.
  int32_t statusBarShown = 1;       // the status bar is shown
  int32_t dockAutoMinimize = 0;     // the dock area minimises itself
  int32_t minUsableWidth = 640;     // "Min Usable X Frame Size": the smallest frame counted as usable
  int32_t minUsableHeight = 480;    // "Min Usable Y Frame Size"
};

extern ShellPrefs g_shellPrefs;

enum : int {
  kPrefMetricSoundEditorKind = 11225,
  kPrefMetricImageEditor = 11226,
  kPrefMetricChecksum = 11227,
  kPrefMetricPassOnExceptions = 11224,
  kPrefMetricStatusBarShown = 10879,
  kPrefMetricDockAutoMinimize = 10618,
  kPrefMetricMinUsableWidth = 10866,
  kPrefMetricMinUsableHeight = 10867,
};
constexpr int32_t kMinUsableFrameSizeLimit = 16384;
