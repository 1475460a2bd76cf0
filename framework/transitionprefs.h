// The transition preferences of the preference block: how long a transition
// made at a cut is and where it lies against the cut, the three standard
// transitions the menus offer first and the five most recently used ones
// (plug-in id strings, the most recent first).
#pragma once

#include <cstdint>

constexpr int kTransitionIdChars = 40;
constexpr int kTransitionRecentCount = 5;
constexpr int kTransitionStandardCount = 3;

// Alignments of a transition made at a cut.
enum : int32_t { kTransitionEndsAtCut = -1, kTransitionCentredOnCut = 0, kTransitionStartsAtCut = 1 };

struct AppTransitionPrefs {
  int64_t defaultSize = 10000000;  // "Default Transition Size" (metric 10367), 100-ns units: one second
  int32_t alignment = kTransitionCentredOnCut;  // "Default Transition Alignment"
  // "Standard Transition 1" to "Standard Transition 3"; the first is the plain crossfade.
  wchar_t standard[kTransitionStandardCount][kTransitionIdChars] = {L"{da6f7c17-cd66-11d1-9aa7-00a0c99b12c5}",
                                                                    L"{a6c9ef42-1467-47be-8dff-0fc2fec07502}",
                                                                    L"{a09106d0-5344-11d2-95cc-00c04f8edc2d}"};
  // "MRU Transition 1" to "MRU Transition 5".
  wchar_t recent[kTransitionRecentCount][kTransitionIdChars] = {
      L"{b520e402-3dee-11d3-afd4-00c04f6b807e}", L"{f611a8e3-d63c-11d2-8305-00c04f68f454}",
      L"{f611a8e7-d63c-11d2-8305-00c04f68f454}", L"{00000000-0000-0000-0000-000000000000}",
      L"{00000000-0000-0000-0000-000000000000}"};
};

// The plain crossfade's id: an overlap without a transition plug-in.
inline constexpr wchar_t kPlainCrossfadeId[] = L"{da6f7c17-cd66-11d1-9aa7-00a0c99b12c5}";
inline constexpr wchar_t kNullTransitionId[] = L"{00000000-0000-0000-0000-000000000000}";
