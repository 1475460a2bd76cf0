#include "shell/docklayout.h"

#include <algorithm>
#include <cstring>

#include "framework/crc32.h"
#include "shell/dockarea.h"
#include "shell/dockmanager.h"
#include "shell/dockwindow.h"

namespace {

constexpr uint32_t kMagic = 0x594C4454;  // "TDLY"
constexpr uint32_t kVersion = 1;
constexpr int kMaxCoordinate = 32767;
constexpr int kDefaultColumnWidth = 240;
constexpr RECT kDefaultFloatRect{120, 120, 520, 420};

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Reader {
  const uint8_t* p;
  size_t left;
  bool ok = true;
  uint32_t Get32() {
    if (left < 4) {
      ok = false;
      return 0;
    }
    uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    p += 4;
    left -= 4;
    return v;
  }
  int GetInt() { return static_cast<int32_t>(Get32()); }
};

bool KindInRange(int kind) { return kind >= kDockFirstToolKind && kind <= kDockLastToolKind; }
bool CoordinateInRange(int v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }

}  // namespace

bool DockLayout_IsValid(const DockLayoutTree& tree) {
  bool seen[kDockLastToolKind + 1] = {};
  auto claim = [&](int kind) {
    if (!KindInRange(kind) || seen[kind]) return false;
    seen[kind] = true;
    return true;
  };
  int previousLeft = -1;
  for (const DockLayoutColumn& column : tree.columns) {
    if (column.kinds.empty() || column.left <= previousLeft || !CoordinateInRange(column.left)) return false;
    previousLeft = column.left;
    for (int kind : column.kinds) {
      if (!claim(kind)) return false;
    }
    if (std::find(column.kinds.begin(), column.kinds.end(), column.active) == column.kinds.end()) return false;
  }
  for (const DockLayoutFloat& f : tree.floating) {
    if (!claim(f.kind)) return false;
    for (LONG v : {f.rect.left, f.rect.top, f.rect.right, f.rect.bottom}) {
      if (!CoordinateInRange(v)) return false;
    }
    if (f.rect.right <= f.rect.left || f.rect.bottom <= f.rect.top) return false;
  }
  return true;
}

DockLayoutTree DockLayout_Capture(const DockManager* manager) {
  DockLayoutTree tree;
  if (!manager) return tree;
  if (const DockArea* area = manager->mainArea) {
    for (const DockColumn& column : area->columns) {
      DockLayoutColumn c{static_cast<int>(column.rect.left), column.active ? column.active->kind : 0, {}};
      for (const DockWindow* w : column.windows) c.kinds.push_back(w->kind);
      tree.columns.push_back(c);
    }
  }
  for (const DockWindow* w : manager->windows) {
    if (DockWindow_IsDocked(w)) continue;
    RECT r{};
    GetWindowRect(w->window, &r);
    tree.floating.push_back(DockLayoutFloat{w->kind, r});
  }
  std::sort(tree.floating.begin(), tree.floating.end(), [](const auto& a, const auto& b) { return a.kind < b.kind; });
  return tree;
}

DockLayoutTree DockLayout_Default() {
  DockLayoutTree tree;
  tree.columns.push_back(DockLayoutColumn{1, 1, {1, 2}});
  tree.columns.push_back(DockLayoutColumn{1 + kDefaultColumnWidth, 3, {3}});
  tree.columns.push_back(DockLayoutColumn{1 + 2 * kDefaultColumnWidth, 4, {4}});
  return tree;
}

std::vector<uint8_t> DockLayout_Serialize(const DockLayoutTree& tree) {
  std::vector<uint8_t> out;
  Put32(out, kMagic);
  Put32(out, kVersion);
  Put32(out, static_cast<uint32_t>(tree.columns.size()));
  for (const DockLayoutColumn& column : tree.columns) {
    Put32(out, static_cast<uint32_t>(column.left));
    Put32(out, static_cast<uint32_t>(column.active));
    Put32(out, static_cast<uint32_t>(column.kinds.size()));
    for (int kind : column.kinds) Put32(out, static_cast<uint32_t>(kind));
  }
  Put32(out, static_cast<uint32_t>(tree.floating.size()));
  for (const DockLayoutFloat& f : tree.floating) {
    Put32(out, static_cast<uint32_t>(f.kind));
    for (LONG v : {f.rect.left, f.rect.top, f.rect.right, f.rect.bottom}) Put32(out, static_cast<uint32_t>(v));
  }
  Put32(out, Crc32_Update(0, out.data(), out.size()));
  return out;
}

HRESULT DockLayout_Parse(const uint8_t* bytes, size_t size, DockLayoutTree* tree) {
  if (!bytes || !tree) return E_INVALIDARG;
  if (size < 4 || Crc32_Update(0, bytes, size - 4) != Reader{bytes + size - 4, 4}.Get32()) return kDockLayoutDamaged;
  Reader in{bytes, size - 4};
  if (in.Get32() != kMagic || in.Get32() != kVersion) return kDockLayoutDamaged;
  DockLayoutTree parsed;
  const uint32_t columns = in.Get32();
  if (columns > kDockLastToolKind) return kDockLayoutDamaged;
  for (uint32_t c = 0; c < columns && in.ok; ++c) {
    DockLayoutColumn column{in.GetInt(), in.GetInt(), {}};
    const uint32_t kinds = in.Get32();
    if (kinds > kDockLastToolKind) return kDockLayoutDamaged;
    for (uint32_t k = 0; k < kinds && in.ok; ++k) column.kinds.push_back(in.GetInt());
    parsed.columns.push_back(column);
  }
  const uint32_t floating = in.Get32();
  if (floating > kDockLastToolKind) return kDockLayoutDamaged;
  for (uint32_t f = 0; f < floating && in.ok; ++f) {
    DockLayoutFloat entry{};
    entry.kind = in.GetInt();
    entry.rect.left = in.GetInt();
    entry.rect.top = in.GetInt();
    entry.rect.right = in.GetInt();
    entry.rect.bottom = in.GetInt();
    parsed.floating.push_back(entry);
  }
  if (!in.ok || in.left != 0 || !DockLayout_IsValid(parsed)) return kDockLayoutDamaged;
  *tree = std::move(parsed);
  return S_OK;
}

HRESULT DockLayout_Apply(DockManager* manager, const DockLayoutTree& tree) {
  if (!manager || !manager->mainArea) return E_INVALIDARG;
  if (!DockLayout_IsValid(tree)) return kDockLayoutDamaged;
  bool wanted[kDockLastToolKind + 1] = {};
  for (const auto& column : tree.columns) for (int kind : column.kinds) wanted[kind] = true;
  for (const auto& f : tree.floating) wanted[f.kind] = true;
  // Close what the tree does not name and float the rest, so the columns are rebuilt from nothing.
  std::vector<DockWindow*> open = manager->windows;
  for (DockWindow* w : open) {
    if (!wanted[w->kind]) DestroyWindow(w->window);
  }
  for (DockWindow* w : std::vector<DockWindow*>(manager->windows)) DockWindow_Float(w, w->floatRect);
  DockArea* area = manager->mainArea;
  RECT client{};
  GetClientRect(area->window, &client);
  for (size_t c = 0; c < tree.columns.size(); ++c) {
    const DockLayoutColumn& column = tree.columns[c];
    const int right = c + 1 < tree.columns.size() ? tree.columns[c + 1].left - kDockSplitterWidth : client.right - 1;
    RECT slot{column.left, client.top + 1, std::max(right, column.left + kDockColumnMinWidth), client.bottom - 1};
    for (size_t t = 0; t < column.kinds.size(); ++t) {
      DockWindow* w = DockManager_OpenKind(manager, column.kinds[t], kDefaultFloatRect);
      if (!w) return E_OUTOFMEMORY;
      const uint32_t a = DockWordA(area->index, t == 0 ? 0 : kDockWordColumnNamed | kDockWordTabbed);
      DockWindow_SetState(w, DOCKF_ATTACHED, a, DockWordB(column.left, static_cast<int>(c), static_cast<int>(t), true), &slot);
    }
    if (DockWindow* active = DockManager_FindKind(manager, column.active)) DockArea_SelectTab(area, active, false);
  }
  for (const DockLayoutFloat& f : tree.floating) {
    DockWindow* w = DockManager_OpenKind(manager, f.kind, f.rect);
    if (!w) return E_OUTOFMEMORY;
    SetWindowPos(w->window, nullptr, f.rect.left, f.rect.top, f.rect.right - f.rect.left, f.rect.bottom - f.rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return S_OK;
}

HRESULT DockLayout_Restore(DockManager* manager, const uint8_t* bytes, size_t size) {
  if (!manager) return E_INVALIDARG;
  DockLayoutTree tree;
  if (bytes && SUCCEEDED(DockLayout_Parse(bytes, size, &tree))) {
    HRESULT hr = DockLayout_Apply(manager, tree);
    if (SUCCEEDED(hr)) return S_OK;
  }
  HRESULT hr = DockLayout_Apply(manager, DockLayout_Default());
  return FAILED(hr) ? hr : S_FALSE;
}
