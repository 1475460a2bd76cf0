// What an event tells the chain it plays through, beside its stream: its
// rate, pitch and formant, how it stretches, which channels it takes, its
// effect graph, whether it loops and, for loop media played at a tempo, the
// loop itself. The track render turns it into the chain's request
// (AudioEvent_MakeRequest); the project's mix plan fills it from the event
// (EventChain_FromEvent).
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <unknwn.h>

#include <cstdint>

#include "audio/engine/graph/converterchain.h"
#include "audio/engine/graph/formatstages.h"
#include "audio/engine/graph/resampleworker.h"
#include "kernel/audio/qzlooprender.h"

struct QZEVENT;
struct EventLoopCopy;

// Flag word of an event's chain state.
constexpr uint32_t EVENTCHAIN_F_LOOP = 0x1;          // the media repeats to fill the event
constexpr uint32_t EVENTCHAIN_STRETCH_SHIFT = 4;     // bits 4-5: the stretch method
constexpr uint32_t EVENTCHAIN_STRETCH_MASK = 0x30;
constexpr uint32_t EVENTCHAIN_F_PHASE_INVERT = 0x200;
constexpr uint32_t EVENTCHAIN_F_VARISPEED = 0x400;   // the rate is a speed change: the pitch follows it
constexpr uint32_t EVENTCHAIN_F_FORMANT = 0x800;     // the formant factor counts

// Stretch methods.
constexpr uint32_t STRETCHMETHOD_CLASSIC = 0;
constexpr uint32_t STRETCHMETHOD_LOOP_TEMPO = 1;  // loop media follow their tempo
constexpr uint32_t STRETCHMETHOD_SMOOTH = 2;
constexpr uint32_t STRETCHMETHOD_NONE = 3;        // neither stretched nor sped up

struct EventChainState {
  double rate = 1.0;           // playback rate
  double pitchSemitones = 0.0;
  double formantFactor = 1.0;
  uint32_t flags = 0;          // EVENTCHAIN_F_*
  int32_t stretchMode = -1;    // the stretch method's sub-mode
  uint32_t channelMode = CHANNELMODE_BOTH;
  uint16_t firstChannel = 0;   // of media with more than two channels
  uint16_t channelCount = 0;
  uint32_t resampleQuality = RESAMPLE_GOOD;
  IUnknown* effectChain = nullptr;     // the event's effect graph, or null; not owned
  const QzLoopSource* loop = nullptr;  // the stream's loop (its beats), or null; not owned
  // A sub-clip of a loop played from its parent's loop: where it lies in the
  // parent (100-ns; both 0 for the whole loop) and whether it plays backwards.
  int64_t loopRegionStart = 0;
  int64_t loopRegionLength = 0;
  bool reversed = false;
  EventLoopCopy* ownLoop = nullptr;    // what EventChain_FromEvent made for `loop`
};

// The stretch method of the flags.
inline uint32_t EventChain_StretchMethod(uint32_t flags) {
  return (flags & EVENTCHAIN_STRETCH_MASK) >> EVENTCHAIN_STRETCH_SHIFT;
}

// 2^(semitones / 12) of an audio event's pitch, as a 32-bit float; 1 for
// any other event.
float Event_GetPitchFactor(const QZEVENT* event);

// The request of the event's chain into the mix format: the pitch and tempo
// factors from its rate, pitch and stretch method (a speed change by
// resampling, a time stretch, or loop media at the rate times their own
// tempo), the media start `mediaStart` (100-ns) at the chain's position 0.
ConverterRequest AudioEvent_MakeRequest(IQzReadAudioStream* stream, const EventChainState& state,
                                        const WAVEFORMATEX& mix, int64_t mediaStart, const uint32_t key[2]);

// Loop media played at a tempo: through the loop-tempo stage, from the loop
// in memory.
bool EventChain_IsLoopTempo(const EventChainState& state);
// How many media frames one mix frame of the event moves on (its rate, 1
// with stretch method 3, whatever its pitch): what its read-ahead covers.
double EventChain_MediaSpeed(const EventChainState& state);
// Whether it plays its media backwards (a reversed sub-clip, a negative speed).
bool EventChain_PlaysBackwards(const EventChainState& state);
// Whether its chain stretches time (it reads ahead of the position it plays).
bool EventChain_Stretches(const EventChainState& state);

// The project event's chain state, the audio stream it reads (referenced)
// and its media start (100-ns). A loop media event of stretch method 1 gets
// a copy of its loop in memory; a sub-clip of a loop plays from its parent's
// loop when that differs from the sub-clip. The effect graph is referenced.
// E_FAIL when the event has no audio stream.
HRESULT EventChain_FromEvent(const QZEVENT* event, uint32_t resampleQuality, EventChainState* state,
                             IQzReadAudioStream** stream, int64_t* mediaStart);
// Lets go of what EventChain_FromEvent took; the state is reset.
void EventChainState_Free(EventChainState* state);

// A loop of a stream in memory (16-bit PCM kept as it is, other samples as
// 32-bit float; one or two channels), at the tempo given (beats per minute,
// its beats over its length when 0). E_INVALIDARG for a stream it cannot
// hold (more channels, longer than a minute); the stream's read failures.
HRESULT EventLoop_Load(IQzReadAudioStream* stream, uint32_t beats, double tempo, EventLoopCopy** out);
const QzLoopSource* EventLoop_Source(const EventLoopCopy* loop);
void EventLoop_Free(EventLoopCopy* loop);
