// The preview object's playback loops on the worker: following a clock at
// the frame rate (pacing to each frame boundary, measuring the intervals,
// warning when it falls behind), the benchmark follow loop and the prerender
// of a range.
#include <algorithm>

#include "preview/previewobject/previewobject.h"
#include "preview/previewobject/previewprefs.h"

namespace {
constexpr int32_t kQualityMask = 0xF;
constexpr int32_t kFallBehindQuality = 2;
constexpr int32_t kSizeModeReport = 3;
constexpr double kMediaFallbackRate = 15.0;
constexpr DWORD kPrerenderReportMs = 500;
constexpr WPARAM kPrerenderFirst = 0;
constexpr WPARAM kPrerenderFurther = 1;
constexpr WPARAM kPrerenderDone = 2;
constexpr double kFastRate = 100.0;
}  // namespace

void CQzAXVideoPreview2::EndFallBehindWarning() {
  if (!warningShown_) return;
  Post(WM_VIDEOPREVIEW_KEEPING_UP, 0, 0);
  warningShown_ = 0;
  lateCount_ = 0;
  countdown_ = 0;
  threshold_ = 0;
}

// Takes one paced frame's result. Late frames accumulate until a warning is posted, which starts a
// countdown; when that ends, a recovery threshold is fixed from the average cost. An on-time frame
// whose average lies below the threshold withdraws the warning. While the threshold is 0, an
// average of non-negative costs cannot fall below it, so no recovery happens before the countdown
// ends.
void CQzAXVideoPreview2::FallBehind(int32_t onTime, int32_t cost) {
  const PreviewPrefs& p = g_previewPrefs;
  if (!p.fallBehindEnabledA || !p.fallBehindEnabledB) return;
  int32_t average = 0;
  if (cost != 0) costs_[costCount_++ % kPreviewCostRing] = cost;
  {
    int64_t sum = 0;
    for (int32_t c : costs_) sum += c;
    // The divisor is the full ring length, even while fewer costs have been stored.
    average = static_cast<int32_t>(sum / kPreviewCostRing);
  }
  // Runs once, as the countdown goes from 1 to 0. With keepUpPercent 80 and an average of 40, the
  // average must then drop below 32.
  if (countdown_ > 0 && --countdown_ == 0) threshold_ = p.keepUpPercent * average / 100;
  if (!onTime) {
    ++lateCount_;
    // On-time frames do not clear this count. While a warning stands, a further one needs the
    // count to exceed both this limit and lateBeforeNextWarning.
    if (lateCount_ <= p.lateBeforeFirstWarning) return;
    const int32_t quality = p.previewQuality & kQualityMask;
    bool sizeRule = false;
    if (!warningShown_) {
      warningShown_ = 1;
      if (quality == 3 || quality == 4) {
        Post(WM_VIDEOPREVIEW_FALLING_BEHIND, kFallBehindQuality, p.fallBehindSizeMode);
      } else {
        sizeRule = true;
      }
    } else if (lateCount_ > p.lateBeforeNextWarning) {
      sizeRule = true;
    } else {
      return;
    }
    if (sizeRule) {
      if (p.fallBehindSizeMode == 0) {
        Post(WM_VIDEOPREVIEW_FALLING_BEHIND, p.previewQuality, kSizeModeReport);
      } else if (p.fallBehindSizeMode == 1 && format_.biHeight != 0) {
        int32_t ratio = PreviewHost_Get()->ProjectFrameWidth(owner_) / std::abs(format_.biHeight);
        if (quality == 1) ratio /= 2;
        if (ratio == 1) Post(WM_VIDEOPREVIEW_FALLING_BEHIND, p.previewQuality, kSizeModeReport);
      }
    }
    lateCount_ = 0;
    countdown_ = p.framesBeforeKeepUp;
    threshold_ = 0;
    return;
  }
  if (average < threshold_) {
    Post(WM_VIDEOPREVIEW_KEEPING_UP, 0, 0);
    warningShown_ = 0;
    // Starting below zero grants extra late frames after a recovery: with keepUpLateStart 10 and a
    // first limit of 5, the 16th late frame warns.
    lateCount_ = -p.keepUpLateStart;
    countdown_ = 0;
    threshold_ = 0;
  }
}

// Steps by frame number instead of reading the clock, so frames follow one another without waiting
// or skipping until a command is queued.
void CQzAXVideoPreview2::BenchmarkLoop(double rate) {
  int64_t n = PreviewTime_ToFrame(lastPosition_.load(), rate);
  while (!CommandQueued()) {
    const int64_t t = PreviewTime_FromFrame(n, rate);
    lastPosition_.store(t);
    RenderAndShow(t, false, true, false);
    ++n;
  }
}

// Each pass renders the position taken from the clock at the end of the pass before, so a slow
// frame makes the next one skip ahead. The first pass renders nothing and only waits for a frame
// boundary.
void CQzAXVideoPreview2::FollowLoop(bool media) {
  double rate = media ? NominalRate() : timelineRate_;
  if (media && rate == 0.0) rate = kMediaFallbackRate;
  if (rate <= 0.0) return;
  const int64_t P = PreviewTime_FramePeriod(rate);
  const int32_t debug = g_previewPrefs.debugValue;
  if (debug == kPreviewBenchmarkLoop) {
    BenchmarkLoop(rate);
    return;
  }
  lastPosition_.store(ReadClock());
  int64_t i = 0;
  while (!CommandQueued()) {
    int32_t onTime = 1, cost = 0;
    int64_t lag = 0;
    bool pace = true;
    const int64_t rendered = lastPosition_.load();
    if (i > 0) {
      const PreviewShowResult shown =
          RenderAndShow(rendered, g_previewPrefs.prefetchWhileFollowing != 0, true, i == 1);
      onTime = shown.onTime;
      cost = shown.costMs;
      const int64_t now = ReadClock();
      // The callback is copied under the lock but called outside it, so a slow logger does not
      // hold up other users of lock_.
      EnterCriticalSection(&lock_);
      const PreviewFrameLogFn log = frameLog_;
      void* logUser = frameLogUser_;
      LeaveCriticalSection(&lock_);
      if (log) log(logUser, PreviewFrameLogEntry{rendered, shown.shownFrame, now, onTime, cost});
      // The clock stands before the frame just shown, so this pass waits half a period and skips
      // both pacing and late counting. Times are in 100 ns units: at 30 fps, P = 333333 gives 16
      // ms.
      if (now < rendered) {
        Sleep(static_cast<DWORD>((P / 2) / 10000));
        pace = false;
      } else {
        lag = now - rendered;
        if (lag > 2 * P) onTime = 0;
      }
    }
    if (pace) {
      FallBehind(onTime, cost);
      if (lag <= P && onTime) {
        const int64_t k = PreviewTime_ToFrame(rendered, rate) + 1;
        const int64_t T = PreviewTime_FromFrame(k, rate);
        for (;;) {
          const int64_t now = ReadClock();
          if (now < rendered) {
            if (debug > 0) Sleep(static_cast<DWORD>(debug));
            break;
          }
          if (now >= T) break;
          // The division truncates, so the wait can end early and the loop checks again; the
          // minimum of 1 ms keeps a tiny remainder from becoming a busy loop.
          const DWORD wait = static_cast<DWORD>(std::max<int64_t>(1, (T - now) / 10000));
          if (WaitForSingleObject(wakeEvent_, wait) == WAIT_OBJECT_0 || CommandQueued()) break;
        }
      } else if (lag > P && rate > kFastRate) {
        Sleep(1);
      }
    }
    const int64_t next = ReadClock();
    // Only forward movement of the clock is recorded, and the first pass, which showed no frame,
    // is left out.
    if (next > rendered && i > 0 && clockMutex_) {
      WaitForSingleObject(clockMutex_, INFINITE);
      intervals_[intervalCount_ % kPreviewIntervalRing] = next - rendered;
      ++intervalCount_;
      ReleaseMutex(clockMutex_);
    }
    lastPosition_.store(next);
    ++i;
  }
  if (clockMutex_) {
    WaitForSingleObject(clockMutex_, INFINITE);
    // Emptied on exit so that a later run does not count this run's intervals.
    intervalCount_ = 0;
    ReleaseMutex(clockMutex_);
  }
}

// The end frame is included and the exit tests come after rendering: a range mapping to frames 0
// to 25 renders 26, and even a zero length renders one.
void CQzAXVideoPreview2::PrerenderLoop(int64_t start, int64_t length, double rate) {
  if (rate <= 0.0) rate = timelineRate_;
  if (rate <= 0.0) return;
  int64_t n = PreviewTime_ToFrame(start, rate);
  const int64_t end = PreviewTime_ToFrame(start + length, rate);
  DWORD lastReport = GetTickCount();
  bool first = true;
  for (;;) {
    lastPosition_.store(PreviewTime_FromFrame(n, rate));
    RenderAndShow(lastPosition_.load(), true, false, false);
    if (GetTickCount() - lastReport > kPrerenderReportMs) {
      // SendMessageW holds the worker until the window has handled the report.
      if (HWND w = window_) SendMessageW(w, WM_VIDEOPREVIEW_PRERENDER, first ? kPrerenderFirst : kPrerenderFurther,
                                         static_cast<LPARAM>(n));
      first = false;
      lastReport = GetTickCount();
    }
    const bool room = PreviewHost_Get()->HasRoomForFrames() != 0;
    ++n;
    if (!room || n > end || CommandQueued()) break;
  }
  // n was already advanced past the last rendered frame, hence n - 1.
  Post(WM_VIDEOPREVIEW_PRERENDER, kPrerenderDone, static_cast<LPARAM>(std::max<int64_t>(0, n - 1)));
}
