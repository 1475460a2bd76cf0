/*
 * Presents a live project through the interfaces a media file's reader offers for its metadata.
 * Markers, commands and keyframes are turned into in-memory list streams at each call, from the
 * project's lists as they then stand. Link items come from a link object set up once at
 * construction. Both paths go through one helper that creates the stream, lets a callback fill it
 * and rewinds it, so the receiver reads from the start and owns one reference.
 */
#include "render/nestedprojectmeta.h"

#include <objbase.h>
#include <strsafe.h>

#include <new>

#include "kernel/base/qzlist.h"
#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/fileio/qzmarkerstream.h"
#include "kernel/fileio/qzsummary.h"
#include "kernel/vocabulary/results.h"
#include "media/readers/readerobject.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"

namespace {

constexpr size_t kCommandChars = 260;
constexpr size_t kParameterChars = 4000;

// The search stops at the name limit, so a longer name is cut there; the terminator is not
// counted.
uint32_t NameChars(const wchar_t* name) {
  if (!name) return 0;
  const size_t chars = wcsnlen(name, kQzMarkerMaxNameBytes / sizeof(wchar_t));
  return static_cast<uint32_t>(chars);
}

// Bytes of a text with its terminator; 0 for an empty text.
uint32_t TextBytes(const wchar_t* text) {
  // "abc" takes (3 + 1) x 2 = 8 bytes. An empty text takes 0, so not even its terminator is
  // stored.
  return text && *text ? static_cast<uint32_t>((wcslen(text) + 1) * sizeof(wchar_t)) : 0;
}

// A marker lies in [0, length] (a region with its end); a length of 0 takes every marker.
bool InRange(const _qzmarker* marker, int64_t length) {
  // With a length of 100, a marker at 100 is in, while a region at 90 of length 20 ends at 110 and
  // is out. A region of negative length is out if its end falls below 0.
  if (length == 0) return true;
  if (marker->position < 0 || marker->position > length) return false;
  if (!(marker->flags & QZMARKER_F_REGION)) return true;
  const int64_t end = marker->position + marker->length;
  return end >= 0 && end <= length;
}

// A size of 0 writes nothing and succeeds, which lets callers pass empty texts without a test.
HRESULT Write(IStream* stream, const void* data, ULONG bytes) {
  return bytes ? stream->Write(data, bytes, nullptr) : S_OK;
}

// A memory stream filled by `fill`, rewound; the fill's failure frees it.
template <typename Fill>
HRESULT MakeStream(IStream** out, Fill fill) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IStream* stream = nullptr;
  // TRUE ties the memory to the stream: the last Release frees both.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  hr = fill(stream);
  const LARGE_INTEGER start{};
  // Filling leaves the position at the end, where a reader would find no data.
  if (SUCCEEDED(hr)) hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) {
    stream->Release();
    return hr;
  }
  *out = stream;
  return S_OK;
}

// The list's markers in range, as a list stream of `version` whose items
// `item` writes. Without a list: an empty stream when `emptyWithout`, else
// QZ_E_NOTFOUND (the source has none of the kind).
template <typename Item>
HRESULT ListStream(const tQZLIST* list, bool emptyWithout, int64_t length, uint32_t version, IStream** out,
                   Item item) {
  if (!list && !emptyWithout) {
    if (out) *out = nullptr;
    return QZ_E_NOTFOUND;
  }
  return MakeStream(out, [&](IStream* stream) {
    // The header with the count precedes the items, so the list is walked twice. Both walks must
    // apply the same test, null entries included, or the count would not match the items that
    // follow.
    uint32_t count = 0;
    for (int i = 0; list && i < list->count; ++i) {
      const _qzmarker* marker = *QzList_Item<_qzmarker*>(list, i);
      if (marker && InRange(marker, length)) ++count;
    }
    const QzMarkerStreamHeader header{kQzMarkerStreamHeaderBytes, version, count};
    HRESULT hr = stream->Write(&header, sizeof(header), nullptr);
    for (int i = 0; list && SUCCEEDED(hr) && i < list->count; ++i) {
      const _qzmarker* marker = *QzList_Item<_qzmarker*>(list, i);
      if (marker && InRange(marker, length)) hr = item(stream, *marker);
    }
    return hr;
  });
}

#pragma pack(push, 4)
// These records are written to the stream as raw bytes, so their layout is the stored format.
// Without the packing of 4, the 64-bit fields would be aligned to 8 and the sizes would grow from
// 28 to 32 and from 20 to 24.
struct CommandItem {
  uint32_t itemBytes;
  int64_t position;
  int64_t length;
  uint32_t commandBytes;
  uint32_t parameterBytes;
};
struct KeyframeItem {
  uint32_t itemBytes;
  int64_t position;
  double frameRate;
};
#pragma pack(pop)
static_assert(sizeof(CommandItem) == 28, "stored record");
static_assert(sizeof(KeyframeItem) == 20, "stored record");
constexpr uint32_t kListStreamVersion = 100;

class NestedProjectMeta final
    : public TwoFaceReaderObject<IQzReadMeta, IQzReadProjectLinkMeta, IID_IQzReadProjectLinkMeta, IID_IQzReadMeta> {
 public:
  // A failure to set the path does not fail the object: the link items then answer QZ_E_NOTFOUND
  // while the marker streams still work.
  NestedProjectMeta(QZPROJECT* project, double frameRate) : project_(project), frameRate_(frameRate) {
    // The link names the project's file; an untitled project has no link.
    if (!project->untitled && project->path[0]) linked_ = SUCCEEDED(link_.SetProjectPath(project->path));
  }

  // The markers and regions in list order, rewound.
  HRESULT STDMETHODCALLTYPE GetMarkerStream(IStream** out) override {
    // The length of 0 turns the range test off, and a project without a marker list gives a stream
    // with a count of 0. A plain marker is written with length 0 whatever its own field holds.
    return ListStream(project_->markers, true, 0, kQzMarkerStreamVersion, out, [](IStream* stream, const _qzmarker& m) {
      const bool region = (m.flags & QZMARKER_F_REGION) != 0;
      return QzMarkerStream_WriteRecord(stream, m.position, region ? m.length : 0, region, m.name,
                                        NameChars(m.name));
    });
  }
  // The command markers in the project's range: command and parameter, each with its terminator.
  HRESULT STDMETHODCALLTYPE GetCommandStream(IStream** out) override {
    return ListStream(project_->commandMarkers, false, Project_GetLength(project_), kListStreamVersion, out,
                      [](IStream* stream, const _qzmarker& m) {
                        // Both buffers start zeroed, so each holds a terminated text for the byte
                        // counts below even if the split leaves one untouched.
                        wchar_t command[kCommandChars] = {}, parameter[kParameterChars] = {};
                        CommandMarker_SplitText(command, kCommandChars, parameter, kParameterChars, m.comment);
                        // The item's size covers only the fixed 28 bytes; a reader must add the
                        // two text sizes to reach the next item. A three-letter command without a
                        // parameter takes 28 + 8 + 0 = 36 bytes.
                        const CommandItem item{sizeof(CommandItem), m.position, m.length, TextBytes(command),
                                               TextBytes(parameter)};
                        HRESULT hr = Write(stream, &item, sizeof(item));
                        if (SUCCEEDED(hr)) hr = Write(stream, command, item.commandBytes);
                        if (SUCCEEDED(hr)) hr = Write(stream, parameter, item.parameterBytes);
                        return hr;
                      });
  }
  // The keyframe markers in the project's range, each with the video's frame rate.
  HRESULT STDMETHODCALLTYPE GetKeyframeStream(IStream** out) override {
    const double rate = frameRate_;
    return ListStream(project_->keyframeMarkers, false, Project_GetLength(project_), kListStreamVersion, out,
                      [rate](IStream* stream, const _qzmarker& m) {
                        const KeyframeItem item{sizeof(KeyframeItem), m.position, rate};
                        return Write(stream, &item, sizeof(item));
                      });
  }
  HRESULT STDMETHODCALLTYPE GetSummaryText(DWORD key, wchar_t* buffer, int32_t capacity) override {
    if (!buffer || capacity <= 0) return E_POINTER;
    // Cleared first, so a missing item gives S_FALSE together with an empty text.
    buffer[0] = 0;
    const wchar_t* text = project_->summary ? QzSummary_GetItem(project_->summary, key) : nullptr;
    if (!text) return S_FALSE;
    // A text longer than the buffer is cut, still terminated, and reported as a failure code.
    return StringCchCopyW(buffer, capacity, text);
  }
  HRESULT STDMETHODCALLTYPE GetSummaryStream(IStream** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  // IQzReadProjectLinkMeta: the items the link holds, each as a stream of its bytes.
  HRESULT STDMETHODCALLTYPE GetProjectPathStream(IStream** out) override { return LinkItem(PROJECTLINK_PROJECT_PATH, out); }
  HRESULT STDMETHODCALLTYPE GetCommandLineStream(IStream** out) override { return LinkItem(PROJECTLINK_COMMAND_LINE, out); }
  HRESULT STDMETHODCALLTYPE GetRendererGuidStream(IStream** out) override {
    return LinkItem(PROJECTLINK_RENDERER_GUID, out);
  }
  HRESULT STDMETHODCALLTYPE GetTemplateNameStream(IStream** out) override {
    return LinkItem(PROJECTLINK_TEMPLATE_NAME, out);
  }
  HRESULT STDMETHODCALLTYPE GetTemplateDataStream(IStream** out) override {
    return LinkItem(PROJECTLINK_TEMPLATE_DATA, out);
  }
  HRESULT STDMETHODCALLTYPE GetAppTemplateDataStream(IStream** out) override {
    return LinkItem(PROJECTLINK_APP_TEMPLATE_DATA, out);
  }
  HRESULT STDMETHODCALLTYPE GetProjectDataStream(IStream** out) override { return LinkItem(PROJECTLINK_PROJECT_DATA, out); }
  HRESULT STDMETHODCALLTYPE GetCreatorAppInfoStream(IStream** out) override {
    return LinkItem(PROJECTLINK_CREATOR_APP_INFO, out);
  }
  HRESULT STDMETHODCALLTYPE GetCreatorAppWindowClassNameStream(IStream** out) override {
    return LinkItem(PROJECTLINK_CREATOR_APP_WINDOW_CLASS, out);
  }

 private:
  ~NestedProjectMeta() override = default;
  // Shared by the link getters. The writer's S_FALSE counts as success inside the stream helper,
  // which returns plain S_OK, so the result is also kept aside in a local. That is how an item the
  // link lacks is told from one that is held, and its stream is released again.
  HRESULT LinkItem(int item, IStream** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!linked_) return QZ_E_NOTFOUND;
    HRESULT held = S_OK;
    const HRESULT hr = MakeStream(out, [&](IStream* stream) {
      held = ProjectLink_WriteItemToStream(&link_, item, stream);
      return held;
    });
    if (FAILED(hr)) return hr;
    if (held == S_FALSE) {  // the link does not hold the item
      (*out)->Release();
      *out = nullptr;
      return QZ_E_NOTFOUND;
    }
    return S_OK;
  }

  // Borrowed: this object does not keep the project alive, so the project must outlast it and each
  // call made on it.
  QZPROJECT* project_;
  double frameRate_;
  CQzLinkProjectInfo link_;
  bool linked_ = false;
};

}  // namespace

HRESULT NestedProjectMeta_Create(QZPROJECT* project, double frameRate, IQzReadMeta** meta) {
  if (!meta) return E_POINTER;
  *meta = nullptr;
  // Tested before construction, because the constructor reads the project at once.
  if (!project) return E_POINTER;
  *meta = new (std::nothrow) NestedProjectMeta(project, frameRate);
  return *meta ? S_OK : E_OUTOFMEMORY;
}
