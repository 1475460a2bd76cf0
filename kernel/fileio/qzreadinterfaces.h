// The reader interfaces every media reader implements: a file reader, a stream
// base with audio, video, video-render, caption-text and MIDI refinements, the
// metadata readers and the side interfaces of single reader classes, with the
// records they exchange. The operation order of each interface is fixed: the
// file-I/O manager, its plug-ins and the program's own readers call them by slot.
//
// Every operation answers an HRESULT; E_NOTIMPL is a valid answer for every
// operation a reader does not offer. Positions and lengths are signed 64-bit,
// times in 100-ns units, texts wide and always terminated.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/base/qzmemorytoken.h"
#include "kernel/dib/qzvideoextension.h"
#include "kernel/fileio/qzwaveformat.h"

struct IQzReadFileClass;

// Stream types as the readers report them.
enum : int32_t {
  QZSTREAM_AUDIO = 1,
  QZSTREAM_VIDEO = 2,
  QZSTREAM_TEXT = 8,
  QZSTREAM_ANY = -1,  // OpenStream: the index is a file stream index
};
// Bits of a file's stream-type mask.
enum : int32_t {
  QZSTREAMMASK_AUDIO = 0x1,
  QZSTREAMMASK_VIDEO = 0x2,
};

// Text kinds of GetFileText and GetStreamText.
enum : int32_t {
  QZTEXT_FORMAT_NAME = 1,  // the format name shown to the user
  QZTEXT_ATTRIBUTES = 2,   // a stream's rate, size and channels
  QZTEXT_NUMBER = 3,       // a further text callers parse as a number
};

// Info ids of GetFileInfo and GetStreamInfo (8-byte items).
enum : int32_t {
  QZFILEINFO_BIT_RATE = 1,        // file: bytes per second; callers multiply by 8
  QZSTREAMINFO_DATA_OFFSET = 2,   // stream: file offset of its first byte of data
  QZSTREAMINFO_DATA_SIZE = 4,     // stream: bytes of data
  QZSTREAMINFO_BYTES_PER_SEC = 8, // stream: bytes per second of its data
};

// Audio-proxy hints of GetStreamFlags.
enum : int32_t {
  QZSTREAMFLAG_NEEDS_PROXY = 0x1,
  QZSTREAMFLAG_PROXY_ADVISED = 0x2,
};

constexpr uint32_t QZFILESTREAMFORMATINFO_SIZE = 184;

#pragma pack(push, 4)
// The format of one stream, 184 bytes. Callers set `size` before asking.
struct _QZFILESTREAMFORMATINFOv2 {
  uint32_t size;          // +0: 184
  int32_t type;           // +4: QZSTREAM_AUDIO or QZSTREAM_VIDEO
  int64_t length;         // +8: samples (audio) or frames (video)
  uint32_t flags;         // +16: 0
  uint32_t reserved1;     // +20
  union {                 // +24: first word the extension's size
    tQZVIDEOEXTENSION video;
    tQZAUDIOEXTENSION audio;
    uint8_t bytes[64];
  } extension;
  union {                 // +88
    BITMAPINFOHEADER header;
    _qzwaveformat wave;
    uint8_t bytes[40];
  } format;
  uint8_t reserved2[56];  // +128
};
static_assert(sizeof(_QZFILESTREAMFORMATINFOv2) == QZFILESTREAMFORMATINFO_SIZE, "exchanged record");
static_assert(offsetof(_QZFILESTREAMFORMATINFOv2, extension) == 24);
static_assert(offsetof(_QZFILESTREAMFORMATINFOv2, format) == 88);

constexpr uint32_t QZFRAMEREQUEST_SIZE = 56;
constexpr uint32_t QZFRAMEREQUEST_USE_FORMAT = 0x2;  // deliver in the compression and bit count named

// A frame request, 56 bytes. Readers compare a cached request with a new one byte by byte.
struct QzFrameRequest {
  uint32_t flags;         // +0: QZFRAMEREQUEST_USE_FORMAT
  uint32_t compression;   // +4: FOURCC, or BI_RGB
  uint16_t bitCount;      // +8
  uint16_t reserved0;
  int32_t quality;        // +12: applied by a rendering source before the frame is made
  double scale;           // +16
  uint8_t reserved[32];
};
static_assert(sizeof(QzFrameRequest) == QZFRAMEREQUEST_SIZE, "exchanged record");

constexpr uint32_t QZFRAMERECORD_SIZE = 168;
// A 32-bit picture whose every fourth byte the reader wrote 255 (a decoder's
// picture converted from YUV): nothing need read its alpha to know it opaque.
constexpr uint32_t QZFRAMERECORD_OPAQUE = 0x1;

// What the video frame operations tell of a frame, 168 bytes; zeroed before filling.
struct QzFrameRecord {
  int64_t frame;               // +0
  int64_t reserved0;           // +8: 0
  double scale;                // +16: the scale applied, 1.0 when none
  uint32_t imageSize;          // +24: bytes
  uint32_t flags;              // +28: QZFRAMERECORD_OPAQUE, else 0
  tQZVIDEOEXTENSION extension; // +32
  BITMAPINFOHEADER header;     // +96
  uint32_t stride;             // +136: bytes per row
  uint8_t reserved[28];
};
#pragma pack(pop)
static_assert(sizeof(QzFrameRecord) == QZFRAMERECORD_SIZE, "exchanged record");
static_assert(offsetof(QzFrameRecord, header) == 96 && offsetof(QzFrameRecord, stride) == 136);

// Bytes per row of an uncompressed frame: (bit count x width + 31) / 8, rounded
// down to a multiple of 4.
inline uint32_t QzFrameStride(int bitCount, int width) {
  return ((static_cast<uint32_t>(bitCount) * static_cast<uint32_t>(width) + 31u) / 8u) & ~3u;
}

struct IQzReadStream;
struct IQzReadMeta;

// {08458FE3-09B8-4C25-8B42-FA7A460DFC47}
struct IQzReadFile : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** fileClass) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFileText(wchar_t* buffer, int32_t capacity, int32_t kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamText(wchar_t* buffer, int32_t capacity, int32_t stream, int32_t kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFileInfo(void* buffer, int32_t bytes, int32_t id) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamInfo(void* buffer, int32_t bytes, int32_t stream, int32_t id) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedA(DWORD word) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // S_OK when open, S_FALSE when closed.
  virtual HRESULT STDMETHODCALLTYPE IsOpen() = 0;
  virtual HRESULT STDMETHODCALLTYPE Open(DWORD flags, DWORD word) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPath(const wchar_t* path) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPath(wchar_t* buffer, int32_t capacity) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamCount(int32_t* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamTypeMask(int32_t* mask) = 0;
  // `count` records from stream `first`, each with its size set by the caller.
  virtual HRESULT STDMETHODCALLTYPE GetStreamFormat(_QZFILESTREAMFORMATINFOv2* records, int32_t first,
                                                    int32_t count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamType(int32_t stream, int32_t* type, int32_t* ordinal) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamIndex(int32_t ordinal, int32_t type, int32_t* stream) = 0;
  // Type QZSTREAM_ANY: `index` is a file stream index; else the ordinal among streams of the type.
  virtual HRESULT STDMETHODCALLTYPE OpenStream(IQzReadStream** stream, int32_t type, int32_t index, DWORD reserved,
                                               const _QZFILESTREAMFORMATINFOv2* requested) = 0;
  // S_OK when the proposal can be delivered; else rewrites it and answers S_FALSE.
  virtual HRESULT STDMETHODCALLTYPE NegotiateStreamFormat(int32_t stream, DWORD reserved,
                                                          _QZFILESTREAMFORMATINFOv2* proposal) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMetadata(IQzReadMeta** meta) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedB(DWORD* out, DWORD word1, DWORD word2) = 0;
};

// {60FD1C41-7825-11D3-A483-00105A24AA37}
struct IQzReadStream : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** fileClass) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** file) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) = 0;
  // Each pointer may be null.
  virtual HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedC(DWORD word) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedD() = 0;
};

// {6E362EA8-F473-4167-B85F-074EAB3290CE}
struct IQzReadAudioStream : public IQzReadStream {
  virtual HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* samples) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t* bytes) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) = 0;
  // S_FALSE with 0 frames from the end on; a read across the end is shortened.
  virtual HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                                int32_t* read) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t* dataOffset, int64_t* dataSize, HANDLE* file) = 0;
  // INVALID_HANDLE_VALUE is no handle and answers S_OK.
  virtual HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE file) = 0;
};

// {D8E86F3C-4C2F-403C-AC5B-43F02AF1B427}
struct IQzReadVideoStream : public IQzReadStream {
  virtual HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t frame, const QzFrameRequest* request,
                                                       int32_t* bytes) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest* request,
                                                 QzFrameRecord* record) = 0;
  // S_FALSE for a frame past the end.
  virtual HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest* request, _qzmemorytoken buffer,
                                              QzFrameRecord* record, int32_t* written) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedE(DWORD word1, DWORD word2, DWORD word3) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedF(DWORD word1, DWORD word2, DWORD word3) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPlaybackRate(double rate) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPlaybackRate(double* rate) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) = 0;
};

// {68EFE083-5F0C-4415-9334-F6CE84487829}
struct IQzReadVideoRenderStream : public IQzReadStream {
  virtual HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) = 0;
  // Answered E_FAIL by every implementation.
  virtual HRESULT STDMETHODCALLTYPE ReservedG(DWORD word1, DWORD word2) = 0;
  // Makes the frame and lends its buffer; S_FALSE past the end.
  virtual HRESULT STDMETHODCALLTYPE LockFrame(int64_t frame, _qzmemorytoken* buffer, void** handle,
                                              QzFrameRecord* record, int32_t* bytes) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockFrame(void* handle) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const _QZFILESTREAMFORMATINFOv2* requested,
                                              _qzmemorytoken buffer, QzFrameRecord* record, int32_t* written) = 0;
};

// What a caption read says of itself: a count (1) and a value (0).
struct QzCaptionReadInfo {
  uint32_t count;
  float value;
};
// {CBD3AD49-B23D-4E58-B3F7-BB133E9B636E}: caption text, one frame at a time.
struct IQzReadTextStream : public IQzReadStream {
  // Writes the frame's caption records (a four-character tag, a 32-bit data
  // size, the data) into `out` from its start, at most `budget` data bytes;
  // `frameOut` is the frame read. Either out-pointer may be null.
  virtual HRESULT STDMETHODCALLTYPE ReadCaptionBytes(IStream* out, int64_t frame, uint32_t budget,
                                                     int64_t* frameOut, QzCaptionReadInfo* info) = 0;
};
// {3E0C5A7B-6F0D-4B8A-9F31-52D1C7A4E610}: MIDI; its own operations come with the MIDI readers.
struct IQzReadMIDIStream : public IQzReadStream {};

// What a source says of itself. QZ_E_NOTFOUND where it has none of a kind.
// {001420E1-938C-11D3-A483-00105A24AA37}
struct IQzReadMeta : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetMarkerStream(IStream** stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCommandStream(IStream** stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetKeyframeStream(IStream** stream) = 0;
  // The summary item of a FOURCC key ("INAM", "ICMT", ... as a little-endian word).
  virtual HRESULT STDMETHODCALLTYPE GetSummaryText(DWORD key, wchar_t* buffer, int32_t capacity) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSummaryStream(IStream** stream) = 0;
};

// {AF5F58C0-F8E2-4F2A-B148-82929D172DBF}
struct IQzReadProjectLinkMeta : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetProjectPathStream(IStream** stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCommandLineStream(IStream** stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRendererGuidStream(IStream** stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTemplateNameStream(IStream** stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTemplateDataStream(IStream** stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAppTemplateDataStream(IStream** stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProjectDataStream(IStream** stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCreatorAppInfoStream(IStream** stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCreatorAppWindowClassNameStream(IStream** stream) = 0;
};

// {50FEB89B-8026-4FCC-A2CC-855BCF8FF74F}: media-database metadata; its operations come with that component.
struct IQzReadVaultryMgrMeta : public IUnknown {};

// Side interfaces of single reader classes.

// {8148B37C-9318-4B83-A606-50EF3E6489F8}: the nested-project audio stream's proxy.
struct IQzNestedAudioProxy : public IUnknown {
  // 0 when the proxy is in use, 1 while it is missing or being made.
  virtual HRESULT STDMETHODCALLTYPE UpdateProxy(BOOL invalidate) = 0;
};

// {2A9BB781-8AD2-46A6-9DF4-293942F483A1}: the generated-media file reader's own block.
struct IQzGeneratorPersist : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
  // `newNumber`: the block is written under a new path and takes a new media number.
  virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL newNumber) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNumber(int64_t* number) = 0;
};

// {E83323F2-7852-4C83-8C1E-F6397F63CC5E}: the generated-media video stream's
// own face (media/readers/generated.h). The generator is the plug-in host's
// instance object, passed as an opaque pointer. Null out pointers give E_INVALIDARG.
struct IQzVideoGeneratorPrivate : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Unused1() = 0;  // E_NOTIMPL
  virtual HRESULT STDMETHODCALLTYPE Unused2() = 0;  // E_NOTIMPL
  virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;  // E_NOTIMPL
  virtual HRESULT STDMETHODCALLTYPE GetNumber(int64_t* streamNumber) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFileNumber(int64_t* mediaNumber) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetChain(void** generator) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReplaceChain(void* project, void* generator, BOOL swap,
                                                 IQzVideoGeneratorPrivate** replacement, int64_t* number) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetChain(void* generator) = 0;
  // The owning file reader (the stream face's GetFile answers none).
  virtual HRESULT STDMETHODCALLTYPE GetOwnerFile(IQzReadFile** file) = 0;
  // Width and height clamped to 8..4096; a pixel aspect ratio of 0 keeps the current one.
  virtual HRESULT STDMETHODCALLTYPE SetFrameSize(const SIZE* size, double pixelAspect) = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL newNumber) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetData(const void** data) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGeneratorId(wchar_t* text, int32_t capacity) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invalidate() = 0;
  // S_FALSE for the current length without `force`.
  virtual HRESULT STDMETHODCALLTYPE SetLength(int64_t length, BOOL force) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPathText(wchar_t* text, int32_t capacity) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInstanceName(wchar_t* text, int32_t capacity) = 0;
  virtual HRESULT STDMETHODCALLTYPE Lock() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearRenderKey() = 0;
  // The render key of a frame (equal keys draw the same picture).
  virtual HRESULT STDMETHODCALLTYPE GetRenderDescriptor(uint32_t* key, void* descriptor, int64_t frame) = 0;
};

// {787F2D47-D4A2-48F6-8DE3-7205B7D9FEC7}: the image-sequence file reader's own block.
struct IQzImageSequencePersist : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream) = 0;
};

// {8678724F-C84F-4EB8-8295-B8AFA06B0BFE}
struct IQzImageSequencePrivate : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameStream(int64_t frame, IQzReadVideoStream** stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameFile(int64_t frame, IQzReadFile** file) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFrameRate(double rate) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFormat(BITMAPINFOHEADER* header, int32_t headerBytes, int32_t* headerSize,
                                              tQZVIDEOEXTENSION* extension, int32_t extensionBytes,
                                              int32_t* extensionSize) = 0;
  // 1 enters the sequence's lock, 0 leaves it.
  virtual HRESULT STDMETHODCALLTYPE Lock(BOOL enter) = 0;
};

// {C8807BE5-8A49-42CB-B7FB-FB07188C34AF}
struct IQzImageSequenceEditFPS : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFrameRate(double rate) = 0;
};

// The sub-clip file reader's faces (never queried by id).
struct ISubClipPersist : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;  // E_NOTIMPL
  virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream) = 0;  // E_NOTIMPL
};
struct ISubClipPrivate : public IUnknown {};

extern const IID IID_IQzReadFile;
extern const IID IID_IQzReadStream;
extern const IID IID_IQzReadAudioStream;
extern const IID IID_IQzReadVideoStream;
extern const IID IID_IQzReadVideoRenderStream;
extern const IID IID_IQzReadTextStream;
extern const IID IID_IQzReadMIDIStream;
extern const IID IID_IQzReadMeta;
extern const IID IID_IQzReadProjectLinkMeta;
extern const IID IID_IQzReadVaultryMgrMeta;
extern const IID IID_IQzNestedAudioProxy;
extern const IID IID_IQzGeneratorPersist;
extern const IID IID_IQzVideoGeneratorPrivate;
extern const IID IID_IQzImageSequencePersist;
extern const IID IID_IQzImageSequencePrivate;
extern const IID IID_IQzImageSequenceEditFPS;
