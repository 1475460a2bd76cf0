// Brings a preference block into a state the rest of the program may trust:
// every number into its range, every stored folder to one that exists, the
// few forced and derived values, the version word. It runs on every block
// that is loaded and on the Preferences dialog's working copy (when the sheet
// opens, on Cancel, before a commit, after a page's reset and after an edit
// of the Internal page). Validation never
// fails: a bad value is replaced.
#pragma once

#include <cstdint>

struct AppPrefs;

// The block of factory values.
const AppPrefs& AppPrefs_Defaults();

// Validates `block` in place; a second call changes nothing.
void AppPrefs_Validate(AppPrefs* block);

// One numeric range of the block: a field and the values it may hold. Every
// field a rule names lies inside [low, high] after validation; floats that
// are not finite take their default.
enum PrefRuleKind : uint8_t { kRuleI32, kRuleU32, kRuleI64, kRuleF32, kRuleF64 };
struct PrefRangeRule {
  const wchar_t* name;  // the preference's display name, or null
  int32_t metricId;
  uint32_t offset;      // byte offset in AppPrefs
  uint32_t size;        // 4 or 8, as the kind
  PrefRuleKind kind;
  double low;
  double high;
};
const PrefRangeRule* AppPrefs_RangeRules(int* count);
