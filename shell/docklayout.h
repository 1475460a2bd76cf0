// The arrangement of the tool windows as a tree: the main dock area's
// columns, each a tab group of window kinds, and the floating windows. It is
// taken from the live windows, stored as a checked byte record, and applied
// back; a stored record that does not read back cleanly gives way to the
// default arrangement.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/docktypes.h"

struct DockLayoutColumn {
  int left;
  int active;               // a kind in kinds
  std::vector<int> kinds;   // in tab order
  bool operator==(const DockLayoutColumn&) const = default;
};

struct DockLayoutFloat {
  int kind;
  RECT rect;  // screen
  bool operator==(const DockLayoutFloat& o) const { return kind == o.kind && EqualRect(&rect, &o.rect); }
};

struct DockLayoutTree {
  std::vector<DockLayoutColumn> columns;
  std::vector<DockLayoutFloat> floating;
  bool operator==(const DockLayoutTree&) const = default;
};

constexpr HRESULT kDockLayoutDamaged = static_cast<HRESULT>(0x8004E0A1);

DockLayoutTree DockLayout_Capture(const DockManager* manager);
// Explorer and trimmer tabbed in the first column, mixer and video preview beside them.
DockLayoutTree DockLayout_Default();
std::vector<uint8_t> DockLayout_Serialize(const DockLayoutTree& tree);
// S_OK, E_INVALIDARG for a null pointer, kDockLayoutDamaged for a record that
// is truncated, fails its check or names impossible windows.
HRESULT DockLayout_Parse(const uint8_t* bytes, size_t size, DockLayoutTree* tree);
// Kinds 1 to 23, each once; columns left to right; each active kind in its column.
bool DockLayout_IsValid(const DockLayoutTree& tree);
// Opens, docks and floats the windows as the tree says and closes the others.
HRESULT DockLayout_Apply(DockManager* manager, const DockLayoutTree& tree);
// Applies a stored record: S_OK, or S_FALSE after falling back to the default.
HRESULT DockLayout_Restore(DockManager* manager, const uint8_t* bytes, size_t size);
