/*
 * Compares two preference blocks field by field and returns the groups that differ as a bit mask.
 * A table ties each watched field's offset and size to its group, so watching another preference
 * takes one more row. Fields without a row go unnoticed here.
 */
#include "prefs/prefchanges.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <utility>

#include "framework/appprefs.h"

namespace {

enum class Compare { kBytes, kTextIgnoringCase };

struct GroupField {
  uint32_t group;
  uint32_t offset;
  uint32_t size;
  Compare compare;
};

// Expands to two initialisers, offset and size, so one use fills both members of a GroupField row.
// The declval sits inside sizeof and is not evaluated.
#define FIELD(member) \
  static_cast<uint32_t>(offsetof(AppPrefs, member)), static_cast<uint32_t>(sizeof(std::declval<AppPrefs&>().member))

// Each preference of a group; a group changed when any of its rows differs.
const GroupField kGroupFields[] = {
    {kPrefChangeSkin, FIELD(startup.skinId), Compare::kBytes},
    {kPrefChangeExternalApps, FIELD(startup.soundEditor), Compare::kTextIgnoringCase},
    {kPrefChangePreviewMemory, FIELD(video.maxVideoRamBufferMiB), Compare::kBytes},
    {kPrefChangeTrimmerHistory, FIELD(general.trimmerHistoryFileFirst), Compare::kBytes},
    {kPrefChangeRecentFiles, FIELD(startup.maxRecentFiles), Compare::kBytes},
    {kPrefChangeRecentFiles, FIELD(general.enableRecentFilesMenu), Compare::kBytes},
    {kPrefChangeRecentFiles, FIELD(general.showFullPathsForRecentFiles), Compare::kBytes},
    {kPrefChangeBypassedEffects, FIELD(engine.trackGraphSwitchOff), Compare::kBytes},
    {kPrefChangeMeters, FIELD(engine.vuMeterType), Compare::kBytes},
    {kPrefChangeMeters, FIELD(engine.rmsVuMeterMode), Compare::kBytes},
    {kPrefChangeMetronomeClicks, FIELD(metronomeClicks), Compare::kBytes},
    {kPrefChangeTrackListSizes, FIELD(groupHeaderDesiredHeight), Compare::kBytes},
    {kPrefChangeTrackListSizes, FIELD(groupLaneWidth), Compare::kBytes},
};

#undef FIELD

bool Differs(const AppPrefs& a, const AppPrefs& b, const GroupField& field) {
  const auto* left = reinterpret_cast<const unsigned char*>(&a) + field.offset;
  const auto* right = reinterpret_cast<const unsigned char*>(&b) + field.offset;
  if (field.compare == Compare::kBytes) return memcmp(left, right, field.size) != 0;
  // A text field: compared up to its end, without case.
  const size_t length = field.size / sizeof(wchar_t);
  // One element longer than the most that is copied, and zeroed, so a field filled to its last
  // character still ends in a terminator. Characters after a text's end do not count as a
  // difference.
  wchar_t first[MAX_PATH + 1] = {}, second[MAX_PATH + 1] = {};
  const size_t kept = length < MAX_PATH ? length : MAX_PATH;
  memcpy(first, left, kept * sizeof(wchar_t));
  memcpy(second, right, kept * sizeof(wchar_t));
  return CompareStringOrdinal(first, -1, second, -1, TRUE) != CSTR_EQUAL;
}

}  // namespace

uint32_t PrefChanges_Between(const AppPrefs& live, const AppPrefs& next) {
  uint32_t groups = 0;
  for (const GroupField& field : kGroupFields) {
    // Once a group's bit is set its other rows are skipped. A changed skin and meter type give 1 |
    // 64 = 65.
    if (!(groups & field.group) && Differs(live, next, field)) groups |= field.group;
  }
  return groups;
}
