// The metadata supplier of a render: the markers and regions, command
// markers, keyframe markers and summary items of the rendered range as read-
// only list streams of one fixed byte format, and the link to the project as
// item streams. Writers pull each stream once or rewind it from the start.
//
// List stream format (little-endian, times in 100-ns units from the render
// start): a 12-byte header (12, 100, item count), then the items: a marker
// (28, position, length, region flag, name bytes with the terminator or 0,
// the UTF-16 name); a command (28, position, length, command bytes, parameter
// bytes, the two texts); a keyframe (20, position, frame rate as a double);
// a summary item (12, the FOURCC key, text bytes, the text).
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <vector>

#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/fileio/qzsummary.h"
#include "media/readers/readerobject.h"

struct tQZLIST;

// Link flag bits: which items the link streams carry.
enum : uint32_t {
  QZLINKFLAG_PROJECT_PATH = 0x1,
  QZLINKFLAG_COMMAND_LINE = 0x2,
  QZLINKFLAG_RENDERER_GUID = 0x4,
  QZLINKFLAG_TEMPLATE_NAME = 0x8,
  QZLINKFLAG_TEMPLATE_DATA = 0x10,
  QZLINKFLAG_APP_TEMPLATE_DATA = 0x20,
  QZLINKFLAG_CREATOR_APP_INFO = 0x40,
  QZLINKFLAG_PROJECT_DATA = 0x80,
  QZLINKFLAG_CREATOR_WINDOW_CLASS = 0x100,
  QZLINKFLAG_ALL = 0x1FF,
};

// A read-only stream over serialised items; what PrepareItem would build is
// built when the stream is made.
class CQzListStream final : public QzComObject<IStream, IID_IStream> {
 public:
  explicit CQzListStream(std::vector<std::vector<uint8_t>> items) : items_(std::move(items)) {}
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG bytes, ULONG* read) override;
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  ~CQzListStream() override = default;
  // Moves through up to `bytes` bytes, copying them when `out` is given.
  HRESULT Advance(uint8_t* out, ULONG bytes, ULONG* moved);
  HRESULT Prepare(int index);
  std::vector<std::vector<uint8_t>> items_;
  int index_ = -1;    // -1 while the header is read
  int current_ = 0;   // the item whose bytes are read
  uint32_t offset_ = 0;
  int lastPrepared_ = -1;
};

class CQzReadMeta final
    : public TwoFaceReaderObject<IQzReadMeta, IQzReadProjectLinkMeta, IID_IQzReadProjectLinkMeta, IID_IQzReadMeta> {
 public:
  CQzReadMeta() = default;
  // Builds the streams of the lists given (each may be null): markers and
  // regions without a comment, command and keyframe markers in the range
  // [start, start + length] (every one when both are 0), the summary items
  // with text followed by "TCOD" and "TCDO" (start and end plus the offset).
  HRESULT Setup(const tQZLIST* markers, const tQZLIST* commands, const tQZLIST* keyframes, HQZSUMMARY summary,
                int64_t start, int64_t length, int64_t timecodeOffset, double frameRate);
  // Prepares the link streams of the items the flag names (0: none).
  HRESULT SetLinkInfo(uint32_t flag, CQzLinkProjectInfo* info);

  HRESULT STDMETHODCALLTYPE GetMarkerStream(IStream** stream) override { return Hand(markers_, stream); }
  HRESULT STDMETHODCALLTYPE GetCommandStream(IStream** stream) override { return Hand(commands_, stream); }
  HRESULT STDMETHODCALLTYPE GetKeyframeStream(IStream** stream) override { return Hand(keyframes_, stream); }
  HRESULT STDMETHODCALLTYPE GetSummaryText(DWORD key, wchar_t* buffer, int32_t capacity) override;
  HRESULT STDMETHODCALLTYPE GetSummaryStream(IStream** stream) override {
    if (stream) *stream = nullptr;
    return Hand(summaryStream_, stream);
  }

  HRESULT STDMETHODCALLTYPE GetProjectPathStream(IStream** s) override { return Link(PROJECTLINK_PROJECT_PATH, s); }
  HRESULT STDMETHODCALLTYPE GetCommandLineStream(IStream** s) override { return Link(PROJECTLINK_COMMAND_LINE, s); }
  HRESULT STDMETHODCALLTYPE GetRendererGuidStream(IStream** s) override { return Link(PROJECTLINK_RENDERER_GUID, s); }
  HRESULT STDMETHODCALLTYPE GetTemplateNameStream(IStream** s) override { return Link(PROJECTLINK_TEMPLATE_NAME, s); }
  HRESULT STDMETHODCALLTYPE GetTemplateDataStream(IStream** s) override { return Link(PROJECTLINK_TEMPLATE_DATA, s); }
  HRESULT STDMETHODCALLTYPE GetAppTemplateDataStream(IStream** s) override {
    return Link(PROJECTLINK_APP_TEMPLATE_DATA, s);
  }
  HRESULT STDMETHODCALLTYPE GetProjectDataStream(IStream** s) override { return Link(PROJECTLINK_PROJECT_DATA, s); }
  HRESULT STDMETHODCALLTYPE GetCreatorAppInfoStream(IStream** s) override {
    return Link(PROJECTLINK_CREATOR_APP_INFO, s);
  }
  HRESULT STDMETHODCALLTYPE GetCreatorAppWindowClassNameStream(IStream** s) override {
    return Link(PROJECTLINK_CREATOR_APP_WINDOW_CLASS, s);
  }

 private:
  ~CQzReadMeta() override;
  static HRESULT Hand(IStream* source, IStream** out);
  HRESULT Link(int item, IStream** out);

  IStream* markers_ = nullptr;
  IStream* commands_ = nullptr;
  IStream* keyframes_ = nullptr;
  IStream* summaryStream_ = nullptr;
  std::vector<std::pair<DWORD, std::wstring>> summary_;
  IStream* links_[PROJECTLINK_ITEM_COUNT] = {};
  bool linkReady_ = false;
};

// A supplier of the whole project (a project used as media): every list,
// the summary and a link that names the project's file. E_OUTOFMEMORY.
HRESULT RenderMeta_CreateForProject(struct QZPROJECT* project, double frameRate, IQzReadMeta** meta);
