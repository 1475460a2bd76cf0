/*
 * Splits one stored record of six numbers into six separate preferences, all or nothing. The
 * record is deleted only after every value is written, so a failed write leaves it intact.
 */
#include "shell/prefs/movedpancropprefs.h"

#include <cstdint>

#include "prefs/table/prefstable.h"

namespace {

struct EarlierPanCropOptions {
  int32_t optionBits;
  int32_t constraint;
  int32_t sectionBits;
  int32_t paneWidth;
  int32_t gridDivisions;
  int32_t tool;
};

// Paired by index with the values array in PanCropPrefs_MoveStored, so both lists must keep the
// same order.
constexpr int kMovedIds[] = {kPrefMetricPanCropOptionBits, kPrefMetricPanCropConstraint, kPrefMetricPanCropSectionBits,
                             kPrefMetricPanCropPaneWidth,  kPrefMetricPanCropGrid,       kPrefMetricPanCropTool};

bool AnyMovedIdStored(HQZMETRIC key) {
  for (int id : kMovedIds) {
    if (QzDoesMetricExist(key, id)) return true;
  }
  return false;
}

}  // namespace

void PanCropPrefs_MoveStored(HQZMETRIC key) {
  if (!key) return;
  EarlierPanCropOptions stored{};
  DWORD size = sizeof(stored);
  if (QzGetMetricBinary(key, kEarlierPanCropOptionsMetric, &stored, &size) != S_OK || size != sizeof(stored)) return;
  if (stored.paneWidth >= 0 && !AnyMovedIdStored(key)) {
    const int32_t values[] = {stored.optionBits, stored.constraint,    stored.sectionBits,
                              stored.paneWidth,  stored.gridDivisions, stored.tool};
    // If the third write fails, i is 2 and ids 0 and 1 are deleted again. Left behind, they would
    // make AnyMovedIdStored true next time and the record would be dropped.
    for (size_t i = 0; i < sizeof(kMovedIds) / sizeof(kMovedIds[0]); ++i) {
      if (SUCCEEDED(QzSetMetric(key, kMovedIds[i], values[i]))) continue;
      // The record stays for the next start, which finds none of the ids.
      for (size_t written = 0; written < i; ++written) QzDeleteMetric(key, kMovedIds[written]);
      return;
    }
  }
  QzDeleteMetric(key, kEarlierPanCropOptionsMetric);
}
