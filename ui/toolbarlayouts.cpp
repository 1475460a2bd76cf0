#include "ui/toolbarlayouts.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "ui/commandbuttons.h"

namespace {

constexpr int kLowestCommand = 256;

using E = QZTOOLBARLAYOUTENTRY;

const E kMain[] = {{32155}, {32130}, {32132}, {32133}, {32134}, {32141}, {0},     {32162}, {32163}, {32164},
                   {0},     {32159}, {32160}, {0},     {32309}, {32174}, {32550}, {32176}, {32177}, {0},
                   {32178}, {32179}, {32180}, {32181}, {0},     {33228}, {0},     {32651}};
const E kTimeline[] = {{31010, 4},  {31015, 6}, {31008, 5}, {31001, 0}, {31003, 3},  {31002, 2},
                       {31005, 7},  {31006, 8}, {30102, 9}, {30106, 10}, {33299, 1, 33299, 1}};
const E kTrimmer[] = {{31015, 7},  {31008, 6},  {31001, 0},  {31003, 5},  {31002, 4},  {31005, 13},
                      {31006, 14}, {30102, 15}, {30106, 16}, {0, 8},      {32730, 11}, {32744, 8},
                      {32745, 10}, {32746, 12}, {33064, 9},  {0, 17},     {30001, 17}, {30002, 18},
                      {33051, 19}, {33052, 20}, {33053, 21}, {33404, 2, 33404, 1}};
const E kKeyframes[] = {{32722}, {0}, {32723}, {32724}, {32725}, {32726}, {32727}, {32728}};
const E kPreview[] = {{31010, 4},  {31015, 6}, {31008, 5}, {31001, 0}, {31003, 3},  {31002, 2},
                      {31005, 7},  {31006, 8}, {30102, 9}, {30106, 10}, {33412, 1, 33412, 1}};

struct Default {
  const E* entries;
  int count;
  int32_t overflow;  // the overflow command of every entry of the bar
};

Default DefaultOf(int toolbar) {
  switch (toolbar) {
    case 101: return {kMain, static_cast<int>(std::size(kMain)), 0};
    case 102: return {kTimeline, static_cast<int>(std::size(kTimeline)), 33299};
    case 103: return {kTrimmer, static_cast<int>(std::size(kTrimmer)), 33404};
    case 104: return {kKeyframes, static_cast<int>(std::size(kKeyframes)), 0};
    case 105: return {kPreview, static_cast<int>(std::size(kPreview)), 33412};
    default: return {nullptr, 0, 0};
  }
}

bool IsScriptCommand(int command) { return command >= kFirstScriptCommand && command <= kLastScriptCommand; }

// The stored form passes: no command from 1 to 255 and none twice.
bool Acceptable(const std::vector<E>& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const int32_t c = entries[i].command;
    if (c != 0 && c < kLowestCommand) return false;
    if (c == 0) continue;
    for (size_t j = i + 1; j < entries.size(); ++j)
      if (entries[j].command == c) return false;
  }
  return true;
}

}  // namespace

int Toolbar_GetDefaultLayout(int toolbar, QZTOOLBARLAYOUTENTRY* entries, int capacity) {
  const Default d = DefaultOf(toolbar);
  for (int i = 0; entries && i < std::min(capacity, d.count); ++i) {
    entries[i] = d.entries[i];
    // Bracketed entries of the strip bars carry the bar's overflow command; the rest have none.
    if (d.overflow && d.entries[i].hideLevel) entries[i].overflowCommand = d.overflow;
  }
  return d.count;
}

BOOL Toolbar_IsDefaultLayout(int toolbar, const QZTOOLBARLAYOUTENTRY* entries, int count) {
  const Default d = DefaultOf(toolbar);
  if (!d.entries) return count == 0;
  if (count != d.count || !entries) return FALSE;
  for (int i = 0; i < count; ++i)
    if (entries[i].command != d.entries[i].command || entries[i].hideLevel != d.entries[i].hideLevel) return FALSE;
  return TRUE;
}

int Toolbar_LoadLayout(HQZMETRIC settings, int toolbar, QZTOOLBARLAYOUTENTRY* entries, int capacity) {
  if (!entries || capacity <= 0) return 0;
  int count = std::min(Toolbar_GetDefaultLayout(toolbar, entries, capacity), capacity);
  const int metric = toolbar + kToolbarLayoutMetricBase;
  if (settings && QzDoesMetricExist(settings, metric)) {
    std::vector<E> stored(capacity);
    DWORD size = static_cast<DWORD>(capacity * sizeof(E));
    if (SUCCEEDED(QzGetMetricBinary(settings, metric, stored.data(), &size)) && size >= sizeof(E)) {
      stored.resize(size / sizeof(E));
      if (Acceptable(stored)) {
        std::copy(stored.begin(), stored.end(), entries);
        count = static_cast<int>(stored.size());
      }
    }
  }
  // Script commands are stored by the id they had; the scripting host knows their current one.
  IScriptCommandSource& scripts = CommandButtons_ScriptSource();
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    E entry = entries[i];
    if (IsScriptCommand(entry.command)) {
      int current = 0;
      if (!scripts.MapStoredId(entry.command, &current)) continue;
      entry.command = current;
    }
    entries[kept++] = entry;
  }
  return kept;
}

HRESULT Toolbar_SaveLayout(HQZMETRIC settings, int toolbar, const QZTOOLBARLAYOUTENTRY* entries, int count) {
  if (!settings || count < 0 || count > kMaxLayoutEntries) return E_INVALIDARG;
  const int metric = toolbar + kToolbarLayoutMetricBase;
  if (!entries || count == 0 || Toolbar_IsDefaultLayout(toolbar, entries, count)) {
    if (!QzDoesMetricExist(settings, metric)) return S_OK;
    return QzDeleteMetric(settings, metric);
  }
  return QzSetMetricBinary(settings, metric, entries, static_cast<DWORD>(count * sizeof(E)));
}

int Toolbar_ReadButtons(HWND toolbar, QZTOOLBARLAYOUTENTRY* entries, int capacity) {
  if (!toolbar) return 0;
  const int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; entries && i < std::min(count, capacity); ++i) {
    TBBUTTON b{};
    SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
    entries[i] = E{(b.fsStyle & BTNS_SEP) ? 0 : b.idCommand, 0, 0, 0};
  }
  return count;
}

void Toolbar_SetButtons(HWND toolbar, const QZTOOLBARLAYOUTENTRY* entries, int count) {
  if (!toolbar) return;
  while (SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0) > 0)
    if (!SendMessageW(toolbar, TB_DELETEBUTTON, 0, 0)) break;
  std::vector<TBBUTTON> buttons;
  for (int i = 0; entries && i < std::min(count, kMaxLayoutEntries); ++i) {
    if (entries[i].command == 0) {
      TBBUTTON separator{};
      separator.fsStyle = BTNS_SEP;
      buttons.push_back(separator);
    } else if (const TBBUTTON* b = Command_FindButton(entries[i].command)) {
      buttons.push_back(*b);
    }
  }
  if (!buttons.empty())
    SendMessageW(toolbar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
}

int Toolbar_BuildButtons(HQZMETRIC settings, int toolbar, QZTOOLBARBUTTONRECORD* records, int capacity) {
  if (!records || capacity <= 0) return 0;
  E layout[kMaxLayoutEntries];
  const int count = Toolbar_LoadLayout(settings, toolbar, layout, kMaxLayoutEntries);
  int written = 0;
  for (int i = 0; i < count && written < capacity; ++i) {
    const TBBUTTON* b = Command_FindButton(layout[i].command);
    if (!b) continue;
    QZTOOLBARBUTTONRECORD& r = records[written++];
    r.image = static_cast<int16_t>(b->iBitmap);
    r.hideLevel = static_cast<int16_t>(layout[i].hideLevel);
    r.command = layout[i].command;
    r.state = b->fsState;
    r.style = b->fsStyle;
    r.reserved[0] = r.reserved[1] = 0;
    r.overflowCommand = layout[i].overflowCommand;
    r.overflowFlag = layout[i].overflowFlag;
  }
  return written;
}
