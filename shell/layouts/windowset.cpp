/*
 * Records how the frame, its docked windows and the time display are arranged in one fixed-size
 * WindowSet, and puts such a record back on screen. Bytes in an older layout go through
 * WindowSet_Convert first, can then be scaled to the monitor, and reach the screen through
 * Frame_ApplyWindowSet. That function rejects an unsound set before it touches a window, and
 * WindowSet_ToTree turns the flat entries into the columns, areas and floats the dock code works
 * with. The shared g_current holds the last arrangement captured or fully applied.
 */
#include "shell/layouts/windowset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "audio/mixer/mixerwindow.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/app/shellprefs.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/docksnap.h"
#include "shell/docking/dockwindow.h"
#include "shell/transport/timedisplay.h"
#include "shell/docking/dockframeops.h"
#include "shell/app/framecontext.h"

namespace {

constexpr int kHeaderBytes = 68;
constexpr int kReservedBytes = 4;
constexpr int kEntryBytes = sizeof(WindowSetEntry);
// Coordinates stay within a signed 16-bit range because a docked left edge is also packed into the
// upper half of dockB, as WithLeft shows.
constexpr int kMaxCoordinate = 32767;

constexpr uint32_t kTimelineCommand = CMD_VIEW_FOCUS_TO_TRACK_VIEW;
constexpr uint32_t kVideoPreviewCommand = CMD_VIEW_VIDEO_PREVIEW;
constexpr uint32_t kMixerCommand = CMD_VIEW_MIXER;
// The time display has no View command in its entry. This value in the command field marks it as
// open, and 0 marks it as closed.
constexpr uint32_t kTimeDisplayExists = 0xFFFFFFFFu;

constexpr int kReferenceWidth = 1680;
constexpr int kReferenceHeight = 1050;
constexpr int kDefaultDockHeight = 438;
constexpr int kColumnShrink = 26;        // the preview's extra shrink and the mixer column's margin
constexpr int kDockHeightFixedPart = 58;  // the part of the dock height that does not scale
constexpr int kDefaultPlacementInset = 80;
constexpr int kDefaultPlacementOutset = 160;

// A stored record is the header, the area rectangles, the reserved bytes, the tool entries and one
// time display entry, in that order. For version 2 that is 68 + 10 * 16 + 4 + 20 * 40 + 40 = 1072
// bytes. The entries count leaves out the time display.
struct VersionShape {
  uint32_t version;
  uint32_t size;
  int areas;
  int entries;
};
constexpr VersionShape kShapes[] = {
    {2, 1072, 10, 20}, {3, 1112, 10, 21}, {4, 1168, 11, 22}, {5, 1208, 11, 23}, {6, 1264, 12, 24},
};

// Halves round up, for negative values too: -3.71 gives -4, but -2.5 gives -2.
int RoundToInt(double v) { return static_cast<int>(std::floor(v + 0.5)); }
bool InRange(int32_t v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }
// All bits of the docked state must be set. The attached test below compares the whole state field
// instead, so a docked entry does not also count as attached.
bool IsDockedEntry(const WindowSetEntry& e) { return (e.flags & kDockStateDocked) == kDockStateDocked; }
bool IsAttachedEntry(const WindowSetEntry& e) { return (e.flags & DOCKF_STATE_MASK) == DOCKF_ATTACHED; }

// The left edge sits in the upper 16 bits of dockB; the lower 16 keep the column, tab and visible
// bits. With left 523, 0x1C40011 becomes 0x20B0011.
uint32_t WithLeft(uint32_t dockB, int left) {
  return (dockB & 0xFFFFu) | (static_cast<uint32_t>(static_cast<uint16_t>(left)) << 16);
}

// The left edge is stored twice, in the rectangle and in dockB. Scaling reads the first and
// WindowSet_ToTree the second for docked windows, so both must change together.
void SetEntryLeft(WindowSetEntry* e, int left) {
  e->left = left;
  e->dockB = WithLeft(e->dockB, left);
}

struct DefaultEntry {
  int kind;
  uint32_t dockA;
  uint32_t dockB;
  int floatWidth, floatHeight;
  RECT rect;
};
// Positions are for a screen 1680 wide; WindowSet_MakeDefault scales them afterwards. The kind is
// also the index into WindowSet::entries.
constexpr DefaultEntry kDefaultEntries[] = {
    {1, 0x5, 0x10400, 500, 300, {1, 1, 444, 438}},          // explorer, tab 1 of column 0
    {5, 0x5, 0x10001, 500, 300, {1, 1, 444, 438}},          // project media, shown tab of column 0
    {7, 0x5, 0x10800, 500, 300, {1, 1, 444, 438}},          // transitions
    {8, 0x5, 0x10C00, 500, 300, {1, 1, 444, 438}},          // video FX
    {9, 0x5, 0x11000, 500, 300, {1, 1, 444, 438}},          // media generators
    {2, 0x1, 0x1C40011, 500, 300, {458, 1, 1002, 439}},     // trimmer, column 1
    {4, 0x5, 0x3EB0021, 500, 300, {1003, 1, 1541, 439}},    // video preview, column 2
    {3, 0x5, 0x60C0030, 126, 320, {1548, 1, 1674, 439}},    // mixer, column 3
};

// WindowSet_Current hands out a pointer to this one object, so its contents change under the
// holder at the next capture or successful apply.
WindowSet g_current{};

// The nearest docked left edge right of x, or -1.
int NextDockedLeft(const WindowSet& set, int x) {
  int best = -1;
  for (const WindowSetEntry& e : set.entries) {
    if (e.command && IsDockedEntry(e) && e.left > x && (best < 0 || e.left < best)) best = e.left;
  }
  return best;
}

}  // namespace

// Returns 0 for a kind without a command. Capture skips such a kind, and WindowSet_IsSound refuses
// a set that has an entry in its place.
uint32_t WindowSet_KindCommand(int kind) {
  // Kinds 0 (the timeline) to 13 open with the View commands CMD_VIEW_FOCUS_TO_TRACK_VIEW to 32231.
  constexpr int kLastSequentialKind = 13;
  if (kind >= 0 && kind <= kLastSequentialKind) return kTimelineCommand + static_cast<uint32_t>(kind);
  switch (kind) {
    case 19: return CMD_VIEW_SCRIPT_EDIT;  // script editor
    case 20: return CMD_VIEW_MIX_CONSOLE;  // mix console
    case 21: return CMD_VIEW_DEVICE_EXPLORER;  // device explorer
  }
  return 0;
}

// Converts in place: on entry the set's memory holds the raw stored bytes, in the shape of the
// given version. The version is tested before the size, so an unknown version reports
// kWindowSetBadVersion whatever its size. The set is unchanged on failure.
HRESULT WindowSet_Convert(uint32_t version, uint32_t storedSize, WindowSet* set) {
  if (!set) return E_INVALIDARG;
  const VersionShape* shape = nullptr;
  for (const VersionShape& s : kShapes) {
    if (s.version == version) shape = &s;
  }
  if (!shape) return kWindowSetBadVersion;
  if (storedSize != shape->size) return kWindowSetBadSize;
  if (shape->version == kWindowSetVersion) return S_OK;
  const auto* in = reinterpret_cast<const uint8_t*>(set);
  // The result is built in a separate object because the sections move. In version 2 the entries
  // start at byte 68 + 160 + 4 = 232, in version 6 at 264, so copying directly would overwrite
  // bytes still to be read.
  WindowSet out{};
  std::memcpy(&out, in, kHeaderBytes);
  std::memcpy(out.areaRects, in + kHeaderBytes, shape->areas * sizeof(RECT));
  const uint8_t* entries = in + kHeaderBytes + shape->areas * sizeof(RECT) + kReservedBytes;
  std::memcpy(out.entries, entries, static_cast<size_t>(shape->entries) * kEntryBytes);
  // The time display entry follows the last tool entry, so its offset depends on the version's
  // entry count. It goes to its own field, not to the next free tool slot.
  std::memcpy(&out.timeDisplay, entries + shape->entries * kEntryBytes, kEntryBytes);
  *set = out;
  return S_OK;
}

WindowSetScreen WindowSet_CurrentScreen() {
  WindowSetScreen screen{0, 0, MixerWindow_GetStripWidth()};
  HWND main = Frame_GetWindow();
  HMONITOR monitor = MonitorFromWindow(main ? main : GetDesktopWindow(), MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // Takes the full monitor rectangle, taskbar included. Without monitor information the primary
  // screen's size is used.
  if (monitor && GetMonitorInfoW(monitor, &info)) {
    screen.monitorWidth = info.rcMonitor.right - info.rcMonitor.left;
    screen.monitorHeight = info.rcMonitor.bottom - info.rcMonitor.top;
  } else {
    screen.monitorWidth = GetSystemMetrics(SM_CXSCREEN);
    screen.monitorHeight = GetSystemMetrics(SM_CYSCREEN);
  }
  return screen;
}

void Frame_DefaultPlacement(WINDOWPLACEMENT* placement, const WindowSetScreen& screen) {
  if (!placement) return;
  *placement = WINDOWPLACEMENT{};
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->showCmd = SW_SHOWMAXIMIZED;
  placement->rcNormalPosition = RECT{kDefaultPlacementInset, kDefaultPlacementInset,
                                     screen.monitorWidth - kDefaultPlacementOutset,
                                     screen.monitorHeight - kDefaultPlacementOutset};
}

// Scales docked columns by the width ratio, then shifts them so that the mixer column fits its
// strip. From 1680 to 1920 the ratio is 1.143, and a left edge of 458 becomes 523. Attached and
// floating entries keep their rectangles.
HRESULT WindowSet_ScaleToScreen(WindowSet* set, int referenceWidth, int referenceHeight, const WindowSetScreen& screen) {
  if (!set || referenceWidth <= 0) return E_INVALIDARG;
  (void)referenceHeight;  // the width ratio scales both directions
  const double ratio = static_cast<double>(screen.monitorWidth) / referenceWidth;
  const int shrink = RoundToInt(kColumnShrink * (1.0 - ratio));
  WindowSetEntry* mixer = nullptr;
  for (WindowSetEntry& e : set->entries) {
    if (!e.command || !IsDockedEntry(e)) continue;
    e.right = screen.monitorWidth;
    // A left edge of 1 is the first column at the dock's border and stays there; the other columns
    // never go below 1.
    if (e.left > 1) SetEntryLeft(&e, std::max(1, RoundToInt(ratio * e.left)));
    // Going from 1680 to 1920, shrink is -4, so a preview at 1003 scales to 1146 and then moves to
    // 1150. On a screen narrower than the reference, shrink is positive or zero and the preview
    // moves left instead.
    if (e.command == kVideoPreviewCommand && e.left > 1) SetEntryLeft(&e, std::max(1, e.left - shrink));
    if (e.command == kMixerCommand) mixer = &e;
  }
  if (mixer) {
    const bool maximised = set->placement.showCmd == SW_SHOWMAXIMIZED;
    const RECT& normal = set->placement.rcNormalPosition;
    const int frameWidth = maximised ? screen.monitorWidth : normal.right - normal.left;
    // Kept as a copy because the loop below also moves the mixer's own entry. Comparing with the
    // changed value would make the result depend on the order of the entries.
    const int mixerLeft = mixer->left;
    const int next = NextDockedLeft(*set, mixerLeft);
    const int freeWidth = (next >= 0 ? next : frameWidth) - mixerLeft;
    // The shift leaves the mixer column as wide as one strip plus the margin. With the mixer at
    // 1769 in a maximised 1920 frame, 151 is free; a strip of 100 gives a shift of 25. The mixer
    // lands on 1794, leaving 126, and the columns to its left move by the same 25.
    const int shift = freeWidth - screen.mixerStripWidth - kColumnShrink;
    for (WindowSetEntry& e : set->entries) {
      if (e.command && IsDockedEntry(e) && e.left > 1 && e.left <= mixerLeft) SetEntryLeft(&e, std::max(1, e.left + shift));
    }
  }
  // Only the height above the fixed 58 scales: at 1920, 438 becomes 58 + 380 * 1.143, rounded to
  // 492.
  set->dockHeight = RoundToInt(ratio * set->dockHeight + (1.0 - ratio) * kDockHeightFixedPart);
  const RECT& normal = set->placement.rcNormalPosition;
  // A normal rectangle larger than the monitor in either direction is replaced by the default,
  // maximised placement. At 1920 by 1080 that is 80, 80, 1760, 920.
  if (screen.monitorWidth < normal.right - normal.left || screen.monitorHeight < normal.bottom - normal.top) {
    Frame_DefaultPlacement(&set->placement, screen);
  }
  return S_OK;
}

HRESULT WindowSet_ScaleToMonitor(WindowSet* set, int referenceWidth, int referenceHeight) {
  return WindowSet_ScaleToScreen(set, referenceWidth, referenceHeight, WindowSet_CurrentScreen());
}

HRESULT WindowSet_MakeDefault(WindowSet* set, const WINDOWPLACEMENT& placement, const WindowSetScreen& screen) {
  if (!set) return E_INVALIDARG;
  *set = WindowSet{};
  set->dockHeight = kDefaultDockHeight;
  set->dockAtTop = 1;
  set->placement = placement;
  for (const DefaultEntry& d : kDefaultEntries) {
    WindowSetEntry& e = set->entries[d.kind];
    e = WindowSetEntry{WindowSet_KindCommand(d.kind), kDockStateDocked, d.dockA, d.dockB, d.floatWidth, d.floatHeight,
                       d.rect.left, d.rect.top, d.rect.right, d.rect.bottom};
  }
  return WindowSet_ScaleToScreen(set, kReferenceWidth, kReferenceHeight, screen);
}

// Groups the flat entries by dock area and column, and writes the tree only when the result passes
// DockLayout_IsValid. The caller's tree is untouched on failure.
bool WindowSet_ToTree(const WindowSet& set, DockLayoutTree* tree) {
  if (!tree) return false;
  struct Tab {
    int tab;
    int kind;
    bool visible;
  };
  struct Column {
    int left = kMaxCoordinate;
    std::vector<Tab> tabs;
  };
  // Columns by area (0 the main area, 1 to 12 an additional one) and column index.
  std::map<std::pair<int, int>, Column> columns;
  DockLayoutTree out;
  for (int kind = kDockFirstToolKind; kind <= kDockLastToolKind; ++kind) {
    const WindowSetEntry& e = set.entries[kind];
    if (!e.command) continue;
    if (IsDockedEntry(e)) {
      const int index = DockWordA_Area(e.dockA);
      const int area = index >= kDockFirstAdditionalArea && index <= kDockLastAdditionalArea ? index : 0;
      Column& c = columns[{area, DockWordB_Column(e.dockB)}];
      // Tabs of one column may carry different left edges; the smallest wins, but not below 1.
      c.left = std::min(c.left, std::max(1, DockWordB_Left(e.dockB)));
      c.tabs.push_back(Tab{DockWordB_Tab(e.dockB), kind, (e.dockB & kDockWordVisible) != 0});
    } else if (IsAttachedEntry(e)) {
      out.attached.push_back(DockLayoutAttached{kind, RECT{e.left, e.top, e.right, e.bottom}});
    } else {
      out.floating.push_back(DockLayoutFloat{kind, RECT{e.left, e.top, e.right, e.bottom}, (e.flags & DOCKF_ALLOWED) != 0});
    }
  }
  // The map is ordered by area, then column. Main columns therefore come first and the columns of
  // one area arrive together, which is what lets the areas.back() test below start each area just
  // once.
  for (auto& [key, c] : columns) {
    std::stable_sort(c.tabs.begin(), c.tabs.end(), [](const Tab& a, const Tab& b) { return a.tab < b.tab; });
    // A column exists only once a tab was added, so front() is valid. The lowest tab is active
    // unless one is marked visible; if several are, the last in tab order wins. The default column
    // 0 yields kinds 5, 1, 7, 8, 9 with 5 active.
    DockLayoutColumn column{c.left, c.tabs.front().kind, {}};
    for (const Tab& t : c.tabs) {
      column.kinds.push_back(t.kind);
      if (t.visible) column.active = t.kind;
    }
    const int area = key.first;
    if (area == 0) {
      out.columns.push_back(column);
      continue;
    }
    if (out.areas.empty() || out.areas.back().index != area) {
      out.areas.push_back(DockLayoutArea{area, set.areaRects[area - 1], {}});
    }
    out.areas.back().columns.push_back(column);
  }
  if (!DockLayout_IsValid(out)) return false;
  *tree = std::move(out);
  return true;
}

// Checks values that may come from a file or the settings before they are used. An entry with
// command 0 is empty and its other fields are ignored; a used entry must hold the command of its
// own index.
bool WindowSet_IsSound(const WindowSet& set) {
  if (set.applyPlacement == 1 && set.placement.length != sizeof(WINDOWPLACEMENT)) return false;
  if (set.dockHeight < 0 || set.dockHeight > kMaxCoordinate) return false;
  for (int kind = 0; kind < kWindowSetKinds; ++kind) {
    const WindowSetEntry& e = set.entries[kind];
    if (!e.command) continue;
    if (e.command != WindowSet_KindCommand(kind)) return false;
    for (int32_t v : {e.floatWidth, e.floatHeight}) {
      if (v < 0 || v > kMaxCoordinate) return false;
    }
    for (int32_t v : {e.left, e.top, e.right, e.bottom}) {
      if (!InRange(v)) return false;
    }
  }
  if (set.timeDisplay.command != 0 && set.timeDisplay.command != kTimeDisplayExists) return false;
  DockLayoutTree tree;
  return WindowSet_ToTree(set, &tree);
}

namespace {

// A tool window's entry under a command.
WindowSetEntry EntryOf(const DockWindow* w, uint32_t command) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(w->window, &placement);
  const RECT& r = placement.rcNormalPosition;
  return WindowSetEntry{command, w->flags, w->dockA, w->dockB,
                        static_cast<int32_t>(w->floatRect.right - w->floatRect.left),
                        static_cast<int32_t>(w->floatRect.bottom - w->floatRect.top),
                        r.left, r.top, r.right, r.bottom};
}

}  // namespace

// Replaces all entries, so a window that is gone leaves none behind. The rectangle of an area
// without a container keeps its earlier value.
void WindowSet_CaptureDocks(const DockManager* manager, WindowSet* set) {
  if (!set) return;
  std::memset(set->entries, 0, sizeof(set->entries));
  if (!manager) return;
  for (int i = kDockFirstAdditionalArea; i <= kDockLastAdditionalArea; ++i) {
    const DockArea* area = manager->additional[i];
    if (area && area->container) GetWindowRect(area->container, &set->areaRects[i - 1]);
  }
  for (const DockWindow* w : manager->windows) {
    if (w->kind >= kWindowSetKinds) continue;
    const uint32_t command = WindowSet_KindCommand(w->kind);
    if (!command) continue;
    set->entries[w->kind] = EntryOf(w, command);
  }
}

HRESULT WindowSet_ApplyDocks(DockManager* manager, const WindowSet& set) {
  if (!manager) return E_INVALIDARG;
  DockLayoutTree tree;
  if (!WindowSet_IsSound(set) || !WindowSet_ToTree(set, &tree)) return kDockLayoutDamaged;
  HRESULT hr = DockLayout_Apply(manager, tree);
  if (FAILED(hr)) return hr;
  // A docked or attached window floats out at its remembered floating size.
  for (DockWindow* w : manager->windows) {
    if (w->kind >= kWindowSetKinds || !(w->flags & DOCKF_ATTACHED)) continue;
    const WindowSetEntry& e = set.entries[w->kind];
    // A size of 0 means none was remembered, and the window keeps its present floating size. Only
    // the right and bottom edges change, not the position.
    if (e.floatWidth > 0 && e.floatHeight > 0) {
      w->floatRect.right = w->floatRect.left + e.floatWidth;
      w->floatRect.bottom = w->floatRect.top + e.floatHeight;
    }
  }
  return S_OK;
}

WindowSet* WindowSet_Current() { return &g_current; }

void WindowSet_Capture(FrameContext* context) {
  WindowSet& set = g_current;
  const RECT* areas = set.areaRects;
  RECT keptAreas[kWindowSetAreas];
  // The area rectangles outlive the reset below, so an additional area that has no container now
  // still keeps its last known place.
  std::memcpy(keptAreas, areas, sizeof(keptAreas));
  set = WindowSet{};
  std::memcpy(set.areaRects, keptAreas, sizeof(keptAreas));
  set.dockAutoMinimize = g_shellPrefs.dockAutoMinimize;
  // The time display's window, when it has one (or is still to open at
  // start-up), is in the set by its mark with its place.
  DockPlacementRecord time{};
  if (TimeDisplay_GetPlacement(&time)) {
    set.timeDisplay = WindowSetEntry{kTimeDisplayExists, time.flags, time.dockA, time.dockB, time.floatWidth,
                                     time.floatHeight, time.left, time.top, time.right, time.bottom};
  }
  if (!context) return;
  WindowSet_CaptureDocks(context->docks, &set);
  const FrameLayoutValues& v = context->layoutValues;
  set.dockHeight = v.dockAtTop ? v.upperHeight : v.lowerHeight;
  set.dockMinimized = v.dockMinimized ? 1 : 0;
  set.dockAtTop = v.dockAtTop ? 1 : 0;
  set.applyPlacement = 1;
  set.tabsAbovePanes = context->docks && context->docks->tabsAtTop ? 1 : 0;
  set.placement.length = sizeof(WINDOWPLACEMENT);
  // The structure's length must be set before the call. If the placement can't be read,
  // applyPlacement goes back to 0, so applying this set later leaves the frame where it is.
  if (!context->frame || !GetWindowPlacement(context->frame, &set.placement)) {
    set.placement = WINDOWPLACEMENT{};
    set.applyPlacement = 0;
  }
}

HRESULT Frame_ApplyWindowSet(FrameContext* context, const WindowSet& set) {
  if (!context || !context->docks) return E_INVALIDARG;
  if (!WindowSet_IsSound(set)) return kDockLayoutDamaged;
  const WindowSet applied = set;  // the set may be the current one
  if (applied.applyPlacement == 1 && applied.placement.length == sizeof(WINDOWPLACEMENT) && context->frame) {
    SetWindowPlacement(context->frame, &applied.placement);
  }
  HRESULT hr = WindowSet_ApplyDocks(context->docks, applied);
  // Returning here keeps g_current, the preferences and the layout values from describing an
  // arrangement that was not applied.
  if (FAILED(hr)) return hr;
  // A set with the time display's mark opens its window where the set had it
  // (docked into its column, attached to the frame or floating); a set
  // without closes it, and the timeline shows the time again.
  const WindowSetEntry& time = applied.timeDisplay;
  const DockPlacementRecord timePlace{0, time.flags, time.dockA, time.dockB, time.floatWidth, time.floatHeight,
                                      time.left, time.top, time.right, time.bottom};
  TimeDisplay_Place(time.command == kTimeDisplayExists ? TRUE : FALSE, timePlace);
  FrameLayoutValues& v = context->layoutValues;
  v.dockAtTop = applied.dockAtTop != 0;
  v.dockMinimized = applied.dockMinimized != 0;
  g_shellPrefs.dockAutoMinimize = applied.dockAutoMinimize != 0 ? 1 : 0;
  // A height of 0 leaves the present heights alone. Otherwise both get the value, since the set
  // stores just one height for whichever side the dock is on.
  if (applied.dockHeight > 0) {
    v.upperHeight = applied.dockHeight;
    v.lowerHeight = applied.dockHeight;
  }
  const bool tabsAtTop = applied.tabsAbovePanes != 0;
  if (context->docks->tabsAtTop != tabsAtTop) {
    context->docks->tabsAtTop = tabsAtTop;
    DockArea_Layout(context->docks->mainArea);
  }
  g_current = applied;
  FrameDocks_Layout(context);
  if (context->frame) InvalidateRect(context->frame, nullptr, FALSE);
  // Every tool window hears that its place may have changed.
  std::vector<HWND> windows;
  // The handles are collected first because a window's handler may open or close tool windows and
  // so change the list during the loop. IsWindow then skips those destroyed by an earlier message.
  for (const DockWindow* w : context->docks->windows) {
    if (w->window) windows.push_back(w->window);
  }
  for (HWND window : windows) {
    if (IsWindow(window)) SendMessageW(window, kDockPlacementChangedMessage, 0, 0);
  }
  return S_OK;
}

HRESULT Frame_ResetWindowLayout(FrameContext* context) {
  if (!context) return E_INVALIDARG;
  const WindowSetScreen screen = WindowSet_CurrentScreen();
  WINDOWPLACEMENT placement{};
  // The same maximised placement goes to the frame and into WindowSet_MakeDefault, where it makes
  // the mixer column be measured against the full monitor width.
  Frame_DefaultPlacement(&placement, screen);
  if (context->frame) SetWindowPlacement(context->frame, &placement);
  context->layoutValues.dockAtTop = true;
  context->layoutValues.dockMinimized = false;
  g_shellPrefs.dockAutoMinimize = 0;
  WindowSet set{};
  HRESULT hr = WindowSet_MakeDefault(&set, placement, screen);
  if (FAILED(hr)) return hr;
  return Frame_ApplyWindowSet(context, set);
}

// Returns S_OK when the stored bytes were applied and S_FALSE when the default arrangement took
// their place. Null bytes, another size, an unsound set and a failed apply all lead to the
// default.
HRESULT WindowSet_Restore(FrameContext* context, const void* bytes, size_t size) {
  if (!context || !context->docks) return E_INVALIDARG;
  if (bytes && size == sizeof(WindowSet)) {
    WindowSet stored{};
    std::memcpy(&stored, bytes, sizeof(stored));
    if (WindowSet_IsSound(stored)) {
      stored.applyPlacement = 0;  // the frame's own placement is restored by start-up
      if (SUCCEEDED(Frame_ApplyWindowSet(context, stored))) return S_OK;
    }
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (!context->frame || !GetWindowPlacement(context->frame, &placement)) Frame_DefaultPlacement(&placement, WindowSet_CurrentScreen());
  WindowSet set{};
  HRESULT hr = WindowSet_MakeDefault(&set, placement, WindowSet_CurrentScreen());
  // A frame still hidden (start-up, behind the splash) stays hidden: start-up shows it.
  if (SUCCEEDED(hr) && context->frame && !IsWindowVisible(context->frame)) set.placement.showCmd = SW_HIDE;
  if (SUCCEEDED(hr)) hr = Frame_ApplyWindowSet(context, set);
  return FAILED(hr) ? hr : S_FALSE;
}
