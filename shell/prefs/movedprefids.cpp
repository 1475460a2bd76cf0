/*
 * Moves stored values from earlier ids to present ones, driven by one table. Each row is read as
 * its kind, written, and only then deleted at the earlier id, so a failed read or write leaves
 * that value for the next call. Rows do not depend on each other.
 */
#include "shell/prefs/movedprefids.h"

#include <cstdint>

#include "prefs/table/prefstable.h"
#include "skins/skincolours.h"

namespace {

constexpr int kTextCapacity = 260;

constexpr MovedPref kMoved[] = {
    {L"Draw Trackview Scrollbars from Bitmaps if Tavro Colors", 11700, kPrefMetricBarsFromBitmapsSkinned,
     MovedPrefKind::kNumber},
    {L"Draw Trackview Scrollbars from Bitmaps if Standard Colors", 11701, kPrefMetricBarsFromBitmapsStandard,
     MovedPrefKind::kNumber},
    {L"Use Tavro Color Scheme", 11378, kSkinMetricUseScheme, MovedPrefKind::kNumber},
    {L"Skins Filename", 11386, kSkinMetricSkinsFilename, MovedPrefKind::kText},
    {L"Skins File Section (Colors)", 11220, kSkinMetricColorsSection, MovedPrefKind::kText},
};

// The earlier value written under the preference's own id: false when none of
// its kind is stored there or the write failed.
bool CopyToOwnId(HQZMETRIC key, const MovedPref& pref) {
  if (pref.kind == MovedPrefKind::kNumber) {
    int32_t value = 0;
    // The bounds span all of int32, so no number is out of range here.
    if (QzGetMetricEx(key, pref.earlier, &value, 0, INT32_MIN, INT32_MAX) != S_OK) return false;
    return SUCCEEDED(QzSetMetric(key, pref.now, value));
  }
  wchar_t text[kTextCapacity] = {};
  if (QzGetMetricStringEx(key, pref.earlier, text, kTextCapacity, L"") != S_OK) return false;
  return SUCCEEDED(QzSetMetricString(key, pref.now, text));
}

}  // namespace

const MovedPref* MovedPrefs_Table() { return kMoved; }
int MovedPrefs_TableSize() { return static_cast<int>(sizeof(kMoved) / sizeof(kMoved[0])); }

void PrefIds_MoveStored(HQZMETRIC key) {
  if (!key) return;
  for (const MovedPref& pref : kMoved) {
    if (!QzDoesMetricExist(key, pref.earlier)) continue;
    // A value already at the present id short-circuits the copy and so is not overwritten. The
    // earlier value is kept only when the copy was tried and failed.
    if (QzDoesMetricExist(key, pref.now) || CopyToOwnId(key, pref)) QzDeleteMetric(key, pref.earlier);
  }
}
