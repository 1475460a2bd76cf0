/*
 * Carries a laid-out image into the recorder's folder as the work of a job. Run checks the disc,
 * opens the temporary file and lets the image push its blocks into a sink, which stores each
 * block, reports the progress and waits out the chosen speed. The final name comes after the last
 * block and the used mark after that, so an earlier failure leaves the state file untouched. A
 * test write takes the same path without a file.
 */
#include "disc/drivelib/isoburn.h"

#include <new>

#include "disc/drivelib/imagerecorder.h"
#include "disc/drivelib/wholefile.h"
#include "disc/drivelib/worktime.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr wchar_t kIsoBurnWritingSuffix[] = L".writing~";
constexpr uint64_t kIsoBurnSectorsPerSecondAt1x = 75;
constexpr DWORD kIsoBurnPaceSliceMs = 10;

// Takes the image's sectors to the file (none in a test write), tells the
// job how far it is and stops at the recorder's injected failure or an abort.
class BurnSink final : public IsoSink {
 public:
  BurnSink(WholeFile* file, DiscJobReport& report, uint32_t total, int failAtPercent, uint32_t speed)
      : file_(file), report_(report), total_(total), failAt_(failAtPercent), speed_(speed), started_(GetTickCount()) {}
  HRESULT Write(const uint8_t* data, size_t bytes) override {
    const uint64_t after = written_ + bytes / kIsoSectorBytes;
    // Tested before the block is stored. With 50 percent of 1,000 sectors, a block ending at
    // sector 499 passes and one that reaches 500 fails.
    if (failAt_ > 0 && after * 100 >= uint64_t(failAt_) * total_) return QZ_E_WRITEFAILED;
    if (file_) {
      const HRESULT hr = file_->Write(data, bytes);
      if (FAILED(hr)) return hr;
    }
    written_ = after;
    const DiscWorkTime time = DiscWork_Time(speed_, started_, int64_t(written_), total_, step_);
    step_ = time.step;
    report_.Set(kDiscJobTracks, step_, time.position, time.total);
    report_.SetBuffer(written_, total_);
    // Milliseconds after the start at which this many sectors are due: 3,000 sectors at 4x give
    // 10,000. Speed 0 gives no wait.
    const uint64_t due = speed_ ? written_ * 1000 / (kIsoBurnSectorsPerSecondAt1x * speed_) : 0;
    // The body runs at least once, so an abort is noticed at each block even without pacing, and
    // the short sleeps let it be noticed during a long wait. The unsigned difference of ticks
    // stays right when the counter wraps.
    do {
      if (report_.Aborted()) return QZ_E_CANCELLED;
      if (GetTickCount() - started_ < due) Sleep(kIsoBurnPaceSliceMs);
    } while (GetTickCount() - started_ < due);
    return S_OK;
  }

 private:
  WholeFile* file_;
  DiscJobReport& report_;
  uint32_t total_;
  int failAt_;
  uint32_t speed_;
  DWORD started_;
  uint64_t written_ = 0;
  int32_t step_ = 0;
};

class IsoBurnWork final : public DiscJobWork {
 public:
  IsoBurnWork(std::unique_ptr<IsoImage> image, IsoBurnRequest request)
      : image_(std::move(image)), request_(std::move(request)) {}
  HRESULT Run(DiscJobReport& report) override {
    report.Set(kDiscJobPreparing, 0, 0, 1);
    ImageRecorderState state = ImageRecorder_ReadState(request_.folder);
    // ImageRecorder_CheckDisc lets a used CD-RW through, so it is refused here.
    if (state.disc == ImageDisc::kCdRw && !state.blank) return QZ_E_DISC_NOTBLANK;
    HRESULT hr = ImageRecorder_CheckDisc(state, image_->Sectors());
    if (FAILED(hr)) return hr;
    if (request_.testWrite && !state.canTestWrite) return QZ_E_DISC_NOTESTWRITE;
    const std::wstring isoPath = ImageRecorder_DiscFile(request_.folder, kImageRecorderIso);
    WholeFile iso(isoPath + kIsoBurnWritingSuffix);
    if (!request_.testWrite && !iso.Create()) return QZ_E_WRITEFAILED;
    report.Set(kDiscJobLeadIn, 0, 0, 1);
    const uint32_t speed = request_.writeSpeed == kIsoBurnFastestSpeed ? 0 : request_.writeSpeed;
    BurnSink sink(request_.testWrite ? nullptr : &iso, report, image_->Sectors(), state.failAtPercent, speed);
    hr = image_->Write(sink);
    if (FAILED(hr)) return hr;
    report.Set(kDiscJobLeadOut, 0, 0, 1);
    if (request_.testWrite) return S_OK;
    report.Set(kDiscJobClosing, 0, 0, 1);
    hr = iso.Keep(isoPath);
    if (FAILED(hr)) return hr;
    state.blank = false;
    hr = ImageRecorder_WriteState(request_.folder, state);
    // The state file could not be rewritten, so the image is removed rather than left on a disc
    // not marked as used.
    if (FAILED(hr)) DeleteFileW(isoPath.c_str());
    return hr;
  }

 private:
  std::unique_ptr<IsoImage> image_;
  IsoBurnRequest request_;
};

}  // namespace

IQzCDJob* IsoBurnJob_Create(std::unique_ptr<IsoImage> image, const IsoBurnRequest& request) {
  if (!image) return nullptr;
  return DiscJob_Create(new (std::nothrow) IsoBurnWork(std::move(image), request));
}
