/*
 * Reads and writes one fixed-size binary record per window kind under a sub-key of the
 * application's settings key. Load takes a record only if its size, version and values all pass,
 * so callers can apply what they get without testing it again.
 */
#include "shell/frame/scriptdocklayouts.h"

#include "shell/app/programstate.h"
#include "kernel/base/qzmetric.h"
#include "shell/docking/docktypes.h"

namespace {

constexpr wchar_t kLayoutsKey[] = L"Script Windows";
constexpr uint32_t kLayoutVersion = 1;
constexpr LONG kScriptDockLayoutsMaxCoordinate = 32767;

// Stored byte for byte, so a change to the fields of ScriptDockLayout calls for a new
// kLayoutVersion; otherwise an old record of equal size would be misread.
struct StoredLayout {
  uint32_t version;
  ScriptDockLayout layout;
};

// An empty rectangle fails too: left 100 with right 100 is refused, as is any flag outside
// DOCKF_STATE_MASK.
bool Sound(const ScriptDockLayout& l) {
  for (LONG v : {l.normal.left, l.normal.top, l.normal.right, l.normal.bottom}) {
    if (v < -kScriptDockLayoutsMaxCoordinate || v > kScriptDockLayoutsMaxCoordinate) return false;
  }
  return l.normal.right > l.normal.left && l.normal.bottom > l.normal.top && l.dockWidth <= kScriptDockLayoutsMaxCoordinate &&
         l.dockHeight <= kScriptDockLayoutsMaxCoordinate && (l.flags & ~static_cast<uint32_t>(DOCKF_STATE_MASK)) == 0;
}

class LayoutsKey {
 public:
  LayoutsKey() {
    if (g_appState.applicationKey) QzMetric_OpenSubKey(g_appState.applicationKey, kLayoutsKey, &key_);
  }
  ~LayoutsKey() {
    if (key_) QzMetric_Close(key_);
  }
  HQZMETRIC Get() const { return key_; }

 private:
  HQZMETRIC key_ = nullptr;
};

}  // namespace

HRESULT ScriptDockLayouts_Load(int kind, ScriptDockLayout* layout) {
  if (!layout) return E_POINTER;
  *layout = ScriptDockLayout{};
  LayoutsKey key;
  if (!key.Get()) return E_UNEXPECTED;
  StoredLayout stored{};
  DWORD size = sizeof(stored);
  if (FAILED(QzGetMetricBinary(key.Get(), kind, &stored, &size))) return S_FALSE;
  if (size != sizeof(stored) || stored.version != kLayoutVersion || !Sound(stored.layout)) return S_FALSE;
  *layout = stored.layout;
  return S_OK;
}

HRESULT ScriptDockLayouts_Save(int kind, const ScriptDockLayout& layout) {
  LayoutsKey key;
  if (!key.Get()) return E_UNEXPECTED;
  const StoredLayout stored{kLayoutVersion, layout};
  return QzSetMetricBinary(key.Get(), kind, &stored, sizeof(stored));
}
