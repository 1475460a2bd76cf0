/*
 * Copies the parts of a project's audio files that its events use into WAV files of their own,
 * then makes the project play those copies. TrimmedMediaCopy_Plan has the used ranges collected on
 * each media and lists one item per range; TrimmedMediaCopy_MakeTargetName forms a file name,
 * TrimmedMediaCopy_WriteRange renders one item, and TrimmedMediaCopy_SwitchProject moves the takes
 * over. Items name their range by its index in the media's usedRanges, so those lists must stay
 * untouched from the plan to the switch. TrimmedMediaCopy_Forget drops them, and the switch calls
 * it itself when done.
 */
#include "render/trimmedmediacopy.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzfilelessstream.h"
#include "kernel/fileio/qzrenderinterfaces.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/usedranges.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/mediaops.h"
#include "model/services/mediabins.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "render/rendertemplates.h"

namespace {

constexpr wchar_t kPartWord[] = L" - Trimmed ";
constexpr wchar_t kCopyExtension[] = L".wav";
// Positions and lengths of ranges count units of 100 nanoseconds, ten million to a second.
constexpr double kUnitsPerSecond = 1e7;
// Any one of these flags is enough to keep a media out of the trimming.
constexpr uint32_t kMediaNotTrimmed =
    QZMEDIA_F_GENERATED | QZMEDIA_F_OFFLINE | QZMEDIA_F_SUBCLIP | QZMEDIA_F_PSEUDO;

std::wstring TrimmedFolderWithSlash(const wchar_t* folder) {
  std::wstring text = folder ? folder : L"";
  // An empty folder stays empty, because a lone backslash would mean the root of the current
  // drive.
  if (!text.empty() && text.back() != L'\\' && text.back() != L'/') text += L'\\';
  return text;
}

// True only for a file directly in the folder: with C:\Out, C:\Out\a.wav counts and
// C:\Out\sub\a.wav does not. Both paths are made full first, so relative paths and forward slashes
// compare alike, and case is ignored. A path that cannot be resolved counts as outside.
bool TrimmedSourceInFolder(const wchar_t* path, const std::wstring& folder) {
  wchar_t full[MAX_PATH] = {}, wanted[MAX_PATH] = {};
  if (!GetFullPathNameW(path, MAX_PATH, full, nullptr) || !GetFullPathNameW(folder.c_str(), MAX_PATH, wanted, nullptr))
    return false;
  std::wstring own = full;
  const size_t slash = own.find_last_of(L"\\/");
  own = slash == std::wstring::npos ? std::wstring() : own.substr(0, slash + 1);
  return _wcsicmp(own.c_str(), TrimmedFolderWithSlash(wanted).c_str()) == 0;
}

// The one audio stream of a file this trims, or null.
MediaStream* TrimmedStreamOf(QZMEDIA* media) {
  if (media->IsPseudo() || (media->flags & kMediaNotTrimmed)) return nullptr;
  // The copy carries a single audio stream, so a file with a second stream, such as video with
  // sound, would lose something and is left out.
  if (media->streamCount != 1 || media->streams[0].type != kMediaStreamAudio) return nullptr;
  return &media->streams[0];
}

// The part of a reader's audio stream the writer reads: frames from the
// part's first, in the reader's own samples.
class TrimmedRangeStream final : public QzFilelessAudioStream {
 public:
  TrimmedRangeStream(IQzReadAudioStream* inner, int64_t first, int64_t frames, const _QZFILESTREAMFORMATINFOv2& format)
      : inner_(inner), first_(first), frames_(frames), format_(format) {
    // The reader's stream is held for as long as this object lives; the destructor gives the
    // reference back.
    inner_->AddRef();
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    *format = format_;
    format->length = frames_;
    return S_OK;
  }
  // The reader's samples only: S_FALSE for others (the record shows the stream's).
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    const bool empty = format->type != QZSTREAM_AUDIO || format->format.wave.sampleRate == 0;
    const bool same = !empty && format->format.wave.SameSamples(format_.format.wave);
    // This overwrites the caller's struct, so the comparison above has to come first. After
    // S_FALSE the caller finds in it the format it can have.
    GetFormat(format);
    return empty || same ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    if (read) *read = 0;
    if (position < 0 || frames < 0) return E_INVALIDARG;
    // Positions count from the start of the part. In a part of 1000 frames that begins at frame
    // 5000, a request for 512 frames at 800 is cut to 200 and read from frame 5800. At 1000
    // nothing remains, and S_FALSE with 0 frames read marks the end.
    const int64_t remaining = frames_ - position;
    if (remaining <= 0) return S_FALSE;
    // The minimum is taken in 64 bits, so a remainder too large for 32 bits is not cut before it
    // is compared.
    frames = static_cast<int32_t>(std::min<int64_t>(frames, remaining));
    int32_t got = 0;
    const HRESULT hr = inner_->ReadSamples(first_ + position, buffer, frames, &got);
    if (FAILED(hr)) return hr;
    if (read) *read = got;
    return got > 0 ? S_OK : S_FALSE;
  }

 private:
  ~TrimmedRangeStream() override { inner_->Release(); }
  int64_t StreamFrames() const override { return frames_; }
  uint32_t StreamRate() const override { return format_.format.wave.sampleRate; }
  int32_t StreamBlockAlign() const override { return format_.format.wave.blockAlign; }
  IQzReadAudioStream* inner_;
  int64_t first_;
  int64_t frames_;
  _QZFILESTREAMFORMATINFOv2 format_;
};

// The writer's progress as a share of the copy's, and its cancel.
class TrimmedPartProgress final : public QzComObject<IQzRenderProgress, IID_IQzRenderProgress> {
 public:
  TrimmedPartProgress(const ProjectMediaCopyProgress* progress, int first, int share)
      : progress_(progress), first_(first), share_(share) {}
  HRESULT STDMETHODCALLTYPE Begin(DWORD, uint64_t total) override {
    total_ = total;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved1(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTotal(uint64_t total) override {
    total_ = total;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPosition(uint64_t position) override {
    // With first 40 and share 20, position 50 of 200 reports 45. A position past the total is held
    // at the total, so the report never runs beyond first plus share, and a total of 0 reports
    // nothing instead of dividing by zero.
    if (progress_ && progress_->report && total_)
      progress_->report(progress_->context,
                        first_ + static_cast<int>(share_ * (static_cast<double>(std::min(position, total_)) / total_)));
    // The answer to each position carries the cancel, so the writer learns of it without asking
    // separately.
    return IsCancelled();
  }
  HRESULT STDMETHODCALLTYPE IsCancelled() override {
    return progress_ && progress_->cancelled && progress_->cancelled(progress_->context) ? QZ_E_CANCELLED : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved2(DWORD) override { return S_OK; }

 private:
  ~TrimmedPartProgress() override = default;
  // Borrowed, not owned: it has to outlive the render. It may be null, and then nothing is
  // reported or cancelled.
  const ProjectMediaCopyProgress* progress_;
  int first_;
  int share_;
  uint64_t total_ = 0;
};

// The reader's first audio stream of the file, opened, with its format.
HRESULT TrimmedOpenAudio(const wchar_t* path, IQzReadFile** file, IQzReadAudioStream** audio,
                  _QZFILESTREAMFORMATINFOv2* format) {
  // Whatever was opened stays in file and audio even when a later step fails; the caller releases
  // both in either case.
  IQzFileIOMgrForApp* manager = nullptr;
  HRESULT hr = QzFileIOMgr_GetInstance(&manager);
  if (SUCCEEDED(hr)) hr = manager->OpenFile(path, file, 0);
  if (manager) manager->Release();
  if (FAILED(hr)) return hr;
  IQzReadStream* stream = nullptr;
  hr = (*file)->OpenStream(&stream, QZSTREAM_AUDIO, 0, 0, nullptr);
  if (SUCCEEDED(hr) && !stream) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = stream->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(audio));
  if (stream) stream->Release();
  if (SUCCEEDED(hr)) {
    *format = {};
    format->size = sizeof(*format);
    hr = (*audio)->GetFormat(format);
    // The rate turns times into frames, and at 0 every range would come out empty, so such a
    // format is refused here.
    if (SUCCEEDED(hr) && (format->format.wave.sampleRate == 0 || format->format.wave.blockAlign == 0)) hr = E_FAIL;
  }
  return hr;
}

// Whether the take is still one of the event's (a take a new active one
// replaced may be gone).
bool TrimmedEventHoldsTake(const QZEVENT* event, const QZTAKE* take) {
  // Only the pointers are compared and the take itself is never read, so the question can be asked
  // about a take that has already been freed.
  for (int k = 0; event->takes && k < event->takes->count; ++k)
    if (*QzList_Item<QZTAKE*>(event->takes, k) == take) return true;
  return false;
}

// Whether a take of an event (the active one or another) plays the media.
bool TrimmedMediaIsPlayed(QZPROJECT* project, const QZMEDIA* media) {
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int e = 0; track && track->events && e < track->events->count; ++e) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      // The active take is looked at apart from the list, so it counts even for an event without a
      // list of takes.
      if (event->activeTake && event->activeTake->media == media) return true;
      for (int k = 0; event->takes && k < event->takes->count; ++k) {
        const QZTAKE* take = *QzList_Item<QZTAKE*>(event->takes, k);
        if (take && take->media == media) return true;
      }
    }
  }
  return false;
}

}  // namespace

// Folder C:\Out, source D:\a\Voice.mp3 and part 2 give C:\Out\Voice - Trimmed 2.wav; counter 1
// makes it Voice - Trimmed 2 - 1.wav. The counter is needed because sources of the same name from
// different folders would otherwise share a target.
HRESULT TrimmedMediaCopy_MakeTargetName(const wchar_t* folder, const wchar_t* source, int part, int counter,
                                        wchar_t* out, int capacity) {
  if (!folder || !source || !out) return E_POINTER;
  if (capacity <= 0 || part <= 0 || counter < 0) return E_INVALIDARG;
  const wchar_t* name = source;
  for (const wchar_t* c = source; *c; ++c)
    if (*c == L'\\' || *c == L'/') name = c + 1;
  std::wstring base = name;
  const size_t dot = base.find_last_of(L'.');
  // A dot at the very start is part of the name, so a file called .wav does not end up with an
  // empty base.
  if (dot != std::wstring::npos && dot > 0) base.erase(dot);
  std::wstring full = TrimmedFolderWithSlash(folder) + base + kPartWord + std::to_wstring(part);
  if (counter > 0) full += L" - " + std::to_wstring(counter);
  full += kCopyExtension;
  // A name that does not fit is refused, not shortened, since a cut could take off the part number
  // or the extension and make two targets equal. The size leaves out the terminator, hence the
  // test for equality too.
  if (static_cast<int>(full.size()) >= capacity || full.size() >= MAX_PATH)
    return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  lstrcpynW(out, full.c_str(), capacity);
  return S_OK;
}

// After this the rangeIndex of any planned item points at nothing, so a new plan is needed before
// the project can be switched.
void TrimmedMediaCopy_Forget(QZPROJECT* project) {
  if (!project) return;
  project->mediaList.ForEach(
      [](QZMEDIA* media, void*) {
        UsedRangeList_Destroy(&media->usedRanges);
        for (int i = 0; i < media->streamCount; ++i) UsedRangeList_Destroy(&media->streams[i].usedRanges);
      },
      nullptr);
}

HRESULT TrimmedMediaCopy_Plan(QZPROJECT* project, const wchar_t* folder, int64_t handles,
                              std::vector<ProjectMediaCopyItem>* items) {
  if (!project || !folder || !items) return E_POINTER;
  if (handles < 0) return E_INVALIDARG;
  items->clear();
  // Ranges left from an earlier pass would widen this one's.
  TrimmedMediaCopy_Forget(project);
  HRESULT hr = Project_CollectUsedMediaRanges(project, handles, handles, &MediaStream_CopyWholeCallback);
  if (FAILED(hr)) {
    TrimmedMediaCopy_Forget(project);
    return hr;
  }
  // The callback is a plain function without captures, so the folder and the item list reach it
  // through the context pointer.
  struct Walk {
    std::wstring folder;
    std::vector<ProjectMediaCopyItem>* items;
  } walk{TrimmedFolderWithSlash(folder), items};
  project->mediaList.ForEach(
      [](QZMEDIA* media, void* context) {
        Walk* walk = static_cast<Walk*>(context);
        const MediaStream* stream = TrimmedStreamOf(media);
        // No used ranges means nothing plays the media. A path of MAX_PATH or more would be cut
        // when copied into the item and name another file.
        if (!stream || !media->usedRanges || !media->path[0] || lstrlenW(media->path) >= MAX_PATH) return;
        const DWORD attributes = GetFileAttributesW(media->path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
        if (TrimmedSourceInFolder(media->path, walk->folder)) return;
        int part = 0;
        for (int r = 0; r < media->usedRanges->count; ++r) {
          const UsedRange* range = QzList_Item<UsedRange>(media->usedRanges, r);
          // A range without a length runs to the end of the stream: start 30,000,000 in a stream
          // of 100,000,000 gives 70,000,000. If it starts at or past the end, nothing is left and
          // the range is skipped.
          const int64_t length = range->length > 0 ? range->length : stream->length - range->start;
          if (length <= 0) continue;
          ProjectMediaCopyItem item{};
          item.media = media;
          lstrcpynW(item.source, media->path, MAX_PATH);
          // Parts count only the ranges that become items, while rangeIndex keeps the place in the
          // list. If the second of three ranges is skipped, the items are parts 1 and 2 with
          // indexes 0 and 2.
          item.part = ++part;
          item.start = range->start;
          item.length = length;
          item.rangeIndex = r;
          walk->items->push_back(item);
        }
      },
      &walk);
  return items->empty() ? S_FALSE : S_OK;
}

HRESULT TrimmedMediaCopy_WriteRange(const ProjectMediaCopyItem& item, const wchar_t* target,
                                    const ProjectMediaCopyProgress* progress, int firstPercent, int sharePercent) {
  if (!target || !target[0]) return E_INVALIDARG;
  if (item.part <= 0 || item.start < 0 || item.length <= 0) return E_INVALIDARG;
  IQzReadFile* file = nullptr;
  IQzReadAudioStream* audio = nullptr;
  _QZFILESTREAMFORMATINFOv2 format{};
  HRESULT hr = TrimmedOpenAudio(item.source, &file, &audio, &format);
  int64_t first = 0, frames = 0;
  if (SUCCEEDED(hr)) {
    const double rate = format.format.wave.sampleRate;
    // Adding a half rounds to the nearest frame: a start of 15,000,000 units is 1.5 seconds, which
    // at 44100 Hz is frame 66150.
    first = static_cast<int64_t>(static_cast<double>(item.start) * rate / kUnitsPerSecond + 0.5);
    frames = static_cast<int64_t>(static_cast<double>(item.length) * rate / kUnitsPerSecond + 0.5);
    int64_t total = 0;
    // The range may reach past what the reader really has, so it is cut to the frames left after
    // first. This goes to zero or below when first is at or past the end. If the reader gives no
    // count, the length stands as calculated.
    if (SUCCEEDED(audio->GetSampleCount(&total)) && total > 0) frames = std::min(frames, total - first);
    if (frames <= 0) hr = E_INVALIDARG;  // the range lies past the stream's end
  }
  IQzRenderFileClass* renderClass = nullptr;
  QZTEMPLATE* made = nullptr;
  if (SUCCEEDED(hr)) {
    IQzFileIOMgrForApp* manager = nullptr;
    hr = QzFileIOMgr_GetInstance(&manager);
    if (SUCCEEDED(hr)) hr = manager->FindRenderFileClass(kCopyExtension, &renderClass);
    if (manager) manager->Release();
  }
  if (SUCCEEDED(hr)) {
    WAVEFORMATEXTENSIBLE wave{};
    // The template takes the reader's own wave format, because TrimmedRangeStream offers no other
    // samples and converts nothing.
    format.format.wave.ToWfx(&wave);
    hr = Render_CreateTemplateFromWaveFormat(&made, renderClass, &wave.Format);
  }
  TrimmedRangeStream* stream = SUCCEEDED(hr) ? new (std::nothrow) TrimmedRangeStream(audio, first, frames, format) : nullptr;
  TrimmedPartProgress* partProgress = SUCCEEDED(hr) ? new (std::nothrow) TrimmedPartProgress(progress, firstPercent, sharePercent) : nullptr;
  if (SUCCEEDED(hr) && (!stream || !partProgress)) hr = E_OUTOFMEMORY;
  IQzRenderFile* writer = nullptr;
  if (SUCCEEDED(hr)) hr = renderClass->CreateRenderFile(made, &writer);
  if (SUCCEEDED(hr)) hr = writer->AddStream(0, stream);
  if (SUCCEEDED(hr)) hr = writer->SetOutputPath(target);
  if (SUCCEEDED(hr)) hr = writer->Render(partProgress);
  // Success, failure and cancel all come through here, so each pointer is tested. The writer goes
  // first, as it reads from the stream, and the source file is closed last, after everything that
  // reads from it.
  if (writer) {
    writer->Close();
    writer->Release();
  }
  if (stream) stream->Release();
  if (partProgress) partProgress->Release();
  if (made) QzFio_FreeTemplate(made);
  if (renderClass) renderClass->Release();
  if (audio) audio->Release();
  if (file) {
    file->Close();
    file->Release();
  }
  return hr;
}

// Expects the items of the latest plan with their targets filled in and written. Gives S_FALSE
// when no item qualifies. On return, kept lists the trimmed media that something still refers to
// although no take plays them.
HRESULT TrimmedMediaCopy_SwitchProject(QZPROJECT* project, const std::vector<ProjectMediaCopyItem>& items,
                                       std::vector<QZMEDIA*>* kept) {
  if (kept) kept->clear();
  if (!project) return E_POINTER;
  std::set<QZMEDIA*> trimmed;
  for (const ProjectMediaCopyItem& item : items) {
    if (item.part <= 0 || !item.target[0] || !item.media || !item.media->usedRanges) continue;
    if (item.rangeIndex < 0 || item.rangeIndex >= item.media->usedRanges->count) continue;
    UsedRange* range = QzList_Item<UsedRange>(item.media->usedRanges, item.rangeIndex);
    // The range owns its texts, so the old ones are freed before the new path is put in.
    UsedRange_FreeText(range);
    range->copyPath = _wcsdup(item.target);
    if (!range->copyPath) {
      TrimmedMediaCopy_Forget(project);
      return E_OUTOFMEMORY;
    }
    trimmed.insert(item.media);
  }
  if (trimmed.empty()) {
    TrimmedMediaCopy_Forget(project);
    return S_FALSE;
  }
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
  // Every event that may move is recorded before its takes change, with the take it plays.
  std::vector<std::pair<QZEVENT*, QZTAKE*>> played;
  for (int t = 0; SUCCEEDED(hr) && project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int e = 0; SUCCEEDED(hr) && track && track->events && e < track->events->count; ++e) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      if (!event->activeTake || !event->activeTake->media) continue;
      hr = UndoRecordEvent(project, event, kUndoKindEvent, 0);
      played.emplace_back(event, event->activeTake);
    }
  }
  // The replacement adds the copies to the media list without telling which they are; comparing
  // the list before and after finds them.
  std::set<QZMEDIA*> before;
  project->mediaList.ForEach([](QZMEDIA* m, void* c) { static_cast<std::set<QZMEDIA*>*>(c)->insert(m); }, &before);
  // Other takes stay on their media: those media travel as whole copies.
  if (SUCCEEDED(hr)) hr = Project_ReplaceTrimmedSources(project, FALSE, &MediaStream_CopyWholeCallback);
  // The take an event moved off goes (its copy took its place); the event's
  // other takes stay with their media.
  for (const auto& [event, take] : played) {
    if (FAILED(hr)) break;
    // The order of the tests matters: take->media may be read only once the take is known to be in
    // the event still. An event that kept its take, or whose media was not trimmed, is left alone.
    if (event->activeTake == take || !TrimmedEventHoldsTake(event, take) || !trimmed.count(take->media)) continue;
    hr = Event_DeleteTake(project, event, take);
  }
  if (SUCCEEDED(hr)) {
    std::set<QZMEDIA*> after;
    project->mediaList.ForEach([](QZMEDIA* m, void* c) { static_cast<std::set<QZMEDIA*>*>(c)->insert(m); }, &after);
    for (QZMEDIA* media : after)
      if (!before.count(media)) UndoRecordMedia(project, kUndoKindMediaAdded, media);
    // The files trimmed leave the project once nothing plays them; other
    // media nothing uses stay in the pool as the user left them.
    for (QZMEDIA* media : trimmed) {
      if (project->mediaList.GetRefCount(media) != 0) {
        if (kept && !TrimmedMediaIsPlayed(project, media)) kept->push_back(media);
        continue;
      }
      // The id is read and the undo record made while the media still exists; after ReleaseEntry
      // only the id is left to take it out of the bins.
      const int32_t id = media->id;
      UndoRecordMedia(project, kUndoKindMediaRemoved, media);
      hr = project->mediaList.ReleaseEntry(media);
      if (SUCCEEDED(hr)) hr = MediaBins_RemoveMedia(project, id);
      if (FAILED(hr)) break;
    }
    // Reached even when a removal above failed, because the takes have already moved and the
    // project has changed all the same.
    Project_SetMediaChangedFlag(project, TRUE);
    Project_SetChanged(project, QZCHANGE_MEDIABINS);
  }
  TrimmedMediaCopy_Forget(project);
  return hr;
}
