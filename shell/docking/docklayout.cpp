/*
 * Turns the live tool windows into a plain tree of kinds and rectangles, and turns such a tree
 * back into windows. Capturing reads the manager's columns and window list. Applying validates the
 * whole tree before it touches a window, closes or floats what is open, then rebuilds the main
 * columns, the additional areas, the floating windows and the attached ones in that order. That
 * first check lets the later steps index arrays by kind without testing again. A failure after it
 * returns at once and leaves the arrangement partly built.
 */
#include "shell/docking/docklayout.h"

#include <algorithm>
#include <cstring>

#include "shell/docking/dockarea.h"
#include "shell/docking/dockareas.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"

namespace {

// The range is symmetric, so -32768 is refused although it fits in 16 bits.
constexpr int kMaxCoordinate = 32767;
// Only a starting place for a window that is docked or attached straight after it is created.
constexpr RECT kDefaultFloatRect{120, 120, 520, 420};

bool KindInRange(int kind) { return kind >= kDockFirstToolKind && kind <= kDockLastToolKind; }
bool CoordinateInRange(int v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }

}  // namespace

bool DockLayout_IsValid(const DockLayoutTree& tree) {
  // One set serves the main columns, the additional areas, the floating and the attached windows,
  // so a kind named in two places fails wherever the second one stands.
  bool seen[kDockLastToolKind + 1] = {};
  auto claim = [&](int kind) {
    // The range test comes first because it guards the array index.
    if (!KindInRange(kind) || seen[kind]) return false;
    seen[kind] = true;
    return true;
  };
  auto columnsSound = [&](const std::vector<DockLayoutColumn>& columns) {
    // Starting at -1 lets the first column begin at 0 but not left of it. Lefts must then rise
    // strictly: 0, 200, 200 fails at the third column.
    int previousLeft = -1;
    for (const DockLayoutColumn& column : columns) {
      if (column.kinds.empty() || column.left <= previousLeft || !CoordinateInRange(column.left)) return false;
      previousLeft = column.left;
      for (int kind : column.kinds) {
        if (!claim(kind)) return false;
      }
      if (std::find(column.kinds.begin(), column.kinds.end(), column.active) == column.kinds.end()) return false;
    }
    return true;
  };
  if (!columnsSound(tree.columns)) return false;
  bool areaSeen[kDockLastAdditionalArea + 1] = {};
  for (const DockLayoutArea& area : tree.areas) {
    if (area.index < kDockFirstAdditionalArea || area.index > kDockLastAdditionalArea || areaSeen[area.index]) return false;
    areaSeen[area.index] = true;
    // An additional area needs at least one column, while the main area may have none.
    if (area.columns.empty() || !columnsSound(area.columns)) return false;
    for (LONG v : {area.rect.left, area.rect.top, area.rect.right, area.rect.bottom}) {
      if (!CoordinateInRange(v)) return false;
    }
    if (area.rect.right <= area.rect.left || area.rect.bottom <= area.rect.top) return false;
  }
  auto placedSound = [&](int kind, const RECT& r) {
    if (!claim(kind)) return false;
    for (LONG v : {r.left, r.top, r.right, r.bottom}) {
      if (!CoordinateInRange(v)) return false;
    }
    // With coordinates held to 32767 either way, a width or height is at most 65534, so later
    // subtractions cannot overflow.
    return r.right > r.left && r.bottom > r.top;
  };
  for (const DockLayoutFloat& f : tree.floating) {
    if (!placedSound(f.kind, f.rect)) return false;
  }
  for (const DockLayoutAttached& a : tree.attached) {
    if (!placedSound(a.kind, a.rect)) return false;
  }
  return true;
}

// A null manager gives an empty tree. That tree is valid, and applying it closes the open tool
// windows.
DockLayoutTree DockLayout_Capture(const DockManager* manager) {
  DockLayoutTree tree;
  if (!manager) return tree;
  auto columnsOf = [](const DockArea* area) {
    std::vector<DockLayoutColumn> columns;
    for (const DockColumn& column : area->columns) {
      DockLayoutColumn c{static_cast<int>(column.rect.left), 0, {}};
      for (const DockWindow* w : column.windows) {
        if (!DockKind_KeepsOwnPlace(w->kind)) c.kinds.push_back(w->kind);
      }
      // A column left with no kinds is dropped, since validation refuses an empty one.
      if (c.kinds.empty()) continue;
      const DockWindow* active = column.active;
      // Falls back to the first kept kind when the shown tab is missing or was left out above, so
      // the active kind is one of the column's kinds.
      c.active = active && !DockKind_KeepsOwnPlace(active->kind) ? active->kind : c.kinds.front();
      columns.push_back(c);
    }
    return columns;
  };
  if (const DockArea* area = manager->mainArea) tree.columns = columnsOf(area);
  for (int i = kDockFirstAdditionalArea; i <= kDockLastAdditionalArea; ++i) {
    const DockArea* area = manager->additional[i];
    if (!area || area->columns.empty()) continue;
    RECT r{};
    GetWindowRect(area->container, &r);
    tree.areas.push_back(DockLayoutArea{i, r, columnsOf(area)});
  }
  for (const DockWindow* w : manager->windows) {
    if (DockWindow_IsDocked(w) || DockKind_KeepsOwnPlace(w->kind)) continue;
    RECT r{};
    GetWindowRect(w->window, &r);
    if (DockWindow_IsAttachedToFrame(w)) {
      // The two points are the rectangle's corners, taken from screen to host client coordinates.
      MapWindowPoints(nullptr, manager->host, reinterpret_cast<POINT*>(&r), 2);
      tree.attached.push_back(DockLayoutAttached{w->kind, r});
    } else {
      tree.floating.push_back(DockLayoutFloat{w->kind, r, (w->flags & DOCKF_ALLOWED) != 0});
    }
  }
  // Trees are compared element by element, so sorting keeps the order in which windows were opened
  // from making equal arrangements differ.
  const auto byKind = [](const auto& a, const auto& b) { return a.kind < b.kind; };
  std::sort(tree.floating.begin(), tree.floating.end(), byKind);
  std::sort(tree.attached.begin(), tree.attached.end(), byKind);
  return tree;
}

HRESULT DockLayout_Apply(DockManager* manager, const DockLayoutTree& tree) {
  if (!manager || !manager->mainArea) return E_INVALIDARG;
  if (!DockLayout_IsValid(tree)) return kDockLayoutDamaged;
  bool wanted[kDockLastToolKind + 1] = {};
  for (const auto& column : tree.columns) for (int kind : column.kinds) wanted[kind] = true;
  for (const auto& f : tree.floating) wanted[f.kind] = true;
  for (const auto& a : tree.attached) wanted[a.kind] = true;
  // Close what the tree does not name and float the rest, so the columns are rebuilt from nothing.
  std::vector<DockWindow*> open = manager->windows;
  // Walks a copy because a destroyed window takes itself out of the manager's list.
  for (DockWindow* w : open) {
    // A script's window goes with the layout it was part of; the time display stays.
    if (KindInRange(w->kind) ? !wanted[w->kind] : DockKind_IsScriptKind(w->kind)) DestroyWindow(w->window);
  }
  for (DockWindow* w : std::vector<DockWindow*>(manager->windows)) DockWindow_Float(w, w->floatRect);
  // Runs after the floating step, because the additional areas lose their windows only there.
  DockAreas_DestroyEmpty(manager);
  auto dockColumns = [&](DockArea* area, const std::vector<DockLayoutColumn>& columns) {
    RECT client{};
    GetClientRect(area->window, &client);
    for (size_t c = 0; c < columns.size(); ++c) {
      const DockLayoutColumn& column = columns[c];
      // A column ends one splitter width before the next one's left, and the last ends a pixel
      // inside the client edge. With lefts 0 and 200 the first ends at 200 less the splitter
      // width.
      const int right = c + 1 < columns.size() ? columns[c + 1].left - kDockSplitterWidth : client.right - 1;
      RECT slot{column.left, client.top + 1, std::max(right, column.left + kDockColumnMinWidth), client.bottom - 1};
      for (size_t t = 0; t < column.kinds.size(); ++t) {
        DockWindow* w = DockManager_OpenKind(manager, column.kinds[t], kDefaultFloatRect);
        if (!w) return E_OUTOFMEMORY;
        // The first tab is docked without the extra bits; the later ones name the column and join
        // it as tabs. For kinds 5, 9, 3 the tab positions are 0, 1, 2 and only 9 and 3 carry the
        // bits.
        const uint32_t a = DockWordA(area->index, t == 0 ? 0 : kDockWordColumnNamed | kDockWordTabbed);
        DockWindow_DockAt(w, a, DockWordB(column.left, static_cast<int>(c), static_cast<int>(t), true), &slot);
      }
      // Selected once the whole column is docked, so no later tab of it is docked after the
      // choice.
      if (DockWindow* active = DockManager_FindKind(manager, column.active)) DockArea_SelectTab(area, active, false);
    }
    return S_OK;
  };
  HRESULT hr = dockColumns(manager->mainArea, tree.columns);
  if (FAILED(hr)) return hr;
  for (const DockLayoutArea& a : tree.areas) {
    DockArea* area = DockAreas_Create(manager, a.index, a.rect);
    if (!area) return E_OUTOFMEMORY;
    hr = dockColumns(area, a.columns);
    if (FAILED(hr)) return hr;
  }
  for (const DockLayoutFloat& f : tree.floating) {
    DockWindow* w = DockManager_OpenKind(manager, f.kind, f.rect);
    if (!w) return E_OUTOFMEMORY;
    if (DockWindow_IsAttachedToFrame(w)) DockWindow_SetState(w, DOCKF_ATTACHED, w->dockA, w->dockB, nullptr);
    // The state is set only where it differs from the tree, and toolbar-style windows keep theirs
    // whatever the tree says.
    if (((w->flags & DOCKF_ALLOWED) != 0) != f.allowsDocking && !(w->flags & DOCKF_TOOLBAR_STYLE)) {
      DockWindow_SetState(w, DOCKF_ALLOWED, w->dockA, w->dockB, nullptr);
    }
    // Opening a kind that is already open ignores the rectangle, so the position is set here for
    // both cases.
    SetWindowPos(w->window, nullptr, f.rect.left, f.rect.top, f.rect.right - f.rect.left, f.rect.bottom - f.rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (const DockLayoutAttached& a : tree.attached) {
    DockWindow* w = DockManager_OpenKind(manager, a.kind, kDefaultFloatRect);
    if (!w) return E_OUTOFMEMORY;
    if (!DockWindow_AttachToFrame(w, a.rect)) return E_FAIL;
  }
  return S_OK;
}
