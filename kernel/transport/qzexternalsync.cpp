#include "kernel/transport/qzexternalsync.h"

#include <algorithm>
#include <cmath>

#include "kernel/transport/qztransport.h"

namespace {

constexpr int32_t kQuarterFramesPerCode = 8;
constexpr int32_t kDefaultQuarterFramesToLock = 8;
constexpr int32_t kMinimumSlackFrames = 4;
constexpr int32_t kMaxQuarterFrameAdjust = 16;
constexpr int64_t kTicksPerQuarter = 24576, kTicksPerClock = 1024, kTicksPerSongPosition = 6144;
constexpr double kUnitsPerMicrosecond = 10.0;

constexpr BYTE kQuarterFrame = 0xF1, kSongPosition = 0xF2, kClock = 0xF8, kStart = 0xFA, kContinue = 0xFB,
               kStop = 0xFC, kSysEx = 0xF0;

int64_t FrameTime(int32_t format, double frames) { return std::llround(frames * 1e7 / QzTimeCode_Rate(format)); }

bool IsFullFrame(const BYTE* data, DWORD size) {
  return size >= 10 && data[0] == kSysEx && data[1] == 0x7F && data[3] == 0x01 && data[4] == 0x01;
}

}  // namespace

double QzTimeCode_Rate(int32_t format) {
  switch (format) {
    case 0: return 24.0;
    case 1: return 25.0;
    case 2: return 30000.0 / 1001.0;
    default: return 30.0;
  }
}

int64_t QzTimeCode_ToTime(int32_t format, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames) {
  const int64_t nominal = format == 0 ? 24 : format == 1 ? 25 : 30;
  int64_t count = ((int64_t(hours) * 60 + minutes) * 60 + seconds) * nominal + frames;
  if (format == 2) {
    // Drop frame skips two numbers in every minute that is not a tenth.
    const int64_t totalMinutes = int64_t(hours) * 60 + minutes;
    count -= 2 * (totalMinutes - totalMinutes / 10);
  }
  return FrameTime(format, double(count));
}

int64_t QzTimeCode_RecordToTime(const QzSmpteRecord& r) {
  return QzTimeCode_ToTime(r.format, r.hours, r.minutes, r.seconds, r.frames);
}

void QzExternalSync::Configure(const QzSyncSettings& settings) { settings_ = settings; }

void QzExternalSync::SetTicksToTime(IQzSyncTicksToTime* convert) {
  ticksToTime_ = convert;
}

void QzExternalSync::Listen(bool on) {
  listening_ = on;
  heardCode_ = false;
  wrongFormat_ = false;
  clockTicks_ = 0;
  Relisten();
}

void QzExternalSync::Relisten() {
  locked_ = false;
  pieces_ = 0;
  run_ = 0;
  waitFrom_ = kNoCode;
  clockRunning_ = false;
}

bool QzExternalSync::LastTimeCode(QzSmpteRecord* code) const {
  if (!heardCode_) {
    *code = {settings_.smpteFormat, 0, 0, 0, 0, 0};
    return false;
  }
  *code = heard_;
  return true;
}

uint32_t QzExternalSync::StatusBits() const {
  if (!listening_) return 0;
  return locked_ ? QZTS_SYNC_LOCKED : wrongFormat_ ? QZTS_SYNC_WRONG_FORMAT : QZTS_SYNC_WAITING;
}

int64_t QzExternalSync::Slack() const {
  // Never less than four frames: a single late quarter frame is no loss.
  return std::max(settings_.freeWheelSlack, FrameTime(settings_.smpteFormat, kMinimumSlackFrames));
}

int64_t QzExternalSync::StopAfter() const {
  return Slack() + (settings_.freeWheel ? std::max<int64_t>(settings_.freeWheelTime, 0) : 0);
}

QzSyncDecision QzExternalSync::OnMessage(const BYTE* data, DWORD size, bool driven, int64_t timeline,
                                         int64_t clockTime) {
  if (!listening_ || !data || !size) return {};
  lastHeard_ = clockTime;
  return settings_.useAsMasterClock ? Clock(data, size, driven, timeline) : TimeCode(data, size, driven, timeline);
}

QzSyncDecision QzExternalSync::OnBlock(bool driven, int64_t clockTime) {
  if (!listening_ || !driven || clockTime - lastHeard_ <= StopAfter()) return {};
  // The master is gone and free-wheeling is over: stop and wait for it again.
  Relisten();
  return {QzSyncDecision::kStop, 0};
}

int64_t QzExternalSync::RunningTolerance(int64_t step) const { return std::max(step, Slack()); }

int64_t QzExternalSync::Delay() const {
  return std::max<int64_t>(QzTimeCode_RecordToTime(settings_.frameOffset), 0);
}

bool QzExternalSync::WaitedFor(int64_t code) {
  // A master that went back, or leapt further on than a lost piece explains,
  // began a run of its own: the wait counts from it.
  if (waitFrom_ == kNoCode || code < lastCode_ || code - lastCode_ > Slack()) waitFrom_ = code;
  lastCode_ = code;
  return code - waitFrom_ >= Delay();
}

int64_t QzExternalSync::MasterToTimeline(int64_t masterTime) const {
  const int32_t adjust = std::clamp(settings_.quarterFrameAdjust, -kMaxQuarterFrameAdjust, kMaxQuarterFrameAdjust);
  return masterTime - QzTimeCode_RecordToTime(settings_.offset) +
         FrameTime(settings_.smpteFormat, adjust / 4.0);
}

int64_t QzExternalSync::ClockTicksToTime(int64_t ticks) const {
  if (ticksToTime_) return ticksToTime_->TicksToTime(ticks);
  // Without a tempo map the ticks count at the transport's tempo.
  return std::llround(double(ticks) * Transport_GetTempo() * kUnitsPerMicrosecond / kTicksPerQuarter);
}

// A driven transport that chases moves to the master when it is further away than the tolerance.
QzSyncDecision QzExternalSync::Follow(bool driven, int64_t timeline, int64_t target, int64_t tolerance) const {
  if (!driven || !settings_.chase || target < 0) return {};
  if (std::llabs(target - timeline) <= tolerance) return {};
  return {QzSyncDecision::kMove, target};
}

QzSyncDecision QzExternalSync::TimeCode(const BYTE* data, DWORD size, bool driven, int64_t timeline) {
  const int64_t frame = FrameTime(settings_.smpteFormat, 1);
  if (IsFullFrame(data, size)) {
    const int32_t format = (data[5] >> 5) & 3;
    heard_ = {format, data[5] & 0x1F, data[6], data[7], data[8], 0};
    heardCode_ = true;
    if (settings_.ignoreFullFrames || !locked_) return {};
    return Follow(driven, timeline,
                  MasterToTimeline(QzTimeCode_ToTime(format, data[5] & 0x1F, data[6], data[7], data[8])), frame);
  }
  if (data[0] != kQuarterFrame || size < 2) return {};
  const int32_t piece = data[1] >> 4, nibble = data[1] & 0xF;
  if (piece == 0) pieces_ = 0;
  if (piece != 0 && !(pieces_ & (1u << (piece - 1)))) {
    pieces_ = 0;  // a piece out of turn: wait for the next code
    run_ = 0;
    waitFrom_ = kNoCode;
    return {};
  }
  pieces_ |= 1u << piece;
  nibbles_[piece] = nibble;
  ++run_;
  if (piece != kQuarterFramesPerCode - 1) return {};
  const int32_t format = (nibbles_[7] >> 1) & 3;
  const int32_t frames = nibbles_[0] | (nibbles_[1] << 4), seconds = nibbles_[2] | (nibbles_[3] << 4);
  const int32_t minutes = nibbles_[4] | (nibbles_[5] << 4), hours = nibbles_[6] | ((nibbles_[7] & 1) << 4);
  heard_ = {format, hours, minutes, seconds, frames, 0};
  heardCode_ = true;
  wrongFormat_ = format != settings_.smpteFormat;
  if (wrongFormat_) return {};
  // The code names the frame its first piece began; the last piece ends two frames later.
  const int64_t code = QzTimeCode_ToTime(format, hours, minutes, seconds, frames);
  const int64_t target = MasterToTimeline(code + 2 * frame);
  const bool waited = WaitedFor(code);
  const int32_t toLock =
      settings_.quarterFramesToLock > 0 ? settings_.quarterFramesToLock : kDefaultQuarterFramesToLock;
  if (!locked_) {
    if (run_ < toLock) return {};
    locked_ = true;
  }
  // A stopped transport starts once the master has run the synchronisation
  // delay; a master still before the offset is followed once it reaches it.
  if (!driven) return waited && target >= 0 ? QzSyncDecision{QzSyncDecision::kStart, target} : QzSyncDecision{};
  return Follow(driven, timeline, target, RunningTolerance(frame));
}

QzSyncDecision QzExternalSync::Clock(const BYTE* data, DWORD size, bool driven, int64_t timeline) {
  switch (data[0]) {
    case kSongPosition: {
      if (size < 3) return {};
      clockTicks_ = int64_t((data[1] & 0x7F) | ((data[2] & 0x7F) << 7)) * kTicksPerSongPosition;
      if (!clockRunning_) return {};
      const int64_t target = ClockTicksToTime(clockTicks_);
      return Follow(driven, timeline, target, ClockTicksToTime(clockTicks_ + kTicksPerClock) - target);
    }
    case kStart:
    case kContinue: {
      if (data[0] == kStart) clockTicks_ = 0;
      clockRunning_ = locked_ = true;
      const int64_t target = ClockTicksToTime(clockTicks_);
      if (!driven) return {QzSyncDecision::kStart, target};
      return Follow(driven, timeline, target, 0);
    }
    case kClock: {
      if (!clockRunning_) return {};
      // The clock marks the master's position; the next one comes a 24th of a quarter later.
      const int64_t target = ClockTicksToTime(clockTicks_);
      clockTicks_ += kTicksPerClock;
      return Follow(driven, timeline, target, RunningTolerance(ClockTicksToTime(clockTicks_) - target));
    }
    case kStop:
      clockRunning_ = locked_ = false;
      return driven ? QzSyncDecision{QzSyncDecision::kStop, 0} : QzSyncDecision{};
    default:
      return {};
  }
}
