/*
 * Opens, reopens and closes the readers behind media records and fills the records from them. For
 * a plain file, Media_Create and Media_Reopen check the file time and then, where needed, run
 * Media_BuildStreams, which gets a reader through Media_OpenReader, opens the streams, reads the
 * metadata and aligns the stream lengths. The record holds one reference to its reader and hands
 * out further ones, which callers release. Flags carry the state between calls: an offline record
 * can be opened again, while a busy one is refused by reopening and releasing. Sub-clips go the
 * same way over the readers of their sources.
 */
#include "media/mediaopen.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "media/medialist.h"
#include "media/mediapeaks.h"
#include "kernel/vocabulary/results.h"
#include "media/mediastreamopen.h"
#include "media/usedranges.h"
#include "media/readers/metamediapath.h"
#include "media/readers/generated.h"
#include "media/readers/imagesequence.h"
#include "media/readers/nestedproject.h"
#include "media/subclipreader.h"

namespace {

// More streams than this in one file are taken for a damaged reader answer.
constexpr int32_t kMaxReaderStreams = 256;
constexpr DWORD kReopenFlags = 12;
constexpr DWORD kReopenWord = 32;
constexpr int kSummaryTextChars = 256;
// In 100 ns units: a video length is rounded to whole frames only when that moves it by 2
// microseconds or less.
constexpr int64_t kVideoSnapUnits = 20;
// Counted in frames of the slowest video stream: at 25 frames a second, ten frames are 0.4 s.
constexpr int kAudioSnapFrames = 10;

// The notify functions post nothing until both the thread and the frame below are set.
DWORD g_guiThread = 0;
HWND g_mainFrame = nullptr;

// Critical-error boxes stay away while a file is probed.
class CriticalErrorsOff {
 public:
  // SetErrorMode works on the whole process and returns the earlier mode, so the destructor has to
  // put that back on each way out of the scope.
  CriticalErrorsOff() : saved_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
  ~CriticalErrorsOff() { SetErrorMode(saved_); }

 private:
  UINT saved_;
};

std::wstring Message(UINT id, const wchar_t* builtIn) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : builtIn;
}

// Clearing the time makes the next Media_CheckFileTime see a difference once the file can be
// reached, so Media_Reopen then reads the streams from a fresh reader even if the file itself did
// not change.
void SetOpenFailure(QZMEDIA* media, HRESULT hr) {
  media->SetLastError(hr, Media_OpenFailureText(hr).c_str());
  media->lastWriteTime = FILETIME{};
}

void SetStreamFailure(QZMEDIA* media, const MediaStream& s, UINT id, HRESULT hr) {
  const wchar_t* builtIn = id == IDS_STREAM_NO_AUDIO_CODEC   ? L"Audio stream %d cannot be opened: a codec is missing."
                           : id == IDS_STREAM_NO_VIDEO_CODEC ? L"Video stream %d cannot be opened: a codec is missing."
                                                             : L"Stream %d cannot be opened.";
  const std::wstring text = QzFormat(Message(id, builtIn).c_str(), s.streamIndex);
  media->SetLastError(hr, text.c_str());
}

// These errors mean that the path leads nowhere. Others, such as denied access or a sharing
// violation, can come from a file that exists, so FileTime asks for its attributes before it gives
// up.
bool IsNotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
         error == ERROR_BAD_NETPATH || error == ERROR_INVALID_DRIVE;
}

// The file's last-write time and whether it may be written, found without
// taking its data: a handle that reads or writes the data would refuse, for
// the moment of the check, another program reading the file (one that shares
// it for reading only), and be refused by it, the file then taken for
// read-only. Writable: the file lets itself be opened to change its
// attributes (a file the user may not write, or on a read-only volume, does
// not) and is not marked read-only.
HRESULT FileTime(const wchar_t* path, FILETIME* written, int32_t* writable) {
  CriticalErrorsOff quiet;
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file =
      CreateFileW(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  *writable = file != INVALID_HANDLE_VALUE;
  // The second try asks only to read attributes, so a file that refused the first can still give
  // its time. `writable` was settled by the first try and stays 0.
  if (file == INVALID_HANDLE_VALUE)
    file = CreateFileW(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE && *writable) {
    BY_HANDLE_FILE_INFORMATION info{};
    // Getting the handle is not enough: the read-only mark is looked at as well, and a failed
    // query counts as not writable.
    if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) *writable = 0;
  }
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (IsNotFound(error) || !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return QZ_E_MEDIANOTFOUND;
    *written = data.ftLastWriteTime;
    return S_OK;
  }
  BOOL ok = GetFileTime(file, nullptr, nullptr, written);
  CloseHandle(file);
  return ok ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

int64_t RoundToFrames(int64_t length, double rate) {
  const double frames = std::floor(length * 1e-7 * rate + 0.5);
  return static_cast<int64_t>(std::floor(frames * 1e7 / rate + 0.5));
}

// Video goes first because its longest stream sets the length that audio is fitted to. Without an
// opened video stream of known rate the audio is left as it is.
void AlignStreamLengths(QZMEDIA* media) {
  if ((media->flags & QZMEDIA_F_OFFLINE) || !media->reader) return;
  int64_t videoLength = 0;
  double frameDuration = 0;
  for (int i = 0; i < media->streamCount; ++i) {
    MediaStream& s = media->streams[i];
    if (s.type != kMediaStreamVideo || (s.flags & MEDIASTREAM_F_NOTOPENED) || s.frameRate <= 0) continue;
    const int64_t rounded = RoundToFrames(s.length, s.frameRate);
    if (std::llabs(rounded - s.length) <= kVideoSnapUnits) s.length = rounded;
    if (s.length > videoLength) videoLength = s.length;
    if (1e7 / s.frameRate > frameDuration) frameDuration = 1e7 / s.frameRate;
  }
  if (videoLength <= 0) return;
  for (int i = 0; i < media->streamCount; ++i) {
    MediaStream& s = media->streams[i];
    if (s.type != kMediaStreamAudio || (s.flags & MEDIASTREAM_F_NOTOPENED) || s.sampleRate <= 0) continue;
    const int64_t audioLength = std::llround(static_cast<double>(s.sampleCount) * 1e7 / s.sampleRate);
    // With one second of video at 25 frames and 47,000 samples at 48,000 a second, the audio is
    // about 0.021 s short, within the 0.4 s allowed. Its length becomes one second and its count
    // 48,000; both are set so that they keep agreeing.
    if (std::fabs(static_cast<double>(audioLength - videoLength)) <= kAudioSnapFrames * frameDuration) {
      s.length = videoLength;
      s.sampleCount = std::llround(videoLength * 1e-7 * s.sampleRate);
    }
  }
}

// Text that does not begin with a number gives 0, and so does a negative value.
int64_t ParseTime(const wchar_t* text) {
  const long long value = std::wcstoll(text, nullptr, 10);
  return value < 0 ? 0 : value;
}

// The project a rendered file came from, when its metadata (or its link side
// file, which the reader reads for it) names one; none otherwise.
void ReadLinkedProject(QZMEDIA* media, IQzReadMeta* meta) {
  IQzReadProjectLinkMeta* link = nullptr;
  wchar_t project[MAX_PATH] = {};
  if (SUCCEEDED(meta->QueryInterface(IID_IQzReadProjectLinkMeta, reinterpret_cast<void**>(&link))) && link) {
    CQzLinkProjectInfo info;
    // The path is fetched inside this condition. When fetching it answers anything but S_OK the
    // buffer is emptied, so that a partly written path is not taken for a project.
    if (SUCCEEDED(info.Init()) && ProjectLinkReadMeta_LoadInfo(link, &info) == S_OK &&
        info.GetProjectPath(project, MAX_PATH) != S_OK)
      project[0] = 0;
    link->Release();
  }
  media->SetLinkedProjectPath(project[0] ? project : nullptr);
}

void ReadFileMetadata(QZMEDIA* media, IQzReadFile* reader) {
  IQzReadMeta* meta = nullptr;
  if (FAILED(reader->GetMetadata(&meta)) || !meta) {
    // A file read again without metadata names no project any more.
    media->SetLinkedProjectPath(nullptr);
    return;
  }
  wchar_t text[kSummaryTextChars];
  // Packs the four characters with the first in the lowest byte. All calls share the one `text`
  // buffer, so a result has to be used or copied before the next call.
  auto get = [&](const char code[5]) {
    text[0] = 0;
    const DWORD key = static_cast<DWORD>(static_cast<uint8_t>(code[0])) |
                      static_cast<DWORD>(static_cast<uint8_t>(code[1])) << 8 |
                      static_cast<DWORD>(static_cast<uint8_t>(code[2])) << 16 |
                      static_cast<DWORD>(static_cast<uint8_t>(code[3])) << 24;
    return SUCCEEDED(meta->GetSummaryText(key, text, kSummaryTextChars));
  };
  if (get("INAM")) {
    // The copy is made before the old title is freed, so a failed allocation keeps the old one. It
    // comes from malloc because the title is let go with free.
    wchar_t* copy = static_cast<wchar_t*>(std::malloc((lstrlenW(text) + 1) * sizeof(wchar_t)));
    if (copy) {
      lstrcpyW(copy, text);
      std::free(media->fileTitle);
      media->fileTitle = copy;
    }
  }
  if (get("TAPE") && FAILED(media->SetTapeName(text))) {
    meta->Release();
    return;
  }
  if (get("DTIM")) {
    wchar_t* end = nullptr;
    // The text holds two decimal numbers divided by white space, the high half first: "7 9" sets 7
    // and 9. The second parse starts where the first ended, and a missing second number gives 0.
    const unsigned long high = std::wcstoul(text, &end, 10);
    const unsigned long low = end ? std::wcstoul(end, nullptr, 10) : 0;
    media->recordedTime.dwHighDateTime = high;
    media->recordedTime.dwLowDateTime = low;
  }
  // Null is passed when the reader has no such text, so that a file read again does not keep what
  // it said before.
  media->SetRateText(get("RATE") ? text : nullptr);
  media->SetFileComment(get("CMNT") ? text : nullptr);
  if (get("TCOD")) {
    media->fileTimeCode = ParseTime(text);
    // The file's own value is remembered in either case, but a start that was overridden is not
    // replaced by it.
    if (!(media->flags & QZMEDIA_F_TIMECODEOVERRIDE)) media->timeCodeStart = media->fileTimeCode;
  }
  if (get("TCDO")) media->alternateTimeCode = ParseTime(text);
  if (get("VMAJ")) {
    const long value = std::wcstol(text, nullptr, 10);
    media->versionMajor = value < 1 ? 1 : static_cast<int32_t>(value);
  }
  if (get("VMIN")) {
    const long value = std::wcstol(text, nullptr, 10);
    media->versionMinor = value < 0 ? 0 : static_cast<int32_t>(value);
  }
  ReadLinkedProject(media, meta);
  meta->Release();
}

// The reference returned is the caller's to release. Null means either no reader or one without
// IQzReadFile; Media_OpenReader tells the two apart by looking at `media->reader` again.
IQzReadFile* HeldReader(const QZMEDIA* media) {
  if (!media->reader) return nullptr;
  IQzReadFile* reader = nullptr;
  if (FAILED(media->reader->QueryInterface(IID_IQzReadFile, reinterpret_cast<void**>(&reader)))) return nullptr;
  return reader;
}

void CloseStreams(QZMEDIA* media) {
  for (int i = 0; i < media->streamCount; ++i) MediaStream_Close(&media->streams[i]);
}

// Generated media and image sequences: the reader the record holds is the
// only one (a pseudo path other than a sub-clip's opens no new reader).
bool KeepsOwnReader(const QZMEDIA* media) {
  return media->reader && IsMetaMediaPath(media->path) && !(media->flags & QZMEDIA_F_SUBCLIP);
}

// The sub-clip reader of the record's path over its sources in `list`; the
// record keeps it and takes the quantized starts and length and the first
// source's writable flag.
HRESULT OpenSubClipReader(QZMEDIA* media, const MetaMediaDescriptor& d, MediaList* list, IQzReadFile** out) {
  // The record must not hold a reader yet: the pointer is set further down without releasing an
  // earlier one, which is why the callers return early when there is one.
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!list) return E_FAIL;
  IQzReadFile* reader = nullptr;
  int64_t starts[kSubClipMaxSources] = {};
  int64_t length = 0;
  DWORD wordA = 0, wordB = 0;
  HRESULT hr = SubClip_CreateReader(media->path, &d, &reader, &wordA, &wordB, starts, &length, list,
                                    &media->stabilizationData);
  if (!reader) return FAILED(hr) ? hr : E_FAIL;
  // A reader can come back together with a failure. It is released here, before the starts and
  // length are taken over.
  if (FAILED(hr)) {
    reader->Release();
    return hr;
  }
  for (int i = 0; i < kSubClipMaxSources && i < kMediaMaxSources; ++i) media->sourceStarts[i] = starts[i];
  media->sourceStart = starts[0];
  media->sourceLength = length;
  QZMEDIA* first = nullptr;
  wchar_t firstPath[kMetaMediaNameChars];
  lstrcpynW(firstPath, d.name, kMetaMediaNameChars);
  // Sources are joined with "|", so cutting at the first bar leaves the first path. When that is
  // not in the list, the flag and the time stay as they were.
  if (wchar_t* bar = wcschr(firstPath, L'|')) *bar = 0;
  if (SUCCEEDED(list->FindByPath(firstPath, &first)) && first) {
    media->writable = first->writable;
    media->lastWriteTime = first->lastWriteTime;
  }
  media->reader = reader;  // the record keeps the reference it was given
  reader->AddRef();
  *out = reader;
  return S_OK;
}

// Generated media and image sequences: the record over the program's own reader.
HRESULT MetaMedia_CreateFromReader(const wchar_t* path, const MetaMediaDescriptor& d, QZMEDIA** out, int32_t detached) {
  IQzReadFile* reader = nullptr;
  HRESULT hr = d.kind == kMetaMediaGenerator ? GeneratedMedia_CreateReader(path, &d, &reader, nullptr)
                                             : ImageSequence_CreateReader(path, &d, &reader, nullptr);
  if (!reader) return FAILED(hr) ? hr : E_FAIL;
  QZMEDIA* media = Media_Create(path);
  if (!media) {
    reader->Release();
    return E_OUTOFMEMORY;
  }
  media->detachedValue = detached;
  media->flags |= QZMEDIA_F_REFRESH |
                  (d.kind == kMetaMediaGenerator ? QZMEDIA_F_GENERATED : QZMEDIA_F_IMAGESEQUENCE | QZMEDIA_F_WHOLE);
  Media_SetReader(media, reader);
  // Media_SetReader took a reference of its own, so the one from the creating call is given back
  // here.
  reader->Release();
  if (SUCCEEDED(hr)) hr = Media_BuildStreams(media);
  if (FAILED(hr)) {
    // A missing source keeps the record, which goes out offline together with the failing code.
    // After another failure the record is destroyed and `out` stays null.
    const HRESULT result = hr == QZ_E_MEDIANOTFOUND ? QZ_E_MEDIANOTFOUND : QZ_E_MEDIAOPEN;
    media->flags |= QZMEDIA_F_OFFLINE;
    SetOpenFailure(media, result);
    if (result != QZ_E_MEDIANOTFOUND) {
      Media_Destroy(media);
      return result;
    }
    *out = media;
    return result;
  }
  *out = media;
  return S_OK;
}

}  // namespace

std::wstring Media_OpenFailureText(HRESULT hr) {
  if (hr == QZ_E_MEDIANOTFOUND) return Message(IDS_MEDIA_NOT_FOUND, L"Media file not found.");
  if (hr == QZ_E_STREAMSCHANGED)
    return Message(IDS_MEDIA_STREAMS_CHANGED, L"The media file's format conflicts with its earlier use.");
  return Message(IDS_MEDIA_OPEN_ERROR, L"Error opening the media file.");
}

// MediaStream_KindFromType is the reverse. An unknown kind becomes the none type, which goes back
// to 0 and not to the kind it came from.
int32_t MediaStream_TypeFromKind(int32_t kind) {
  switch (kind) {
    case 1: return kMediaStreamAudio;
    case 2: return kMediaStreamVideo;
    case 4: return kMediaStreamKind4;
    case 8: return kMediaStreamText;
    default: return kMediaStreamNone;
  }
}

int32_t MediaStream_KindFromType(int32_t type) {
  switch (type) {
    case kMediaStreamAudio: return 1;
    case kMediaStreamVideo: return 2;
    case kMediaStreamKind4: return 4;
    case kMediaStreamText: return 8;
    default: return 0;
  }
}

// Returns the earlier thread id, so a caller can put it back later; Media_SetMainFrame does the
// same with the window.
DWORD Media_SetGuiThread(DWORD threadId) {
  const DWORD old = g_guiThread;
  g_guiThread = threadId;
  return old;
}

HWND Media_SetMainFrame(HWND frame) {
  HWND old = g_mainFrame;
  g_mainFrame = frame;
  return old;
}

// Does nothing on other threads than the registered one. The message is posted and handled later,
// when the record may be gone, so it carries the id and not the pointer.
void Media_NotifyAdded(QZMEDIA* media, WPARAM messageWord) {
  if (!media || !g_mainFrame || !g_guiThread || GetCurrentThreadId() != g_guiThread) return;
  PostMessageW(g_mainFrame, WM_QZ_MEDIAADDED, messageWord, static_cast<LPARAM>(media->id));
}

// Posts a single message with 0 in the place where Media_NotifyAdded puts a record's id.
void Media_NotifyAllAdded(WPARAM messageWord) {
  if (!g_mainFrame || !g_guiThread || GetCurrentThreadId() != g_guiThread) return;
  PostMessageW(g_mainFrame, WM_QZ_MEDIAADDED, messageWord, 0);
}

// S_OK means that the time differs from the stored one, S_FALSE that it is the same. The stored
// time is replaced in the same call, so for an unchanged file a second check answers S_FALSE; a
// caller must act on the first answer.
HRESULT Media_CheckFileTime(QZMEDIA* media) {
  if (!media) return E_POINTER;
  if (IsMetaMediaPath(media->path)) {
    // Generated media answer unchanged. An image sequence, or a sub-clip without a source record,
    // has no time to compare here and answers S_OK each time, so Media_Reopen reads its streams
    // again on each call.
    if (media->flags & QZMEDIA_F_GENERATED) return S_FALSE;
    if (!(media->flags & QZMEDIA_F_SUBCLIP) || !media->source) return S_OK;
    QZMEDIA* source = media->source;
    // An offline source is opened first, because a failed open has cleared its time and a
    // comparison would tell nothing. Media_Reopen calls this function again for the source.
    if ((source->flags & QZMEDIA_F_OFFLINE) && FAILED(Media_Reopen(source, FALSE))) return QZ_E_MEDIANOTFOUND;
    media->writable = source->writable;
    const bool same = CompareFileTime(&media->lastWriteTime, &source->lastWriteTime) == 0;
    media->lastWriteTime = source->lastWriteTime;
    return same ? S_FALSE : S_OK;
  }
  FILETIME written{};
  int32_t writable = 0;
  HRESULT hr = FileTime(media->path, &written, &writable);
  if (FAILED(hr)) return hr;
  media->writable = writable;
  const bool same = CompareFileTime(&written, &media->lastWriteTime) == 0;
  media->lastWriteTime = written;
  return same ? S_FALSE : S_OK;
}

HRESULT Media_OpenSubClipReader(QZMEDIA* media, MediaList* list, IQzReadFile** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!media || !list) return E_POINTER;
  // A held reader gives S_FALSE and leaves `out` null; Media_OpenReader is the call that hands out
  // a held one.
  if (media->reader) return S_FALSE;
  MetaMediaDescriptor d;
  HRESULT hr = MetaMediaPath_Parse(media->path, &d);
  if (FAILED(hr)) return hr;
  if (d.kind != kMetaMediaSubClip) return E_INVALIDARG;
  return OpenSubClipReader(media, d, list, out);
}

HRESULT Media_OpenReader(QZMEDIA* media, IQzReadFile** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!media) return E_POINTER;
  // A file being recorded grows under its writer: nothing reads it yet.
  if ((media->flags & QZMEDIA_F_BUSY) && !media->reader) return QZ_E_MEDIAHELD;
  if (IQzReadFile* held = HeldReader(media)) {
    *out = held;
    return S_OK;
  }
  if (media->reader) return E_NOINTERFACE;  // a reader of another kind
  if (IsMetaMediaPath(media->path)) {
    // A sub-clip makes its reader again from its path, over its sources in
    // the program-wide list.
    MetaMediaDescriptor d;
    HRESULT parsed = MetaMediaPath_Parse(media->path, &d);
    if (FAILED(parsed)) return parsed;
    if (d.kind == kMetaMediaSubClip) return OpenSubClipReader(media, d, MediaList_GetGlobal(), out);
  }
  IQzFileIOMgrForApp* manager = nullptr;
  HRESULT hr = QzFileIOMgr_GetInstance(&manager);
  if (FAILED(hr)) return hr;
  // A local copy goes to the open call, so a failed open leaves the record's class id alone.
  GUID classId = media->readerClassId;
  IQzReadFile* reader = nullptr;
  hr = manager->OpenFileWithClass(media->path, &reader, &classId, 0);
  manager->Release();
  if (SUCCEEDED(hr) && !reader) hr = E_FAIL;
  if (FAILED(hr) && !IsMetaMediaPath(media->path) && GetFileAttributesW(media->path) != INVALID_FILE_ATTRIBUTES) {
    // No file-format plug-in reads it: a project file is read as a nested
    // project, at the nesting depth of the project the media belongs to. A
    // file that is no project keeps the plug-ins' answer.
    IQzReadFile* nested = nullptr;
    if (SUCCEEDED(NestedProject_CreateReader(media->path, &nested, nullptr, nullptr, media->detachedValue)) && nested) {
      reader = nested;
      hr = S_OK;
    }
  }
  if (FAILED(hr)) return hr;
  // The class is asked of the reader itself, which also covers a nested project's reader. The
  // stored id is passed to OpenFileWithClass the next time the file is opened.
  IQzReadFileClass* fileClass = nullptr;
  if (SUCCEEDED(reader->GetFileClass(&fileClass)) && fileClass) {
    fileClass->GetClassId(&classId);
    fileClass->Release();
  }
  media->readerClassId = classId;
  media->reader = reader;  // the record keeps the reference it was given
  reader->AddRef();
  *out = reader;
  return S_OK;
}

HRESULT Media_BuildStreams(QZMEDIA* media) {
  if (!media) return E_POINTER;
  IQzReadFile* reader = nullptr;
  HRESULT hr = Media_OpenReader(media, &reader);
  if (FAILED(hr)) return hr;
  int32_t count = 0;
  hr = reader->GetStreamCount(&count);
  // The bound is checked before the loops below, which would otherwise add a stream for each
  // number a damaged answer claims.
  if (SUCCEEDED(hr) && (count < 0 || count > kMaxReaderStreams)) hr = QZ_E_UNKNOWNFORMAT;
  if (FAILED(hr)) {
    reader->Release();
    return hr;
  }
  // A record that already has streams is being read again, and the reader must agree with it in
  // number, order and type. The comparison runs to its end before the loop below changes a stream.
  // Media_RefreshFromReader gets around it by setting the old array aside first.
  const bool verify = media->streamCount > 0;
  if (verify) {
    if (media->streamCount != count) hr = QZ_E_STREAMSCHANGED;
    for (int32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
      int32_t kind = 0, ordinal = 0;
      // An unreadable type counts as none here, which matches the stream that the first build
      // stored as none after the same failure.
      if (FAILED(reader->GetStreamType(i, &kind, &ordinal))) kind = 0;
      if (media->streams[i].type != MediaStream_TypeFromKind(kind)) hr = QZ_E_STREAMSCHANGED;
    }
    if (FAILED(hr)) {
      reader->Release();
      return hr;
    }
  }
  bool streamFailed = false;
  for (int32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    int32_t kind = 0, ordinal = 0;
    MediaStream* s = verify ? &media->streams[i] : nullptr;
    if (FAILED(reader->GetStreamType(i, &kind, &ordinal))) {
      // The stream is added although nothing is known of it, so that positions in the record stay
      // equal to the reader's stream numbers.
      if (!s) s = media->AddStream(kMediaStreamNone, 0);
      if (!s) {
        hr = E_OUTOFMEMORY;
        break;
      }
      s->flags |= MEDIASTREAM_F_NOTOPENED;
      continue;
    }
    const int32_t type = MediaStream_TypeFromKind(kind);
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    const bool hasFormat = SUCCEEDED(reader->GetStreamFormat(&format, i, 1));
    if (hasFormat) {
      // A failed conversion ends the whole build. A stream that merely cannot be opened is marked
      // further down, and the loop goes on with the next one.
      hr = QzFio_ConvertToV2ifV1(reader, i, &format, sizeof(format));
      if (FAILED(hr)) break;
    }
    if (!s) s = media->AddStream(type, 0);
    if (!s) {
      hr = E_OUTOFMEMORY;
      break;
    }
    // On a second read the stream may still be open, so it is closed before its fields are
    // overwritten.
    MediaStream_Close(s);
    s->type = type;
    s->streamIndex = i;
    s->index = ordinal;
    if (type == kMediaStreamVideo) {
      int64_t item8 = 0;
      if (SUCCEEDED(reader->GetStreamInfo(&item8, sizeof(item8), i, QZSTREAMINFO_BYTES_PER_SEC)))
        s->infoItem8 = static_cast<int32_t>(std::llround(static_cast<double>(item8) / 90.0));
    }
    if (hasFormat) {
      UINT message = 0;
      HRESULT opened = MediaStream_Open(s, media, reader, &format, &message);
      if (FAILED(opened)) {
        SetStreamFailure(media, *s, message, opened);
        streamFailed = true;
      }
    } else {
      const UINT message = type == kMediaStreamAudio ? IDS_STREAM_NO_AUDIO_CODEC : IDS_STREAM_NO_VIDEO_CODEC;
      SetStreamFailure(media, *s, message, QZ_E_CODECMISSING);
      s->flags |= MEDIASTREAM_F_NOTOPENED | MEDIASTREAM_F_OPENFAILED;
      streamFailed = true;
    }
  }
  if (SUCCEEDED(hr)) {
    // Has to come before the alignment, which returns at once for an offline record. The alignment
    // in turn needs the whole loop done, because it compares audio with the longest video stream.
    media->flags &= ~QZMEDIA_F_OFFLINE;
    ReadFileMetadata(media, reader);
    AlignStreamLengths(media);
    // This is a success code: a caller testing with SUCCEEDED goes on, and for files and sub-clips
    // Media_Create stores it in `lastResult` while returning S_OK.
    if (streamFailed) hr = QZ_S_STREAMSFAILED;
  }
  reader->Release();
  return hr;
}

void Media_SetReader(QZMEDIA* media, IUnknown* reader) {
  if (!media) return;
  // The new reader is referenced before the old one is released, so passing the reader already
  // held cannot destroy it in between. Null just lets the held one go.
  if (reader) reader->AddRef();
  if (media->reader) media->reader->Release();
  media->reader = reader;
}

namespace {

// Whether a video stream read again shows the frame it showed before.
bool SameFrame(const MediaStream& was, const MediaStream* now) {
  // A stream that is no longer there counts as a different frame. Length and frame rate are left
  // out, as they do not alter the shape of the picture.
  return now && now->width == was.width && now->height == was.height && now->pixelAspect == was.pixelAspect &&
         now->rotation == was.rotation && now->stereoLayout == was.stereoLayout;
}

}  // namespace

HRESULT Media_RefreshFromReader(QZMEDIA* media) {
  if (!media) return E_POINTER;
  if (!media->reader) return E_UNEXPECTED;
  IQzReadFile* reader = HeldReader(media);
  if (!reader) return E_NOINTERFACE;
  reader->Release();  // the record holds it
  // With the streams set aside, Media_BuildStreams takes the path of a first build, so the number
  // and types may differ from before. The old array is kept until the new one is complete.
  MediaStream* old = media->streams;
  const int oldCount = media->streamCount;
  media->streams = nullptr;
  media->streamCount = 0;
  const uint32_t offline = media->flags & QZMEDIA_F_OFFLINE;
  HRESULT hr = Media_BuildStreams(media);
  if (FAILED(hr)) {
    // Undoes the attempt: the new streams are closed and freed, the old array returns, and the
    // offline flag gets back the state it had on entry.
    for (int i = 0; i < media->streamCount; ++i) {
      MediaStream_Close(&media->streams[i]);
      UsedRangeList_Destroy(&media->streams[i].usedRanges);
    }
    std::free(media->streams);
    media->streams = old;
    media->streamCount = oldCount;
    media->flags = (media->flags & ~QZMEDIA_F_OFFLINE) | offline;
    return hr;
  }
  constexpr uint32_t kKeptFlags = MEDIASTREAM_F_USERSET | MEDIASTREAM_F_PERSISTED;
  // Coming back from offline, or with another number of streams, counts as a change by itself;
  // otherwise a differing video frame decides.
  bool pictureChanged = offline != 0 || oldCount != media->streamCount;
  for (int i = 0; i < oldCount; ++i) {
    MediaStream& was = old[i];
    MediaStream_Close(&was);
    // Matched by type and ordinal, not by position, so a stream that moved within the file but
    // kept both still gets its flags and used ranges.
    MediaStream* now = media->GetStreamOfType(was.type, was.index);
    if (was.type == kMediaStreamVideo && !SameFrame(was, now)) pictureChanged = true;
    if (now) {
      now->flags = (now->flags & ~kKeptFlags) | (was.flags & kKeptFlags);
      if (!now->usedRanges) {
        // The list changes owner. Without clearing the old pointer, the Destroy call below would
        // free what the new stream now holds.
        now->usedRanges = was.usedRanges;
        was.usedRanges = nullptr;
      }
    }
    UsedRangeList_Destroy(&was.usedRanges);
  }
  std::free(old);
  // The events of the media fit their pan/crop to a new frame on the next idle.
  media->flags |= QZMEDIA_F_REFRESH | (pictureChanged ? QZMEDIA_F_CHANGED : 0u);
  return hr;
}

// When a plain file or a sub-clip cannot be opened, `out` receives an offline record together with
// the failing code, so a caller has to take over `out` on failure too. A refused path leaves it
// null.
HRESULT Media_Create(const wchar_t* path, const GUID* classId, QZMEDIA** out, MediaList* list,
                     int32_t detached) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!path || !*path) return E_INVALIDARG;
  if (lstrlenW(path) >= kMediaPathChars) return E_INVALIDARG;
  if (IsMetaMediaPath(path)) {
    // Generated media and image sequences come with their in-program readers.
    // A sub-clip is kept offline with the fields of its path until its reader opens it.
    MetaMediaDescriptor d;
    HRESULT parsed = MetaMediaPath_Parse(path, &d);
    if (FAILED(parsed)) return parsed;
    if (d.kind == kMetaMediaGenerator || d.kind == kMetaMediaImageSequence) return MetaMedia_CreateFromReader(path, d, out, detached);
    if (d.kind != kMetaMediaSubClip) return E_NOTIMPL;
    QZMEDIA* media = Media_Create(path);
    if (!media) return E_OUTOFMEMORY;
    media->flags |= QZMEDIA_F_OFFLINE | QZMEDIA_F_REFRESH | QZMEDIA_F_SUBCLIP;
    media->detachedValue = detached;
    media->sourceCount = d.rangeCount > 0 ? d.rangeCount : 1;
    for (int i = 0; i < kMediaMaxSources; ++i) media->sourceStarts[i] = d.starts[i];
    media->sourceStart = d.starts[0];
    media->sourceLength = d.length;
    media->sourceReversed = d.reversed;
    media->layout = d.layout;
    IQzReadFile* reader = nullptr;
    // Opened here because the caller may bring its own list. Media_BuildStreams then finds the
    // reader held, where it would otherwise open one over the program-wide list.
    HRESULT hr = OpenSubClipReader(media, d, list ? list : MediaList_GetGlobal(), &reader);
    if (reader) reader->Release();  // the record holds it
    if (SUCCEEDED(hr)) hr = Media_BuildStreams(media);
    if (FAILED(hr)) {
      // The record stays, offline, as a file's record does: a project that
      // names the sub-clip keeps it until its source opens again.
      const HRESULT result = hr == QZ_E_MEDIANOTFOUND ? QZ_E_MEDIANOTFOUND : QZ_E_MEDIAOPEN;
      Media_ReleaseReaders(media, FALSE);
      media->flags |= QZMEDIA_F_OFFLINE;
      SetOpenFailure(media, result);
      *out = media;
      return result;
    }
    if (hr != S_OK) media->lastResult = hr;
    *out = media;
    return S_OK;
  }
  QZMEDIA* media = Media_Create(path);
  if (!media) return E_OUTOFMEMORY;
  media->flags |= QZMEDIA_F_OFFLINE | QZMEDIA_F_REFRESH;
  media->detachedValue = detached;
  if (classId) media->readerClassId = *classId;
  // Looking at the file first reports a missing one as not found before a plug-in is tried. Both
  // S_OK and S_FALSE go on to the streams.
  HRESULT hr = Media_CheckFileTime(media);
  if (SUCCEEDED(hr)) hr = Media_BuildStreams(media);
  if (FAILED(hr)) {
    const HRESULT result = hr == QZ_E_MEDIANOTFOUND ? QZ_E_MEDIANOTFOUND : QZ_E_MEDIAOPEN;
    media->flags |= QZMEDIA_F_OFFLINE;
    SetOpenFailure(media, result);
    *out = media;
    return result;
  }
  if (hr != S_OK) media->lastResult = hr;
  *out = media;
  return S_OK;
}

HRESULT Media_Reopen(QZMEDIA* media, BOOL force) {
  if (!media) return E_POINTER;
  // This refusal and the next leave the record untouched: no flag is set and the last error stays.
  if (media->flags & QZMEDIA_F_BUSY) return QZ_E_MEDIAHELD;
  if (IsMetaMediaPath(media->path) && !media->reader && !(media->flags & QZMEDIA_F_SUBCLIP)) return E_NOTIMPL;
  HRESULT checked = Media_CheckFileTime(media);
  HRESULT hr = S_OK;
  if (FAILED(checked)) {
    media->flags |= QZMEDIA_F_CHANGED;
    hr = checked;
  } else {
    // Streams are read again when the time differs, the caller insists or the record was offline.
    // In other cases the call just makes sure that a reader is there and open.
    const bool changed = checked == S_OK || force || (media->flags & QZMEDIA_F_OFFLINE);
    IQzReadFile* reader = nullptr;
    hr = Media_OpenReader(media, &reader);
    if (SUCCEEDED(hr)) {
      if (changed) media->flags |= QZMEDIA_F_CHANGED;
      if (reader->IsOpen() == S_FALSE) hr = reader->Open(kReopenFlags, kReopenWord);
      reader->Release();
    }
    if (SUCCEEDED(hr) && changed) {
      if (checked == S_OK || force) {
        // The file changed: its streams are read again from a fresh reader.
        // A generated media or an image sequence cannot make its reader again
        // from its path: its streams are read again from the one it holds.
        CloseStreams(media);
        if (!KeepsOwnReader(media)) {
          // The pointer has to be null before Media_BuildStreams runs, or Media_OpenReader would
          // hand back the old reader in place of a new one.
          IUnknown* old = media->reader;
          media->reader = nullptr;
          if (old) old->Release();
        }
      }
      hr = Media_BuildStreams(media);
      if (SUCCEEDED(hr)) {
        media->flags &= ~(QZMEDIA_F_REOPENED | QZMEDIA_F_OFFLINE);
        media->flags |= QZMEDIA_F_REFRESH;
        media->SetLastError(hr == S_OK ? S_OK : hr, nullptr);
      }
    }
  }
  if (FAILED(hr)) {
    media->flags |= QZMEDIA_F_OFFLINE;
    // Two results keep their own message and the rest share the general one. `lastResult` is
    // written afterwards, so it holds the exact code that is also returned.
    SetOpenFailure(media, hr == QZ_E_MEDIANOTFOUND || hr == QZ_E_STREAMSCHANGED ? hr : QZ_E_MEDIAOPEN);
    media->lastResult = hr;
  }
  return hr;
}

HRESULT Media_ReleaseReaders(QZMEDIA* media, BOOL /*sideReaders*/) {
  if (!media) return E_POINTER;
  if (media->flags & QZMEDIA_F_BUSY) return QZ_E_MEDIAHELD;
  // All streams are looked at before the first is closed, so a refusal leaves the media fully
  // open.
  for (int i = 0; i < media->streamCount; ++i) {
    MediaStream& s = media->streams[i];
    if (s.flags & MEDIASTREAM_F_INMEMORY) return QZ_E_MEDIABUSY;
  }
  // A peak build reading the streams would fail once they close: it is let
  // go, and the peaks are built again when the file opens again.
  Media_LetGoPeakJobs(media);
  CloseStreams(media);
  // These marks go only when nothing uses the media; while it is in use, they stay with its
  // streams.
  if (media->useCount == 0)
    for (int i = 0; i < media->streamCount; ++i)
      media->streams[i].flags &= ~(MEDIASTREAM_F_PERSISTED | MEDIASTREAM_F_NOTOPENED | MEDIASTREAM_F_OPENFAILED);
  // Without a reader the streams are closed but the record is not marked offline here.
  if (!media->reader) return S_OK;
  media->flags |= QZMEDIA_F_OFFLINE | QZMEDIA_F_REFRESH;
  IQzReadFile* reader = HeldReader(media);
  if (reader) {
    // A sub-clip's reader closes its sources, which are the readers of
    // their own records: it is only let go.
    if (!(media->flags & QZMEDIA_F_SUBCLIP)) reader->Close();
    reader->Release();
  }
  // The extra reference from HeldReader is already given back. Clearing the pointer before this
  // last release keeps the record from pointing at a reader that the release may destroy.
  IUnknown* held = media->reader;
  media->reader = nullptr;
  held->Release();
  return S_OK;
}
