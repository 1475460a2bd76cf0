/*
 * Packs a project's markers, command markers, keyframe markers and summary into finished byte
 * items during Setup, and serves them through streams that only walk those bytes. SetLinkInfo
 * separately writes one memory stream for each project link item asked for. The getters give out
 * further references to the supplier's own streams, so callers of one getter share a read
 * position; Link rewinds it before handing over and Hand does not.
 */
#include "render/rendermeta.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"

namespace {

// The item sizes cover the fixed fields alone (a marker's 28 is 4 + 8 + 8 + 4 + 4); a reader adds
// the text byte counts held in the item to find the next one.
constexpr uint32_t kListHeaderBytes = 12;
constexpr uint32_t kListVersion = 100;
constexpr uint32_t kMarkerItemBytes = 28;
constexpr uint32_t kKeyframeItemBytes = 20;
constexpr uint32_t kSummaryItemBytes = 12;
constexpr size_t kCommandChars = 260;
constexpr size_t kParameterChars = 4000;
constexpr HRESULT kNoList = static_cast<HRESULT>(0x800A0026);

// Appends the value's bytes as they lie in memory, so the argument's type sets the field's width;
// the callers cast to keep the layout fixed.
template <typename T>
void Put(std::vector<uint8_t>& out, const T& value) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

// Counts the terminator, but gives 0 for null or empty text, which then takes no bytes at all.
// "Intro" takes (5 + 1) * 2 = 12.
uint32_t TextBytes(const wchar_t* text) {
  return text && *text ? uint32_t((wcslen(text) + 1) * sizeof(wchar_t)) : 0;
}

void PutText(std::vector<uint8_t>& out, const wchar_t* text, uint32_t bytes) {
  if (bytes) out.insert(out.end(), reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + bytes);
}

// Both ends of the range count as inside, and a region must also end inside it. With start 100 and
// length 50, a marker at 150 is kept, but a region at 140 of length 20 ends at 160 and is left
// out.
bool InRange(const _qzmarker& m, int64_t start, int64_t length) {
  if (start == 0 && length == 0) return true;
  const int64_t end = start + length;
  if (m.position < start || m.position > end) return false;
  if (m.flags & QZMARKER_F_REGION) {
    const int64_t regionEnd = m.position + m.length;
    return regionEnd >= start && regionEnd <= end;
  }
  return true;
}

// Packs the entries that pass the range and the optional filter, in list order. The old stream is
// released only after the packing, so running out of memory there leaves *out as it was.
template <typename Make>
HRESULT BuildStream(const tQZLIST* list, int64_t start, int64_t length, bool (*keep)(const _qzmarker&),
                    IStream** out, Make make) {
  std::vector<std::vector<uint8_t>> items;
  try {
    for (int i = 0; list && i < list->count; ++i) {
      const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
      if (!m || !InRange(*m, start, length) || (keep && !keep(*m))) continue;
      items.push_back(make(*m));
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (*out) (*out)->Release();
  *out = new (std::nothrow) CQzListStream(std::move(items));
  return *out ? S_OK : E_FAIL;
}

}  // namespace

// Moves to an item's first byte, but refuses the index it prepared last. Advance relies on that
// refusal to learn that the current item is used up.
HRESULT CQzListStream::Prepare(int index) {
  if (index == lastPrepared_) return E_FAIL;
  lastPrepared_ = index;
  current_ = index;
  offset_ = 0;
  return S_OK;
}

// Walks header and items as one run of bytes and keeps its place between calls, so a reader may
// take pieces of any size. At an item's end index_ steps on first, and current_ follows on the
// next turn through Prepare. Running off the last item gives E_FAIL with the bytes moved so far in
// `moved`.
HRESULT CQzListStream::Advance(uint8_t* out, ULONG bytes, ULONG* moved) {
  HRESULT result = E_INVALIDARG;
  ULONG done = 0;
  const int count = int(items_.size());
  while (done < bytes) {
    if (index_ < 0) {
      const uint32_t header[3] = {kListHeaderBytes, kListVersion, uint32_t(count)};
      const ULONG n = std::min<ULONG>(kListHeaderBytes - offset_, bytes - done);
      if (out) std::memcpy(out + done, reinterpret_cast<const uint8_t*>(header) + offset_, n);
      offset_ += n;
      done += n;
      result = S_OK;
      if (offset_ == kListHeaderBytes) {
        index_ = 0;
        offset_ = 0;
        if (count > 0) Prepare(0);
      }
      continue;
    }
    if (index_ >= count) break;
    const std::vector<uint8_t>& item = items_[size_t(current_)];
    if (offset_ < item.size()) {
      const ULONG n = std::min<ULONG>(ULONG(item.size()) - offset_, bytes - done);
      if (out) std::memcpy(out + done, item.data() + offset_, n);
      offset_ += n;
      done += n;
      result = S_OK;
      continue;
    }
    // At the item's end: the same item is refused and the index moves on.
    if (FAILED(Prepare(index_))) {
      ++index_;
      result = E_FAIL;
    } else {
      result = S_OK;
    }
  }
  if (moved) *moved = done;
  return result;
}

HRESULT CQzListStream::Read(void* buffer, ULONG bytes, ULONG* read) {
  if (read) *read = 0;
  // Advance takes a null buffer as a skip, so Read must refuse it here.
  if (!buffer) return E_INVALIDARG;
  return Advance(static_cast<uint8_t*>(buffer), bytes, read);
}

// Seeking from the start or the end ignores the offset and goes to the header or past the last
// item; a relative seek skips forward through Advance. The position given back is an item index,
// not a byte offset.
HRESULT CQzListStream::Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER* position) {
  if (origin == STREAM_SEEK_SET) {
    index_ = -1;
    current_ = 0;
    offset_ = 0;
    lastPrepared_ = -1;
  } else if (origin == STREAM_SEEK_END) {
    index_ = int(items_.size());
    offset_ = 0;
    lastPrepared_ = -1;
  } else if (origin == STREAM_SEEK_CUR) {
    const ULONG bytes = ULONG(offset.LowPart);
    ULONG moved = 0;
    Advance(nullptr, bytes, &moved);
    if (moved < bytes) return kNoList;
  } else {
    return E_INVALIDARG;
  }
  if (position) position->QuadPart = uint64_t(index_ < 0 ? 0 : index_);
  return S_OK;
}

CQzReadMeta::~CQzReadMeta() {
  for (IStream* s : {markers_, commands_, keyframes_, summaryStream_})
    if (s) s->Release();
  for (IStream*& s : links_)
    if (s) s->Release();
}

// Builds the streams in turn and stops at the first failure; those already made stay with the
// supplier until its destructor. A null list leaves its stream untouched.
HRESULT CQzReadMeta::Setup(const tQZLIST* markers, const tQZLIST* commands, const tQZLIST* keyframes,
                           HQZSUMMARY summary, int64_t start, int64_t length, int64_t timecodeOffset,
                           double frameRate) {
  HRESULT hr = S_OK;
  if (markers) {
    hr = BuildStream(markers, start, length, [](const _qzmarker& m) { return !m.comment || !*m.comment; }, &markers_,
                     [start](const _qzmarker& m) {
                       std::vector<uint8_t> item;
                       const bool region = (m.flags & QZMARKER_F_REGION) != 0;
                       const uint32_t nameBytes = TextBytes(m.name);
                       Put(item, uint32_t(kMarkerItemBytes));
                       // Positions count from the render's start: a marker at 150 with start 100
                       // is written as 50.
                       Put(item, int64_t(m.position - start));
                       Put(item, int64_t(m.length));
                       Put(item, uint32_t(region ? 1 : 0));
                       Put(item, nameBytes);
                       PutText(item, m.name, nameBytes);
                       return item;
                     });
    if (FAILED(hr)) return hr;
  }
  if (commands) {
    hr = BuildStream(commands, start, length, nullptr, &commands_, [start](const _qzmarker& m) {
      wchar_t command[kCommandChars] = {}, parameter[kParameterChars] = {};
      CommandMarker_SplitText(command, kCommandChars, parameter, kParameterChars, m.comment);
      std::vector<uint8_t> item;
      const uint32_t commandBytes = TextBytes(command), parameterBytes = TextBytes(parameter);
      Put(item, uint32_t(kMarkerItemBytes));
      Put(item, int64_t(m.position - start));
      Put(item, int64_t(m.length));
      Put(item, commandBytes);
      Put(item, parameterBytes);
      PutText(item, command, commandBytes);
      PutText(item, parameter, parameterBytes);
      return item;
    });
    if (FAILED(hr)) return hr;
  }
  if (keyframes) {
    hr = BuildStream(keyframes, start, length, nullptr, &keyframes_, [start, frameRate](const _qzmarker& m) {
      std::vector<uint8_t> item;
      Put(item, uint32_t(kKeyframeItemBytes));
      Put(item, int64_t(m.position - start));
      Put(item, frameRate);
      return item;
    });
    if (FAILED(hr)) return hr;
  }
  if (summary) {
    std::vector<std::vector<uint8_t>> items;
    try {
      summary_.clear();
      DWORD code = 0;
      // The walk ends at the first index that gives no text; empty texts never enter summary_, so
      // neither the stream nor GetSummaryText sees them.
      for (int i = 0; const wchar_t* text = QzSummary_GetItemAt(summary, i, &code); ++i)
        if (*text) summary_.emplace_back(code, text);
      wchar_t number[32];
      swprintf(number, 32, L"%lld", static_cast<long long>(start + timecodeOffset));
      summary_.emplace_back(QzSummaryCode("TCOD"), number);
      swprintf(number, 32, L"%lld", static_cast<long long>(start + length + timecodeOffset));
      summary_.emplace_back(QzSummaryCode("TCDO"), number);
      for (const auto& s : summary_) {
        std::vector<uint8_t> item;
        const uint32_t bytes = uint32_t((s.second.size() + 1) * sizeof(wchar_t));
        Put(item, uint32_t(kSummaryItemBytes));
        Put(item, uint32_t(s.first));
        Put(item, bytes);
        PutText(item, s.second.c_str(), bytes);
        items.push_back(std::move(item));
      }
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (summaryStream_) summaryStream_->Release();
    summaryStream_ = new (std::nothrow) CQzListStream(std::move(items));
    if (!summaryStream_) return E_FAIL;
  }
  return S_OK;
}

HRESULT CQzReadMeta::SetLinkInfo(uint32_t flag, CQzLinkProjectInfo* info) {
  if (!info) return E_INVALIDARG;
  // Pointers are cleared as they are released, since an early return below leaves them for Link
  // and the destructor to test.
  for (IStream*& s : links_)
    if (s) s->Release(), s = nullptr;
  linkReady_ = false;
  if (flag == 0) {
    linkReady_ = true;
    return S_OK;
  }
  // The items in the order they are written; the last two do not stop the link.
  static const struct {
    uint32_t bit;
    int item;
  } kOrder[] = {{QZLINKFLAG_PROJECT_PATH, PROJECTLINK_PROJECT_PATH},
                {QZLINKFLAG_COMMAND_LINE, PROJECTLINK_COMMAND_LINE},
                {QZLINKFLAG_RENDERER_GUID, PROJECTLINK_RENDERER_GUID},
                {QZLINKFLAG_TEMPLATE_NAME, PROJECTLINK_TEMPLATE_NAME},
                {QZLINKFLAG_PROJECT_DATA, PROJECTLINK_PROJECT_DATA},
                {QZLINKFLAG_TEMPLATE_DATA, PROJECTLINK_TEMPLATE_DATA},
                {QZLINKFLAG_APP_TEMPLATE_DATA, PROJECTLINK_APP_TEMPLATE_DATA},
                {QZLINKFLAG_CREATOR_APP_INFO, PROJECTLINK_CREATOR_APP_INFO},
                {QZLINKFLAG_CREATOR_WINDOW_CLASS, PROJECTLINK_CREATOR_APP_WINDOW_CLASS}};
  HRESULT hr = S_OK;
  for (size_t k = 0; k < sizeof(kOrder) / sizeof(kOrder[0]); ++k) {
    if (!(flag & kOrder[k].bit)) continue;
    IStream* stream = nullptr;
    hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (SUCCEEDED(hr)) hr = ProjectLink_WriteItemToStream(info, kOrder[k].item, stream);
    // Only S_OK keeps the stream. Otherwise it is released and the slot stays null, which Link
    // reports as not found.
    if (hr == S_OK) {
      const LARGE_INTEGER zero{};
      stream->Seek(zero, STREAM_SEEK_SET, nullptr);
      links_[kOrder[k].item] = stream;
    } else if (stream) {
      stream->Release();
    }
    if (hr == S_FALSE) hr = S_OK;  // the record does not hold the item
    if (FAILED(hr) && k < 7) return hr;
  }
  linkReady_ = true;
  return hr;
}

// The first entry with the key wins, so a code in the project's own summary is found before the
// TCOD or TCDO added after it. A null buffer still gives S_OK for a key that is there; longer
// texts are cut to capacity - 1 characters.
HRESULT CQzReadMeta::GetSummaryText(DWORD key, wchar_t* buffer, int32_t capacity) {
  if (buffer && capacity > 0) buffer[0] = 0;
  if (!summaryStream_) return QZ_E_NOTFOUND;
  for (const auto& s : summary_)
    if (s.first == key) {
      if (buffer && capacity > 0) lstrcpynW(buffer, s.second.c_str(), capacity);
      return S_OK;
    }
  return QZ_E_NOTFOUND;
}

// QueryInterface adds a reference that the caller must release; the stream stays wherever its last
// reader left it.
HRESULT CQzReadMeta::Hand(IStream* source, IStream** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!source) return QZ_E_NOTFOUND;
  return source->QueryInterface(IID_IStream, reinterpret_cast<void**>(out));
}

// linkReady_ is set only once SetLinkInfo has gone through its items, so a link that stopped part
// way hands out none of the streams it did make. The rewind also moves any caller still reading
// the same item.
HRESULT CQzReadMeta::Link(int item, IStream** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!linkReady_ || !links_[item]) return QZ_E_NOTFOUND;
  // Each getter hands the stream from its start.
  const LARGE_INTEGER zero{};
  links_[item]->Seek(zero, STREAM_SEEK_SET, nullptr);
  return links_[item]->QueryInterface(IID_IStream, reinterpret_cast<void**>(out));
}

HRESULT RenderMeta_CreateForProject(QZPROJECT* project, double frameRate, IQzReadMeta** meta) {
  if (!meta) return E_POINTER;
  *meta = nullptr;
  if (!project) return E_POINTER;
  CQzReadMeta* supplier = new (std::nothrow) CQzReadMeta();
  if (!supplier) return E_OUTOFMEMORY;
  supplier->AddRef();
  // Markers are kept from 0 to the project's length, so those past its end are left out; a project
  // of length 0 keeps them all, as InRange then sees both values 0.
  HRESULT hr = supplier->Setup(project->markers, project->commandMarkers, project->keyframeMarkers, project->summary,
                               0, Project_GetLength(project), 0, frameRate);
  CQzLinkProjectInfo link;
  if (SUCCEEDED(hr)) hr = link.Init();
  // The link names the project's file; an untitled project has none.
  const bool named = !project->untitled && project->path[0];
  if (SUCCEEDED(hr) && named) hr = link.SetProjectPath(project->path);
  // Without a file the flag is 0, yet the link is still passed, since SetLinkInfo refuses a null
  // info before it looks at the flag.
  if (SUCCEEDED(hr)) hr = supplier->SetLinkInfo(named ? QZLINKFLAG_PROJECT_PATH : 0, &link);
  if (FAILED(hr)) {
    supplier->Release();
    return hr;
  }
  *meta = supplier;
  return S_OK;
}
