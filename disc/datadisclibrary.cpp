/*
 * Serves the data CD burn from image recorders, each of which is known by its folder. A caller
 * opens a recorder by index, creates a burner, and calls Init, AddFile for the files, then Start;
 * from there it polls GetStatus until the job is finished and calls Release. The burning and
 * erasing are done by jobs of the drive library, and the classes here translate their states,
 * sizes and results. Burner and progress objects delete themselves in Release, while the library
 * itself is one shared object.
 */
#include "disc/datadisclibrary.h"

#include <memory>
#include <new>

#include "disc/burnprogress.h"
#include "disc/drivelib/daoxburn.h"
#include "disc/drivelib/discjob.h"
#include "disc/drivelib/discmediacheck.h"
#include "disc/drivelib/imagerecorder.h"
#include "disc/drivelib/isoburn.h"
#include "disc/drivelib/isoimage.h"
#include "kernel/vocabulary/results.h"
#include "render/makemovie/disclibrary.h"

// What a recorder handle points to. It holds a copy of the folder, so it does not depend on the
// recorder list it was opened from. OpenRecorder makes it and CloseRecorder deletes it.
struct DiscRecorderTag {
  std::wstring folder;
};

namespace {

constexpr wchar_t kDataDiscTitle[] = L"Burn a Data CD";
constexpr DWORD kDataDiscErasePollMs = 10;

// Takes a null handle too, so the callers that go through it need no check of their own.
std::wstring FolderOf(HDISCRECORDER recorder) { return recorder ? recorder->folder : std::wstring(); }

// The data CD's progress in the drive library's progress window: the time
// left from the burn's milliseconds of work, the write buffer, the cancel
// question of a burn or a test write.
class DriveBurnProgress final : public IDiscBurnProgress {
 public:
  explicit DriveBurnProgress(IQZCDIProgressEx* progress) : progress_(progress) {}
  void SetText(const wchar_t* text) override { progress_->SetText(text); }
  void Reset() override { progress_->Begin(); }
  void SetRange(uint64_t total, uint64_t bufferTotal) override {
    // The window takes 64-bit values as a low and a high half: 0x100000005 goes over as 5 and 1.
    progress_->SetRange(static_cast<uint32_t>(total), static_cast<uint32_t>(total >> 32));
    if (bufferTotal)
      progress_->SetBufferRange(static_cast<uint32_t>(bufferTotal), static_cast<uint32_t>(bufferTotal >> 32));
  }
  void SetPosition(uint64_t position, uint64_t bufferPosition) override {
    progress_->SetPos(static_cast<uint32_t>(position), static_cast<uint32_t>(position >> 32));
    progress_->SetBufferPos(static_cast<uint32_t>(bufferPosition), static_cast<uint32_t>(bufferPosition >> 32));
  }
  // Only the cancel code stops the burn; any other result of the window counts as carrying on.
  HRESULT CheckCancel() override { return progress_->CheckCancel() == QZ_E_CANCELLED ? QZ_E_CANCELLED : S_OK; }
  void Release() override {
    // Gives up the wrapped window, then this object. The private destructor keeps others from
    // deleting it directly.
    progress_->Release();
    delete this;
  }

 private:
  ~DriveBurnProgress() = default;
  IQZCDIProgressEx* progress_;
};

// Has two stages. Until Start it owns the image that AddFile fills; afterwards the job owns it and
// job_ is set, so AddFile and a second Start are refused with E_UNEXPECTED.
class ImageDataBurner final : public IDiscDataBurner {
 public:
  HRESULT Init(const DiscBurnParams& params) override {
    if (!params.recorder) return QZ_E_NODISCRECORDER;
    // The folder is copied, so the burner does not use the recorder handle after Init.
    request_.folder = params.recorder->folder;
    request_.testWrite = (params.flags & kDiscBurnTestWrite) != 0;
    // Zero or a negative speed is passed on as 0; a cast alone would turn -1 into a huge unsigned
    // value.
    request_.writeSpeed = params.writeSpeed > 0 ? static_cast<uint32_t>(params.writeSpeed) : 0;
    label_ = params.volumeLabel;
    image_.reset(new (std::nothrow) IsoImage);
    return image_ ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT AddFile(const wchar_t* source, const wchar_t* discName) override {
    if (!image_ || job_) return E_UNEXPECTED;
    return image_->AddFile(source ? source : L"", discName ? discName : L"");
  }
  HRESULT Start() override {
    if (!image_ || job_) return E_UNEXPECTED;
    SYSTEMTIME now{};
    GetSystemTime(&now);
    // The image is laid out once all files are in, stamped with the current time in UTC. If that
    // fails no job is made and nothing has been started.
    HRESULT hr = image_->Lay(label_, now);
    if (FAILED(hr)) return hr;
    job_ = IsoBurnJob_Create(std::move(image_), request_);
    if (!job_) return E_OUTOFMEMORY;
    return job_->Start();
  }
  HRESULT GetStatus(DiscBurnStatus* status) override {
    if (!status) return E_POINTER;
    *status = DiscBurnStatus{};
    // Before Start there is no job to ask; the caller gets an error and a status already reset to
    // its defaults.
    if (!job_) return E_UNEXPECTED;
    DiscJobStatus job{};
    const HRESULT hr = job_->GetStatus(&job);
    if (FAILED(hr)) return hr;
    // "No news" is the one state that is translated. The others pass through as numbers, so the
    // job states and the burn phases must keep matching values.
    status->phase = job.state == kDiscJobNoNews ? kDiscPhaseIdle : job.state;
    status->position = job.position;
    status->total = job.total;
    status->bufferPosition = job.bufferPosition;
    status->bufferTotal = job.bufferTotal;
    status->result = job.result;
    return S_OK;
  }
  // Aborting before Start is not an error, as nothing is running yet.
  HRESULT Abort() override { return job_ ? job_->Abort() : S_OK; }
  void Release() override {
    if (job_) job_->Release();  // waits for its thread: an aborted image is gone by now
    delete this;
  }

 private:
  ~ImageDataBurner() = default;
  IsoBurnRequest request_;
  std::wstring label_;
  std::unique_ptr<IsoImage> image_;
  IQzCDJob* job_ = nullptr;
};

// Keeps no data of its own: the recorder list and the disc's state are read afresh in each call
// that needs them. An index therefore refers to the list as it is at that moment.
class ImageDiscLibrary final : public IDiscLibrary {
 public:
  std::vector<std::wstring> Recorders() override {
    std::vector<std::wstring> names;
    for (const ImageRecorder& r : ImageRecorder_List()) names.push_back(r.name);
    return names;
  }
  HRESULT OpenRecorder(int index, HDISCRECORDER* recorder) override {
    if (!recorder) return E_POINTER;
    *recorder = nullptr;
    const std::vector<ImageRecorder> recorders = ImageRecorder_List();
    // The sign is tested before the cast, which would otherwise turn a negative index into a large
    // one.
    if (index < 0 || size_t(index) >= recorders.size()) return QZ_E_NODISCRECORDER;
    *recorder = new (std::nothrow) DiscRecorderTag{recorders[size_t(index)].folder};
    return *recorder ? S_OK : E_OUTOFMEMORY;
  }
  bool CanTestWrite(int index) override {
    const std::vector<ImageRecorder> recorders = ImageRecorder_List();
    return index >= 0 && size_t(index) < recorders.size() && ImageRecorder_ReadState(recorders[size_t(index)].folder).canTestWrite;
  }
  void CloseRecorder(HDISCRECORDER recorder) override { delete recorder; }
  HRESULT CreateDataBurner(IDiscDataBurner** burner) override {
    if (!burner) return E_POINTER;
    *burner = new (std::nothrow) ImageDataBurner;
    return *burner ? S_OK : E_OUTOFMEMORY;
  }
  IDiscBurnProgress* CreateProgress(HWND owner, const wchar_t* text, bool testWrite) override {
    IQZCDIProgressEx* progress = CNGBurnProgress_Create(owner, text, testWrite);
    if (!progress) return nullptr;
    auto* wrapped = new (std::nothrow) DriveBurnProgress(progress);
    // Without the wrapper nobody would own the window, so it is released here and the caller gets
    // null.
    if (!wrapped) progress->Release();
    return wrapped;
  }
  HRESULT FreeBlocks(HDISCRECORDER recorder, uint64_t* blocks) override {
    if (!blocks) return E_POINTER;
    uint32_t sectors = 0;
    HRESULT hr = DiscMedia_GetFreeSectors(FolderOf(recorder), &sectors);
    // An unknown capacity is not passed on as an error; a fixed size is reported with S_OK
    // instead.
    if (hr == QZ_E_DISC_CAPACITYUNKNOWN) sectors = static_cast<uint32_t>(kCapacityWhenUnknownSectors), hr = S_OK;
    *blocks = sectors;
    return hr;
  }
  HRESULT CheckCapacity(HWND owner, HDISCRECORDER recorder, uint64_t bytes) override {
    if (!recorder) return QZ_E_NODISCRECORDER;
    // A used write-once disc is the burn's to explain, not a size that does not fit.
    const ImageRecorderState state = ImageRecorder_ReadState(recorder->folder);
    // Returning S_OK here lets the burn go on to report the used disc itself.
    if (state.disc == ImageDisc::kCdR && !state.blank) return S_OK;
    const HRESULT hr = DiscMedia_CheckCdCapacity(owner, recorder->folder, false, static_cast<int64_t>(bytes));
    // A disc whose capacity cannot be told is let through, in line with FreeBlocks.
    return hr == QZ_E_DISC_CAPACITYUNKNOWN ? S_OK : hr;
  }
  HRESULT GetMediaInfo(HDISCRECORDER recorder, bool* rewritable) override {
    if (!rewritable) return E_POINTER;
    const ImageRecorderState state = ImageRecorder_ReadState(FolderOf(recorder));
    *rewritable = state.disc == ImageDisc::kCdRw;
    // `rewritable` has been set by now even when there is no disc; it is false then.
    return state.disc == ImageDisc::kNone ? QZ_E_DISC_NOMEDIUM : S_OK;
  }
  bool IsDiscBlank(HDISCRECORDER recorder) override { return ImageRecorder_ReadState(FolderOf(recorder)).blank; }
  // Runs the erase to its end on the calling thread, asking the job for its state between short
  // sleeps. The job is released on every path once it exists.
  HRESULT Erase(HDISCRECORDER recorder, int32_t) override {
    IQzCDJob* job = ImageEraseJob_Create(FolderOf(recorder));
    if (!job) return E_OUTOFMEMORY;
    HRESULT hr = job->Start();
    while (SUCCEEDED(hr)) {
      DiscJobStatus status{};
      // A failed query ends the loop through its condition, and that error is returned. When the
      // job has finished, its own result takes the place of the query's.
      hr = job->GetStatus(&status);
      if (status.state == kDiscJobFinished) {
        hr = status.result;
        break;
      }
      Sleep(kDataDiscErasePollMs);
    }
    job->Release();
    return hr;
  }
  // An image recorder has no tray.
  HRESULT Eject(HDISCRECORDER) override { return S_OK; }
  void ShowErrorBox(HWND owner, HRESULT result, HDISCRECORDER) override {
    QzCDUI_ShowErrorBox(owner, result, nullptr, kDataDiscTitle);
  }
};

}  // namespace

IDiscLibrary* Disc_DataDiscLibrary() {
  // Made on the first call and shared by all callers, who must not delete it.
  static ImageDiscLibrary library;
  return &library;
}
