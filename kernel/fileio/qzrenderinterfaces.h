// The writer side of the file-format plug-ins: a render class (the factory of
// writers of one format, with its templates), the writer that pulls streams
// into a file, the progress object a writer reports to, and the template
// record that describes what a writer makes. The operation order of each
// interface is fixed: callers use them by slot.
//
// A writer is given its streams (IQzReadAudioStream, IQzReadVideoRenderStream)
// and optionally a metadata supplier (IQzReadMeta, IQzReadProjectLinkMeta),
// renders to a temporary file beside the output path and moves it over the
// output path only once the file is whole: a cancelled or failed render
// leaves no file under the output name and whatever was there unchanged.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/dib/qzvideoextension.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/fileio/qzwaveformat.h"

// Output kinds of a render class.
constexpr DWORD QZRENDER_KIND_AUDIO = 0x1;
constexpr DWORD QZRENDER_KIND_VIDEO = 0x2;
// Capability bits of a render class.
constexpr DWORD QZRENDER_CAP_MULTICHANNEL = 0x10000;
constexpr DWORD QZRENDER_CAP_MARKERS = 0x1;
constexpr DWORD QZRENDER_CAP_SUMMARY = 0x2;
// The class's files hold several audio streams (one per bus) and two video streams.
constexpr DWORD QZRENDER_CAP_MULTISTREAM = 0x20000;

// Stream numbers of AddStream: video streams first, then audio, then captions.
constexpr int32_t QZRENDER_MAX_STREAMS = 16;

// Writer-specific words of a template (`container`).
enum : uint32_t {
  QZCONTAINER_DEFAULT = 0,
  QZCONTAINER_WAVE64 = 1,  // wave class: a Wave64 file
  QZCONTAINER_AIFC = 2,    // AIFF class: float samples in an AIFC file
  QZCONTAINER_PNG = 3,     // image sequence: PNG frames
  QZCONTAINER_JPEG = 4,    // image sequence: JPEG frames
  QZCONTAINER_HANDHELD = 5,  // MP4 class: the handheld movie player's profile
  QZCONTAINER_DVD = 6,       // MPEG-2 class: a DVD's video object, cut into units with navigation packs
};

// Field words of a video extension.
enum : int32_t {
  QZFIELDWORD_PROGRESSIVE = 0,
  QZFIELDWORD_UPPER_FIRST = 1,
  QZFIELDWORD_LOWER_FIRST = 2,
};

// Stored codings of a template's video (BI_RGB is 0).
constexpr uint32_t QzRenderFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t QzFourCC_DVSD = QzRenderFourCC('d', 'v', 's', 'd');
constexpr uint32_t QzFourCC_MJPG = QzRenderFourCC('M', 'J', 'P', 'G');
constexpr uint32_t QzFourCC_PNG = QzRenderFourCC('P', 'N', 'G', ' ');
constexpr uint32_t QzFourCC_JPEG = QzRenderFourCC('J', 'P', 'E', 'G');

constexpr uint32_t QZTEMPLATE_VERSION = 2u << 24;  // the version byte is the top byte
constexpr int kQzTemplateNameChars = 64;
constexpr int kQzTemplateDescriptionChars = 256;
constexpr int kQzTemplateExtensionChars = 32;
constexpr uint32_t kQzTemplateAudioFormatBytes = 136;
// The audio stream count that asks for one file per channel group.
constexpr uint32_t QZTEMPLATE_AUDIO_PER_PART = 0xFFFFFF00u;

#pragma pack(push, 4)
// A render template: a self-sized heap block of one render class. Freed
// with QzFio_FreeTemplate by whoever holds it.
struct tagQZTEMPLATExV2 {
  uint32_t size;     // sizeof(tagQZTEMPLATExV2)
  uint32_t version;  // QZTEMPLATE_VERSION
  GUID classId;
  wchar_t name[kQzTemplateNameChars];
  wchar_t description[kQzTemplateDescriptionChars];
  // Audio: stream count (0 none), the wave format (WAVEFORMATEX or
  // WAVEFORMATEXTENSIBLE) and its extension.
  uint32_t audioStreams;
  uint8_t audioFormat[kQzTemplateAudioFormatBytes];
  tQZAUDIOEXTENSION audioExtension;
  // Video: stream count (0 none), frame size, the stored coding (a FOURCC,
  // or BI_RGB with its bit count) and the frame rate, pixel aspect and field
  // word. A frame rate or pixel aspect of 0 takes the project's.
  uint32_t videoStreams;
  int32_t width;
  int32_t height;
  uint32_t compression;
  uint32_t bitCount;
  tQZVIDEOEXTENSION videoExtension;
  uint32_t stereo;     // low byte the stereo mode; 0 the project's
  int32_t quality;     // lossy coders: 1..100
  uint32_t container;  // QZCONTAINER_*
  wchar_t extension[kQzTemplateExtensionChars];  // ";"-separated override, empty for the class's
};
#pragma pack(pop)
typedef tagQZTEMPLATExV2 QZTEMPLATE;

// What a writer reports its progress to (the splash has a progress
// interface of its own). {B2C41E70-5A0D-4F7B-8C19-3E6A7D2F9C03}
struct IQzRenderProgress : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Begin(DWORD word, uint64_t total) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved1(DWORD word) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTotal(uint64_t total) = 0;
  // QZ_E_CANCELLED when the writer is to stop.
  virtual HRESULT STDMETHODCALLTYPE SetPosition(uint64_t position) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsCancelled() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved2(DWORD word) = 0;
};

// {B2C41E70-5A0D-4F7B-8C19-3E6A7D2F9C01}
struct IQzRenderFile : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOutputPath(const wchar_t* path) = 0;
  // The name the file got (an image sequence names its first frame's file).
  virtual HRESULT STDMETHODCALLTYPE GetFinalFileName(wchar_t* buffer, int32_t capacity) = 0;
  // `stream` answers IQzReadAudioStream or IQzReadVideoRenderStream (or a
  // caption text stream, which writers without captions ignore).
  virtual HRESULT STDMETHODCALLTYPE AddStream(int32_t number, IUnknown* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMetaSupplier(IQzReadMeta* meta) = 0;
  // QZ_E_CANCELLED when the progress object asked to stop.
  virtual HRESULT STDMETHODCALLTYPE Render(IQzRenderProgress* progress) = 0;
};

// {B2C41E70-5A0D-4F7B-8C19-3E6A7D2F9C02}
struct IQzRenderFileClass : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassId(GUID* classId) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOutputKinds(DWORD* kinds) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* capabilities) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateRenderFile(const QZTEMPLATE* format, IQzRenderFile** file) = 0;
  // The class's own template made from a basic one (and the current one, or
  // null); E_NOTIMPL when the class keeps the basic one.
  virtual HRESULT STDMETHODCALLTYPE MakeTemplate(const QZTEMPLATE* basic, const QZTEMPLATE* current,
                                                 QZTEMPLATE** made) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) = 0;
  // ";"-separated with dots, the default first.
  virtual HRESULT STDMETHODCALLTYPE GetExtensions(wchar_t* buffer, int32_t capacity) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTemplateCount(int32_t* count) = 0;
  // A new copy of template `index`, the caller's to free.
  virtual HRESULT STDMETHODCALLTYPE GetTemplate(int32_t index, QZTEMPLATE** format) = 0;
  // S_OK when the class's encoder is on this machine; else why not (QZ_E_NOCODEC).
  virtual HRESULT STDMETHODCALLTYPE CheckAccessible() = 0;
};

extern const IID IID_IQzRenderProgress;
extern const IID IID_IQzRenderFile;
extern const IID IID_IQzRenderFileClass;
