// Playback segments: the spans of a track's timeline that the audio and video
// engines play instead of walking the events, built together with the
// automatic crossfades of overlapping events.
#pragma once

#include <windows.h>
#include <cstdint>

struct QZTRACK;
struct QZEVENT;
struct MediaStream;

constexpr int64_t QZSEGMENT_SENTINEL_START = 0x3FFFFFFFFFFFFFFFLL;

// Segment kinds: the lane of the event (its gap takes the other value) and +2
// for a fade-out segment.
enum : int32_t {
  QZSEGMENT_LANE_A = 4,
  QZSEGMENT_LANE_B = 8,
  QZSEGMENT_FADE_OUT = 2,
};

// Fade record flags of the automatic crossfades.
enum : uint32_t {
  QZFADE_F_AUTO_XFADE = 0x1,       // the fade-in was set by an automatic crossfade
  QZFADE_F_SAVED_IN = 0x2,         // the fade-in before it is saved
  QZFADE_F_SAVED_OUT = 0x4,        // a saved fade-out is to be restored
  QZFADE_F_RESTORE_PENDING = 0x8,
  QZFADE_F_NO_XFADE = 0x10,        // the event takes no automatic crossfade
  QZFADE_F_GROUP_XFADE = 0x80,     // the crossfade joins events of different groups
  QZFADE_F_MARKED = 0x200,
};

// Voice flags.
enum : uint32_t {
  QZVOICE_F_LOOP = 0x1,
  QZVOICE_F_MUTE = 0x2,
  QZVOICE_F_SECOND8 = 0x4,
  QZVOICE_F_UNPLAYABLE = 0x8,
  QZVOICE_STRETCH_MASK = 0x30,
  QZVOICE_F_PHASE_INVERT = 0x200,
  QZVOICE_F_PITCH_TIED = 0x400,
  QZVOICE_F_PITCH_OPTION = 0x800,
};

// How one event plays in a segment.
struct PlaybackVoice {
  int64_t mediaPosition;      // at the segment start, event time
  MediaStream* stream;        // null without a take
  int32_t curve;              // of the gain ramp
  uint16_t channelWords[2];   // the take's first channel and channel count
  int32_t channelMode;        // 1000 when the voice is empty
  float endGain;
  float startGain;
  int64_t rampOffset;
  int64_t rampLength;
  double rate;
  double pitchShift;
  double pitchRatio;
  void* graph;
  int32_t stretchModeValue;
  int64_t eventStart;
  int64_t mediaStartTime;
  int64_t identity;
  uint32_t flags;
};

struct PlaybackSegment {
  QZEVENT* eventA;            // null in a gap
  QZEVENT* eventB;            // the second event of a crossfade
  QZEVENT* tail;              // an earlier event still running at the start
  int64_t start;              // the segment lasts until the next one starts
  PlaybackVoice voiceA;
  PlaybackVoice voiceB;
  int32_t kind;
  // The engines' own state; the builder leaves it alone.
  void* engineState;
  int64_t engineWord;
};

// Rebuilds the track's segment list, applies the automatic crossfades and
// stores the track's end time. 0, or the list creation error (nothing changed).
HRESULT Track_RebuildPlaybackSegments(QZTRACK* track, BOOL adjustFades, BOOL noGroupFades);
// The rebuild with fade adjustment on.
HRESULT Track_UpdatePlaybackSegments(QZTRACK* track, BOOL noGroupFades);
// Event A of the segment that covers the time, or null.
QZEVENT* Track_FindSegmentEventAt(const QZTRACK* track, int64_t time);
// The take's media start as a voice plays it: the offset at the playback rate
// (audio on the stream's sample grid); 0 without an active take. The segment
// may be null (the take's own stream is used then).
int64_t Event_GetMediaStartTime(int voice, const PlaybackSegment* segment, const QZEVENT* event);
// The stretch setting a voice carries: value A for method 0, value B for
// method 2, else -1.
int32_t Event_GetStretchModeValue(const QZEVENT* event);
