// Event mappers: where pasted or dragged events land. Every clipboard item or
// dragged copy carries the index of its source track; a mapper answers, source
// track by source track, which existing track takes it or at which index a new
// track of its media type is to be created. The caller carries the answer out
// (creating the track before the next question); a mapper never changes the
// project. Both mappers live for one operation on the caller's stack.
#pragma once

#include <cstdint>

struct QZPROJECT;
struct TrackViewContext;

// A mapper's answer: use the track at `index` (useExisting 1) or create a new
// track of the item's media type at `index` (useExisting 0).
struct EventMapDecision {
  int32_t useExisting;
  int32_t index;
};

class QZEventMapper {
 public:
  virtual ~QZEventMapper() = default;
  virtual int32_t Init(QZPROJECT* project, int32_t firstSourceTrack) = 0;
  // Asked once per item, in ascending source-track order; `trackCount` is the
  // caller's live count. `time` and `isAnchor` are carried for the caller's
  // bookkeeping; the mapping does not read them.
  virtual int32_t MapTrack(int32_t sourceTrack, int32_t mediaType, int32_t trackCount, int64_t time,
                           int32_t isAnchor, EventMapDecision* out) = 0;
  virtual int32_t Cancel() = 0;
};

// Paste, paste insert, paste repeat and items placed from another window: the
// clip's tracks are laid out from the focus track down; a source track whose
// target is of the wrong type searches audio downwards and video upwards and
// gets a new track where none fits.
class QZPasteEventMapper final : public QZEventMapper {
 public:
  explicit QZPasteEventMapper(TrackViewContext* view) : view_(view) {}
  int32_t Init(QZPROJECT* project, int32_t firstSourceTrack) override;
  // Starts a pass (paste repeat runs one per copy): the track count and the
  // strip's focus track (0 when that is out of range).
  int32_t Begin(int32_t trackCount, int32_t baseTrack);
  int32_t MapTrack(int32_t sourceTrack, int32_t mediaType, int32_t trackCount, int64_t time, int32_t isAnchor,
                   EventMapDecision* out) override;
  int32_t Cancel() override;
  bool Cancelled() const { return cancelled_ != 0; }

 private:
  TrackViewContext* view_;
  QZPROJECT* project_ = nullptr;
  int32_t firstSourceTrack_ = 0;
  int32_t trackCount_ = 0;
  int32_t baseTrack_ = 0;
  int32_t lastSourceTrack_ = -1;
  int32_t shift_ = 0;
  int32_t lastMediaType_ = 0;
  int32_t created_ = 0;
  int32_t cancelled_ = 0;
  int32_t lastTarget_ = -1;
};

// Copies of dragged events and event move drags: every source track shifts by
// the tracks the mouse moved, events may stop at the first selected track in
// the drag direction or at the last track, and new tracks are appended.
class QZDragEventMapper final : public QZEventMapper {
 public:
  int32_t Init(QZPROJECT* project, int32_t firstSourceTrack) override;
  // Starts the placement: the track count, the track under the anchor (the
  // grabbed event; -1 above the first track, -2 for no track at all), the
  // anchor's media type, time and source track. 1 when the anchor target does
  // not take the anchor's type (a negative target other than -2, or a track of
  // another type), else 0.
  int32_t Begin(int32_t trackCount, int32_t anchorTarget, int32_t anchorMediaType, int64_t anchorTime,
                int32_t anchorSourceTrack);
  int32_t MapTrack(int32_t sourceTrack, int32_t mediaType, int32_t trackCount, int64_t time, int32_t isAnchor,
                   EventMapDecision* out) override;
  int32_t Cancel() override;
  bool Cancelled() const { return cancelled_ != 0; }

 private:
  QZPROJECT* project_ = nullptr;
  int32_t firstSourceTrack_ = 0;
  int32_t trackCount_ = 0;
  int32_t anchorTarget_ = 0;
  int32_t crushStop_ = -1;
  int32_t delta_ = 0;
  int32_t direction_ = 0;
  int32_t lastSourceTrack_ = -1;
  int32_t appended_ = 0;
  int32_t cancelled_ = 0;
};

// Whether the track at the index exists and takes the media type (its own
// type, or type 0 that takes either).
bool Track_TypeAccepts(const QZPROJECT* project, int32_t index, int32_t mediaType);
