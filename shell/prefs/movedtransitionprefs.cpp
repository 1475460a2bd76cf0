/*
 * Moves one number and a run of texts from consecutive earlier ids, each on its own: target free,
 * source of the right kind, write, then delete. The mark is written after all of them whatever
 * their outcome, and once stored it stops any later attempt.
 */
#include "shell/prefs/movedtransitionprefs.h"

#include <cstdint>
#include <cwchar>

#include "framework/transitionprefs.h"
#include "prefs/table/prefstable.h"

namespace {

constexpr int kMovedTransitionTexts = kTransitionStandardCount + kTransitionRecentCount;
// Text k was at 11205 + k, directly after the alignment at 11204.
constexpr int kEarlierFirstTransition = kEarlierTransitionAlignmentMetric + 1;

// The id a transition is stored under: "{...}" that fits the field.
bool IsTransitionId(const wchar_t* text) {
  const size_t length = wcslen(text);
  // The length stays below kTransitionIdChars to leave room for the terminator; "{}" is the
  // shortest text that passes.
  return length >= 2 && length < static_cast<size_t>(kTransitionIdChars) && text[0] == L'{' && text[length - 1] == L'}';
}

// With k equal to kTransitionStandardCount the offset restarts at 0, giving the first recent id.
int NewTextMetric(int k) {
  return k < kTransitionStandardCount ? kPrefMetricFirstStandardTransition + k
                                      : kPrefMetricFirstRecentTransition + (k - kTransitionStandardCount);
}

void MoveAlignment(HQZMETRIC key) {
  int32_t value = 0;
  if (QzDoesMetricExist(key, kPrefMetricTransitionAlignment)) return;
  if (QzGetMetricEx(key, kEarlierTransitionAlignmentMetric, &value, 0, INT32_MIN, INT32_MAX) != S_OK) return;
  if (FAILED(QzSetMetric(key, kPrefMetricTransitionAlignment, value))) return;
  QzDeleteMetric(key, kEarlierTransitionAlignmentMetric);
}

void MoveText(HQZMETRIC key, int from, int to) {
  wchar_t text[kTransitionIdChars + 1] = {};
  if (QzDoesMetricExist(key, to)) return;
  if (QzGetMetricStringEx(key, from, text, kTransitionIdChars + 1, L"") != S_OK || !IsTransitionId(text)) return;
  if (FAILED(QzSetMetricString(key, to, text))) return;
  QzDeleteMetric(key, from);
}

}  // namespace

void TransitionPrefs_MoveStored(HQZMETRIC key) {
  if (!key || QzDoesMetricExist(key, kPrefMetricTransitionsMoved)) return;
  MoveAlignment(key);
  for (int k = 0; k < kMovedTransitionTexts; ++k) MoveText(key, kEarlierFirstTransition + k, NewTextMetric(k));
  QzSetMetric(key, kPrefMetricTransitionsMoved, 1);
}
