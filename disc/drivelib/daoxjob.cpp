// The disc-at-once burn on an image recorder.
#include <algorithm>
#include <cstring>
#include <vector>

#include "disc/drivelib/cdafile.h"
#include "disc/drivelib/cdtoc.h"
#include "disc/drivelib/daoxburn.h"
#include "disc/drivelib/imagerecorder.h"
#include "disc/drivelib/tocfile.h"
#include "disc/drivelib/wholefile.h"
#include "kernel/vocabulary/results.h"
#include "model/core/cdlayout.h"

namespace {

constexpr int64_t kSectorsPerStep = 75;  // a second of audio between polls
constexpr wchar_t kWritingSuffix[] = L".writing~";

const _qzmarker* EntryAt(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }

int64_t SectorOf(int64_t time) { return CdLayout_TimeToSamples(time) / kCdSamplesPerSector; }

constexpr DWORD kPaceSliceMs = 10;

// False when the program is quitting.
bool PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

void Report(IQZCDIProgressEx* progress, DWORD started, int64_t written, int64_t total) {
  if (!progress) return;
  // Milliseconds of work: the time so far and the whole as its rate promises.
  const uint64_t elapsed = GetTickCount() - started;
  const uint64_t whole = written > 0 ? elapsed * uint64_t(total) / uint64_t(written) : elapsed + 1;
  progress->SetRange(static_cast<uint32_t>(whole), 0);
  progress->SetPos(static_cast<uint32_t>(elapsed), 0);
}

}  // namespace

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
      if (!out->empty() && index >= 2) out->back().indexSectors.push_back(sector);
      continue;
    }
    CueTrack t;
    t.number = number;
    t.startSector = sector;
    // What lies before the track and after the one before it is its pregap.
    const int64_t gapStart = out->empty() ? 0 : previousEnd;
    if (gapStart < sector) t.pregapSector = gapStart;
    if (m->tag == QZMARKER_TAG_CDTRACK && m->extra) {
      const auto* extra = static_cast<const QZCDTRACKEXTRA*>(m->extra);
      t.copyPermitted = (extra->flags & kCdDataCopyPermitted) != 0;
      t.preEmphasis = (extra->flags & kCdDataPreEmphasis) != 0;
      t.isrc = extra->isrc;
    }
    if (m->name) t.title = m->name;
    previousEnd = (m->flags & QZMARKER_F_REGION) && m->length > 0 ? SectorOf(m->position + m->length) : sector;
    if (sector >= discSectors) break;
    out->push_back(t);
  }
  return out->empty() ? E_INVALIDARG : S_OK;
}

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
  const int64_t sectors = (samples + kCdSamplesPerSector - 1) / kCdSamplesPerSector;
  std::vector<CueTrack> layout;
  hr = DaoxBurn_LayOut(block->tracks, block->firstTrack, sectors, &layout);
  if (FAILED(hr)) return hr;
  if (block->strictRedBook) {
    hr = DaoxBurn_CheckRedBook(layout, sectors);
    if (FAILED(hr)) return hr;
  }
  ImageRecorderState state = ImageRecorder_ReadState(folder);
  // A used rewritable disc is erased first; a used write-once disc is refused.
  if (state.disc == ImageDisc::kCdRw && !state.blank) {
    DeleteFileW(ImageRecorder_DiscFile(folder, kImageRecorderBin).c_str());
    DeleteFileW(ImageRecorder_DiscFile(folder, kImageRecorderCue).c_str());
    DeleteFileW(ImageRecorder_DiscFile(folder, kImageRecorderToc).c_str());
    CdaFile_RemoveDiscFiles(folder);
    state.blank = true;
    hr = ImageRecorder_WriteState(folder, state);
    if (FAILED(hr)) return hr;
  }
  hr = ImageRecorder_CheckDisc(state, sectors);
  if (FAILED(hr)) return hr;

  const std::wstring binPath = ImageRecorder_DiscFile(folder, kImageRecorderBin);
  const std::wstring cuePath = ImageRecorder_DiscFile(folder, kImageRecorderCue);
  const std::wstring tocPath = ImageRecorder_DiscFile(folder, kImageRecorderToc);
  WholeFile bin(binPath + kWritingSuffix), cue(cuePath + kWritingSuffix), toc(tocPath + kWritingSuffix);
  if (!bin.Create() || !cue.Create() || !toc.Create()) return kDiscE_WriteFailed;
  if (progress) progress->Begin();
  const DWORD started = GetTickCount();
  std::vector<uint8_t> buffer(size_t(kSectorsPerStep * kCdBytesPerSector));
  int64_t written = 0;
  while (written < sectors) {
    const int64_t step = std::min<int64_t>(kSectorsPerStep, sectors - written);
    const uint32_t want = static_cast<uint32_t>(step * kCdSamplesPerSector);
    uint32_t got = 0;
    std::memset(buffer.data(), 0, buffer.size());
    while (got < want) {
      uint32_t read = 0;
      hr = block->reader->Read(buffer.data() + size_t(got) * 4, want - got, &read);
      if (FAILED(hr)) return hr;
      got += read;
      if (read == 0 || hr == S_FALSE) break;  // the end: the last sector is padded with silence
    }
    if (state.failAtPercent > 0 && (written + step) * 100 >= int64_t(state.failAtPercent) * sectors) return kDiscE_WriteFailed;
    hr = bin.Write(buffer.data(), static_cast<DWORD>(step * kCdBytesPerSector));
    if (FAILED(hr)) return hr;
    written += step;
    Report(progress, started, written, sectors);
    if (progress && progress->CheckCancel() == QZ_E_CANCELLED) return QZ_E_CANCELLED;
    // The user's clicks reach the progress window between the steps; a
    // chosen speed paces the writing as a drive of that speed would.
    const uint64_t due = block->writeSpeed && block->writeSpeed != kDaoxFastestSpeed
                             ? uint64_t(written) * 1000 / uint64_t(kCdFramesPerSecond) / block->writeSpeed
                             : 0;
    do {
      if (!PumpMessages()) return QZ_E_CANCELLED;
      if (progress && progress->CheckCancel() == QZ_E_CANCELLED) return QZ_E_CANCELLED;
      if (GetTickCount() - started < due) Sleep(kPaceSliceMs);
    } while (GetTickCount() - started < due);
  }
  const std::string text = CueSheet_Text(kImageRecorderBin, block->catalog, layout);
  const std::string contents = TocFile_Text(kImageRecorderBin, block->catalog, layout, sectors);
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
  state.blank = false;
  hr = ImageRecorder_WriteState(folder, state);
  if (FAILED(hr)) return hr;
  // The written disc shows its track files, as a drive's root does.
  CdToc burned;
  hr = ImageRecorder_ReadToc(folder, &burned);
  return SUCCEEDED(hr) ? CdaFile_WriteDiscFiles(folder, burned) : hr;
}
