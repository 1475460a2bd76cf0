// The file-I/O manager: the program-wide owner of the file-format plug-ins,
// which finds the reader for a path (by the file's content, the extension only
// breaking ties) and hands out file classes; and the QzFio_* functions on
// stream format records.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/fileio/qzrenderinterfaces.h"

// Bytes of a file's beginning a file class is shown to decide whether it reads the file.
constexpr uint32_t QZFIO_PROBE_BYTES = 4096;

// Answers of IQzReadFileClass::Probe: how sure a class is that it reads the file.
enum : int32_t {
  QZPROBE_NO = 0,
  QZPROBE_FALLBACK = 10,   // the class reads the file only in part: any other class that reads it comes first
  QZPROBE_EXTENSION = 25,  // only the extension fits
  QZPROBE_LIKELY = 50,     // the content is of a family the class reads
  QZPROBE_CERTAIN = 100,   // the content is exactly what the class reads
};

// One file-format plug-in: a class of files and the factory of their readers.
// {3B0D7B1E-5C2A-4E61-9A0F-7C1D2E3F4A50}
struct IQzReadFileClass : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassId(GUID* classId) = 0;
  // The English name of the format ("Wave (Microsoft)", ...).
  virtual HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) = 0;
  // The extensions, ";"-separated with their dots (".wav;.bwf").
  virtual HRESULT STDMETHODCALLTYPE GetExtensions(wchar_t* buffer, int32_t capacity) = 0;
  // How sure the class is that it reads a file that begins with `head` (`bytes`
  // of it, fewer for a short file) of `fileSize` bytes at `path`: QZPROBE_*.
  virtual HRESULT STDMETHODCALLTYPE Probe(const BYTE* head, uint32_t bytes, int64_t fileSize, const wchar_t* path,
                                          int32_t* confidence) = 0;
  // A new closed reader of the class, with one reference.
  virtual HRESULT STDMETHODCALLTYPE CreateReader(IQzReadFile** reader) = 0;
  // S_OK when the plug-in can be used; otherwise why not, as a failure code.
  virtual HRESULT STDMETHODCALLTYPE CheckAccessible() = 0;
};

// The program-wide manager. The operation order is fixed: callers use it by slot
// (slot 0 is QueryInterface).
// {A0E3F1C2-7B5D-4C8E-9D21-6F4A3B2C1D07}
struct IQzFileIOMgrForApp : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Init(DWORD flags) = 0;                               // 3
  // Adds a plug-in (a reference is taken); a class id already known is replaced.
  virtual HRESULT STDMETHODCALLTYPE RegisterFileClass(IQzReadFileClass* fileClass) = 0;  // 4
  // S_FALSE when no plug-in has the id.
  virtual HRESULT STDMETHODCALLTYPE UnregisterFileClass(REFGUID classId) = 0;            // 5
  virtual HRESULT STDMETHODCALLTYPE GetFileClassCount(int32_t* count) = 0;               // 6
  // Adds a writer plug-in (a reference is taken); a class id already known is replaced (slot 7).
  virtual HRESULT STDMETHODCALLTYPE RegisterRenderFileClass(IQzRenderFileClass* renderClass) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRenderFileClassCount(int32_t* count) = 0;  // 8
  // Writer plug-in number `index` in registration order (slot 9).
  virtual HRESULT STDMETHODCALLTYPE GetRenderFileClassByIndex(int32_t index, IQzRenderFileClass** renderClass) = 0;
  // The writer for an extension (".wav" or "wav"), a format name or a class
  // id in braces (slot 10); QZ_E_NOTFOUND when none has it.
  virtual HRESULT STDMETHODCALLTYPE FindRenderFileClass(const wchar_t* text, IQzRenderFileClass** renderClass) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
  // Plug-in number `index` in registration order, for listing (slot 14).
  virtual HRESULT STDMETHODCALLTYPE GetFileClassByIndex(int32_t index, IQzReadFileClass** fileClass) = 0;
  // The plug-in of a class id (slot 15); QZ_E_NOREADER when none has it.
  virtual HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** fileClass, REFGUID classId) = 0;
  // The plug-in that reads the file at the path best (slot 16); QZ_E_NOREADER when none.
  virtual HRESULT STDMETHODCALLTYPE FindFileClass(const wchar_t* path, IQzReadFileClass** fileClass) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
  // An open reader for the path (slot 18); the reader holds the file open.
  // QZ_E_NOREADER for a file no plug-in reads. The plug-ins that accept the
  // content are tried surest first; one certain of the content that finds it
  // damaged (QZ_E_MALFORMED) ends the search with that answer.
  virtual HRESULT STDMETHODCALLTYPE OpenFile(const wchar_t* path, IQzReadFile** reader, DWORD flags) = 0;
  // The same with a class id (slot 19): a zero id lets the manager choose and
  // is set to the chosen class; a given id names the plug-in to use.
  virtual HRESULT STDMETHODCALLTYPE OpenFileWithClass(const wchar_t* path, IQzReadFile** reader, GUID* classId,
                                                      DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
  // Releases every plug-in (slot 22); later opens answer E_UNEXPECTED.
  virtual HRESULT STDMETHODCALLTYPE Shutdown() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved25() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved27() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved28() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved29() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved30() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved31() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved32() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved33() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved34() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved35() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved36() = 0;
  // The plug-ins, each with a reference (slot 37); S_FALSE at the end.
  virtual HRESULT STDMETHODCALLTYPE EnumFileClasses(int32_t* cursor, IQzReadFileClass** fileClass) = 0;
};

extern const IID IID_IQzReadFileClass;
extern const IID IID_IQzFileIOMgrForApp;

// Class ids of the built-in plug-ins.
extern const GUID CLSID_QzWaveFileClass;   // {3CBBA9C1-75AD-11D3-A483-00105A24AA37}: WAV, RF64, BW64, Wave64
extern const GUID CLSID_QzAiffFileClass;
extern const GUID CLSID_QzAviFileClass;
extern const GUID CLSID_QzDVFileClass;
extern const GUID CLSID_QzMfFileClass;     // compressed audio and video through the system decoders
extern const GUID CLSID_QzWicFileClass;    // stills through the system imaging codecs
// Writer plug-ins without a reader class of their own.
extern const GUID CLSID_QzImageSequenceRenderClass;
extern const GUID CLSID_QzMp4RenderClass;    // no encoder on this machine
extern const GUID CLSID_QzMpeg2RenderClass;  // our intra-only MPEG-2 encoder, sound as LPCM or Layer II
extern const GUID CLSID_QzWmvRenderClass;    // no encoder on this machine
extern const GUID CLSID_QzWmaRenderClass;    // no encoder on this machine
extern const GUID CLSID_QzMxfRenderClass;    // no encoder on this machine
extern const GUID CLSID_QzAc3RenderClass;        // {09962742-9D17-4602-A279-1754991E546D}: disc sound; no encoder here
extern const GUID CLSID_QzAc3StudioRenderClass;  // {C13E02C0-0D31-4ACD-A756-7553BEA2842D}: AC-3 files; no encoder here

// Flags of QzFileIOMgr_Create.
constexpr DWORD QZFIO_CREATE_RESET = 0x1;     // start from the built-in plug-ins only
constexpr DWORD QZFIO_CREATE_EMPTY = 0x2;     // start without any plug-in (tests)

// A new manager with the built-in plug-ins (unless QZFIO_CREATE_EMPTY), one reference.
HRESULT QzFileIOMgr_Create(DWORD flags, IQzFileIOMgrForApp** manager);

// The program-wide instance: start-up sets it (a reference is taken; null
// clears it), everything else reads it. Get adds a reference; E_UNEXPECTED
// before start-up set one.
void QzFileIOMgr_SetInstance(IQzFileIOMgrForApp* manager);
HRESULT QzFileIOMgr_GetInstance(IQzFileIOMgrForApp** manager);

// Brings a record a reader filled in the older 120-byte layout to the current
// one in place (`bytes` the record's capacity, at least 184); S_OK for a record
// that is already current. E_INVALIDARG for a record of neither layout.
HRESULT QzFio_ConvertToV2ifV1(IQzReadFile* reader, int32_t stream, _QZFILESTREAMFORMATINFOv2* record,
                              uint32_t bytes);
// A record that requests an audio format: the wave format, its extension (or
// null) and a length; `reserved` 0. E_INVALIDARG for a wave format that does
// not hold together.
HRESULT QzFio_SetStreamFormatInfo(_QZFILESTREAMFORMATINFOv2* record, const WAVEFORMATEX* format,
                                  const tQZAUDIOEXTENSION* extension, DWORD reserved);
// A record that requests a video format: the header, its extension (or null).
HRESULT QzFio_SetStreamFormatInfo(_QZFILESTREAMFORMATINFOv2* record, const BITMAPINFOHEADER* header,
                                  const tQZVIDEOEXTENSION* extension, DWORD reserved);
// Whether the record asks for nothing: size or type 0; for video a header with
// width, height and compression 0; for audio an empty wave format.
bool QzFio_IsEmptyRequest(const _QZFILESTREAMFORMATINFOv2* record);

// 0 when a plug-in holds the path locked (its class returned with a
// reference), 1 otherwise. Our plug-ins share their files for reading, so
// none ever holds one locked.
int QzFioFindLockedReader(const wchar_t* path, IQzFileIOMgrForApp* manager, IQzReadFileClass** fileClass);
// Whether the plug-in can be used; the box that says why not: kernel/ui/qzpluginproblems.h.
bool QzFio_IsPluginAccessible(IQzReadFileClass* fileClass);
