/*
 * Keeps a process-wide table of audio plug-in classes, makes instances from it, and runs chains of
 * them over interleaved float sound. Registration fills nodes under one reader/writer lock;
 * creating an instance copies what it needs from the node, so live instances do not depend on the
 * table. A graph holds an ordered list of filters and passes each block through them in place,
 * every plug-in evaluating its automation segments in short steps. A mixer track graph wraps one
 * such graph with a prepare, start, halt, unprepare cycle and reports state changes through
 * callbacks.
 */
#include "kernel/audio/qzaudiofx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "kernel/audio/qzfxhosttempo.h"
#include "kernel/audio/qzvstpresets.h"
#include "kernel/base/qzrefcounted.h"

// {B1E2C3D4-5A6B-4C7D-8E9F-0A1B2C3D4E5F}
const CLSID CLSID_QzAudioParamPage = {0xb1e2c3d4, 0x5a6b, 0x4c7d, {0x8e, 0x9f, 0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}};

// {A7D7F9C1-3E0B-4C52-9A3E-5B1D6E0C7F21}
const IID IID_IQzAudioFilter = {0xa7d7f9c1, 0x3e0b, 0x4c52, {0x9a, 0x3e, 0x5b, 0x1d, 0x6e, 0x0c, 0x7f, 0x21}};

// {93AD712B-DAA0-4FFE-BC81-B0CE500FCDD9}
const GUID QZ_TIME_REFERENCE = {0x93ad712b, 0xdaa0, 0x4ffe, {0xbc, 0x81, 0xb0, 0xce, 0x50, 0x0f, 0xcd, 0xd9}};

namespace {

const IID kIidMediaParams = {0x6d6cbb61, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6e}};
const IID kIidMediaParamInfo = {0x6d6cbb60, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6d}};
// Answered only by this file's plug-ins, with the object itself: a graph
// processes only filters it knows to be ours.
// {3C5E2B7A-91D4-4F0E-8A61-2D7B9E4C1F53}
const IID kIidOwnPlugIn = {0x3c5e2b7a, 0x91d4, 0x4f0e, {0x8a, 0x61, 0x2d, 0x7b, 0x9e, 0x4c, 0x1f, 0x53}};
// Written first by Save; Load refuses a state with any other number, so a change to the layout
// needs a new one.
constexpr uint32_t kStateVersion = 1;
// Limit of 1,048,576 bytes, applied both when user data is set and when it is loaded, so whatever
// Save can write passes the check in Load.
constexpr DWORD kMaxUserData = 1 << 20;

// Counts live plug-in instances: raised in the AudioPlugIn constructor, lowered in its destructor,
// both interlocked because instances may come and go on different threads.
LONG g_instances;

// The bytes from the stream's place to its end; false when the stream cannot tell.
bool BytesLeft(IStream* stream, uint64_t* left) {
  STATSTG stat{};
  LARGE_INTEGER zero{};
  ULARGE_INTEGER at{};
  // Seeking by zero from the current place only reports the position, so the caller's next read is
  // not disturbed. STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed
  // here.
  if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &at)) || FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return false;
  *left = stat.cbSize.QuadPart > at.QuadPart ? stat.cbSize.QuadPart - at.QuadPart : 0;
  return true;
}

// Objects other than plug-ins that QzPlugIn_CoCreateInstance makes (property pages).
struct ObjectClass {
  CLSID id;
  QzPlugInObjectFactory factory;
};
// Guarded by g_tree.lock, as is g_classPages below; there is one lock for all three tables.
std::vector<ObjectClass> g_objectClasses;

// The plug-in tree. Nodes are heap blocks so that pointers stay valid while the vector grows.
struct PluginTree {
  // An SRW lock cannot be taken again by the thread that holds it, so no factory is called while
  // it is held: a factory that registered a class would hang.
  SRWLOCK lock = SRWLOCK_INIT;
  std::vector<QZPLUGINNODE*> nodes;
  ~PluginTree() {
    for (auto* node : nodes) delete node;
  }
};
PluginTree g_tree;

// The property pages a class names in place of the parameter page.
struct ClassPages {
  CLSID id;
  std::vector<CLSID> pages;
};
// An entry with an empty list differs from no entry: the first means the class shows no pages, the
// second that the default page applies.
std::vector<ClassPages> g_classPages;

// The pages the class names (copied under the tree's lock); false when it names none of its own.
bool NamedPages(const CLSID& id, std::vector<CLSID>* pages) {
  // Set only after the copy has succeeded. If memory runs out the answer is false with an empty
  // list, and the callers fall back to the generic page as if the class had named none.
  bool found = false;
  AcquireSRWLockShared(&g_tree.lock);
  for (const ClassPages& c : g_classPages)
    if (IsEqualCLSID(c.id, id)) {
      try {
        *pages = c.pages;
        found = true;
      } catch (const std::bad_alloc&) {
        pages->clear();
      }
    }
  ReleaseSRWLockShared(&g_tree.lock);
  return found;
}

// The caller must hold g_tree.lock, shared for reading the node or exclusive for changing it.
// Returns null for an unknown class.
QZPLUGINNODE* FindNodeLocked(const CLSID& id) {
  for (auto* node : g_tree.nodes)
    if (IsEqualCLSID(node->id, id)) return node;
  return nullptr;
}

// A stream may report success and still deliver fewer bytes at its end, so the count is checked
// too and a short read becomes STG_E_READFAULT.
HRESULT ReadExact(IStream* stream, void* buffer, ULONG size) {
  ULONG read = 0;
  HRESULT hr = stream->Read(buffer, size, &read);
  if (FAILED(hr)) return hr;
  return read == size ? S_OK : STG_E_READFAULT;
}

// The counterpart of ReadExact: a write that succeeds but stores only part of the buffer counts as
// a failure.
HRESULT WriteExact(IStream* stream, const void* buffer, ULONG size) {
  ULONG written = 0;
  HRESULT hr = stream->Write(buffer, size, &written);
  if (FAILED(hr)) return hr;
  return written == size ? S_OK : STG_E_WRITEFAULT;
}

// One plug-in instance: parameters, bypass, the second state word and opaque user data.
class AudioPlugIn final : public IQzAudioFilter, public IPersistStream, public IMediaParams, public IMediaParamInfo,
                          public ISpecifyPropertyPages, private QzRefCounted {
 public:
  // The count is forced into 0 to QZAUDIOFX_MAX_PARAMS here because every later loop and index
  // check relies on paramCount_ fitting the fixed arrays. The name is cut to 127 characters and a
  // zero. All parameters start at 0.5 until Describe supplies the class's own values.
  AudioPlugIn(const CLSID& id, const wchar_t* name, int paramCount, bool position, QzAudioProcessRoutine process)
      : id_(id), paramCount_(paramCount < 0 ? 0 : paramCount > QZAUDIOFX_MAX_PARAMS ? QZAUDIOFX_MAX_PARAMS : paramCount),
        position_(position), process_(process) {
    InitializeCriticalSection(&envelopeLock_);
    lstrcpynW(name_, name ? name : L"", 128);
    for (float& value : params_) value = 0.5f;
    InterlockedIncrement(&g_instances);
  }

  // The class's parameter labels and starting values, and the processor of
  // this instance (taken over; null when the class has none or it could not be made).
  void Describe(const QZPLUGINPARAM* params, CQzAudioProcessor* processor) {
    // Called once by CreatePlugIn before the instance is handed out, which is why no lock is
    // taken.
    if (params) {
      described_ = true;
      for (int p = 0; p < paramCount_; ++p) {
        labels_[p] = params[p];
        const float v = params[p].neutral;
        // Only NaN differs from itself, so v != v picks it out and gives 0.5; other values are
        // clamped. A neutral of 1.7 starts the parameter at 1.0, and -0.2 starts it at 0.0.
        params_[p] = v != v ? 0.5f : v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
      }
    }
    processor_ = processor;
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered through the IQzAudioFilter base every time. The class has several COM
    // bases, each with its own IUnknown part, and COM identity needs one and the same pointer. The
    // two branches that return directly skip the AddRef at the end, since the pointer they give
    // out is not set here.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IQzAudioFilter))
      *out = static_cast<IQzAudioFilter*>(this);
    else if (IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistStream))
      *out = static_cast<IPersistStream*>(this);
    else if (IsEqualIID(iid, kIidMediaParams))
      *out = static_cast<IMediaParams*>(this);
    else if (IsEqualIID(iid, kIidMediaParamInfo) && paramCount_ > 0)  // only plug-ins with parameters describe them
      *out = static_cast<IMediaParamInfo*>(this);
    else if (IsEqualIID(iid, kIidOwnPlugIn))
      *out = this;
    else if (IsEqualIID(iid, IID_ISpecifyPropertyPages) && HasPages())
      *out = static_cast<ISpecifyPropertyPages*>(this);
    else if (IsEqualIID(iid, kIidFxTempoClient) && processor_ && !position_)
      return processor_->QueryPlugIn(iid, out);  // the tempo host talks to the plug-in itself
    else if (IsEqualIID(iid, IID_IQzVstPresets) && processor_ && !position_)
      return QzVstPresets_Create(static_cast<IQzAudioFilter*>(this), static_cast<IMediaParams*>(this),
                                 processor_->Programs(), out);
    else
      return E_NOINTERFACE;
    // Reached only when the answer is this object under one of its own interfaces; the reference
    // belongs to the caller.
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return Add(); }
  STDMETHODIMP_(ULONG) Release() override { return Drop(); }

  // IQzAudioFilter
  STDMETHODIMP GetClassId(CLSID* id) override {
    if (!id) return E_POINTER;
    *id = id_;
    return S_OK;
  }
  const wchar_t* STDMETHODCALLTYPE GetName() override { return name_; }
  STDMETHODIMP SetBypass(BOOL bypass) override {
    // Stored as exactly TRUE or FALSE, so GetBypass never hands back some other nonzero value.
    bypass_ = bypass ? TRUE : FALSE;
    return S_OK;
  }
  BOOL STDMETHODCALLTYPE GetBypass() override { return bypass_; }
  // Frames the processing delays the sound by while it runs (not bypassed).
  uint32_t Latency() const { return (process_ || processor_) && !bypass_ && !position_ ? latency_ : 0; }
  void SetLatency(uint32_t frames) { latency_ = frames; }
  STDMETHODIMP SetStateWord(DWORD word) override {
    stateWord_ = word;
    return S_OK;
  }
  DWORD STDMETHODCALLTYPE GetStateWord() override { return stateWord_; }
  BOOL STDMETHODCALLTYPE IsPositionFilter() override { return position_ ? TRUE : FALSE; }
  STDMETHODIMP SetUserData(const void* data, DWORD size) override {
    // A null pointer is accepted with size zero, which empties the stored data.
    if (size && !data) return E_POINTER;
    if (size > kMaxUserData) return E_INVALIDARG;
    try {
      const auto* bytes = static_cast<const uint8_t*>(data);
      user_.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // Marks the state as needing a save; Load, and Save with clearDirty, reset it.
    dirty_ = true;
    return S_OK;
  }
  DWORD STDMETHODCALLTYPE GetUserData(void* buffer, DWORD size) override {
    // The full stored size is returned whatever the buffer holds, so a caller can ask with a null
    // buffer first and allocate. With 10 bytes stored and a buffer of 4, four bytes are copied and
    // 10 is returned.
    DWORD n = static_cast<DWORD>(user_.size());
    if (buffer && size) std::memcpy(buffer, user_.data(), size < n ? size : n);
    return n;
  }

  // IPersistStream
  STDMETHODIMP GetClassID(CLSID* id) override { return GetClassId(id); }
  STDMETHODIMP IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  // Reads the layout Save writes: version and parameter count, that many floats, the user data
  // size, then the user data. Everything goes into locals first, so a truncated or refused stream
  // leaves the instance as it was, although the stream's place has moved.
  STDMETHODIMP Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    uint32_t head[2];
    HRESULT hr = ReadExact(stream, head, sizeof head);
    if (FAILED(hr)) return hr;
    // The count is checked before it sizes the read into the fixed array below.
    if (head[0] != kStateVersion || head[1] > QZAUDIOFX_MAX_PARAMS) return E_FAIL;
    float params[QZAUDIOFX_MAX_PARAMS];
    if (head[1]) {
      hr = ReadExact(stream, params, head[1] * sizeof(float));
      if (FAILED(hr)) return hr;
    }
    uint32_t userSize = 0;
    hr = ReadExact(stream, &userSize, sizeof userSize);
    if (FAILED(hr)) return hr;
    if (userSize > kMaxUserData) return E_FAIL;
    // Held against what the stream holds before it is allocated.
    uint64_t left = 0;
    // A size of 900,000 with 50 bytes left is refused without allocating. When the stream cannot
    // tell its length the check is skipped, and ReadExact still catches the shortage.
    if (BytesLeft(stream, &left) && userSize > left) return E_FAIL;
    std::vector<uint8_t> user;
    try {
      user.resize(userSize);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (userSize) {
      hr = ReadExact(stream, user.data(), userSize);
      if (FAILED(hr)) return hr;
    }
    // Nothing is applied before the whole state was read.
    for (uint32_t i = 0; i < head[1] && i < static_cast<uint32_t>(paramCount_); ++i) params_[i] = params[i];
    // A swap cannot throw, so nothing can fail once the parameters have been changed.
    user_.swap(user);
    dirty_ = false;
    return S_OK;
  }
  STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override {
    if (!stream) return E_POINTER;
    // The count is stored with the values, so a class that later gains or loses parameters can
    // still find the user data behind them.
    uint32_t head[2] = {kStateVersion, static_cast<uint32_t>(paramCount_)};
    HRESULT hr = WriteExact(stream, head, sizeof head);
    if (SUCCEEDED(hr) && paramCount_) hr = WriteExact(stream, params_, paramCount_ * sizeof(float));
    uint32_t userSize = static_cast<uint32_t>(user_.size());
    if (SUCCEEDED(hr)) hr = WriteExact(stream, &userSize, sizeof userSize);
    if (SUCCEEDED(hr) && userSize) hr = WriteExact(stream, user_.data(), userSize);
    // The flag is cleared only after every part was written; a failed save leaves the instance
    // dirty.
    if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
    return hr;
  }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    // The 12 bytes are the version, the parameter count and the user data size, four each. Three
    // parameters and 10 bytes of user data give 12 + 12 + 10 = 34, which is exactly what Save
    // writes.
    size->QuadPart = 12 + paramCount_ * sizeof(float) + user_.size();
    return S_OK;
  }

  // IMediaParams
  STDMETHODIMP GetParam(DWORD index, MP_DATA* value) override {
    if (!value) return E_POINTER;
    if (index >= static_cast<DWORD>(paramCount_)) return E_INVALIDARG;
    // Gives the stored value, not the point an envelope has reached; Process moves the stored
    // value on only when it drops spent segments.
    EnterCriticalSection(&envelopeLock_);
    *value = params_[index];
    LeaveCriticalSection(&envelopeLock_);
    return S_OK;
  }
  STDMETHODIMP SetParam(DWORD index, MP_DATA value) override {
    if (index >= static_cast<DWORD>(paramCount_)) return E_INVALIDARG;
    if (value != value) return E_INVALIDARG;  // NaN
    EnterCriticalSection(&envelopeLock_);
    // Clamped rather than refused, so 1.2 is stored as 1.0. The value takes effect where no
    // segment has begun yet: ValueAt lets a segment that has started, or ended, override it.
    params_[index] = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    LeaveCriticalSection(&envelopeLock_);
    dirty_ = true;
    return S_OK;
  }
  // Segments are kept per parameter in time order; a new segment replaces
  // the part of the older ones it overlaps.
  STDMETHODIMP AddEnvelope(DWORD index, DWORD count, MP_ENVELOPE_SEGMENT* segments) override {
    if (count && !segments) return E_POINTER;
    if (index != DWORD(-1) && index >= static_cast<DWORD>(paramCount_)) return E_INVALIDARG;
    // All segments are checked before the first is stored, so a bad one in the middle changes
    // nothing. An end before the start and NaN values are refused; equal start and end times are
    // allowed and act as a jump.
    for (DWORD i = 0; i < count; ++i)
      if (segments[i].rtEnd < segments[i].rtStart || segments[i].valStart != segments[i].valStart ||
          segments[i].valEnd != segments[i].valEnd)
        return E_INVALIDARG;
    EnterCriticalSection(&envelopeLock_);
    HRESULT hr = S_OK;
    try {
      // An index of DWORD(-1) addresses all parameters, each of which gets its own copy of the
      // segments.
      for (DWORD p = 0; p < static_cast<DWORD>(paramCount_); ++p) {
        if (index != DWORD(-1) && p != index) continue;
        for (DWORD i = 0; i < count; ++i) {
          std::vector<MP_ENVELOPE_SEGMENT>& list = envelopes_[p];
          // Cutting comes first, so sending the same segment again replaces it instead of piling
          // up a duplicate.
          Cut(list, segments[i].rtStart, segments[i].rtEnd);
          // Finds the first segment that starts later, which keeps the list sorted by start time,
          // as ValueAt needs to stop early. A segment with the same start as an older one goes
          // behind it.
          auto at = std::upper_bound(list.begin(), list.end(), segments[i].rtStart,
                                     [](REFERENCE_TIME t, const MP_ENVELOPE_SEGMENT& s) { return t < s.rtStart; });
          list.insert(at, segments[i]);
        }
      }
    } catch (const std::bad_alloc&) {
      // Segments inserted before memory ran out stay in the lists.
      hr = E_OUTOFMEMORY;
    }
    LeaveCriticalSection(&envelopeLock_);
    return hr;
  }
  STDMETHODIMP FlushEnvelope(DWORD index, REFERENCE_TIME start, REFERENCE_TIME end) override {
    if (index != DWORD(-1) && index >= static_cast<DWORD>(paramCount_)) return E_INVALIDARG;
    EnterCriticalSection(&envelopeLock_);
    // Only segments lying wholly inside the range go, by the rule in Cut; the stored parameter
    // values are not touched.
    for (DWORD p = 0; p < static_cast<DWORD>(paramCount_); ++p)
      if (index == DWORD(-1) || p == index) Cut(envelopes_[p], start, end);
    LeaveCriticalSection(&envelopeLock_);
    return S_OK;
  }
  // Envelope times are reference time (100 ns units), the one time format.
  STDMETHODIMP SetTimeFormat(GUID format, MP_TIMEDATA) override {
    return IsEqualGUID(format, QZ_TIME_REFERENCE) ? S_OK : E_INVALIDARG;
  }

  // ISpecifyPropertyPages: the pages the class names, else the generic parameter page.
  bool HasPages() {
    std::vector<CLSID> named;
    // An empty list named by the class gives false, so QueryInterface then denies
    // ISpecifyPropertyPages altogether.
    return NamedPages(id_, &named) ? !named.empty() : paramCount_ > 0;
  }
  STDMETHODIMP GetPages(CAUUID* pages) override {
    if (!pages) return E_POINTER;
    // Cleared first, so every early return leaves the caller a valid empty array.
    pages->cElems = 0;
    pages->pElems = nullptr;
    std::vector<CLSID> named;
    if (!NamedPages(id_, &named)) {
      if (paramCount_ <= 0) return S_OK;
      named.assign(1, CLSID_QzAudioParamPage);
    }
    if (named.empty()) return S_OK;
    // COM convention: the array comes from the task allocator and the caller frees it with
    // CoTaskMemFree.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * named.size()));
    if (!pages->pElems) return E_OUTOFMEMORY;
    for (size_t i = 0; i < named.size(); ++i) pages->pElems[i] = named[i];
    pages->cElems = static_cast<ULONG>(named.size());
    return S_OK;
  }

  // IMediaParamInfo: every parameter is a float from 0 to 1, neutral at 0.5.
  STDMETHODIMP GetParamCount(DWORD* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<DWORD>(paramCount_);
    return S_OK;
  }
  STDMETHODIMP GetParamInfo(DWORD index, MP_PARAMINFO* info) override {
    if (!info) return E_POINTER;
    if (index >= static_cast<DWORD>(paramCount_)) return E_INVALIDARG;
    *info = MP_PARAMINFO{};
    info->mpType = MPT_FLOAT;
    info->mopCaps = MP_CAPS_CURVE_JUMP | MP_CAPS_CURVE_LINEAR;
    info->mpdMinValue = 0.0f;
    info->mpdMaxValue = 1.0f;
    info->mpdNeutralValue = 0.5f;
    // A described class supplies its neutral value and unit. If its label is empty the code goes
    // on to the numbered name below but keeps these two.
    if (described_) {
      info->mpdNeutralValue = labels_[index].neutral;
      lstrcpynW(info->szUnitText, labels_[index].unit, ARRAYSIZE(info->szUnitText));
      lstrcpynW(info->szLabel, labels_[index].label, ARRAYSIZE(info->szLabel));
      if (info->szLabel[0]) return S_OK;
    }
    lstrcpyW(info->szLabel, L"Parameter ");
    wchar_t digits[12];
    int n = 0;
    // The digits come out lowest first and are then copied in reverse. Index 11 gives v = 12,
    // stored as '2', '1', and the label reads "Parameter 12". Numbers start at 1, and v is never
    // zero at the start because the index was checked against the small parameter count.
    for (DWORD v = index + 1; v; v /= 10) digits[n++] = static_cast<wchar_t>(L'0' + v % 10);
    int at = lstrlenW(info->szLabel);
    while (n) info->szLabel[at++] = digits[--n];
    info->szLabel[at] = 0;
    return S_OK;
  }
  // The label, then the unit, each ended by a zero, then a closing zero (the
  // parameters are floats: no value names follow). The caller frees it with
  // CoTaskMemFree.
  STDMETHODIMP GetParamText(DWORD index, WCHAR** text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    MP_PARAMINFO info{};
    const HRESULT hr = GetParamInfo(index, &info);
    if (FAILED(hr)) return hr;
    const size_t label = wcslen(info.szLabel) + 1;
    const size_t unit = wcslen(info.szUnitText) + 1;
    // Each length includes its own ending zero, and the last character is the closing one. The
    // label "Gain" with the unit "dB" needs 5 + 3 + 1 = 9 characters.
    auto* out = static_cast<WCHAR*>(CoTaskMemAlloc(sizeof(WCHAR) * (label + unit + 1)));
    if (!out) return E_OUTOFMEMORY;
    std::memcpy(out, info.szLabel, sizeof(WCHAR) * label);
    std::memcpy(out + label, info.szUnitText, sizeof(WCHAR) * unit);
    out[label + unit] = 0;
    *text = out;
    return S_OK;
  }
  STDMETHODIMP GetNumTimeFormats(DWORD* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetSupportedTimeFormat(DWORD index, GUID* format) override {
    if (!format) return E_POINTER;
    if (index != 0) return E_INVALIDARG;
    *format = QZ_TIME_REFERENCE;
    return S_OK;
  }
  STDMETHODIMP GetCurrentTimeFormat(GUID* format, MP_TIMEDATA* data) override {
    if (!format || !data) return E_POINTER;
    *format = QZ_TIME_REFERENCE;
    *data = 0;
    return S_OK;
  }

  // Readies the instance's own processor for the format (under the lock the
  // blocks are processed under).
  void Prepare(uint32_t rate, uint32_t channels) {
    if (!processor_ || position_) return;
    // The same lock Process holds for a whole block, so the processor is never readied in the
    // middle of one.
    EnterCriticalSection(&envelopeLock_);
    processor_->Prepare(rate, channels);
    LeaveCriticalSection(&envelopeLock_);
  }

  // The block through the class's routine, its parameters following their
  // segments; S_FALSE when the class has no routine or the plug-in is bypassed.
  HRESULT Process(float* data, uint32_t frames, uint32_t channels, uint32_t rate, int64_t time) {
    // A zero rate or channel count is turned away here because the rate is a divisor below. Data
    // is left untouched on this path.
    if ((!process_ && !processor_) || bypass_ || position_ || !rate || !channels) return S_FALSE;
    // Held until the block is finished, so automation written meanwhile waits for the next block.
    // Graph calls arrive here holding the graph's section already; taking the two in the opposite
    // order elsewhere could deadlock.
    EnterCriticalSection(&envelopeLock_);
    // A plain routine reports nothing back, so having one counts as success. A processor has to
    // return S_OK for at least one step.
    HRESULT result = process_ ? S_OK : S_FALSE;
    for (uint32_t done = 0; done < frames;) {
      // Start time of this step in 100 ns units, rounded to the nearest. At 48000 Hz, done = 480
      // adds 480 * 10,000,000 / 48000 = 100,000 units, or 10 ms. It is worked out from the block's
      // start each time, so rounding errors do not add up across steps.
      const int64_t at = time + int64_t(double(done) * 1e7 / rate + 0.5);
      // Parameters are held constant within a step; the last step takes whatever frames remain.
      const uint32_t n = std::min(frames - done, QZAUDIOFX_PARAM_STEP);
      float values[QZAUDIOFX_MAX_PARAMS];
      for (int p = 0; p < paramCount_; ++p) values[p] = ValueAt(p, at);
      // The samples are interleaved, so skipping done frames means skipping done * channels
      // floats. The product is taken in size_t to avoid 32-bit overflow.
      if (process_) process_(values, data + size_t(done) * channels, n, channels, rate);
      else if (processor_->Process(values, data + size_t(done) * channels, n, channels, rate) == S_OK) result = S_OK;
      done += n;
    }
    // Segments wholly before the block are spent.
    for (int p = 0; p < paramCount_; ++p) {
      std::vector<MP_ENVELOPE_SEGMENT>& list = envelopes_[p];
      // The last segment is kept even when it is over. With ends at 100, 200 and 300 and a block
      // at 250, two are spent.
      size_t spent = 0;
      while (spent + 1 < list.size() && list[spent].rtEnd < time) ++spent;
      if (spent) {
        // The end value of the last segment removed becomes the stored value, so the parameter
        // does not fall back to an older setting in a gap before the next segment.
        params_[p] = list[spent - 1].valEnd;
        list.erase(list.begin(), list.begin() + spent);
      }
    }
    LeaveCriticalSection(&envelopeLock_);
    return result;
  }

 private:
  // Private, so an instance ends only through Release. The processor was taken over in Describe
  // and is let go here.
  ~AudioPlugIn() {
    if (processor_) processor_->Release();
    DeleteCriticalSection(&envelopeLock_);
    InterlockedDecrement(&g_instances);
  }

  // Removes the segments lying wholly in [start, end).
  static void Cut(std::vector<MP_ENVELOPE_SEGMENT>& list, REFERENCE_TIME start, REFERENCE_TIME end) {
    // Both ends must lie inside. A range of 100 to 200 removes a segment of 120 to 180 and one of
    // exactly 100 to 200, but leaves one of 150 to 250 whole.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const MP_ENVELOPE_SEGMENT& s) { return s.rtStart >= start && s.rtEnd <= end; }),
               list.end());
  }

  // The parameter at a time: inside a segment its curve, after the last one
  // its end value, before the first (or without any) the value set last.
  float ValueAt(int p, int64_t time) const {
    // Reads the list and the stored value, so the caller must hold envelopeLock_.
    const std::vector<MP_ENVELOPE_SEGMENT>& list = envelopes_[p];
    float value = params_[p];
    for (const MP_ENVELOPE_SEGMENT& s : list) {
      // The list is sorted by start time, so no later segment can have begun either.
      if (s.rtStart > time) break;
      // Tested before the curve, so a segment of zero length goes straight to its end value. The
      // loop goes on, because a later segment may already have taken over.
      if (time >= s.rtEnd) {
        value = s.valEnd;
        continue;
      }
      // The fraction of the segment that has passed, 0 up to but not including 1.
      const double x = s.rtEnd > s.rtStart ? double(time - s.rtStart) / double(s.rtEnd - s.rtStart) : 1.0;
      double shape = x;
      // For a segment from 0.2 to 0.6 at its midpoint, x is 0.5: linear gives 0.4, square 0.2 +
      // 0.4 * 0.25 = 0.3, inverse square 0.2 + 0.4 * 0.75 = 0.5, and sine 0.4. A jump holds 0.2
      // until the end time and then becomes 0.6. Unlisted curves are treated as linear.
      switch (s.iCurve) {
        case MP_CURVE_JUMP: shape = 0.0; break;
        case MP_CURVE_SQUARE: shape = x * x; break;
        case MP_CURVE_INVSQUARE: shape = 1.0 - (1.0 - x) * (1.0 - x); break;
        case MP_CURVE_SINE: shape = (1.0 - std::cos(x * 3.14159265358979323846)) / 2.0; break;
        default: break;
      }
      value = float(s.valStart + (s.valEnd - s.valStart) * shape);
      break;
    }
    // Segment values are checked only for NaN when added, so the range the routines receive is
    // enforced here.
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
  }

  CLSID id_;
  wchar_t name_[128];
  int paramCount_;
  bool position_;
  // Copied from the class when the instance is made; a later change to the class does not reach
  // it.
  uint32_t latency_ = 0;
  // Neither the bypass nor the state word is part of what Save writes, and changing them does not
  // make the instance dirty.
  BOOL bypass_ = FALSE;
  DWORD stateWord_ = 0;
  bool dirty_ = false;
  float params_[QZAUDIOFX_MAX_PARAMS];
  std::vector<uint8_t> user_;
  // When both are set this routine is the one Process uses; the registering functions give a class
  // one kind or the other.
  QzAudioProcessRoutine process_;
  CQzAudioProcessor* processor_ = nullptr;
  bool described_ = false;
  QZPLUGINPARAM labels_[QZAUDIOFX_MAX_PARAMS] = {};
  CRITICAL_SECTION envelopeLock_;  // the segments: written by the automation, read by the engine
  std::vector<MP_ENVELOPE_SEGMENT> envelopes_[QZAUDIOFX_MAX_PARAMS];
};

// Makes an instance from the registered class. An unknown class is refused when requireRegistered
// is set and otherwise becomes a placeholder that passes sound through. The caller owns the
// reference in out.
HRESULT CreatePlugIn(const CLSID& id, const wchar_t* name, bool requireRegistered, IQzAudioFilter** out) {
  *out = nullptr;
  int params = 0;
  bool position = false;
  QzAudioProcessRoutine process = nullptr;
  uint32_t latency = 0;
  wchar_t nodeName[128] = L"";
  QzAudioProcessorFactory factory = nullptr;
  bool described = false;
  QZPLUGINPARAM described_params[QZAUDIOFX_MAX_PARAMS];
  // Everything needed is copied while the lock is held, because the node may be changed or deleted
  // as soon as it is released. Afterwards the node pointer is only compared with null.
  AcquireSRWLockShared(&g_tree.lock);
  const QZPLUGINNODE* node = FindNodeLocked(id);
  if (node) {
    params = node->paramCount;
    position = node->positionFilter != 0;
    process = node->process;
    latency = node->latency;
    factory = node->makeProcessor;
    described = node->paramsDescribed != 0;
    // The whole array can be copied whatever the count, since RegisterNode clears the entries
    // beyond it.
    if (described) std::memcpy(described_params, node->params, sizeof described_params);
    lstrcpynW(nodeName, node->name, 128);
  }
  ReleaseSRWLockShared(&g_tree.lock);
  if (!node && requireRegistered) return REGDB_E_CLASSNOTREG;
  // A class that is not installed keeps its place in the chain without parameters.
  auto* plugin = new (std::nothrow) AudioPlugIn(id, name ? name : nodeName, params, position, process);
  if (!plugin) return E_OUTOFMEMORY;
  // A processor that cannot be made leaves the instance passing the sound on unchanged.
  CQzAudioProcessor* processor = nullptr;
  // Called without the lock, so a factory is free to use the class table itself.
  if (factory && FAILED(factory(id, &processor))) processor = nullptr;
  plugin->Describe(described ? described_params : nullptr, processor);
  plugin->SetLatency(latency);
  *out = plugin;
  return S_OK;
}

// Walks a copy of the filter list taken when it was made, with a reference on each filter. Filters
// added to or removed from the graph later do not affect the walk, and a removed one stays alive
// until the enumerator is released. It has a single owner: Release deletes it.
class FilterEnum final : public CQzAudioFilterEnum {
 public:
  explicit FilterEnum(std::vector<IQzAudioFilter*> filters) : filters_(std::move(filters)) {
    for (auto* filter : filters_) filter->AddRef();
  }
  ~FilterEnum() override {
    for (auto* filter : filters_) filter->Release();
  }
  HRESULT Skip(ULONG n) override {
    size_t left = filters_.size() - next_;
    // Passing the end stops at the end. With 5 filters and 3 already taken, Skip(2) succeeds,
    // while Skip(3) also ends at 5 but returns S_FALSE.
    if (n > left) {
      next_ = filters_.size();
      return S_FALSE;
    }
    next_ += n;
    return S_OK;
  }
  HRESULT Next(ULONG count, IQzAudioFilter** out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG n = 0;
    while (n < count && next_ < filters_.size()) {
      out[n] = filters_[next_++];
      // Each filter handed out carries a reference the caller must release.
      out[n]->AddRef();
      ++n;
    }
    if (fetched) *fetched = n;
    // S_FALSE signals fewer filters than asked for; those that were found are still in out and
    // still need releasing.
    return n == count ? S_OK : S_FALSE;
  }
  void Release() override { delete this; }

 private:
  std::vector<IQzAudioFilter*> filters_;
  size_t next_ = 0;
};

// An ordered chain of filters, each held by a reference. The section guards the list, and a block
// is processed with it held, so the chain cannot change while sound runs through it. Filters that
// are not AudioPlugIn objects may sit in the list but are skipped when processing.
class AudioGraph final : public CQzAudioGraph, private QzRefCounted {
 public:
  AudioGraph() { InitializeCriticalSection(&section_); }

  ULONG AddRef() override { return Add(); }
  ULONG Release() override { return Drop(); }
  HRESULT Init() override {
    initialised_ = true;
    return S_OK;
  }
  HRESULT SetProperty(DWORD id, DWORD value) override {
    if (id == QZAUDIOGRAPH_PROP_OPTIONS) {
      options_ = value;
    } else if (id == QZAUDIOGRAPH_PROP_MAXFILTERS) {
      maxFilters_ = value;
    } else if (id == QZAUDIOGRAPH_PROP_ENABLED) {
      enabled_ = value ? 1 : 0;
    } else {
      return E_INVALIDARG;
    }
    return S_OK;
  }
  DWORD GetProperty(DWORD id) override {
    if (id == QZAUDIOGRAPH_PROP_OPTIONS) return options_;
    if (id == QZAUDIOGRAPH_PROP_MAXFILTERS) return maxFilters_;
    if (id == QZAUDIOGRAPH_PROP_ENABLED) return enabled_;
    if (id == QZAUDIOGRAPH_PROP_LATENCY) return Latency();
    return 0;
  }
  HRESULT EnumFilters(CQzAudioFilterEnum** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Held while the list is copied and the references are taken, so no filter can vanish in
    // between.
    Guard guard(section_);
    try {
      *out = new FilterEnum(filters_);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  int Count() override {
    Guard guard(section_);
    int n = 0;
    for (auto* filter : filters_)
      if (!filter->IsPositionFilter()) ++n;
    return n;
  }
  HRESULT AddByClassId(const CLSID& id, const wchar_t* name, int position) override {
    IQzAudioFilter* filter = nullptr;
    // Registration is not required, so a chain can be restored even when one of its classes is
    // absent.
    HRESULT hr = CreatePlugIn(id, name, false, &filter);
    if (FAILED(hr)) return hr;
    hr = AddFilter(filter, position);
    // AddFilter takes a reference of its own on success. Dropping the creating one is right in
    // both cases: after a failure it frees the plug-in.
    filter->Release();
    return hr;
  }
  HRESULT AddFilter(IQzAudioFilter* filter, int position) override {
    if (!filter) return E_POINTER;
    Guard guard(section_);
    // A filter may appear in the chain once; adding it again is an error and changes nothing.
    for (auto* present : filters_)
      if (present == filter) return E_INVALIDARG;
    // A limit of zero means no limit. Position filters count towards it, unlike in Count.
    if (maxFilters_ && filters_.size() >= maxFilters_) return E_FAIL;
    // A negative position or one past the end appends. With three filters, position 1 makes the
    // new one second, and both -1 and 7 make it last.
    size_t at = position < 0 || static_cast<size_t>(position) > filters_.size() ? filters_.size()
                                                                                 : static_cast<size_t>(position);
    try {
      filters_.insert(filters_.begin() + at, filter);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // Taken after the insertion, so a failed insertion leaves no stray reference.
    filter->AddRef();
    built_ = false;
    return S_OK;
  }
  HRESULT RemoveFilter(IQzAudioFilter* filter) override {
    if (!filter) return E_POINTER;
    Guard guard(section_);
    for (size_t i = 0; i < filters_.size(); ++i) {
      if (filters_[i] != filter) continue;
      filters_.erase(filters_.begin() + i);
      filter->Release();
      built_ = false;
      return S_OK;
    }
    return S_FALSE;
  }
  HRESULT MoveFilter(int from, int to) override {
    Guard guard(section_);
    int n = static_cast<int>(filters_.size());
    if (from < 0 || from >= n || to < 0 || to >= n) return E_INVALIDARG;
    if (from == to) return S_FALSE;
    IQzAudioFilter* filter = filters_[from];
    // Since the filter is taken out first, the target is its final index. Moving 0 to 2 in A, B, C
    // leaves B, C, and inserting at 2 gives B, C, A.
    filters_.erase(filters_.begin() + from);
    filters_.insert(filters_.begin() + to, filter);  // capacity kept by the erase: no throw
    built_ = false;
    return S_OK;
  }
  HRESULT Commit() override {
    Guard guard(section_);
    built_ = true;
    // Wraps to 1 rather than 0, so a count of 0 is seen only before the first commit.
    builds_ = builds_ >= 0x7FFFFFFF ? 1 : builds_ + 1;
    return S_OK;
  }
  int32_t BuildCount() override { return builds_; }
  DWORD Latency() {
    Guard guard(section_);
    if (!enabled_) return 0;
    // The filters run one after another, so their delays add up. Plug-ins with 256 and 512 frames
    // give 768, or 256 while the second is bypassed. A disabled graph delays nothing.
    DWORD total = 0;
    for (IQzAudioFilter* filter : filters_) {
      AudioPlugIn* plugin = nullptr;
      // The private interface id yields the AudioPlugIn pointer itself, which makes the cast
      // valid; foreign filters do not answer and are passed over.
      if (FAILED(filter->QueryInterface(kIidOwnPlugIn, reinterpret_cast<void**>(&plugin))) || !plugin) continue;
      total += plugin->Latency();
      plugin->Release();
    }
    return total;
  }
  HRESULT ProcessInPlace(float* data, uint32_t frames, uint32_t channels, uint32_t rate, int64_t time) override {
    if (!data && frames) return E_POINTER;
    Guard guard(section_);
    if (!enabled_) return S_FALSE;
    HRESULT result = S_FALSE;
    // List order is processing order: every plug-in works on what the one before it left in data.
    // One plug-in reporting S_OK is enough for the whole graph to report it.
    for (IQzAudioFilter* filter : filters_) {
      AudioPlugIn* plugin = nullptr;
      if (FAILED(filter->QueryInterface(kIidOwnPlugIn, reinterpret_cast<void**>(&plugin))) || !plugin) continue;
      if (plugin->Process(data, frames, channels, rate, time) == S_OK) result = S_OK;
      plugin->Release();
    }
    return result;
  }
  HRESULT Prepare(uint32_t rate, uint32_t channels) override {
    if (!rate || !channels) return E_INVALIDARG;
    Guard guard(section_);
    for (IQzAudioFilter* filter : filters_) {
      AudioPlugIn* plugin = nullptr;
      if (FAILED(filter->QueryInterface(kIidOwnPlugIn, reinterpret_cast<void**>(&plugin))) || !plugin) continue;
      plugin->Prepare(rate, channels);
      plugin->Release();
    }
    return S_OK;
  }

 private:
  // Holds a critical section for a scope, so the early returns above cannot leave it locked.
  struct Guard {
    explicit Guard(CRITICAL_SECTION& s) : s_(s) { EnterCriticalSection(&s_); }
    ~Guard() { LeaveCriticalSection(&s_); }
    CRITICAL_SECTION& s_;
  };
  ~AudioGraph() override {
    for (auto* filter : filters_) filter->Release();
    DeleteCriticalSection(&section_);
  }

  CRITICAL_SECTION section_;
  std::vector<IQzAudioFilter*> filters_;
  DWORD options_ = 0;
  DWORD maxFilters_ = 0;
  DWORD enabled_ = 1;
  bool initialised_ = false;
  bool built_ = false;
  int32_t builds_ = 0;
};

class MixerTrackGraph;

// A small handle on the switch word inside a MixerTrackGraph. It holds no reference to the graph,
// so the graph must outlive it. All handles from one graph act on the same word.
class MixerTrackProcessor final : public CQzMixerTrackProcessor {
 public:
  explicit MixerTrackProcessor(volatile LONG* switchWord) : switch_(switchWord) {}
  HRESULT SetSwitch(DWORD value) override {
    // Only 0 and 1 are accepted; a refused value leaves the switch as it was.
    if (value > 1) return E_INVALIDARG;
    InterlockedExchange(switch_, LONG(value));
    return S_OK;
  }
  // Exchanging zero for zero never changes the word; it serves as an atomic read.
  DWORD GetSwitch() override { return DWORD(InterlockedCompareExchange(switch_, 0, 0)); }
  DWORD IsInline() override { return 0; }
  ULONG Release() override {
    delete this;
    return 0;
  }

 private:
  volatile LONG* switch_;
};

// Ties one audio graph to a mixer track. Init and Stop govern what GetState reports, while
// Prepare, Start, Halt and Unprepare form a separate playing cycle in which each start and each
// effective halt is told to the state callback.
class MixerTrackGraph final : public CQzMixerTrackGraph, private QzRefCounted {
 public:
  ULONG AddRef() override { return Add(); }
  ULONG Release() override { return Drop(); }
  HRESULT Init(const WAVEFORMATEX* format, uint64_t blockValue, DWORD, DWORD) override {
    if (!format) return E_POINTER;
    if (!format->nChannels || !format->nSamplesPerSec) return E_INVALIDARG;
    format_ = *format;
    // Only the fixed part of the format is copied, so the size of the extra bytes is cleared to
    // keep the copy consistent. Prepare does the same.
    format_.cbSize = 0;
    blockValue_ = blockValue;
    initialised_ = true;
    running_ = true;
    return S_OK;
  }
  HRESULT SetCallback(QzMixerTrackGraphCallback callback, void* context) override {
    callback_ = callback;
    callbackContext_ = context;
    return S_OK;
  }
  HRESULT SetEngineCallback(QzMixerTrackGraphCallback callback, void* context) override {
    engineCallback_ = callback;
    engineContext_ = context;
    return S_OK;
  }
  HRESULT Stop() override {
    running_ = false;
    return S_OK;
  }
  HRESULT SetGraph(CQzAudioGraph* graph) override {
    // The new graph is referenced before the old one is released, so setting the graph already
    // held cannot destroy it. Null detaches the graph.
    if (graph) graph->AddRef();
    if (graph_) graph_->Release();
    graph_ = graph;
    return S_OK;
  }
  HRESULT GetGraph(CQzAudioGraph** graph) override {
    if (!graph) return E_POINTER;
    *graph = graph_;
    if (!graph_) return E_FAIL;
    graph_->AddRef();
    return S_OK;
  }
  int GetPluginCount() override { return graph_ ? graph_->Count() : 0; }
  // S_OK needs all three: initialised, not stopped since, and a graph attached.
  HRESULT GetState() override { return initialised_ && running_ && graph_ ? S_OK : S_FALSE; }
  // Counts the filters that are neither position filters nor bypassed. It walks an enumerator's
  // copy, so the graph is not locked while the filters are asked.
  DWORD GetArmedFxState() override {
    if (!graph_) return 0;
    CQzAudioFilterEnum* walk = nullptr;
    if (FAILED(graph_->EnumFilters(&walk))) return 0;
    DWORD active = 0;
    IQzAudioFilter* filter = nullptr;
    while (walk->Next(1, &filter, nullptr) == S_OK) {
      if (!filter->IsPositionFilter() && !filter->GetBypass()) ++active;
      filter->Release();
    }
    walk->Release();
    return active;
  }
  HRESULT Commit() override {
    if (!graph_) return S_FALSE;
    HRESULT hr = graph_->Commit();
    // The engine is told only after the graph has accepted the commit; without a graph nothing is
    // called and S_FALSE is returned.
    if (SUCCEEDED(hr) && engineCallback_) engineCallback_(engineContext_, graph_, -1);
    return hr;
  }
  BOOL IsInitialised() override { return initialised_ ? TRUE : FALSE; }
  HRESULT Prepare(const WAVEFORMATEX* format, int64_t blockTime, DWORD, void*) override {
    if (!format) return E_POINTER;
    if (!format->nChannels || !format->nSamplesPerSec || blockTime <= 0) return E_INVALIDARG;
    // A running track is halted before its format changes, so the state callback hears of the stop
    // before the new format is in place. Bad arguments were refused above and do not interrupt
    // playing.
    if (started_) Halt();
    playFormat_ = *format;
    playFormat_.cbSize = 0;
    blockTime_ = blockTime;
    prepared_ = true;
    return S_OK;
  }
  HRESULT SetStateCallback(QzMixerTrackGraphStateCallback callback, void* context) override {
    stateCallback_ = callback;
    stateContext_ = context;
    return S_OK;
  }
  HRESULT GetProcessor(CQzMixerTrackProcessor** processor) override {
    if (!processor) return E_POINTER;
    *processor = nullptr;
    // A processor is given out only between Prepare and Unprepare.
    if (!prepared_) return E_UNEXPECTED;
    *processor = new (std::nothrow) MixerTrackProcessor(&processorSwitch_);
    return *processor ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT Start(DWORD) override {
    if (!prepared_) return E_UNEXPECTED;
    // Set before TellState, which reads it to build the flags. Starting a started track tells the
    // state again.
    started_ = true;
    TellState();
    return S_OK;
  }
  void Halt() override {
    // Makes repeated halts silent: the callback hears of one stop for each run.
    if (!started_) return;
    started_ = false;
    TellState();
  }
  HRESULT Unprepare() override {
    // Halting first keeps the rule that a started track is also prepared.
    if (started_) Halt();
    prepared_ = false;
    return S_OK;
  }
  BOOL IsPrepared() override { return prepared_ ? TRUE : FALSE; }
  BOOL IsStarted() override { return started_ ? TRUE : FALSE; }
  int64_t GetBlockTime() override { return blockTime_; }

 private:
  ~MixerTrackGraph() override {
    if (graph_) graph_->Release();
  }
  void TellState() {
    if (!stateCallback_) return;
    uint32_t flags = started_ ? QZMIXERGRAPH_STATE_RUNNING : 0;
    // The active flag needs a running track with at least one filter that would count in
    // GetArmedFxState. A running track whose filters are all bypassed reports only the running
    // flag, and a halted one reports 0.
    if (started_ && GetArmedFxState() > 0) flags |= QZMIXERGRAPH_STATE_ACTIVE;
    stateCallback_(this, QZMIXERGRAPH_MSG_STATE, stateContext_, flags);
  }

  CQzAudioGraph* graph_ = nullptr;
  WAVEFORMATEX format_{};
  uint64_t blockValue_ = 0;
  bool initialised_ = false;
  bool running_ = false;
  QzMixerTrackGraphCallback callback_ = nullptr;
  void* callbackContext_ = nullptr;
  QzMixerTrackGraphCallback engineCallback_ = nullptr;
  void* engineContext_ = nullptr;
  // Playing.
  WAVEFORMATEX playFormat_{};
  int64_t blockTime_ = 0;
  bool prepared_ = false;
  bool started_ = false;
  // On from the start, and kept here rather than in the processor, so the setting survives when
  // one processor is released and another made.
  volatile LONG processorSwitch_ = 1;
  QzMixerTrackGraphStateCallback stateCallback_ = nullptr;
  void* stateContext_ = nullptr;
};

}  // namespace

HRESULT QzMixer_CreateTrackGraph2(CQzMixerTrackGraph** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) MixerTrackGraph();
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT QzAudio_CreateGraphObject(CQzAudioGraph** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) AudioGraph();
  return *out ? S_OK : E_OUTOFMEMORY;
}

namespace {

// Adds a class or overwrites the existing one with the same id. When params is given it must hold
// paramCount entries.
HRESULT RegisterNode(const CLSID& id, const wchar_t* name, int paramCount, BOOL positionFilter,
                     QzAudioProcessRoutine process, const QZPLUGINPARAM* params, QzAudioProcessorFactory factory) {
  if (paramCount < 0 || paramCount > QZAUDIOFX_MAX_PARAMS) return E_INVALIDARG;
  AcquireSRWLockExclusive(&g_tree.lock);
  HRESULT hr = S_OK;
  // An existing node is refilled in place, so pointers to it stay valid and its position in the
  // table does not change.
  QZPLUGINNODE* node = FindNodeLocked(id);
  if (!node) {
    node = new (std::nothrow) QZPLUGINNODE{};
    if (node) {
      try {
        g_tree.nodes.push_back(node);
      } catch (const std::bad_alloc&) {
        // The node is not in the table yet at this point, so it is freed here or would be lost.
        delete node;
        node = nullptr;
      }
    }
    if (!node) hr = E_OUTOFMEMORY;
  }
  if (node) {
    node->id = id;
    lstrcpynW(node->name, name ? name : L"", 128);
    node->paramCount = paramCount;
    node->process = process;
    node->positionFilter = positionFilter ? 1 : 0;
    // Registering again also resets the latency and the capabilities, so QzPlugIn_SetClassLatency
    // and QzPlugIn_UpdateFlags have to come after it.
    node->latency = 0;
    node->capabilities = paramCount > 0 && !positionFilter ? uint32_t(QZPLUGIN_CAP_AUTOMATABLE) : 0u;
    node->makeProcessor = factory;
    node->paramsDescribed = params ? 1 : 0;
    // Clears descriptions left from an earlier registration with more parameters.
    std::memset(node->params, 0, sizeof node->params);
    if (params) std::memcpy(node->params, params, sizeof(QZPLUGINPARAM) * size_t(paramCount));
  }
  ReleaseSRWLockExclusive(&g_tree.lock);
  return hr;
}

}  // namespace

HRESULT QzPlugIn_RegisterClass(const CLSID& id, const wchar_t* name, int paramCount, BOOL positionFilter,
                               QzAudioProcessRoutine process) {
  return RegisterNode(id, name, paramCount, positionFilter, process, nullptr, nullptr);
}

HRESULT QzPlugIn_RegisterProcessorClass(const CLSID& id, const wchar_t* name, int paramCount,
                                        const QZPLUGINPARAM* params, QzAudioProcessorFactory factory) {
  if (!factory) return E_POINTER;
  return RegisterNode(id, name, paramCount, FALSE, nullptr, params, factory);
}

// Instances already made keep working, since they copied what they needed. Node pointers obtained
// earlier for this class must no longer be used. S_FALSE means the class was not registered.
HRESULT QzPlugIn_UnregisterClass(const CLSID& id) {
  AcquireSRWLockExclusive(&g_tree.lock);
  HRESULT hr = S_FALSE;
  for (size_t i = 0; i < g_tree.nodes.size(); ++i) {
    if (!IsEqualCLSID(g_tree.nodes[i]->id, id)) continue;
    delete g_tree.nodes[i];
    g_tree.nodes.erase(g_tree.nodes.begin() + i);
    hr = S_OK;
    break;
  }
  ReleaseSRWLockExclusive(&g_tree.lock);
  return hr;
}

HRESULT QzPlugIn_SetClassLatency(const CLSID& id, uint32_t frames) {
  AcquireSRWLockExclusive(&g_tree.lock);
  QZPLUGINNODE* node = FindNodeLocked(id);
  // Read when an instance is made, so only instances created after this call get the new value.
  if (node) node->latency = frames;
  ReleaseSRWLockExclusive(&g_tree.lock);
  return node ? S_OK : E_INVALIDARG;
}

// Gives copies of the nodes, which stay usable whatever happens to the table later. Position
// filters are left out, so the result can be smaller than QzPlugIn_GetNodeCount. If memory runs
// out the list is emptied and 0 is returned, not a partial list.
int QzPlugIn_GetClasses(std::vector<QZPLUGINNODE>* classes) {
  if (!classes) return 0;
  classes->clear();
  AcquireSRWLockShared(&g_tree.lock);
  try {
    for (const QZPLUGINNODE* node : g_tree.nodes)
      if (!node->positionFilter) classes->push_back(*node);
  } catch (const std::bad_alloc&) {
    classes->clear();
  }
  ReleaseSRWLockShared(&g_tree.lock);
  return int(classes->size());
}

int QzPlugIn_GetNodeCount() {
  AcquireSRWLockShared(&g_tree.lock);
  const int count = static_cast<int>(g_tree.nodes.size());
  ReleaseSRWLockShared(&g_tree.lock);
  return count;
}

// An index outside the table gives null. The pointer is valid until the class is unregistered, and
// removing a class shifts the indexes of those behind it.
const QZPLUGINNODE* QzPlugIn_GetNodeAt(int index) {
  AcquireSRWLockShared(&g_tree.lock);
  const QZPLUGINNODE* node =
      index >= 0 && index < static_cast<int>(g_tree.nodes.size()) ? g_tree.nodes[static_cast<size_t>(index)] : nullptr;
  ReleaseSRWLockShared(&g_tree.lock);
  return node;
}

HRESULT QzPlugIn_UpdateFlags(const CLSID& id, uint32_t capabilities) {
  AcquireSRWLockExclusive(&g_tree.lock);
  QZPLUGINNODE* node = FindNodeLocked(id);
  // Replaces the whole set of flags; bits to be kept must be passed in again.
  if (node) node->capabilities = capabilities;
  ReleaseSRWLockExclusive(&g_tree.lock);
  return node ? S_OK : E_INVALIDARG;
}

HRESULT QzPlugIn_Rename(const CLSID& id, const wchar_t* name) {
  // An empty name is refused, so a rename cannot leave a class without one. Instances keep the
  // name they were made with.
  if (!name || !*name) return E_INVALIDARG;
  AcquireSRWLockExclusive(&g_tree.lock);
  QZPLUGINNODE* node = FindNodeLocked(id);
  if (node) lstrcpynW(node->name, name, 128);
  ReleaseSRWLockExclusive(&g_tree.lock);
  return node ? S_OK : E_INVALIDARG;
}

const QZPLUGINNODE* QzPlugIn_FindNode(const CLSID& id) {
  AcquireSRWLockShared(&g_tree.lock);
  const QZPLUGINNODE* node = FindNodeLocked(id);
  ReleaseSRWLockShared(&g_tree.lock);
  return node;
}

HRESULT QzPlugIn_RegisterObjectClass(const CLSID& id, QzPlugInObjectFactory factory) {
  if (!factory) return E_POINTER;
  AcquireSRWLockExclusive(&g_tree.lock);
  // S_OK means newly added, S_FALSE that an existing class had its factory replaced.
  HRESULT hr = S_FALSE;
  bool found = false;
  for (ObjectClass& c : g_objectClasses)
    if (IsEqualCLSID(c.id, id)) {
      c.factory = factory;
      found = true;
    }
  if (!found) {
    try {
      g_objectClasses.push_back(ObjectClass{id, factory});
      hr = S_OK;
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  ReleaseSRWLockExclusive(&g_tree.lock);
  return hr;
}

HRESULT QzPlugIn_SetClassPages(const CLSID& id, const CLSID* pages, int count) {
  // Three cases are told apart: null with count 0 removes the entry and brings back the default
  // page, a non-null pointer with count 0 stores an empty list and so hides all pages, and a
  // positive count stores those pages.
  if (count < 0 || (count && !pages)) return E_INVALIDARG;
  HRESULT hr = S_OK;
  AcquireSRWLockExclusive(&g_tree.lock);
  try {
    auto at = std::find_if(g_classPages.begin(), g_classPages.end(),
                           [&](const ClassPages& c) { return IsEqualCLSID(c.id, id); });
    if (!pages) {
      if (at != g_classPages.end()) g_classPages.erase(at);
    } else {
      // Built before the table is touched, so running out of memory leaves the old pages in place.
      std::vector<CLSID> list(pages, pages + count);
      if (at == g_classPages.end()) g_classPages.push_back(ClassPages{id, std::move(list)});
      else at->pages.swap(list);
    }
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  ReleaseSRWLockExclusive(&g_tree.lock);
  return hr;
}

HRESULT QzPlugIn_CoCreateInstance(const CLSID& id, IUnknown* outer, DWORD /*context*/, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  QzPlugInObjectFactory factory = nullptr;
  AcquireSRWLockShared(&g_tree.lock);
  // Object classes are looked up first and win over a plug-in class with the same id. The factory
  // is copied out and called after the lock is released.
  for (const ObjectClass& c : g_objectClasses)
    if (IsEqualCLSID(c.id, id)) factory = c.factory;
  ReleaseSRWLockShared(&g_tree.lock);
  if (factory) return factory(iid, out);
  IQzAudioFilter* filter = nullptr;
  // Unlike AddByClassId, this path requires a registered class and returns REGDB_E_CLASSNOTREG
  // otherwise. The null name makes the instance take the registered one.
  HRESULT hr = CreatePlugIn(id, nullptr, true, &filter);
  if (FAILED(hr)) return hr;
  hr = filter->QueryInterface(iid, out);
  // On success the caller's reference from QueryInterface keeps the plug-in alive; if the
  // interface was refused, this release frees it.
  filter->Release();
  return hr;
}

LONG QzPlugIn_InstanceCount() { return g_instances; }
