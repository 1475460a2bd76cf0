// Keyframe hosts: the objects through which the keyframe lanes under an audio
// track, a bus row or a MIDI track reach their owner's keyframes. An audio
// track's and a bus's rows are the owner's surround panning keyframes (row 0
// the position: the pan and front/back envelopes together, row 1 the centre
// level, row 2 the smoothness), shown only while the master bus runs in a
// surround mode and the owner's pan can be keyframed. A MIDI track's rows are
// the MIDI envelopes it lists, one row each.
//
// Every row operation takes the project lock for its own duration only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/keyframerowset.h"

struct EnvelopeList;
struct QZPROJECT;
struct QZTRACK;
struct TrackViewContext;
class MixerChannel;

// Interpolation as the lanes hand it out (the offset of the interpolation
// commands from the first, and the glyph's colour).
enum KeyframeCurveIndex : int {
  kKeyframeCurveLinear = 0,
  kKeyframeCurveHold = 1,
  kKeyframeCurveSlow = 2,
  kKeyframeCurveFast = 3,
  kKeyframeCurveSmooth = 4,
  kKeyframeCurveSharp = 5,
};
constexpr int kKeyframeCurveCount = 6;
// The stored curve type of an index and back (unknown types read as linear).
int32_t KeyframeCurve_FromIndex(int index);
int KeyframeCurve_ToIndex(int32_t curve);

// Undo operations of the keyframe rows.
enum : int {
  kUndoOpInsertLaneKeyframe = 86,
  kUndoOpDeleteLaneKeyframe = 87,
  kUndoOpMoveLaneKeyframe = 88,
  kUndoOpLaneKeyframeType = 91,
};

// The surround rows of a track or bus.
constexpr int kSurroundKeyframeRows = 3;
// Point flags the lanes use.
constexpr uint32_t kLanePointSelected = 0x1;
constexpr uint32_t kLanePointFocus = 0x2;

class KeyframeHost {
 public:
  explicit KeyframeHost(void* owner) : owner_(owner) {}
  virtual ~KeyframeHost() = default;
  KeyframeHost(const KeyframeHost&) = delete;
  KeyframeHost& operator=(const KeyframeHost&) = delete;

  // The envelope tool's selection: the owner's keyframes in the range.
  virtual void SelectInRange(TrackViewContext* strip, int64_t start, int64_t length) = 0;
  virtual BOOL IsExpanded() = 0;
  virtual void SetExpanded(BOOL expanded) = 0;
  // Opens the window a double click on a keyframe opens, at the rectangle
  // (screen): the owner's surround panner, or the video output FX plug-in's.
  virtual HRESULT OpenSurroundPanner(HWND parent, RECT rect) = 0;
  virtual EnvelopeList* GetEnvelopeList() = 0;
  // The row the next undo step or double click acts on (the video output FX
  // name their steps after its plug-in and open its window); others ignore it.
  virtual void SetActingRow(int /*row*/) {}
  virtual QZPROJECT* GetProject() = 0;
  virtual BOOL CanKeyframeSurround() = 0;

  // Row operations; the MIDI host has its own.
  virtual int GetRowCount();
  virtual int GetPointCount(int row);
  // The last point at or before the time.
  virtual int FindPointAtTime(int row, int64_t time);
  // The outputs asked for (null ones are skipped); FALSE without the point.
  virtual BOOL GetPoint(int row, int index, int* curve, int64_t* time, BOOL* selected, BOOL* outline,
                        int64_t* anchor);
  // Writes the fields given; FALSE when nothing was written.
  virtual BOOL SetPoint(int row, int index, const int* curve, const int64_t* time, const BOOL* selected,
                        const int64_t* anchor);
  // Inserts a point at the time carrying the value there; nothing where a point
  // has that time or before the first point. The index of the new point, -1 for none.
  virtual int AddPoint(int row, int64_t time);
  // Point 0 is never deleted.
  virtual void DeletePoint(int row, int index);
  // Sorts by time, parting equal times by one unit.
  virtual void SortRow(int row);
  virtual void SetFocusPoint(int row, int index);
  // The focused point; the count when none is; -1 without the row.
  virtual int GetFocusPoint(int row);
  // Thins the row's points inside the time selection (all points without one).
  virtual void ReducePoints(int row);
  // The row's label.
  virtual void GetRowName(int row, wchar_t* text, int capacity);

  // The height of the lane area inside a row `trackHeight` high: the row keeps
  // 24 pixels for its own content.
  int GetRowAreaHeight(int trackHeight);

  // The undo step of an edit of the rows: opened with the operation, the
  // owner's envelopes recorded, closed (with `cancel`, rolled back).
  virtual HRESULT UndoBegin(int operation);
  virtual void UndoRecord();
  virtual HRESULT UndoEnd(BOOL cancel);
  // Whether a row's first keyframe stays where it is (surround and MIDI rows).
  virtual BOOL FirstPointFixed() { return TRUE; }

  void* Owner() const { return owner_; }

 protected:
  // The envelope list, or null, with the lock held for the call.
  EnvelopeList* LockedList(int mode);
  void Unlock(int mode);

 private:
  void* owner_;
};

// The host of an audio track (also the base of the MIDI track's).
class TrackKeyframeHost : public KeyframeHost {
 public:
  explicit TrackKeyframeHost(QZTRACK* track);
  void SelectInRange(TrackViewContext* strip, int64_t start, int64_t length) override;
  BOOL IsExpanded() override;
  void SetExpanded(BOOL expanded) override;
  HRESULT OpenSurroundPanner(HWND parent, RECT rect) override;
  EnvelopeList* GetEnvelopeList() override;
  QZPROJECT* GetProject() override;
  BOOL CanKeyframeSurround() override;
  QZTRACK* Track() const { return static_cast<QZTRACK*>(Owner()); }
  // The rows as the project model edits them (ripples and keyframe shifts).
  IKeyframeRowSet* Rows();

 private:
  class RowSet final : public IKeyframeRowSet {
   public:
    explicit RowSet(TrackKeyframeHost* host) : host_(host) {}
    int RowCount() const override;
    int KeyframeCount(int row) const override;
    bool GetKeyframe(int row, int index, KeyframeInfo* info) const override;
    HRESULT SetKeyframe(int row, int index, const KeyframeInfo& info) override;
    HRESULT InsertKeyframe(int row, int64_t time, int* index) override;
    HRESULT DeleteKeyframe(int row, int index) override;
    HRESULT SwapKeyframes(int row, int a, int b) override;

   private:
    TrackKeyframeHost* host_;
  };
  RowSet rows_{this};
};

// The host of a bus row (made by the bus's row context).
class BusKeyframeHost final : public KeyframeHost {
 public:
  explicit BusKeyframeHost(MixerChannel* bus) : KeyframeHost(bus) {}
  void SelectInRange(TrackViewContext* strip, int64_t start, int64_t length) override;
  BOOL IsExpanded() override;
  void SetExpanded(BOOL expanded) override;
  HRESULT OpenSurroundPanner(HWND parent, RECT rect) override;
  EnvelopeList* GetEnvelopeList() override;
  // The current project (not the context's own).
  QZPROJECT* GetProject() override;
  BOOL CanKeyframeSurround() override;
  MixerChannel* Bus() const { return static_cast<MixerChannel*>(Owner()); }
};

// The MIDI envelope keys shown as rows: at most this many.
constexpr int kMidiKeyframeRowSlots = 17;

// The host of a MIDI track: its own list of envelope keys, one row each,
// always expanded; every point reads as (and is stored) hold.
class MIDITrackKeyframeHost final : public TrackKeyframeHost {
 public:
  explicit MIDITrackKeyframeHost(QZTRACK* track);
  BOOL IsExpanded() override { return TRUE; }
  BOOL CanKeyframeSurround() override { return FALSE; }
  int GetRowCount() override;
  int GetPointCount(int row) override;
  int FindPointAtTime(int row, int64_t time) override;
  BOOL GetPoint(int row, int index, int* curve, int64_t* time, BOOL* selected, BOOL* outline,
                int64_t* anchor) override;
  BOOL SetPoint(int row, int index, const int* curve, const int64_t* time, const BOOL* selected,
                const int64_t* anchor) override;
  int AddPoint(int row, int64_t time) override;
  void DeletePoint(int row, int index) override;
  void SortRow(int row) override;
  void SetFocusPoint(int row, int index) override;
  int GetFocusPoint(int row) override;
  void ReducePoints(int) override {}
  void GetRowName(int row, wchar_t* text, int capacity) override;

  // The row of a key (-1 when absent); toggling removes a present key or adds
  // it in the first empty slot, then keeps the keys in channel order.
  int RowOfKey(int32_t key) const;
  void ToggleKey(int32_t key);
  int32_t KeyOfRow(int row) const;

 private:
  struct Envelope* EnvelopeOfRow(int row);
  int32_t keys_[kMidiKeyframeRowSlots];
};

// The keyframes of the video output FX chain's plug-ins, one row each, shown
// in the video bus row; the first keyframe moves like any other, and a
// plug-in keeps its last keyframe.
class VideoOutputFxHost final : public KeyframeHost {
 public:
  explicit VideoOutputFxHost(QZPROJECT* project) : KeyframeHost(project) {}
  void SelectInRange(TrackViewContext* strip, int64_t start, int64_t length) override;
  BOOL IsExpanded() override;
  void SetExpanded(BOOL expanded) override;
  HRESULT OpenSurroundPanner(HWND parent, RECT rect) override;
  EnvelopeList* GetEnvelopeList() override { return nullptr; }
  QZPROJECT* GetProject() override { return static_cast<QZPROJECT*>(Owner()); }
  BOOL CanKeyframeSurround() override { return FALSE; }
  BOOL FirstPointFixed() override { return FALSE; }
  int GetRowCount() override;
  int GetPointCount(int row) override;
  int FindPointAtTime(int row, int64_t time) override;
  BOOL GetPoint(int row, int index, int* curve, int64_t* time, BOOL* selected, BOOL* outline,
                int64_t* anchor) override;
  BOOL SetPoint(int row, int index, const int* curve, const int64_t* time, const BOOL* selected,
                const int64_t* anchor) override;
  int AddPoint(int row, int64_t time) override;
  void DeletePoint(int row, int index) override;
  void SortRow(int row) override;
  void SetFocusPoint(int row, int index) override;
  int GetFocusPoint(int row) override;
  void ReducePoints(int) override {}
  void GetRowName(int row, wchar_t* text, int capacity) override;
  HRESULT UndoBegin(int operation) override;
  void UndoRecord() override;
  HRESULT UndoEnd(BOOL cancel) override;
  // The height of the rows' area in a row `rowHeight` high (the controls keep 41 pixels).
  int AreaHeight(int rowHeight);
  void SetActingRow(int row) override { actingRow_ = row; }

 private:
  int focusRow_ = -1, focusIndex_ = -1;
  int actingRow_ = -1;
};

// Whether a MIDI envelope key is one a keyframe row shows (its kind is 0x10,
// 0x20, 0xC0 or 0xF0).
BOOL MIDIEnvelopeKey_HasKeyframeRow(int32_t key);

// The host of an audio or MIDI track (made when first asked for a track that
// has none); null for other tracks.
KeyframeHost* KeyframeHost_OfTrack(QZTRACK* track);
// The host a bus row's context owns; null without one.
BusKeyframeHost* KeyframeHost_OfBus(MixerChannel* bus);

// What the host of a track's slot 1 does: the strip's envelope tool selects
// the track's keyframes in its time selection (installed by the editing code).
extern void (*KeyframeHost_SelectTrackKeyframes)(TrackViewContext* strip, QZTRACK* track);
