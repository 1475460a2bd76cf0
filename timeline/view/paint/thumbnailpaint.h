// Frame thumbnails inside video events: the active take's frames from the
// event's thumbnail cache, at the zoom drawn (one per frame when zoomed in
// far, else a fixed set of slots), frame ticks along the bottom edge, a
// zigzag when the playback rate is not 1, a frame-position mark under each
// thumbnail and, when asked, frame numbers or time codes under them.
// Thumbnails not yet read show the nearest cached frame with their label on
// grey; the cache reads the rest and the strip repaints when they arrive.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZEVENT;
struct QZMEDIA;
struct TrackViewContext;
struct VisibleItem;
struct VisibleItemList;
struct VideoThumbState;

// Which frames show, their numbers, the frames kept read and the Trimmer's
// animation are the stored video preferences (g_appPrefs.video).

// Draw flags of one event's thumbnails.
enum : uint32_t {
  kThumbDrawAnimate = 0x1,
  kThumbDrawEndFramesOnly = 0x2,
  kThumbDrawCentredSingle = 0x4,
  kThumbDrawNoRequests = 0x8,
  kThumbDrawAlways = 0x10,
  kThumbDrawInset = 0x20,
};

constexpr COLORREF kThumbNonVideoBox = 0x800080;
constexpr COLORREF kThumbSmallBox = 0x404040;
constexpr COLORREF kThumbTickColour = 0x404040;
constexpr COLORREF kThumbTickSelectedColour = 0xC0C0C0;
constexpr COLORREF kThumbStaleLabel = 0x808080;

// One thumbnail slot: its box and the timeline time of the frame it shows.
struct ThumbSlot {
  RECT box;
  int64_t time;
};

// The step of the zigzag drawn at a playback rate other than 1.
int Thumb_ZigzagStep(double rate);
// The thumbnail size for a view of `viewHeight` and a frame of the stream's geometry.
SIZE Thumb_Size(int viewHeight, int frameWidth, int frameHeight, double pixelAspect);
// The slots of an event piece (at most `capacity`, written to `slots`);
// returns their count. `perFrame` tells whether they follow the frames.
int Thumb_PlaceSlots(const TrackViewContext* ctx, const QZEVENT* event, const VisibleItem* item,
                     const VisibleItemList* list, SIZE thumb, int spacing, int mode, double frameRate,
                     uint32_t viewFlags, uint32_t drawFlags, bool moving, ThumbSlot* slots, int capacity,
                     bool* perFrame);
// Draw flags of the trimmer's thumbnails: animated with "Trimmer Single
// Frame" (one centred thumbnail), or with "Animate video frames in Trimmer"
// while its strip plays no preview at the normal rate.
uint32_t Thumb_TrimmerDrawFlags(const TrackViewContext* ctx);
// The time an animated slot shows: the play position while the strip plays,
// else the cursor, else an edge of the selection, whichever first falls in
// the slot's span (the whole event's for a single centred thumbnail, when
// `whole` is given); the slot's own time when none does.
int64_t Thumb_AnimatedTime(const TrackViewContext* ctx, const ThumbSlot& slot, const VisibleItemList* list,
                           const QZEVENT* whole);
// The frame label's text for a media frame.
void Thumb_FrameLabelText(const QZMEDIA* media, int64_t frame, double frameRate, int format, wchar_t* text,
                          size_t capacity);

// The data painter of video items: 1 when thumbnails were drawn.
int TrackView_PaintVideoEvent(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItem* item,
                              const VisibleItemList* list);
// While the trimmer's thumbnails animate, its event area is painted again
// (cached columns included) for the moved play position or cursor.
void TrackView_RepaintDuringPlayback(TrackViewContext* ctx);
// The strip's answer to kCmdThumbnailsReady: its event area is painted again.
void TrackView_OnThumbnailsReady(TrackViewContext* ctx, LPARAM eventId);
