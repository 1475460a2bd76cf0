// Media records and their streams.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <cstdint>

#include "kernel/qzlist.h"

struct QZMEDIA;
struct tQZLIST;

// tQZVIDEOEXTENSION, the 64-byte companion of a BITMAPINFOHEADER.
#include "framework/rounding.h"

// One audio (type 2) or video (type 3) stream of a media record.
struct MediaStream {
  int32_t type;
  QZMEDIA* media;
  int32_t index;
  int64_t length;           // 100-ns units
  // Audio format.
  int32_t channels;
  int32_t sampleRate;
  // Video format; hasVideoFormat is 0 when the stream carries none.
  int32_t hasVideoFormat;
  int32_t width;
  int32_t height;
  int32_t pixelFormat;
  double pixelAspect;
  int32_t fieldOrder;
  tQZVIDEOEXTENSION videoExtension;
  double frameRate;         // 0 for a still image
  int64_t firstFrame;
  int64_t endFrame;
  int32_t rotation;         // degrees: 0, 90, 180, 270
  int32_t stereoLayout;     // 3 side by side, 5 over-under
  uint32_t flags;           // 0x1 could not be opened, 0x80 set by the user
  class IQzAudioPeakReader* peakReader;  // audio streams: the peak reader, or null (not owned)
  // Copy-and-trim (added with the media ranges).
  tQZLIST* usedRanges;      // UsedRange records, created on demand; freed with the media
  int32_t wholeCopy;        // audio streams: always copied whole
  // Audio open and stream options (media/mediaaudioopen.cpp).
  int32_t audioOption;      // the mode last passed to the stream
  int32_t audioOptionTaken; // the stream took the mode
  int32_t audioOpened;      // the background open has finished

  // Sets a video stream's frame rate and recomputes its frame range.
  void SetFrameRate(double rate);
};

// Media flags.
enum : uint32_t {
  QZMEDIA_F_REFRESH = 0x10,
  QZMEDIA_F_OFFLINE = 0x20,
  QZMEDIA_F_CHANGED = 0x80,
  QZMEDIA_F_GENERATED = 0x400,
  QZMEDIA_F_WHOLE = 0x800,
  QZMEDIA_F_PSEUDO = 0x2000,
};

struct QZMEDIA {
  int32_t id;               // from a program-wide counter
  wchar_t path[260];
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
  IUnknown* reader;         // the reader (media/mediareader.h), held with a reference; null without one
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

  // The first stream of the type, or null.
  MediaStream* FindStream(int type) const;
  // The n-th stream of the type, or null.
  MediaStream* GetStreamOfType(int type, int index) const;
  int CountStreamsOfType(int type) const;
  // Adds a stream of the type with the length; the reader fills the rest.
  MediaStream* AddStream(int type, int64_t length);
  // The display name: the user name, else the file name of the path.
  void GetName(wchar_t* buffer, int size, int options) const;
  void GetDisplayName(wchar_t* buffer, int size) const { GetName(buffer, size, 6); }
  HRESULT SetName(const wchar_t* text, BOOL pseudoOnly);
  // A pseudo media's parent and the span it covers; E_UNEXPECTED for other media.
  HRESULT GetSourceMedia(QZMEDIA** parent, int64_t* start, int64_t* length, int32_t* reversed) const;
  // For pseudo media replaces *media by its parent and maps the range into it
  // (reversed sub-clips mirror it); other media stay as they are.
  static HRESULT MapToSourceTime(QZMEDIA** media, int64_t* start, int64_t* length);
  // Tape name, comment and user properties of the other media.
  HRESULT CopyPropertiesFrom(const QZMEDIA* other);
  HRESULT CopyStabilizationFrom(const QZMEDIA* other);
  bool HasStabilization() const { return hasStabilization != 0; }
  // The first audio stream still waits for its reader and no open is queued.
  bool NeedsAudioOpen() const;
  // Queues the background job that finishes opening the first audio stream.
  HRESULT QueueOpenJob();
  // Passes the mode to every audio stream; the streams note whether they took it.
  void SetAudioStreamsOption(int mode);
};

QZMEDIA* Media_Create(const wchar_t* path);
void Media_Destroy(QZMEDIA* media);
// Raises the media id counter past an id read back from a file, so that
// records made later never take it.
void Media_NoteStoredId(int32_t id);
// Frees the property texts and the merged used ranges (media/mediaproperties.cpp).
void Media_FreeProperties(QZMEDIA* media);

// The metadata items of a project, track, event or media.
struct GenericMetadataContainer {
  int32_t count;
  void* items;
};
HRESULT GenericMetadataContainer_Init(GenericMetadataContainer** container);
void GenericMetadataContainer_Free(GenericMetadataContainer* container);
