// Media records and their streams. A media record is the shared record of
// one media source: a media file, or a pseudo media (generated media, image
// sequence, sub-clip) named by a pseudo path (media/readers/metamediapath.h).
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <cstdint>

#include "kernel/base/qzlist.h"
#include "media/metadataitems.h"
#include "media/readers/stereo3dlayout.h"

struct QZMEDIA;
struct tQZLIST;
struct MediaList;
class CVideoEffectChain;

// tQZVIDEOEXTENSION, the 64-byte companion of a BITMAPINFOHEADER.
#include "framework/rounding.h"

// Stream types of the records (the readers' kinds convert both ways).
enum : int32_t {
  kMediaStreamNone = 0,
  kMediaStreamAudio = 2,
  kMediaStreamVideo = 3,
  kMediaStreamKind4 = 4,
  kMediaStreamText = 5,
};

// Stream flags.
enum : uint32_t {
  MEDIASTREAM_F_NOTOPENED = 0x1,
  MEDIASTREAM_F_OPENFAILED = 0x2,
  MEDIASTREAM_F_SIDEREADER = 0x4,
  MEDIASTREAM_F_INMEMORY = 0x8,
  MEDIASTREAM_F_PERSISTED = 0x10,
  MEDIASTREAM_F_PROXYHINTS = 0x60,
  MEDIASTREAM_F_USERSET = 0x80,  // the user set the stream's values (stored with the stream)
};

constexpr int32_t kMediaStreamRecordKind = 9;

// One stream of a media record.
struct MediaStream {
  int32_t type;
  QZMEDIA* media;
  int32_t index;            // ordinal among the media's streams of the same type
  int64_t length;           // 100-ns units
  // Audio format.
  int32_t channels;
  int32_t sampleRate;
  // Video format; hasVideoFormat is 0 when the stream carries none.
  int32_t hasVideoFormat;
  int32_t width;
  int32_t height;
  int32_t pixelFormat;  // pixel type of the frames the stream delivers (QZPIXEL_*)
  int32_t bitCount;     // bits per pixel of the stream's bitmap header (its video profiles' bit depth)
  double pixelAspect;
  int32_t fieldOrder;
  tQZVIDEOEXTENSION videoExtension;
  double frameRate;         // 0 for a still image
  int64_t firstFrame;
  int64_t endFrame;
  int32_t rotation;         // degrees: 0, 90, 180, 270
  int32_t stereoLayout;     // 1 the two views of a paired sub-clip, 3 side by side, 5 over-under
  int32_t stereoSwap;       // video: nonzero when the left and right views trade places
  uint32_t flags;           // MEDIASTREAM_F_*
  class IQzAudioPeakReader* peakReader;  // audio streams: the peak reader, or null (not owned)
  // Copy-and-trim (added with the media ranges).
  tQZLIST* usedRanges;      // UsedRange records, created on demand; freed with the media
  int32_t wholeCopy;        // audio streams: always copied whole
  // Audio open and stream options (media/mediaaudioopen.cpp).
  int32_t audioOption;      // the mode last passed to the stream
  int32_t audioOptionTaken; // the stream took the mode
  int32_t audioOpened;      // the background open has finished
  // The reader's view of the stream.
  int32_t recordKind;       // kMediaStreamRecordKind
  int32_t streamIndex;      // index of the stream in the reader, -1 until set
  int32_t streamId;         // from the program-wide stream counter
  int64_t start;            // the stream interface's start, 100 ns
  int64_t sampleCount;      // audio: sample frames
  int64_t frameCount;       // video
  int32_t infoItem8;        // video: the stream's information item 8 / 90, rounded
  int32_t userWords[2];     // video: carried with the stored stream record
  int32_t bitsPerSample;    // audio
  int32_t compressed;       // audio: the native format is compressed
  int32_t openJobQueued;    // audio: the background open job is queued
  uint32_t messageId;       // the message of the last failed open, 0 when none
  // Opened on demand and held with a reference (media/mediastreamopen.cpp);
  // a copied record never owns them.
  struct IQzReadStream* streamInterface;
  IUnknown* typedInterface; // IQzReadAudioStream, IQzReadVideoStream or IQzReadTextStream
  struct IQzReadFile* sideReader;
  // Audio streams: peaks, loop data and the proxy's state (media/mediastreamside.h),
  // owned by the record that made it; a copied record makes its own.
  struct MediaStreamAudioSide* audioSide;

  // Sets a video stream's frame rate and recomputes its frame range.
  void SetFrameRate(double rate);
  // Queues the job that builds the stream's peaks (media/mediapeaks.cpp): S_OK
  // queued (or, without a job service, built), S_FALSE nothing to do, 1 when
  // creating the peak object failed before.
  HRESULT StartPeakJob();
};

// Media flags.
enum : uint32_t {
  QZMEDIA_F_BUSY = 0x1,
  QZMEDIA_F_REOPENED = 0x2,
  // Known offline: the user was asked about its file (or deleted it), so a
  // re-check of the offline records does not ask again. A reopen that
  // succeeds clears it.
  QZMEDIA_F_ASKED = 0x2,
  QZMEDIA_F_REFRESH = 0x10,        // changed: the views must show it
  QZMEDIA_F_OFFLINE = 0x20,
  QZMEDIA_F_LOADED = 0x40,
  QZMEDIA_F_CHANGED = 0x80,        // content changed: dependent caches are rebuilt
  QZMEDIA_F_TIMECODEOVERRIDE = 0x200,
  QZMEDIA_F_GENERATED = 0x400,
  QZMEDIA_F_WHOLE = 0x800,         // the frame rate comes from the reader's frame-rate interface
  QZMEDIA_F_RATEAPPLIED = 0x1000,
  QZMEDIA_F_PSEUDO = 0x2000,       // sub-clip
  QZMEDIA_F_SUBCLIP = 0x2000,
  QZMEDIA_F_IMAGESEQUENCE = 0x4000,
  QZMEDIA_F_NAMEDMARKERS = 0x10000,
};

constexpr int kMediaPathChars = 584;
constexpr int kMediaTextChars = 255;      // comment, user name, file comment, rate text
constexpr int kMediaLongTextChars = 259;  // tape name, linked project path
constexpr int kMediaMaxSources = 2;
constexpr int32_t kMediaTimeCodeFormatDefault = 1;

// The media's SMPTE UMID: kind 1 basic (32 bytes), 2 extended (64 bytes).
struct QzUMID {
  uint32_t kind;
  uint8_t bytes[64];
};
constexpr uint32_t kUmidBasic = 1;
constexpr uint32_t kUmidExtended = 2;

// Name types of QZMEDIA::GetName.
enum : int {
  kMediaNameStored = 0,
  kMediaNameSource = 1,
  kMediaNameSourcePath = 2,
  kMediaNameSideFileBase = 3,
  kMediaNameFull = 4,
  kMediaNameShort = 5,
  kMediaNameShortNoExtension = 6,
};

struct QZMEDIA : GenericMetadataContainer {
  int32_t id;               // from the program-wide media id counter
  wchar_t path[kMediaPathChars];
  wchar_t* name;            // user name, or null
  uint32_t flags;
  int32_t streamCount;
  MediaStream* streams;
  QZMEDIA* source;          // pseudo media: the media it plays
  int64_t sourceStart;
  int64_t sourceLength;
  int32_t sourceReversed;
  int64_t posterFrame;      // negative while not chosen
  int32_t listUses;         // media lists that hold the record
  IUnknown* reader;         // the reader, held with a reference; null without one
  // Synchronization detection: the audio and the video events that play the
  // record (QZEVENT pointers, valid only during a pass) and the signature of
  // those events at the previous and the current pass.
  tQZLIST* syncEvents[2];
  uint32_t syncSignature[2];
  // Media properties carried to trimmed copies (media/mediaproperties.cpp).
  wchar_t* tapeName;        // heap texts, or null
  wchar_t* comment;
  wchar_t* userProperties;
  int32_t hasStabilization;
  uint8_t stabilization[16];  // the stabilization settings block
  tQZLIST* usedRanges;      // merged used ranges of the streams, or null
  volatile LONG openPending;  // a background audio open is queued

  // What the file says about itself and the record's own state.
  int32_t timeCodeFormat;   // ruler format of the media's own time code
  int64_t timeCodeStart;    // 100 ns
  int64_t fileTimeCode;     // the file's "TCOD"
  int64_t alternateTimeCode;  // the file's "TCDO"
  int32_t versionMajor;     // at least 1
  int32_t versionMinor;     // at least 0
  int32_t currentEffect;    // index in the media FX chain, -1 for none
  // The media FX chain: owned by the record, made on first use by the model
  // (model/media/mediafxchain.h), destroyed with the record through the hook
  // the model installs; null while the chain is empty and was never made.
  CVideoEffectChain* fxChain;
  tQZLIST* redEyeRecords;   // 16-byte records, or null
  GUID readerClassId;       // the file-format plug-in that opened the file
  int32_t useCount;         // uses summed over all media lists
  // Changes of the picture taken up and cleared (MediaList::ClearChangedFlags
  // counts each), so that what was made of the earlier picture (prerendered
  // segments) still tells it apart once the changed mark is gone.
  uint32_t pictureChanges;
  wchar_t* fileComment;     // the file's "CMNT"
  wchar_t* rateText;        // the file's "RATE"
  wchar_t* fileTitle;       // the file's "INAM"
  wchar_t* linkedProjectPath;
  FILETIME recordedTime;    // the file's "DTIM"
  int32_t writable;         // the file opened for reading and writing at the last check
  FILETIME lastWriteTime;   // of the file (or the sub-clip's source) at the last check
  HRESULT lastResult;       // of the last open
  wchar_t* lastMessage;     // its message, or null
  int32_t sourceCount;      // sub-clip: number of sources
  int64_t sourceStarts[kMediaMaxSources];
  int32_t detachedValue;    // the owning project's detached value
  QzUMID* umid;             // owned, or null
  class StabilizeMediaData* stabilizationData;  // owned (stabilized sub-clips), or null
  Stereo3DLayout layout;    // sub-clip: from its path
  struct MediaMarkerTableCache* markerTable;  // built on demand (media/mediamarkers.cpp), or null

  // The first stream of the type, or null.
  MediaStream* FindStream(int type) const;
  // The stream at the index, or null.
  MediaStream* GetStream(int index) const;
  // The n-th stream of the type, or null.
  MediaStream* GetStreamOfType(int type, int index) const;
  int CountStreamsOfType(int type) const;
  // Adds a stream of the type with the length; the reader fills the rest.
  MediaStream* AddStream(int type, int64_t length);
  // Five samples of the first audio stream in 100-ns units; 1134 without audio, 0 at rate 0.
  int64_t GetAudioTimeTolerance() const;

  // Names (media/medianames.cpp): the text of the name type for the source
  // index, always terminated. Types above 6 give an empty text.
  void GetName(wchar_t* buffer, int size, int type, int sourceIndex = 0) const;
  void GetDisplayName(wchar_t* buffer, int size) const { GetName(buffer, size, kMediaNameShort); }
  // True for a pseudo media: offline with a pseudo path, or online with 0x2000, 0x800 or 0x400.
  bool IsPseudo() const;
  HRESULT SetName(const wchar_t* text, BOOL pseudoOnly);
  // With check set only pseudo media take a name (E_UNEXPECTED otherwise); sets changed.
  HRESULT SetUserName(const wchar_t* text, BOOL check) { return SetName(text, check); }

  // User and file texts: up to 255 characters (259 for the tape name and the
  // linked project path); a null text empties them.
  HRESULT SetComment(const wchar_t* text);
  HRESULT SetTapeName(const wchar_t* text);
  HRESULT SetFileComment(const wchar_t* text);
  HRESULT SetRateText(const wchar_t* text);
  HRESULT SetLinkedProjectPath(const wchar_t* text);
  HRESULT SetLastError(HRESULT code, const wchar_t* text);
  // E_INVALIDARG when the text does not fit.
  HRESULT GetLastError(HRESULT* code, wchar_t* text, int capacity) const;

  // A recapture item read while offline becomes the UMID; others go to the list.
  HRESULT SetItemFromStream(const GenericMetadataItemHeader& header, IStream* source) override;
  const QzUMID* GetUMID() const { return umid; }
  HRESULT SetUMID(const QzUMID* value);

  // A pseudo media's parent and the span it covers; E_UNEXPECTED for other media.
  HRESULT GetSourceMedia(QZMEDIA** parent, int64_t* start, int64_t* length, int32_t* reversed) const;
  // For pseudo media replaces *media by its parent and maps the range into it
  // (reversed sub-clips mirror it); other media stay as they are.
  static HRESULT MapToSourceTime(QZMEDIA** media, int64_t* start, int64_t* length);
  bool IsReversed() const { return sourceReversed != 0; }
  // Tape name, comment and user properties of the other media.
  HRESULT CopyPropertiesFrom(const QZMEDIA* other);
  // Takes a copy of the other media's stabilization data (none when it has none).
  HRESULT CopyStabilizationFrom(const QZMEDIA* other);
  // Carries stabilization data with bytes and a profile.
  bool HasStabilization() const { return hasStabilization != 0; }
  StabilizeMediaData* GetStabilizationData() const { return stabilizationData; }
  // Pseudo media only (E_FAIL for others, the caller keeps the data): the old
  // data is deleted, the record takes `data` (null drops it) and is marked
  // changed (flags 0x90).
  HRESULT SetStabilizationData(StabilizeMediaData* data);
  // The first audio stream still waits for its reader and no open is queued.
  bool NeedsAudioOpen() const;
  // Queues the background job that finishes opening the first audio stream.
  HRESULT QueueOpenJob();
  // Passes the mode to every audio stream; the streams note whether they took
  // it. A nested project's first audio stream then brings its proxy up to
  // date: 0 the proxy plays (the stream's bits 0x3 cleared), 1 it is missing
  // or being made (bit 0x1 set), a failure; QZ_S_NOPROXYINTERFACE for other media.
  HRESULT SetAudioStreamsOption(int mode);

  // Loop information (media/loopinfo.cpp): S_OK with the file's record; S_FALSE
  // without audio or without loop information.
  HRESULT ReadLoopInfo(struct QzLoopInfo* info);
  int GetDefaultLoopType();
  int GetLoopType(BOOL* noInformation);

  // Markers, regions and captions (media/mediamarkers.cpp).
  HRESULT FindMarkerByName(const wchar_t* name, int64_t* position, int64_t* length);
  HRESULT FindRegionName(int64_t start, int64_t length, wchar_t* text, int capacity, BOOL fallBack);
  HRESULT ReadMediaMarkers(struct MediaMarkerList* list, BOOL withCaptions);
  HRESULT ReadCaptions(struct MediaMarkerList* list, double frameRate);
  const struct MediaMarkerTable* GetMarkerTable();  // null for an offline media
  bool HasNamedMarkers();
  void DropMarkerTable();

  // Peaks (media/mediapeaks.cpp).
  void EnsureAudioPeaks();
  void ResetAudioPeaks(int value, BOOL drop);
  void DeletePeakFiles();
  bool ArePeaksReady();
  HRESULT CommitPeaks();
};

// A bare record for the path, online, with no streams and no reader: the
// caller fills it. Null when memory runs out.
QZMEDIA* Media_Create(const wchar_t* path);
void Media_Destroy(QZMEDIA* media);
// What destroys a record's media FX chain: the chain's type lives above the
// media library, so its owner installs this before it makes the first chain.
struct IMediaFxChainDestroyer {
  virtual void Destroy(CVideoEffectChain* chain) = 0;

 protected:
  ~IMediaFxChainDestroyer() = default;
};
void Media_InstallFxChainDestroyer(IMediaFxChainDestroyer* destroyer);
// Raises the media id counter past an id read back from a file, so that
// records made later never take it.
void Media_NoteStoredId(int32_t id);
// Frees the property texts and the merged used ranges (media/mediaproperties.cpp).
void Media_FreeProperties(QZMEDIA* media);
// The program-wide media id counter: the id the next record takes.
uint32_t Media_PeekNextId();
// Takes the next id.
uint32_t Media_TakeNextId();
// Raises the counter above a stored id when it is not already above it.
void Media_RaiseIdCounter(uint32_t storedId);

// The metadata item key of the recapture item that carries a UMID.
extern const GUID MEDIAITEM_RECAPTURE;
// The metadata item key of the serialized stabilization data.
extern const GUID MEDIAITEM_STABILIZATION;
constexpr uint32_t kRecaptureItemBytes = 72;
