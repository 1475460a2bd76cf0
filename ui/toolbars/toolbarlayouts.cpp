#include "ui/toolbars/toolbarlayouts.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "ui/toolbars/commandbuttons.h"

namespace {

constexpr int kLowestCommand = 256;
HQZMETRIC g_layoutStore = nullptr;

using E = QZTOOLBARLAYOUTENTRY;

const E kMain[] = {{CMD_FILE_NEW_QUICK}, {CMD_FILE_OPEN}, {CMD_FILE_SAVE}, {CMD_FILE_SAVE_AS}, {CMD_FILE_RENDER_AS}, {CMD_FILE_PROPERTIES}, {0},     {CMD_EDIT_CUT}, {CMD_EDIT_COPY}, {CMD_EDIT_PASTE},
                   {0},     {CMD_EDIT_UNDO}, {CMD_EDIT_REDO}, {0},     {CMD_OPTIONS_ENABLE_SNAPPING}, {CMD_OPTIONS_AUTO_CROSSFADE}, {CMD_OPTIONS_DO_AUTO_RIPPLE}, {CMD_OPTIONS_LOCK_ENVELOPES_TO_EVENTS}, {CMD_OPTIONS_IGNORE_EVENT_GROUPING}, {0},
                   {CMD_EDIT_TOOL_NORMAL}, {CMD_EDIT_TOOL_ENVELOPE}, {CMD_EDIT_TOOL_SELECTION}, {CMD_EDIT_TOOL_ZOOM}, {0},     {CMD_HELP_INTERACTIVE_TUTORIALS}, {0},     {CMD_HELP_WHATS_THIS}};
const E kTimeline[] = {{CMD_TRANSPORT_RECORD, 4},  {CMD_TRANSPORT_LOOP_PLAYBACK, 6}, {CMD_TRANSPORT_PLAY_FROM_START, 5}, {CMD_TRANSPORT_PLAY, 0}, {CMD_TRANSPORT_PAUSE, 3},  {CMD_TRANSPORT_STOP, 2},
                       {CMD_TRANSPORT_STEP_BACK, 7},  {CMD_TRANSPORT_STEP_FORWARD, 8}, {CMD_CURSOR_TO_LEFT_BY_FRAME, 9}, {CMD_CURSOR_TO_RIGHT_BY_FRAME, 10}, {CMD_TIMELINE_TOOLBAR_MORE, 1, CMD_TIMELINE_TOOLBAR_MORE, 1}};
const E kTrimmer[] = {{CMD_TRANSPORT_LOOP_PLAYBACK, 7},  {CMD_TRANSPORT_PLAY_FROM_START, 6},  {CMD_TRANSPORT_PLAY, 0},  {CMD_TRANSPORT_PAUSE, 5},  {CMD_TRANSPORT_STOP, 4},  {CMD_TRANSPORT_STEP_BACK, 13},
                      {CMD_TRANSPORT_STEP_FORWARD, 14}, {CMD_CURSOR_TO_LEFT_BY_FRAME, 15}, {CMD_CURSOR_TO_RIGHT_BY_FRAME, 16}, {0, 8},      {CMD_EDIT_TRIMMER_OVERWRITE, 11}, {CMD_EDIT_TRIMMER_CUT_FROM_CURSOR, 8},
                      {CMD_EDIT_TRIMMER_CUT_TO_CURSOR, 10}, {CMD_EDIT_TRIMMER_FIT_TO_FILL, 12}, {CMD_TRIMMER_CREATE_SUBCLIP, 9},  {0, 17},     {CMD_TRACK_VIEW_SELECT_MARK_IN, 17}, {CMD_TRACK_VIEW_SELECT_MARK_OUT, 18},
                      {CMD_TRIMMER_INSERT_MARKER, 19}, {CMD_TRIMMER_INSERT_REGION, 20}, {CMD_TRIMMER_SAVE_MARKERS, 21}, {CMD_TRIMMER_TOOLBAR_MORE, 2, CMD_TRIMMER_TOOLBAR_MORE, 1}};
const E kKeyframes[] = {{CMD_KEYFRAME_SYNC_CURSOR}, {0}, {CMD_KEYFRAME_FIRST_KEYFRAME}, {CMD_KEYFRAME_PREVIOUS}, {CMD_KEYFRAME_NEXT}, {CMD_KEYFRAME_LAST_KEYFRAME}, {CMD_KEYFRAME_ADD}, {CMD_KEYFRAME_REMOVE}};
const E kPreview[] = {{CMD_TRANSPORT_RECORD, 4},  {CMD_TRANSPORT_LOOP_PLAYBACK, 6}, {CMD_TRANSPORT_PLAY_FROM_START, 5}, {CMD_TRANSPORT_PLAY, 0}, {CMD_TRANSPORT_PAUSE, 3},  {CMD_TRANSPORT_STOP, 2},
                      {CMD_TRANSPORT_STEP_BACK, 7},  {CMD_TRANSPORT_STEP_FORWARD, 8}, {CMD_CURSOR_TO_LEFT_BY_FRAME, 9}, {CMD_CURSOR_TO_RIGHT_BY_FRAME, 10}, {CMD_PREVIEW_TOOLBAR_MORE, 1, CMD_PREVIEW_TOOLBAR_MORE, 1}};

struct Default {
  const E* entries;
  int count;
  int32_t overflow;  // the overflow command of every entry of the bar
};

Default DefaultOf(int toolbar) {
  switch (toolbar) {
    case 101: return {kMain, static_cast<int>(std::size(kMain)), 0};
    case 102: return {kTimeline, static_cast<int>(std::size(kTimeline)), CMD_TIMELINE_TOOLBAR_MORE};
    case 103: return {kTrimmer, static_cast<int>(std::size(kTrimmer)), CMD_TRIMMER_TOOLBAR_MORE};
    case 104: return {kKeyframes, static_cast<int>(std::size(kKeyframes)), 0};
    case 105: return {kPreview, static_cast<int>(std::size(kPreview)), CMD_PREVIEW_TOOLBAR_MORE};
    default: return {nullptr, 0, 0};
  }
}

bool ToolbarLayoutsIsScriptCommand(int command) { return command >= kFirstScriptCommand && command <= kLastScriptCommand; }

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
    if (ToolbarLayoutsIsScriptCommand(entry.command)) {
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
    if (layout[i].command == 0) {
      QZTOOLBARBUTTONRECORD& r = records[written++];
      r = QZTOOLBARBUTTONRECORD{r.rect};
      r.hideLevel = static_cast<int16_t>(layout[i].hideLevel);
      r.style = BTNS_SEP;
      r.overflowCommand = layout[i].overflowCommand;
      continue;
    }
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

void Toolbar_SetLayoutStore(HQZMETRIC settings) { g_layoutStore = settings; }

HQZMETRIC Toolbar_LayoutStore() { return g_layoutStore; }
