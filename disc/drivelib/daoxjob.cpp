// The disc-at-once burn on an image recorder.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "disc/drivelib/cdafile.h"
#include "disc/drivelib/cdtoc.h"
#include "disc/drivelib/daoxburn.h"
#include "disc/drivelib/discimagecache.h"
#include "disc/drivelib/discjob.h"
#include "disc/drivelib/discjobloop.h"
#include "disc/drivelib/imagerecorder.h"
#include "disc/drivelib/tocfile.h"
#include "disc/drivelib/wholefile.h"
#include "disc/drivelib/worktime.h"
#include "kernel/vocabulary/results.h"
#include "model/core/cdlayout.h"

namespace {

constexpr int64_t kSectorsPerStep = 75;  // a second of audio between polls
// BurnWork's files carry this suffix until their Keep calls at the end of the burn, so an
// unfinished image never has the names a finished one is looked up by.
constexpr wchar_t kWritingSuffix[] = L".writing~";

const _qzmarker* EntryAt(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }

// Integer division rounds down, so a marker inside a sector counts from that sector's start.
int64_t SectorOf(int64_t time) { return CdLayout_TimeToSamples(time) / kCdSamplesPerSector; }

constexpr DWORD kPaceSliceMs = 10;

// The write itself, on the job's thread: the image under temporary names,
// renamed when whole.
class BurnWork final : public DiscJobWork {
 public:
  // The layout arrives ready made from DaoxBurn_Run, so the job's thread never walks the track
  // list again.
  BurnWork(const QzDaoxBurn& block, std::wstring folder, std::vector<CueTrack> layout, int64_t sectors)
      : block_(block), folder_(std::move(folder)), layout_(std::move(layout)), sectors_(sectors) {}
  HRESULT Run(DiscJobReport& report) override;

 private:
  QzDaoxBurn block_;
  std::wstring folder_;
  std::vector<CueTrack> layout_;
  int64_t sectors_;
};

// Reads the recorder's state afresh instead of relying on the check in DaoxBurn_Run, which counts
// a CD-RW as blank in its own copy only. Here the disc has to pass as the state file describes it.
HRESULT BurnWork::Run(DiscJobReport& report) {
  const int64_t sectors = sectors_;
  report.Set(kDiscJobPreparing, 0, 0, 1);
  ImageRecorderState state = ImageRecorder_ReadState(folder_);
  HRESULT hr = ImageRecorder_CheckDisc(state, sectors);
  if (FAILED(hr)) return hr;
  const bool test = block_.testWrite != FALSE;
  const std::wstring binPath = ImageRecorder_DiscFile(folder_, kImageRecorderBin);
  const std::wstring cuePath = ImageRecorder_DiscFile(folder_, kImageRecorderCue);
  const std::wstring tocPath = ImageRecorder_DiscFile(folder_, kImageRecorderToc);
  WholeFile bin(binPath + kWritingSuffix), cue(cuePath + kWritingSuffix), toc(tocPath + kWritingSuffix);
  // A test write simulates the disc's writing: nothing goes onto the disc.
  if (!test && (!bin.Create() || !cue.Create() || !toc.Create())) return kDiscE_WriteFailed;
  const DWORD started = GetTickCount();
  std::vector<uint8_t> buffer(size_t(kSectorsPerStep * kCdBytesPerSector));
  // The image a pass before this one of the same burn rendered, else the
  // one this pass keeps for the next.
  DiscImageCache cache(block_.imageCachePath, sectors * kCdBytesPerSector);
  int64_t written = 0;
  int32_t step = 0;
  DiscWorkTime time = DiscWork_Time(block_.writeSpeed, started, 0, sectors, step);
  step = time.step;
  report.Set(kDiscJobTracks, step, time.position, time.total);
  while (written < sectors) {
    // The last step is shorter: 160 sectors go as 75, 75 and 10.
    const int64_t run = std::min<int64_t>(kSectorsPerStep, sectors - written);
    const uint32_t want = static_cast<uint32_t>(run * kCdSamplesPerSector);
    const DWORD runBytes = static_cast<DWORD>(run * kCdBytesPerSector);
    if (cache.Serves()) {
      hr = cache.Read(buffer.data(), runBytes);
      if (FAILED(hr)) return hr;
    } else {
      uint32_t got = 0;
      // Clearing before each rendered step is what makes the padding silent; otherwise a short
      // read would leave the previous step's audio behind it.
      std::memset(buffer.data(), 0, buffer.size());
      // The reader may give less than asked for, so the step is filled piece by piece. A sample
      // here is four bytes wide, both channels together, hence the offset of got * 4.
      while (got < want) {
        uint32_t read = 0;
        hr = block_.reader->Read(buffer.data() + size_t(got) * 4, want - got, &read);
        if (FAILED(hr)) return hr;
        got += read;
        if (read == 0 || hr == S_FALSE) break;  // the end: the last sector is padded with silence
      }
      // Comes ahead of the test check below, so a test write fills the cache as a real one does.
      cache.Keep(buffer.data(), runBytes);
    }
    // The recorder's simulated failure, tested before the step is written. Cross multiplying
    // avoids a rounded percentage: with failAtPercent 50 and 300 sectors, the first step gives
    // 7500 against 15000 and passes, the second gives 15000 and fails. Zero turns it off.
    if (state.failAtPercent > 0 && (written + run) * 100 >= int64_t(state.failAtPercent) * sectors) return kDiscE_WriteFailed;
    if (!test) {
      hr = bin.Write(buffer.data(), runBytes);
      if (FAILED(hr)) return hr;
    }
    written += run;
    time = DiscWork_Time(block_.writeSpeed, started, written, sectors, step);
    step = time.step;
    report.Set(kDiscJobTracks, step, time.position, time.total);
    report.SetBuffer(uint64_t(written), uint64_t(sectors));
    // A chosen speed paces the writing as a drive of that speed would.
    const uint64_t due = block_.writeSpeed && block_.writeSpeed != kDaoxFastestSpeed
                             ? uint64_t(written) * 1000 / uint64_t(kCdFramesPerSecond) / block_.writeSpeed
                             : 0;
    // The body runs at least once, so a cancel is noticed at each step even when nothing is paced,
    // and between the short sleeps when it is. The unsigned tick difference stays right when
    // GetTickCount wraps round.
    do {
      if (report.Aborted()) return QZ_E_CANCELLED;
      if (GetTickCount() - started < due) Sleep(kPaceSliceMs);
    } while (GetTickCount() - started < due);
  }
  // Reached only when every sector went through; the returns inside the loop skip it, so a partial
  // image never becomes the cache. It also has to precede the return of a test write.
  cache.Finish();
  report.Set(kDiscJobClosing, 0, time.total, time.total);
  if (test) return S_OK;
  const std::string text = CueSheet_Text(kImageRecorderBin, block_.catalog, layout_);
  const std::string contents = TocFile_Text(kImageRecorderBin, block_.catalog, layout_, sectors);
  // Both texts are written in full before any file takes its final name. The cue sheet is renamed
  // last, so it appears only beside an image and contents file already in place, and a failure
  // leaves just those two to delete.
  hr = cue.Write(text.data(), static_cast<DWORD>(text.size()));
  if (SUCCEEDED(hr)) hr = toc.Write(contents.data(), static_cast<DWORD>(contents.size()));
  if (SUCCEEDED(hr)) hr = bin.Keep(binPath);
  if (SUCCEEDED(hr)) hr = toc.Keep(tocPath);
  if (SUCCEEDED(hr)) hr = cue.Keep(cuePath);
  if (FAILED(hr)) {
    DeleteFileW(binPath.c_str());
    DeleteFileW(tocPath.c_str());
    return hr;
  }
  // The disc stops being blank only once all its files have their final names.
  state.blank = false;
  hr = ImageRecorder_WriteState(folder_, state);
  if (FAILED(hr)) return hr;
  // The written disc shows its track files, as a drive's root does.
  CdToc burned;
  hr = ImageRecorder_ReadToc(folder_, &burned);
  return SUCCEEDED(hr) ? CdaFile_WriteDiscFiles(folder_, burned) : hr;
}

// The progress object of a burn nobody watches: it only keeps the end.
class QuietProgress final : public IQZCDIProgressEx {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  // The object lives on the stack of DaoxBurn_Run, so references are not counted and Release never
  // deletes it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Begin() override { return finished_ = false, S_OK; }
  HRESULT STDMETHODCALLTYPE SetText(const wchar_t*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetRange(uint32_t, uint32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetPos(uint32_t, uint32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetBufferRange(uint32_t, uint32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetBufferPos(uint32_t, uint32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CheckCancel() override { return S_OK; }
  // Tells running from finished by the return value, 1 against 0. Both are success codes, so
  // SUCCEEDED cannot tell them apart; the burn's own result goes through the pointer.
  HRESULT STDMETHODCALLTYPE GetState(HRESULT* result) override {
    if (result) *result = result_;
    return finished_ ? 0 : 1;
  }
  HRESULT STDMETHODCALLTYPE SetDone(HRESULT result) override { return result_ = result, finished_ = true, S_OK; }

 private:
  bool finished_ = false;
  HRESULT result_ = S_OK;
};

}  // namespace

// Turns the marker list into cue tracks in list order, so an index marker belongs to the track
// added last. A null list, or one with no track before the disc's end, gives E_INVALIDARG.
HRESULT DaoxBurn_LayOut(const tQZLIST* tracks, int32_t firstTrack, int64_t discSectors, std::vector<CueTrack>* out) {
  if (!out) return E_POINTER;
  out->clear();
  int64_t previousEnd = 0;
  for (int i = 0; tracks && i < tracks->count; ++i) {
    const _qzmarker* m = EntryAt(tracks, i);
    int number = 0, index = 0;
    CdLayout_Number(tracks, firstTrack, m, &number, &index);
    if (number <= 0 || index <= 0) continue;
    const int64_t sector = SectorOf(m->position);
    if (CdLayout_IsIndexMarker(m)) {
      // Only indexes from 2 up are stored, as a track's start already stands for its first; an
      // index ahead of the first track is dropped.
      if (!out->empty() && index >= 2) out->back().indexSectors.push_back(sector);
      continue;
    }
    CueTrack t;
    t.number = number;
    t.startSector = sector;
    // What lies before the track and after the one before it is its pregap.
    const int64_t gapStart = out->empty() ? 0 : previousEnd;
    // If the track before ends at sector 1000 and this one starts at 1150, the pregap begins at
    // 1000. Tracks that adjoin leave the field at its default. The first track's gap counts from
    // sector 0.
    if (gapStart < sector) t.pregapSector = gapStart;
    if (m->tag == QZMARKER_TAG_CDTRACK && m->extra) {
      const auto* extra = static_cast<const QZCDTRACKEXTRA*>(m->extra);
      t.copyPermitted = (extra->flags & kCdDataCopyPermitted) != 0;
      t.preEmphasis = (extra->flags & kCdDataPreEmphasis) != 0;
      t.isrc = extra->isrc;
    }
    if (m->name) t.title = m->name;
    previousEnd = (m->flags & QZMARKER_F_REGION) && m->length > 0 ? SectorOf(m->position + m->length) : sector;
    // Breaking ahead of push_back keeps a track at or past the disc's end out of the layout, along
    // with everything after it in the list.
    if (sector >= discSectors) break;
    out->push_back(t);
  }
  return out->empty() ? E_INVALIDARG : S_OK;
}

// A track is measured from its start to the next one's pregap, or to the next start where there is
// no pregap; the last runs to the disc's end. With starts at 0 and 400 and a pregap from 250, the
// first track counts 250 sectors, not 400.
HRESULT DaoxBurn_CheckRedBook(const std::vector<CueTrack>& layout, int64_t sectors) {
  if (layout.size() > size_t(kRedBookMaxTracks)) return kDiscE_NotRedBook;
  for (size_t i = 0; i < layout.size(); ++i) {
    int64_t end = sectors;
    if (i + 1 < layout.size()) end = layout[i + 1].pregapSector >= 0 ? layout[i + 1].pregapSector : layout[i + 1].startSector;
    if (end - layout[i].startSector < kRedBookMinTrackSectors) return kDiscE_NotRedBook;
  }
  return S_OK;
}

HRESULT DaoxBurn_Run(QzDaoxBurn* block, const std::wstring& folder, IQZCDIProgressEx* progress) {
  if (!block || !block->reader) return E_POINTER;
  int64_t samples = 0;
  HRESULT hr = block->reader->GetSampleCount(&samples);
  if (FAILED(hr)) return hr;
  // Rounds up so a partly filled last sector is burned too: at 588 samples a sector, 589 samples
  // take 2 sectors.
  const int64_t sectors = (samples + kCdSamplesPerSector - 1) / kCdSamplesPerSector;
  std::vector<CueTrack> layout;
  hr = DaoxBurn_LayOut(block->tracks, block->firstTrack, sectors, &layout);
  if (FAILED(hr)) return hr;
  if (block->strictRedBook) {
    hr = DaoxBurn_CheckRedBook(layout, sectors);
    if (FAILED(hr)) return hr;
  }
  // Nothing is erased or written for a disc the burn would refuse.
  ImageRecorderState state = ImageRecorder_ReadState(folder);
  if (block->testWrite && !state.canTestWrite) return kDiscE_NoTestWrite;
  // A rewritable disc is judged as if erased, since a real burn asks for that erase in the options
  // below. Only this local copy changes.
  if (state.disc == ImageDisc::kCdRw) state.blank = true;
  hr = ImageRecorder_CheckDisc(state, sectors);
  if (FAILED(hr)) return hr;
  // DiscJob_Create passes a null work through as null and deletes the work if it cannot make the
  // job, so the one test below covers both allocations.
  IQzCDJob* job = DiscJob_Create(new (std::nothrow) BurnWork(*block, folder, std::move(layout), sectors));
  if (!job) return E_OUTOFMEMORY;
  QuietProgress quiet;
  DiscBurnOptions options;
  options.recorderFolder = folder;
  options.testWrite = block->testWrite != FALSE;
  options.eraseRewritable = !options.testWrite;  // a test leaves the disc as it is
  hr = DiscBurn_RunJob(job, progress ? progress : &quiet, options);
  job->Release();  // waits for the job's thread: a cancelled write is gone by now
  return hr;
}
