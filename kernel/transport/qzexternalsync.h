// External sync of the kernel transport: what the MIDI arriving at the sync
// settings' input port asks of the transport. The master is MIDI time code
// (quarter frames assembled into codes, full frames as jumps) or, with
// "MTC Input Use as Mst Clk", MIDI clock (start, continue, stop, song position
// and 24 clocks per quarter note, placed on the tempo the transport client
// hands over). The follower only decides; the transport's clock applies the
// decisions under its own lock, which also guards the follower.
//
// A driven transport follows a running master once it stands further from
// the master's place than a busy machine's unevenness explains (the slack),
// and follows the master's locates exactly.
//
// A stopped transport starts on time code once the master's code has run
// the synchronisation delay ("MTC Input FrameOffSet") since the first code
// of its run, counted on the code itself: a master that goes back, leaps on
// or breaks its pieces begins the wait again. MIDI clock starts at once.
//
// Times are 100-ns units. `heard` arguments are the transport clock's own
// time (its samples run), so silence is measured in the clock's time and
// never in wall-clock time.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/transport/qztransportclock.h"

struct QzSyncDecision {
  enum Kind { kNone, kStart, kMove, kStop } kind = kNone;
  int64_t time = 0;  // the timeline time to start or move to
};

class QzExternalSync {
 public:
  void Configure(const QzSyncSettings& settings);
  void SetTicksToTime(IQzSyncTicksToTime* convert);  // null: the transport's tempo
  // Listening starts waiting for the master; off forgets it.
  void Listen(bool on);
  bool Listening() const { return listening_; }
  // The last whole time code heard since listening started (a quarter-frame
  // code or a full frame, in its own format); false with the settings'
  // format and zero fields while none was heard.
  bool LastTimeCode(QzSmpteRecord* code) const;
  // The status bits: waiting, wrong format or locked (0 while not listening).
  uint32_t StatusBits() const;
  // A message arrived at `clockTime`. `driven` says the transport runs on the
  // master's start, `timeline` is where it stands.
  QzSyncDecision OnMessage(const BYTE* data, DWORD size, bool driven, int64_t timeline, int64_t clockTime);
  // Each clock block of a driven transport: a stop once the master was lost
  // for longer than free-wheeling allows.
  QzSyncDecision OnBlock(bool driven, int64_t clockTime);
  // The transport stopped (by the master or not): wait for the master again.
  void Relisten();

  // How long the master may be silent before it counts as lost, and before a
  // free-wheeling transport stops.
  int64_t Slack() const;
  int64_t StopAfter() const;

 private:
  QzSyncDecision TimeCode(const BYTE* data, DWORD size, bool driven, int64_t timeline);
  QzSyncDecision Clock(const BYTE* data, DWORD size, bool driven, int64_t timeline);
  int64_t MasterToTimeline(int64_t masterTime) const;
  int64_t Delay() const;
  // Notes a whole code of the master's: whether its run has lasted the delay.
  bool WaitedFor(int64_t code);
  int64_t ClockTicksToTime(int64_t ticks) const;
  QzSyncDecision Follow(bool driven, int64_t timeline, int64_t target, int64_t tolerance) const;
  // How far a running master's place (its clocks, its quarter-frame codes)
  // may stand from the transport's before the transport is moved to it: a
  // step of the master's (`step`), or the slack when that is more. The
  // transport's place steps by whole blocks and a busy machine runs its
  // blocks and hands over the input late and unevenly, by tens of
  // milliseconds; a master heard that late is still where the transport is.
  // A master's locates (a full frame, a song position) are followed exactly.
  int64_t RunningTolerance(int64_t step) const;

  QzSyncSettings settings_ = {};
  IQzSyncTicksToTime* ticksToTime_ = nullptr;
  bool listening_ = false, locked_ = false, wrongFormat_ = false;
  uint32_t pieces_ = 0;       // quarter-frame pieces of the code being assembled
  int32_t nibbles_[8] = {};
  int32_t run_ = 0;           // quarter frames in turn since the last break
  bool clockRunning_ = false; // the clock master sent start or continue and no stop
  int64_t clockTicks_ = 0;    // the clock master's position at its next clock
  int64_t lastHeard_ = 0;
  static constexpr int64_t kNoCode = INT64_MIN;
  int64_t waitFrom_ = kNoCode;  // the master's first code of the run waited on
  int64_t lastCode_ = 0;        // the master's last whole code
  QzSmpteRecord heard_ = {};
  bool heardCode_ = false;
};

// Time code helpers of the MTC formats (0 24, 1 25, 2 29.97 drop, 3 30 fps).
double QzTimeCode_Rate(int32_t format);
int64_t QzTimeCode_ToTime(int32_t format, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames);
// A time code record's time in its own format.
int64_t QzTimeCode_RecordToTime(const QzSmpteRecord& record);
