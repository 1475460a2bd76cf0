// The Edit Details layouts: the built-in ones of every view, and the user's
// saved ones in the settings store (14 slots per view, each a name and a
// binary value of sort kind, direction and the columns' kinds and widths).
#include <cwchar>
#include <cwctype>

#include "timeline/edit/details/editdetailswindow.h"

// Supplies column layouts to the Edit Details window by view and index, and loads and stores the
// preferences that remember the chosen view and layouts. An index counts a view's built-in layouts
// first and its saved slots after them, so loading, saving and deleting all depend on the built-in
// count. Saved slots of a view are kept without gaps: the first empty name ends the list, and a
// removal closes the hole. A saved record holds only kinds and widths; the column flags come from
// the view's first built-in layout, which also decides which kinds are accepted.
EditDetailsPrefs g_editDetailsPrefs;

namespace {

constexpr wchar_t kAllFields[] = L"All Fields";
constexpr wchar_t kActiveTakes[] = L"Active Takes";
constexpr wchar_t kNamesKey[] = L"EditDetailsLayoutNames";
constexpr wchar_t kColumnsKey[] = L"EditDetailsLayouts";
constexpr DWORD kLayoutHeaderBytes = 8;
constexpr DWORD kLayoutMaxBytes = kLayoutHeaderBytes + 4 * kColumnKindCount;  // 324

// The part of an EditDetailsColumn that a built-in layout sets; the remaining fields start at zero
// when it is expanded.
struct ColumnSpec {
  uint16_t kind;
  uint16_t width;
  uint16_t flags;
};

struct BuiltIn {
  int view;
  const wchar_t* name;
  const ColumnSpec* columns;
  int count;
  int sortKind;
};

// T and C both contain the bit of E (0x4001 and 0x7003 include 0x4000), so a test of that bit
// alone covers text and check box columns too.
constexpr uint16_t E = kEditDetailsColumnInPlace, T = kEditDetailsColumnText, C = kEditDetailsColumnCheck;

constexpr ColumnSpec kNoColumns[] = {{kColNone, 192, 0}};
// As the first layout of the event views, this is also the list of kinds a saved event layout may
// contain. A kind dropped here makes the saved layouts that use it invalid on their next load.
constexpr ColumnSpec kEventAll[] = {
    {kColTrack, 64, E},         {kColStart, 96, E},         {kColEnd, 96, E},          {kColLength, 96, E},
    {kColTakeCount, 144, 0},    {kColActiveTakeName, 192, T}, {kColTakeStart, 120, E}, {kColTimecodeIn, 144, E},
    {kColTimecodeOut, 144, E},  {kColFilePath, 192, T},     {kColTapeName, 144, T},    {kColSelect, 96, C},
    {kColMute, 96, C},          {kColLoop, 72, C},          {kColLock, 88, C},         {kColNormalize, 96, C},
    {kColSnapOffset, 136, E}};
// Each kind here also occurs in kEventAll; otherwise a copy saved by the user would be rejected on
// load.
constexpr ColumnSpec kEventTakes[] = {
    {kColTrack, 56, E},        {kColStart, 96, E},        {kColEnd, 96, E},          {kColLength, 96, E},
    {kColActiveTakeName, 192, T}, {kColTakeStart, 96, E}, {kColTimecodeIn, 112, E}, {kColTimecodeOut, 112, E},
    {kColFilePath, 192, T}};
constexpr ColumnSpec kMarkerAll[] = {{kColPosition, 96, E}, {kColName, 192, T}};
constexpr ColumnSpec kRegionAll[] = {
    {kColRegionStart, 96, E}, {kColMarkerEnd, 96, E}, {kColMarkerLength, 96, E}, {kColName, 192, T}};
constexpr ColumnSpec kCommandAll[] = {
    {kColPosition, 96, E}, {kColCommand, 192, T}, {kColParameter, 192, T}, {kColComment, 192, T}};
constexpr ColumnSpec kCdAll[] = {
    {kColCdTrack, 64, E},   {kColCdIndex, 64, E},    {kColPosition, 96, E},     {kColMarkerEnd, 96, E},
    {kColMarkerLength, 96, E}, {kColCdName, 192, T}, {kColCdProtect, 56, C},    {kColCdEmphasis, 144, C},
    {kColIsrc, 192, T}};

// Takes the array by reference so that its length is deduced and the table below follows when
// columns are added.
template <size_t N>
constexpr int Count(const ColumnSpec (&)[N]) {
  return static_cast<int>(N);
}

// Order matters within a view: the first entry is the model for checking saved layouts, and the
// position is the layout index. Saved indices start after these entries, so adding one for a view
// shifts the meaning of indices already stored in the preferences.
constexpr BuiltIn kBuiltIns[] = {
    {kDetailsViewNone, kAllFields, kNoColumns, Count(kNoColumns), kColNone},
    {kDetailsViewEvents, kAllFields, kEventAll, Count(kEventAll), kColTrack},
    {kDetailsViewEvents, kActiveTakes, kEventTakes, Count(kEventTakes), kColTrack},
    {kDetailsViewSelectedEvents, kAllFields, kEventAll, Count(kEventAll), kColNone},
    {kDetailsViewMarkers, kAllFields, kMarkerAll, Count(kMarkerAll), kColPosition},
    {kDetailsViewRegions, kAllFields, kRegionAll, Count(kRegionAll), kColRegionStart},
    {kDetailsViewCommands, kAllFields, kCommandAll, Count(kCommandAll), kColPosition},
    {kDetailsViewKeyframes, kAllFields, kMarkerAll, Count(kMarkerAll), kColPosition},
    {kDetailsViewCdTracks, kAllFields, kCdAll, Count(kCdAll), kColPosition},
};

// Counts only the entries of the view, so index 1 for kDetailsViewEvents gives Active Takes. A
// negative or too large index matches nothing and gives null.
const BuiltIn* FindBuiltIn(int view, int index) {
  int seen = 0;
  for (const BuiltIn& b : kBuiltIns) {
    if (b.view != view) continue;
    if (seen++ == index) return &b;
  }
  return nullptr;
}

// The two sub-keys of the store: the slots' names and their column values.
struct LayoutStore {
  HQZMETRIC names = nullptr;
  HQZMETRIC columns = nullptr;
  // A sub-key that fails to open is left null, and the destructor closes whichever one did open.
  // Callers must check ok() before they read or change slots.
  explicit LayoutStore(HQZMETRIC settings) {
    if (!settings) return;
    if (FAILED(QzMetric_OpenSubKey(settings, kNamesKey, &names))) names = nullptr;
    if (FAILED(QzMetric_OpenSubKey(settings, kColumnsKey, &columns))) columns = nullptr;
  }
  ~LayoutStore() {
    if (names) QzMetric_Close(names);
    if (columns) QzMetric_Close(columns);
  }
  bool ok() const { return names && columns; }
  // An empty result stands for a missing name, a failed read and a closed store alike; callers
  // take it as the end of the used slots.
  std::wstring Name(int view, int slot) const {
    wchar_t text[kEditDetailsLayoutNameMax + 1] = {};
    if (!ok() || FAILED(QzGetMetricStringEx(names, EditDetails_SlotId(view, slot), text, kEditDetailsLayoutNameMax + 1,
                                            L""))) {
      return std::wstring();
    }
    return text;
  }
  void Remove(int view, int slot) const {
    QzDeleteMetric(names, EditDetails_SlotId(view, slot));
    QzDeleteMetric(columns, EditDetails_SlotId(view, slot));
  }
  // Removes the slot and moves every later slot of the view down one place.
  void RemoveAndClose(int view, int slot) const {
    // With slots 0 to 3 in use and slot 1 removed, slot 2 is copied to 1 and 3 to 2; the loop then
    // meets an empty name, and the leftover slot 3 is deleted below.
    for (int s = slot; s + 1 < kEditDetailsSavedSlots; ++s) {
      const std::wstring next = Name(view, s + 1);
      if (next.empty()) break;
      uint8_t data[kLayoutMaxBytes] = {};
      DWORD size = sizeof(data);
      QzSetMetricString(names, EditDetails_SlotId(view, s), next.c_str());
      if (SUCCEEDED(QzGetMetricBinary(columns, EditDetails_SlotId(view, s + 1), data, &size))) {
        QzSetMetricBinary(columns, EditDetails_SlotId(view, s), data, size);
      } else {
        // The moved name must not pick up the columns of the layout that held this slot before.
        QzDeleteMetric(columns, EditDetails_SlotId(view, s));
      }
      // Follows the last slot copied from, which is now a duplicate and the one to delete.
      slot = s + 1;
    }
    Remove(view, slot);
  }
};

// Values are stored low byte first. The top byte is widened to unsigned before the shift so that
// it cannot run into the sign bit of an int.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void WriteU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void WriteU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Null text gives an empty name. The length is cut before the spaces are trimmed, so leading
// spaces count towards the limit.
std::wstring Trimmed(const wchar_t* text) {
  std::wstring s = text ? text : L"";
  if (s.size() > kEditDetailsLayoutNameMax) s.resize(kEditDetailsLayoutNameMax);
  size_t first = 0, last = s.size();
  while (first < last && iswspace(s[first])) ++first;
  while (last > first && iswspace(s[last - 1])) --last;
  return s.substr(first, last - first);
}

// Ignores letter case, so "all fields" is taken as built-in as well.
bool IsBuiltInName(int view, const std::wstring& name) {
  for (int i = 0; const BuiltIn* b = FindBuiltIn(view, i); ++i) {
    if (lstrcmpiW(b->name, name.c_str()) == 0) return true;
  }
  return false;
}

}  // namespace

int EditDetails_BuiltInCount(int view) {
  int n = 0;
  for (const BuiltIn& b : kBuiltIns) n += b.view == view;
  return n;
}

// Leaves the layout untouched when the index does not exist; otherwise replaces all its columns.
bool EditDetails_BuiltInLayout(int view, int index, EditDetailsLayout* layout) {
  const BuiltIn* b = FindBuiltIn(view, index);
  if (!b) return false;
  layout->name = b->name;
  layout->columns.clear();
  for (int i = 0; i < b->count; ++i) {
    EditDetailsColumn c{};
    c.kind = b->columns[i].kind;
    c.width = b->columns[i].width;
    c.flags = b->columns[i].flags;
    layout->columns.push_back(c);
  }
  layout->sortKind = b->sortKind;
  layout->ascending = true;
  return true;
}

// The events view has two built-in layouts, so index 3 there means saved slot 1. The output is
// written only on success.
bool EditDetails_LoadLayout(HQZMETRIC settings, int view, int index, EditDetailsLayout* layout) {
  const int builtIns = EditDetails_BuiltInCount(view);
  if (index >= 0 && index < builtIns) return EditDetails_BuiltInLayout(view, index, layout);
  const int slot = index - builtIns;
  if (index < 0 || slot >= kEditDetailsSavedSlots || view <= kDetailsViewNone || view >= kDetailsViewCount) return false;
  LayoutStore store(settings);
  if (!store.ok()) return false;
  const std::wstring name = store.Name(view, slot);
  if (name.empty()) return false;
  uint8_t data[kLayoutMaxBytes] = {};
  DWORD size = sizeof(data);
  EditDetailsLayout first;
  // The view's first built-in layout is the model: it limits the kinds allowed and supplies the
  // flags that the record does not hold.
  EditDetails_BuiltInLayout(view, 0, &first);
  EditDetailsLayout read;
  read.name = name;
  // A record is 8 header bytes plus 4 for each column: 24 bytes give 4 columns, while 26 are
  // refused. The minimum is tested first because the unsigned subtraction would wrap on a shorter
  // record.
  bool valid = SUCCEEDED(QzGetMetricBinary(store.columns, EditDetails_SlotId(view, slot), data, &size)) &&
               size >= kLayoutHeaderBytes && (size - kLayoutHeaderBytes) % 4 == 0;
  if (valid) {
    read.sortKind = static_cast<int>(ReadU32(data));
    read.ascending = ReadU32(data + 4) != 0;
    const int count = static_cast<int>((size - kLayoutHeaderBytes) / 4);
    // Sort kind 0 means unsorted and needs no column; any other kind has to appear among the
    // columns read.
    bool sortFound = read.sortKind == 0;
    for (int i = 0; i < count && valid; ++i) {
      const uint16_t kind = ReadU16(data + kLayoutHeaderBytes + 4 * i);
      const uint16_t width = ReadU16(data + kLayoutHeaderBytes + 4 * i + 2);
      const EditDetailsColumn* model = nullptr;
      for (const EditDetailsColumn& c : first.columns) {
        if (c.kind == kind) model = &c;
      }
      for (const EditDetailsColumn& c : read.columns) {
        if (c.kind == kind) valid = false;  // twice
      }
      if (!model) valid = false;
      if (!valid) break;
      EditDetailsColumn c{};
      c.kind = kind;
      c.width = width;
      c.flags = model->flags;
      read.columns.push_back(c);
      if (static_cast<int>(kind) == read.sortKind) sortFound = true;
    }
    if (read.columns.size() > first.columns.size() || !sortFound) valid = false;
  }
  if (!valid) {
    // A broken record is deleted, not just skipped. Later slots move down, so afterwards the same
    // index names the next saved layout, if there is one.
    store.RemoveAndClose(view, slot);
    return false;
  }
  *layout = read;
  return true;
}

std::vector<std::wstring> EditDetails_SavedLayoutNames(HQZMETRIC settings, int view) {
  std::vector<std::wstring> names;
  if (view <= kDetailsViewNone || view >= kDetailsViewCount) return names;
  LayoutStore store(settings);
  if (!store.ok()) return names;
  for (int slot = 0; slot < kEditDetailsSavedSlots; ++slot) {
    std::wstring name = store.Name(view, slot);
    // Stopping at the first gap keeps each name's position equal to its slot, so adding the
    // built-in count gives the layout index.
    if (name.empty()) break;
    names.push_back(name);
  }
  return names;
}

// S_FALSE means nothing was saved: an empty name, no view, no store or no free slot. Names of
// built-in layouts are refused with E_ACCESSDENIED.
HRESULT EditDetails_SaveLayout(EditDetailsWindow* w, const wchar_t* text) {
  if (!w) return E_POINTER;
  const std::wstring name = Trimmed(text);
  if (name.empty() || w->view <= kDetailsViewNone) return S_FALSE;
  if (IsBuiltInName(w->view, name)) return E_ACCESSDENIED;
  LayoutStore store(w->settings);
  if (!store.ok()) return S_FALSE;
  int slot = -1;
  // Takes the slot already holding this name, ignoring case, or else the first empty one. As used
  // slots have no gaps, no match can follow an empty slot.
  for (int s = 0; s < kEditDetailsSavedSlots && slot < 0; ++s) {
    const std::wstring held = store.Name(w->view, s);
    if (held.empty() || lstrcmpiW(held.c_str(), name.c_str()) == 0) slot = s;
  }
  if (slot < 0) return S_FALSE;
  uint8_t data[kLayoutMaxBytes] = {};
  WriteU32(data, static_cast<uint32_t>(w->layout.sortKind));
  WriteU32(data + 4, w->layout.ascending ? 1 : 0);
  DWORD size = kLayoutHeaderBytes;
  for (const EditDetailsColumn& c : w->layout.columns) {
    // Columns of zero width are left out, and the size test keeps the writes inside the buffer.
    if (c.width == 0 || size + 4 > kLayoutMaxBytes) continue;
    WriteU16(data + size, c.kind);
    WriteU16(data + size + 2, c.width);
    size += 4;
  }
  HRESULT hr = QzSetMetricString(store.names, EditDetails_SlotId(w->view, slot), name.c_str());
  if (SUCCEEDED(hr)) hr = QzSetMetricBinary(store.columns, EditDetails_SlotId(w->view, slot), data, size);
  if (FAILED(hr)) return hr;
  // The window and the preferences switch to the saved layout only after both writes succeeded.
  w->layout.name = name;
  w->layoutIndex = EditDetails_BuiltInCount(w->view) + slot;
  g_editDetailsPrefs.layouts[w->view] = w->layoutIndex;
  return S_OK;
}

// Changes only the store: the window's layout, its index and the preferences keep their values
// even though later slots move down.
HRESULT EditDetails_DeleteLayout(EditDetailsWindow* w, const wchar_t* text) {
  if (!w) return E_POINTER;
  const std::wstring name = Trimmed(text);
  if (name.empty() || w->view <= kDetailsViewNone) return S_FALSE;
  if (IsBuiltInName(w->view, name)) return E_ACCESSDENIED;
  LayoutStore store(w->settings);
  if (!store.ok()) return S_FALSE;
  for (int s = 0; s < kEditDetailsSavedSlots; ++s) {
    const std::wstring held = store.Name(w->view, s);
    if (held.empty()) break;
    if (held == name) {
      store.RemoveAndClose(w->view, s);
      return S_OK;
    }
  }
  return S_FALSE;
}

// A value that cannot be read keeps its present setting, except the skip-video one, which falls
// back to off.
void EditDetailsPrefs_Load(HQZMETRIC key) {
  if (!key) return;
  int32_t view = kDetailsViewEvents;
  if (SUCCEEDED(QzGetMetricEx(key, kEditDetailsMetricView, &view, kDetailsViewEvents, INT32_MIN, INT32_MAX))) {
    g_editDetailsPrefs.view = view;
  }
  int32_t layouts[kEditDetailsPrefLayouts] = {};
  DWORD size = sizeof(layouts);
  // Read into a local array first and accepted only at the exact size, so a shorter record cannot
  // leave the preferences half replaced.
  if (SUCCEEDED(QzGetMetricBinary(key, kEditDetailsMetricLayouts, layouts, &size)) && size == sizeof(layouts)) {
    memcpy(g_editDetailsPrefs.layouts, layouts, sizeof(layouts));
  }
  g_editDetailsPrefs.skipVideoTracks = QzGetMetric(key, kEditDetailsMetricSkipVideo, 0) != 0;
}

void EditDetailsPrefs_Store(HQZMETRIC key) {
  if (!key) return;
  QzSetMetric(key, kEditDetailsMetricView, g_editDetailsPrefs.view);
  QzSetMetricBinary(key, kEditDetailsMetricLayouts, g_editDetailsPrefs.layouts, sizeof(g_editDetailsPrefs.layouts));
  QzSetMetric(key, kEditDetailsMetricSkipVideo, g_editDetailsPrefs.skipVideoTracks);
}
