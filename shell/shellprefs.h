// Preferences of the shell kept beside the preference block: the external
// editors' extra settings, the exception switch and the block's checksum.
// They are stored under the same "Application" key by the preference store.
#pragma once

#include <windows.h>

#include <cstdint>

struct ShellPrefs {
  int32_t soundEditorKind = 0;      // the audio editor's kind: which offer a direct mode
  wchar_t imageEditor[260] = {};    // the image editor found or chosen (empty: none)
  int32_t passOnExceptions = 0;     // "Pass on exceptions": access violations go to the system's handler
  uint32_t checksum = 0;            // of the start-up preferences, set on save
};

extern ShellPrefs g_shellPrefs;

enum : int {
  kPrefMetricSoundEditorKind = 11225,
  kPrefMetricImageEditor = 11226,
  kPrefMetricChecksum = 11227,
  kPrefMetricPassOnExceptions = 11224,
};
