// The boxed texts on events: the name label (take name, stream and channel
// suffixes, take counter), the pitch and playback-rate labels of audio
// events, the sync-offset label, the crossfade-length badge, the repeated
// offline text and the labels of media markers. Each text is made by a
// function of its own (tested alone); the painters place, clip and draw it.
#pragma once

#include <windows.h>

#include <climits>
#include <cstdint>
#include <string>

struct QZEVENT;
struct QzLoopInfo;
struct MediaStream;
struct TrackViewContext;
struct VisibleItem;
struct VisibleItemList;
struct PendingMarkerLabel;

// Resource strings of the name label.
enum : UINT {
  kIdsStreamSuffix = 18358,        // one %s: the stream number
  kIdsOneChannelSuffix = 18360,    // one %s: the channel
  kIdsTwoChannelsSuffix = 18361,   // two %s: first/second channel
  kIdsOfflineText = 16058,
};

// View flags the labels set.
enum : uint32_t {
  kViewNameDrawn = 0x2,
  kViewSyncOffsetDrawn = 0x4000,
};

// Settings of the labels.
struct EventLabelSettings {
  int32_t germanNoteNames = 0;        // "Language Identifier" is "deu"
  int32_t labelsStickToStart = 0;     // context state 0x200400
  COLORREF labelBackground = RGB(255, 255, 255);
  COLORREF labelText = RGB(0, 0, 0);
};
extern EventLabelSettings g_eventLabelSettings;

// The note name of (semitones + root mod 12) mod 12, in sharps or flats.
const wchar_t* NoteName_Get(int root, int semitones, bool flats);
// 1 marked one-shot (or flag 0x8 without beat mapping), 3 type 3, 2 beat
// mapped, else 1 without beats and 0 (a loop of known beats).
int MediaTempoInfo_GetKind(const QzLoopInfo* info);

// The texts. Empty when no label is due.
std::wstring EventLabel_NameText(const QZEVENT* event);
std::wstring EventLabel_PitchText(const QZEVENT* event);
std::wstring EventLabel_RateText(const QZEVENT* event, bool onTrackRow);
// A time's text in the strip's format with its leading zeros and separators
// dropped up to the last field, signed with `sign` (0 none).
std::wstring EventLabel_TrimmedTime(const TrackViewContext* ctx, int64_t time, wchar_t sign);
// The repeat count of the offline text over an event of `length` in a
// view of `visibleDuration`: 2^k | 1.
int64_t EventLabel_RepeatCount(int64_t length, int64_t visibleDuration);

// Drawing. The name label writes the box bottom + 1 to `labelBottom`.
void TrackView_DrawEventName(TrackViewContext* ctx, HDC dc, const VisibleItemList* list, int index,
                             int* labelBottom);
// Places and draws one value label; 1 when it fitted (drawn, or held back by
// the x limit), 0 when it did not fit.
int TrackView_PlaceEventLabel(TrackViewContext* ctx, HDC dc, const VisibleItemList* list, int index,
                              const QZEVENT* event, const wchar_t* text, int length, bool rightAligned,
                              int verticalMode, int* xLimit, int* labelTop, int minimumTop, int maximumBottom);
void TrackView_DrawOfflineLabel(HDC dc, const RECT* rect, const VisibleItemList* list, const VisibleItem* item);
// A text of the event's state (offline, peaks being built) in the offline
// label's look, repeated along the event.
void TrackView_DrawEventNotice(HDC dc, const RECT* rect, const VisibleItemList* list, const VisibleItem* item,
                               const wchar_t* text);
void TrackView_DrawRepeatedLabel(HDC dc, const RECT* rect, const VisibleItemList* list, const VisibleItem* item,
                                 const wchar_t* text, int length);
void TrackView_DrawTimeBadge(const VisibleItem* item, const VisibleItemList* list, HDC dc, TrackViewContext* ctx,
                             int xMinimum, int xMaximum, int64_t length, int64_t centreTime);
void TrackView_DrawMediaMarkerLabel(int nextX, bool selected, PendingMarkerLabel* pending, HDC dc);

// The layers: name, pitch, rate and sync-offset labels; crossfade lengths.
void EventLabels_PaintLabels(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list);
void EventLabels_PaintCrossfadeLengths(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list);
// The offline text (loaded once; empty when the string is missing).
const wchar_t* EventLabel_OfflineText();
