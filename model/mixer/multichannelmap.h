// The buses a multichannel render takes and in which order: each audio bus
// may go into the file as a stereo or a mono signal, and the master of a
// 5.1 project also as its six speakers. The choice is kept per bus and per
// channel count in the bus's timeline row context (its render channel bits
// and orders), which the project file stores.
#pragma once

#include <cstdint>

struct QZPROJECT;
class STrackViewBusContext;

constexpr int32_t kMultichannelMaxChannels = 32;
constexpr int32_t kMultichannelMaxCandidates = 117;
constexpr int32_t kMultichannelSurround = 6;
constexpr int32_t kMultichannelStereo = 2;
constexpr int32_t kMultichannelMono = 1;

struct MultichannelCandidate {
  STrackViewBusContext* context;  // the bus's row context
  int32_t bus;                    // 0 the master, n the n-th bus (1-based)
  int32_t order;
  int32_t channels;               // 1 mono, 2 stereo, 6 the 5.1 master
  int32_t enabled;
};

struct MultichannelCandidates {
  MultichannelCandidate entries[kMultichannelMaxCandidates];
  int32_t count;
};

// The candidates of the project in bus order: for the master and every bus
// with a row context, a 5.1 entry (the master of a 5.1 project only), a
// stereo and a mono entry, each with its stored order and enabled bit. With
// `makeRows` a bus without a row context is given one (the choice is kept
// there), as the timeline gives a bus its row.
void MultichannelMap_Collect(const QZPROJECT* project, MultichannelCandidates* candidates, bool makeRows = false);
// The enabled candidates sorted by order (stable); returns how many.
int32_t MultichannelMap_Enabled(const QZPROJECT* project, MultichannelCandidate* out, int32_t capacity);
