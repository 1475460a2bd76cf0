// The trimmer's share of the program's refresh: of the four change masks
// (in the order the frame hands them over: the user-interface word, the
// track-header word, the project word and the word after it) only the bits
// below touch the trimmer, so that a refresh for anything else repaints
// nothing of it.
#pragma once

#include <cstdint>

struct TrimmerPane;

// Bits of the user-interface word the trimmer answers.
enum : uint32_t {
  kTrimmerRefreshMediaChanged = 0x20,     // media records changed: a changed media is loaded again
  kTrimmerRefreshWaveforms = 0x40,        // waveforms: the strip repaints while it shows audio
  kTrimmerRefreshCommandState = 0x200,    // command state: the strip's bars and the toolbar
  kTrimmerRefreshIdle = 0x2000,           // the preview is let go; markers are saved when auto-save is on
  kTrimmerRefreshPreviewFrame = 0x200000, // the frame at the cursor is shown again while nothing plays
  kTrimmerRefreshTimeFormat = 0x80,       // the program's time format: the strip's ruler follows it
  kTrimmerRefreshShowFrame = 0x84000,     // the frame at the cursor is shown again (either bit)
  kTrimmerRefreshToolbar = 0x80020,       // the toolbar's states (either bit)
};
// Strip bands the command-state bit repaints.
constexpr uint32_t kTrimmerCommandStateBands = 0x8600;

// Reacts to one refresh; returns the repaint bands it asked for (0: none).
uint32_t Trimmer_Refresh(TrimmerPane* pane, uint32_t ui, uint32_t trackHeader, uint32_t project, uint32_t projectExtra);
