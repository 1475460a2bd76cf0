// The arrangement of the tool windows as a tree: the main dock area's
// columns, each a tab group of window kinds, the floating windows and the
// windows attached to the main window without docking. It is
// taken from the live windows and applied back; window sets
// (shell/layouts/windowset.h) store it.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "shell/docking/docktypes.h"

struct DockLayoutColumn {
  int left;
  int active;               // a kind in kinds
  std::vector<int> kinds;   // in tab order
  bool operator==(const DockLayoutColumn&) const = default;
};

struct DockLayoutFloat {
  int kind;
  RECT rect;  // screen
  bool allowsDocking = true;
  bool operator==(const DockLayoutFloat& o) const {
    return kind == o.kind && EqualRect(&rect, &o.rect) && allowsDocking == o.allowsDocking;
  }
};

// A window attached to the main window without docking.
struct DockLayoutAttached {
  int kind;
  RECT rect;  // the frame's client coordinates
  bool operator==(const DockLayoutAttached& o) const { return kind == o.kind && EqualRect(&rect, &o.rect); }
};

// An additional dock area: its index (1 to 12), its screen rectangle and its columns.
struct DockLayoutArea {
  int index;
  RECT rect;
  std::vector<DockLayoutColumn> columns;
  bool operator==(const DockLayoutArea& o) const {
    return index == o.index && EqualRect(&rect, &o.rect) && columns == o.columns;
  }
};

struct DockLayoutTree {
  std::vector<DockLayoutColumn> columns;  // the main dock area's
  std::vector<DockLayoutFloat> floating;
  std::vector<DockLayoutArea> areas;      // by index
  std::vector<DockLayoutAttached> attached;  // by kind
  bool operator==(const DockLayoutTree&) const = default;
};

constexpr HRESULT kDockLayoutDamaged = QZ_E_DOCKLAYOUTDAMAGED;

DockLayoutTree DockLayout_Capture(const DockManager* manager);
// Kinds 1 to 23, each once; columns left to right; each active kind in its
// column; additional areas with distinct indexes 1 to 12, rectangles and
// columns; floating and attached windows with rectangles of positive size.
bool DockLayout_IsValid(const DockLayoutTree& tree);
// Opens, docks, attaches and floats the windows as the tree says and closes the others.
HRESULT DockLayout_Apply(DockManager* manager, const DockLayoutTree& tree);
