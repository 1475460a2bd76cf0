#include "shell/prefs/prefsstore.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "framework/appprefs.h"
#include "framework/crc32.h"
#include "kernel/vocabulary/results.h"
#include "prefs/validate/appprefsvalidate.h"
#include "prefs/table/prefstable.h"
#include "shell/app/shellprefs.h"
#include "skins/skincolours.h"
#include "shell/app/programstate.h"
#include "shell/prefs/movedpancropprefs.h"
#include "shell/prefs/movedprefids.h"
#include "shell/prefs/movedtransitionprefs.h"
#include "shell/prefs/prefsloadlog.h"
#include "shell/prefs/storedplacements.h"

namespace {

BYTE* FieldOf(AppPrefs* block, const PrefRow& row) { return reinterpret_cast<BYTE*>(block) + row.offset; }
const BYTE* FieldOf(const AppPrefs* block, const PrefRow& row) {
  return reinterpret_cast<const BYTE*>(block) + row.offset;
}

uint16_t KindOf(const PrefRow& row) { return static_cast<uint16_t>(row.flags & PREF_F_KIND_MASK); }
bool InTable(const PrefRow& row) {
  return row.size > 0 && row.metricId >= kFirstPrefMetric && row.metricId <= kLastPrefMetric &&
         !(row.flags & PREF_F_NOT_IN_LOOP);
}

void RestoreDefault(AppPrefs* block, const PrefRow& row) {
  memcpy(FieldOf(block, row), FieldOf(&AppPrefs_Defaults(), row), row.size);
}

// What became of a row's stored value.
enum class Loaded { kNotStored, kTaken, kRefused };

// The default, and a log line saying why.
Loaded Refuse(AppPrefs* block, const PrefRow& row, HRESULT why) {
  RestoreDefault(block, row);
  PrefsLoadLog_Refused(row, why);
  return Loaded::kRefused;
}

// A read that failed: a value that is not there leaves the default without a
// word, one of another type or length is refused.
Loaded Failed(AppPrefs* block, const PrefRow& row, HRESULT why) {
  return why == QZ_E_NOTFOUND ? Loaded::kNotStored : Refuse(block, row, why);
}

// A 32-bit value as its field's kind: booleans 0 or 1, floats finite. The
// ranges are the validation's, which runs on the whole block after the load.
Loaded Store32(AppPrefs* block, const PrefRow& row, uint32_t raw) {
  BYTE* field = FieldOf(block, row);
  if (KindOf(row) == PREF_BOOL) {
    const int32_t value = raw != 0 ? 1 : 0;
    memcpy(field, &value, 4);
    if (static_cast<uint32_t>(value) != raw) PrefsLoadLog_Replaced(row, reinterpret_cast<const BYTE*>(&raw), field);
    return Loaded::kTaken;
  }
  if (KindOf(row) == PREF_FLOAT) {
    float value;
    memcpy(&value, &raw, 4);
    if (!std::isfinite(value)) return Refuse(block, row, S_FALSE);
  }
  memcpy(field, &raw, 4);
  return Loaded::kTaken;
}

// An 8-byte value: doubles finite.
Loaded Store64(AppPrefs* block, const PrefRow& row, const BYTE* bytes) {
  if (KindOf(row) == PREF_DOUBLE || KindOf(row) == PREF_FLOAT) {
    double value;
    memcpy(&value, bytes, 8);
    if (!std::isfinite(value)) return Refuse(block, row, S_FALSE);
  }
  memcpy(FieldOf(block, row), bytes, 8);
  return Loaded::kTaken;
}

// A value not stored leaves the field as it is (the block starts as the
// defaults): each read below says so without a look of its own first.
Loaded LoadRow(HQZMETRIC key, AppPrefs* block, const PrefRow& row) {
  if (KindOf(row) == PREF_TEXT) {
    auto* text = reinterpret_cast<wchar_t*>(FieldOf(block, row));
    const int capacity = static_cast<int>(row.size / sizeof(wchar_t));
    const auto* fallback = reinterpret_cast<const wchar_t*>(FieldOf(&AppPrefs_Defaults(), row));
    // A text of another type or too long for its field is not this preference's.
    const HRESULT read = QzGetMetricStringEx(key, row.metricId, text, capacity, fallback);
    return read == S_OK ? Loaded::kTaken : Failed(block, row, read);
  }
  if (row.size == 4) {
    int32_t value = 0;
    const HRESULT read = QzGetMetricEx(key, row.metricId, &value, 0, INT32_MIN, INT32_MAX);
    return read == S_OK ? Store32(block, row, static_cast<uint32_t>(value)) : Failed(block, row, read);
  }
  BYTE stack[64];
  BYTE* buffer = row.size <= sizeof(stack) ? stack : static_cast<BYTE*>(App_AllocZeroed(row.size));
  if (!buffer) return Loaded::kNotStored;
  DWORD size = row.size;
  HRESULT read = QzGetMetricBinary(key, row.metricId, buffer, &size);
  if (read == S_OK && size != row.size) read = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  Loaded loaded = Loaded::kTaken;
  if (read != S_OK) {
    loaded = Failed(block, row, read);
  } else if (row.size == 8) {
    loaded = Store64(block, row, buffer);
  } else {
    memcpy(FieldOf(block, row), buffer, row.size);
  }
  if (buffer != stack) App_FreeZeroed(buffer);
  return loaded;
}

// After the validation: a line for each stored value it replaced.
void LogReplaced(const AppPrefs& stored, const AppPrefs& used, const std::vector<uint8_t>& taken) {
  const PrefRow* rows = AppPrefs_Table();
  for (int i = 0; i < AppPrefs_TableSize(); ++i) {
    if (!taken[static_cast<size_t>(i)]) continue;
    const BYTE* before = FieldOf(&stored, rows[i]);
    const BYTE* after = FieldOf(&used, rows[i]);
    if (memcmp(before, after, rows[i].size) != 0) PrefsLoadLog_Replaced(rows[i], before, after);
  }
}

void SaveRow(HQZMETRIC key, const AppPrefs* block, const PrefRow& row) {
  const BYTE* field = FieldOf(block, row);
  const bool same = memcmp(field, FieldOf(&AppPrefs_Defaults(), row), row.size) == 0;
  if (same && !(row.flags & PREF_F_ALWAYS)) {
    QzDeleteMetric(key, row.metricId);
    return;
  }
  if (KindOf(row) == PREF_TEXT) {
    // The field is written whole; a text without its terminator is cut to it.
    const int capacity = static_cast<int>(row.size / sizeof(wchar_t));
    std::wstring text(reinterpret_cast<const wchar_t*>(field), static_cast<size_t>(capacity));
    text.resize(wcsnlen(text.c_str(), static_cast<size_t>(capacity - 1)));
    QzSetMetricString(key, row.metricId, text.c_str());
  } else if (row.size == 4) {
    int32_t value;
    memcpy(&value, field, 4);
    QzSetMetric(key, row.metricId, value);
  } else {
    QzSetMetricBinary(key, row.metricId, field, row.size);
  }
}

UIColorEnvelopePart& StoredPartOf(bool custom) {
  return custom ? g_customColours.envelope : g_standardColours.envelope;
}
const UIColorEnvelopePart& DefaultPartOf(bool custom) {
  return custom ? SkinColors_CustomDefaults().envelope : SkinColors_StandardDefaults().envelope;
}
int ColourSetMetric(bool custom) { return custom ? kPrefMetricCustomColourSet : kPrefMetricStandardColourSet; }

}  // namespace

void ColourSets_LoadFrom(HQZMETRIC key) {
  for (bool custom : {false, true}) {
    UIColorEnvelopePart stored{};
    DWORD size = sizeof(stored);
    // A set of another length is not this version's: the defaults stay.
    if (key && QzGetMetricBinary(key, ColourSetMetric(custom), &stored, &size) == S_OK && size == sizeof(stored)) {
      StoredPartOf(custom) = stored;
    } else {
      StoredPartOf(custom) = DefaultPartOf(custom);
    }
  }
}

void ColourSets_SaveTo(HQZMETRIC key) {
  if (!key) return;
  for (bool custom : {true, false}) {
    const UIColorEnvelopePart& part = StoredPartOf(custom);
    if (memcmp(&part, &DefaultPartOf(custom), sizeof(part)) == 0) {
      QzDeleteMetric(key, ColourSetMetric(custom));
    } else {
      QzSetMetricBinary(key, ColourSetMetric(custom), &part, sizeof(part));
    }
  }
}

int AppPrefs_LoadFrom(HQZMETRIC key, AppPrefs* block, BOOL* reset) {
  if (!block) return 1;
  *block = AppPrefs_Defaults();
  block->startup.version = 0;
  const PrefRow* rows = AppPrefs_Table();
  const int count = AppPrefs_TableSize();
  // Which rows took a stored value, for the lines of the values the validation replaces.
  std::vector<uint8_t> taken(static_cast<size_t>(count), 0);
  if (key) {
    for (int i = 0; i < count; ++i) {
      if (InTable(rows[i])) taken[static_cast<size_t>(i)] = LoadRow(key, block, rows[i]) == Loaded::kTaken;
    }
  }
  const bool asked = reset && *reset;
  if (block->startup.resetOnStartup || asked || block->startup.version != kAppPrefsVersion) {
    if (reset) *reset = TRUE;
    block->startup.resetOnStartup = 0;
    for (int i = 0; i < count; ++i) {
      if (!(rows[i].flags & PREF_F_ALWAYS) && rows[i].size > 0) {
        RestoreDefault(block, rows[i]);
        taken[static_cast<size_t>(i)] = 0;
      }
    }
    block->startup.resetMarker = 1;
  }
  std::unique_ptr<AppPrefs> stored(new (std::nothrow) AppPrefs(*block));
  AppPrefs_Validate(block);
  if (stored) LogReplaced(*stored, *block, taken);

  // A run that ended without saving the block does not reopen its project.
  int32_t running = 0;
  if (key && QzGetMetricEx(key, kPrefMetricRunningMarker, &running, 0, INT32_MIN, INT32_MAX) == S_OK && running) {
    block->lastOpenProject[0] = L'\0';
  }
  block->startup.runningMarker = 1;
  if (key) QzSetMetric(key, kPrefMetricRunningMarker, 1);
  return 1;
}

uint32_t AppPrefs_Checksum(const AppPrefs& block) {
  const auto* first = reinterpret_cast<const uint8_t*>(&block.startup.resetOnStartup);
  const auto* end = reinterpret_cast<const uint8_t*>(&block.startup) + sizeof(block.startup);
  return Crc32_Update(0, first, static_cast<size_t>(end - first));
}

void ShellPrefs_LoadFrom(HQZMETRIC key, ShellPrefs* prefs) {
  *prefs = ShellPrefs{};
  if (!key) return;
  int32_t value = 0;
  if (QzGetMetricEx(key, kPrefMetricSoundEditorKind, &value, 0, INT32_MIN, INT32_MAX) == S_OK) prefs->soundEditorKind = value;
  if (QzGetMetricEx(key, kPrefMetricPassOnExceptions, &value, 0, 0, 1) == S_OK) prefs->passOnExceptions = value;
  if (QzGetMetricEx(key, kPrefMetricChecksum, &value, 0, INT32_MIN, INT32_MAX) == S_OK) {
    prefs->checksum = static_cast<uint32_t>(value);
  }
  if (FAILED(QzGetMetricStringEx(key, kPrefMetricImageEditor, prefs->imageEditor, 260, L""))) prefs->imageEditor[0] = L'\0';
  if (QzGetMetricEx(key, kPrefMetricStatusBarShown, &value, 0, 0, 1) == S_OK) prefs->statusBarShown = value;
  if (QzGetMetricEx(key, kPrefMetricDockAutoMinimize, &value, 0, 0, 1) == S_OK) prefs->dockAutoMinimize = value;
  if (QzGetMetricEx(key, kPrefMetricMinUsableWidth, &value, 0, 0, kMinUsableFrameSizeLimit) == S_OK) {
    prefs->minUsableWidth = value;
  }
  if (QzGetMetricEx(key, kPrefMetricMinUsableHeight, &value, 0, 0, kMinUsableFrameSizeLimit) == S_OK) {
    prefs->minUsableHeight = value;
  }
}

void ShellPrefs_SaveTo(HQZMETRIC key, const ShellPrefs& prefs) {
  if (!key) return;
  const ShellPrefs defaults;
  auto saveInt = [&](int id, int32_t value, int32_t fallback) {
    if (value == fallback) QzDeleteMetric(key, id);
    else QzSetMetric(key, id, value);
  };
  saveInt(kPrefMetricSoundEditorKind, prefs.soundEditorKind, defaults.soundEditorKind);
  saveInt(kPrefMetricPassOnExceptions, prefs.passOnExceptions, defaults.passOnExceptions);
  saveInt(kPrefMetricStatusBarShown, prefs.statusBarShown, defaults.statusBarShown);
  saveInt(kPrefMetricDockAutoMinimize, prefs.dockAutoMinimize, defaults.dockAutoMinimize);
  saveInt(kPrefMetricMinUsableWidth, prefs.minUsableWidth, defaults.minUsableWidth);
  saveInt(kPrefMetricMinUsableHeight, prefs.minUsableHeight, defaults.minUsableHeight);
  QzSetMetric(key, kPrefMetricChecksum, static_cast<int32_t>(prefs.checksum));  // always written
  if (prefs.imageEditor[0]) QzSetMetricString(key, kPrefMetricImageEditor, prefs.imageEditor);
  else QzDeleteMetric(key, kPrefMetricImageEditor);
}

int AppPrefs_SaveTo(HQZMETRIC key, AppPrefs* block) {
  if (!block || !key) return 1;
  block->startup.runningMarker = 0;
  const PrefRow* rows = AppPrefs_Table();
  const int count = AppPrefs_TableSize();
  for (int i = 0; i < count; ++i) {
    if (InTable(rows[i])) SaveRow(key, block, rows[i]);
  }
  QzSetMetric(key, kPrefMetricRunningMarker, 0);
  return 1;
}

int AppPrefs_LoadAndForget(HQZMETRIC key, AppPrefs* block, BOOL* reset) {
  BOOL wasReset = reset ? *reset : FALSE;
  const int result = AppPrefs_LoadFrom(key, block, &wasReset);
  if (reset) *reset = wasReset;
  // A reset gives the colour sets their defaults and every window comes
  // back at its first-run place.
  ColourSets_LoadFrom(wasReset ? nullptr : key);
  if (wasReset) Prefs_DeleteStoredPlacements(key);
  return result;
}

int AppPrefs_SaveAll(HQZMETRIC key, AppPrefs* block) {
  const int result = AppPrefs_SaveTo(key, block);
  ColourSets_SaveTo(key);
  return result;
}

int AppPrefs_Load(AppPrefs* block, BOOL* reset) {
  // First: the skin's move below looks for the scheme switch at its own id.
  PrefIds_MoveStored(g_appState.applicationKey);
  // Before the block reads the group rows' ids, which held the skin's settings once.
  SkinColourPrefs_MoveStored(g_appState.applicationKey);
  // Before the block reads the transitions' ids, which an earlier version did not use.
  TransitionPrefs_MoveStored(g_appState.applicationKey);
  // Before the block reads the pan/crop window's ids, which held one record once.
  PanCropPrefs_MoveStored(g_appState.applicationKey);
  const int result = AppPrefs_LoadAndForget(g_appState.applicationKey, block, reset);
  ShellPrefs_LoadFrom(g_appState.applicationKey, &g_shellPrefs);
  return result;
}

int AppPrefs_Save(AppPrefs* block) {
  const int result = AppPrefs_SaveAll(g_appState.applicationKey, block);
  if (block) g_shellPrefs.checksum = AppPrefs_Checksum(*block);
  // The stored kind follows the one the validation found for "Sound Editor".
  if (block) g_shellPrefs.soundEditorKind = block->startup.audioEditorKind;
  ShellPrefs_SaveTo(g_appState.applicationKey, g_shellPrefs);
  return result;
}

HRESULT AppPrefs_ApplyColourSet() {
  SkinColourPrefs prefs;
  SkinColourPrefs_Load(g_appState.applicationKey, &prefs);
  // Windows' high-contrast mode keeps the system's colours.
  HIGHCONTRASTW contrast{sizeof(contrast)};
  if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) && (contrast.dwFlags & HCF_HIGHCONTRASTON)) {
    prefs.useScheme = FALSE;
  }
  if (App_HasFlag(APPF_COLORS_GIVEN)) prefs.useScheme = App_HasFlag(APPF_COLORS_NONZERO);
  if (App_HasFlag(APPF_NO_WINDOW)) {
    g_skinColourPrefs = prefs;
    SkinColors_SelectState(Skin_IsSchemeOn(), kColourStateToLive);
    return S_OK;
  }
  return SkinColors_Apply(prefs, SkinColors_ErrorLog());
}
