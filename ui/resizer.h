// Dialog layout from a table of entries: each control edge is anchored to the
// dialog, another control or the control's own opposite edge. Distances and
// sizes come from the table, the dialog template (measured once) or the
// user-interface font. When the dialog is too small, groups of controls of a
// collapse rank are hidden, highest rank first.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

enum : int32_t {
  QZRESIZE_FROM_OPPOSITE = 1,  // at a distance from the entry's own opposite edge
  QZRESIZE_FACING = 2,         // against the facing edge of the reference
  QZRESIZE_ALIGN = 3,          // aligned with the same edge of the reference
};
enum : int32_t { QZRESIZE_REF_DIALOG = 0, QZRESIZE_REF_CENTRE = 1 };
// Value sentinels: measured from the template, the UI font's height, half and twice it.
enum : int32_t {
  QZRESIZE_FROM_TEMPLATE = 0x7FFFFFFF,
  QZRESIZE_FONT_HEIGHT = 0x7FFFFFFE,
  QZRESIZE_HALF_FONT = 0x7FFFFFFD,
  QZRESIZE_TWICE_FONT = 0x7FFFFFFC,
};
// Entry flags.
enum : int32_t {
  QZRESIZE_F_MIN_WIDTH = 0x01,   // counts toward the minimum width
  QZRESIZE_F_MIN_HEIGHT = 0x02,  // counts toward the minimum height
  QZRESIZE_F_START_HIDDEN = 0x04,
  QZRESIZE_F_KEEP_SHOWN = 0x08,  // never shown or hidden by the layout
  QZRESIZE_F_REPAINT = 0x10,
  QZRESIZE_F_REAL_CLIENT = 0x20,  // placed in the real client area, not the enlarged one
};
// Edge extra: add 1 before halving when centring.
constexpr int32_t QZRESIZE_X_ROUND_UP = 1;
// Resizer options: measure in a fresh copy of the template instead of the live window.
constexpr int32_t QZRESIZE_O_MEASURE_COPY = 1;

struct QZRESIZEEDGE {
  int32_t anchor;     // QZRESIZE_*
  int32_t reference;  // 0 the dialog, 1 centred, else a control id (so controls 0 and 1 cannot be referred to)
  int32_t offset;     // declared distance
  int32_t gap;        // distance used in the current layout
  int32_t flags;
};

struct QZRESIZEENTRY {
  int32_t controlId;
  uint32_t hideRank;  // 0: never collapsed; collapsed only for a neighbour of lower rank
  int32_t minWidth, minHeight;
  QZRESIZEEDGE left, top, right, bottom;
  int32_t flags;
  int32_t placedLeft, placedTop, placedRight, placedBottom;
  int32_t leftSettled, topSettled, rightSettled, bottomSettled;
  HWND window;
  int32_t shown;
};

class CQzResizer {
 public:
  CQzResizer() = default;
  virtual ~CQzResizer();
  CQzResizer(const CQzResizer&) = delete;
  CQzResizer& operator=(const CQzResizer&) = delete;

  // Copies the rows and orders the collapsing ones by rank (highest first,
  // table order within a rank). E_INVALIDARG for no rows.
  HRESULT SetRows(const QZRESIZEENTRY* rows, int count);
  // WM_SIZE: lays out, stores 0 in *handled and answers non-zero when it did;
  // WM_SHOWWINDOW when shown: lays out and answers 0; else 0.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* handled, UINT templateId);
  // 1 when the controls were placed; 0 without rows, when measuring failed or
  // when the table refers to a control it does not hold (nothing is moved then).
  int Layout(HWND window, UINT templateId);
  // Reads the template's distances and sizes into the table's sentinels.
  HRESULT Measure(HWND window, UINT templateId);

  QZRESIZEENTRY* FindRow(int32_t controlId);
  bool SetRowRect(int32_t controlId, const RECT& rect);
  bool SetRowVisible(int32_t controlId, int32_t visible);
  QZRESIZEENTRY* RowAt(int index);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  void SetOptions(int32_t options) { options_ = options; }
  // A dialog built in memory: its template is measured in place of the
  // resource the template id names.
  void SetTemplate(const DLGTEMPLATE* dialogTemplate) { template_ = dialogTemplate; }
  bool NeedsMeasure() const { return needsMeasure_ != 0; }

  virtual void OnControlMoved(int32_t /*controlId*/, const RECT& /*rect*/) {}
  virtual void NotifyAll();
  // Lets a derived class shrink the area to lay out.
  virtual void AdjustClientRect(RECT* /*rect*/) {}

  // Room checks before P's edge is placed against reference Q: 1 to go on (with
  // the gap as returned), 0 to wait for a later pass. Q is collapsed and hidden
  // when P would otherwise lose its minimum size and Q ranks above P.
  static int MakeRoomLeft(QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap);
  static int MakeRoomTop(QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap);
  static int MakeRoomRight(QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap);
  static int MakeRoomBottom(QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap);
  // The offsets of edges anchored to the dialog or another control, per axis.
  static void GetFixedMargins(const QZRESIZEENTRY* entry, int32_t* across, int32_t* down);

 private:
  void ResetRows(const RECT& client, RECT* container);
  void Collapse(const RECT& container, int32_t totalWidth, int32_t totalHeight);
  bool Resolve(const RECT& client, const RECT& enlarged);
  void MoveControls();

  std::vector<QZRESIZEENTRY> rows_;
  std::vector<int> collapseOrder_;  // row indices
  int32_t needsMeasure_ = 1;
  int32_t options_ = 0;
  const DLGTEMPLATE* template_ = nullptr;
};

class CQzResizerEx;

// A resizer of one layout of a CQzResizerEx; tells its owner of every move.
class CQzResizerExResizer : public CQzResizer {
 public:
  explicit CQzResizerExResizer(CQzResizerEx* owner, int layoutIndex);
  void OnControlMoved(int32_t controlId, const RECT& rect) override;

 private:
  CQzResizerEx* owner_;
  int layoutIndex_;
};

// One layout: used while the client size lies in [min, max) on both axes.
struct QZRESIZELAYOUT {
  int32_t templateId;
  int32_t dialogUnits;  // 1: the four bounds are dialog units
  int32_t minWidth, minHeight, maxWidth, maxHeight;
  const QZRESIZEENTRY* rows;
  int32_t rowCount;
};

// Several layout tables, one chosen by the dialog's client size.
class CQzResizerEx {
 public:
  CQzResizerEx() = default;
  virtual ~CQzResizerEx();
  CQzResizerEx(const CQzResizerEx&) = delete;
  CQzResizerEx& operator=(const CQzResizerEx&) = delete;

  HRESULT AddLayouts(const QZRESIZELAYOUT* layouts, int count);
  // WM_SIZE only: lays out with the fixed layout or the first whose bounds hold
  // the client size; stores 0 in *handled and answers non-zero when it did.
  LRESULT HandleSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* handled);
  // -1 chooses by size.
  void SetCurrentLayout(int index) { current_ = index; }
  int LastLayout() const { return last_; }
  virtual void OnControlMoved(int /*layoutIndex*/, int32_t /*controlId*/, const RECT& /*rect*/) {}

 private:
  struct Item {
    QZRESIZELAYOUT layout;
    CQzResizerExResizer* resizer;
  };
  bool Contains(const QZRESIZELAYOUT& layout, int width, int height) const;
  std::vector<Item> layouts_;
  int current_ = -1;
  int last_ = -1;
};
