// The VMR-9 display graph and its push source.
#include "preview/previewobject/vmrgraph.h"
#include "kernel/base/qzservice.h"

#include <d3d9.h>
#include <vmr9.h>

#include <algorithm>
#include <new>
#include <cstring>

namespace {

// These names label the filters in the graph and the pin in QueryPinInfo. Pins are picked by
// pointer or by enumeration, so no lookup here depends on the text.
constexpr wchar_t kSourceName[] = L"VMRSourceFilter";
constexpr wchar_t kRendererName[] = L"VMR9";
constexpr wchar_t kPinName[] = L"SourcePin";
// One size serves the allocation, the clearing and the cbFormat given to the renderer. It has to
// cover a whole VIDEOINFOHEADER and stay the same in all three places.
constexpr DWORD kFormatSize = 88;
constexpr LONG kFilterStopped = 0, kFilterPaused = 1, kFilterRunning = 2;

// {51B4ABF3-748F-4E3B-A276-C828330E926A}
const CLSID kClsidVmr9 = {0x51B4ABF3, 0x748F, 0x4E3B, {0xA2, 0x76, 0xC8, 0x28, 0x33, 0x0E, 0x92, 0x6A}};
// {E436EBB3-524F-11CE-9F53-0020AF0BA770}
const CLSID kClsidFilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

HRESULT CreateVmr9(IBaseFilter** renderer) {
  return CoCreateInstance(kClsidVmr9, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(renderer));
}
// Build looks at this slot once, when it makes the renderer, so a factory installed later has no
// effect on a graph that is already built.
QzService<IVmrRendererFactory> g_factory;  // none: the Video Mixing Renderer 9

// Nulling the pointer lets DisconnectPin and Teardown run more than once over the same fields, as
// they do after a failed connection or build.
template <class T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

void VMRGraph_InstallRendererFactory(IVmrRendererFactory* factory) { g_factory.Install(factory); }

// One object: the filter (IBaseFilter) and its output pin (IPin).
class VMRSourceFilter final : public IBaseFilter, public IPin {
 public:
  VMRSourceFilter() { InitializeCriticalSection(&lock_); }
  // Runs when the last reference goes. The lock is deleted last, and DisconnectPin does not take
  // it, because by then no holder is left to compete with.
  ~VMRSourceFilter() {
    DisconnectPin();
    SafeRelease(clock_);
    if (format_) CoTaskMemFree(format_);
    DeleteCriticalSection(&lock_);
  }

  // IUnknown (shared by both faces).
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // IUnknown is answered through the IBaseFilter face, also when asked through the pin. COM
    // needs one identity pointer for the object, and a bare cast to IUnknown would be ambiguous
    // with two bases.
    if (iid == IID_IUnknown || iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist)
      *out = static_cast<IBaseFilter*>(this);
    else if (iid == IID_IPin)
      *out = static_cast<IPin*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because refs_ no longer exists after delete this.
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return n;
  }

  // IPersist, IMediaFilter, IBaseFilter.
  STDMETHODIMP GetClassID(CLSID* id) override {
    if (!id) return E_POINTER;
    *id = GUID_NULL;
    return S_OK;
  }
  STDMETHODIMP Stop() override {
    InterlockedExchange(&state_, kFilterStopped);
    return S_OK;
  }
  STDMETHODIMP Pause() override {
    // From stopped the picture turns black; the black frame is pushed once the graph runs
    // (a paused renderer holds the streaming call until then).
    if (InterlockedExchange(&state_, kFilterPaused) == kFilterStopped) blackPending_ = 1;
    return S_OK;
  }
  // The start time is dropped because samples leave Push without time stamps, so nothing has to be
  // scheduled against the clock.
  STDMETHODIMP Run(REFERENCE_TIME) override {
    InterlockedExchange(&state_, kFilterRunning);
    return S_OK;
  }
  // The timeout is ignored: Stop, Pause and Run change the state at once, so there is no
  // transition to wait for.
  STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override {
    if (!state) return E_POINTER;
    *state = static_cast<FILTER_STATE>(state_);
    return S_OK;
  }
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override {
    // The new clock is referenced before the old one is released, so setting the same clock again
    // cannot destroy it in between.
    if (clock) clock->AddRef();
    SafeRelease(clock_);
    clock_ = clock;
    return S_OK;
  }
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override {
    if (!clock) return E_POINTER;
    *clock = clock_;
    if (clock_) clock_->AddRef();
    return S_OK;
  }
  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  STDMETHODIMP FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override {
    if (!info) return E_POINTER;
    wcsncpy(info->achName, kSourceName, MAX_FILTER_NAME - 1);
    info->pGraph = graph_;
    if (graph_) graph_->AddRef();
    return S_OK;
  }
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR) override {
    graph_ = graph;  // no reference: the graph holds us
    return S_OK;
  }
  STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

  // IPin.
  STDMETHODIMP Connect(IPin* receive, const AM_MEDIA_TYPE*) override {
    if (!receive) return E_POINTER;
    EnterCriticalSection(&lock_);
    HRESULT hr = S_OK;
    if (connected_) hr = VFW_E_ALREADY_CONNECTED;
    if (SUCCEEDED(hr)) {
      connected_ = receive;
      connected_->AddRef();
      hr = receive->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input_));
    }
    if (SUCCEEDED(hr) && renderer_) {
      IBaseFilter* filter = renderer_;
      // A renderer without this interface still connects: windowless_ stays null and Push skips
      // the positioning.
      if (SUCCEEDED(filter->QueryInterface(IID_IVMRWindowlessControl9, reinterpret_cast<void**>(&windowless_)))) {
        // With this mode the renderer stretches the picture over the whole destination rectangle,
        // so the rectangle itself has to carry the wanted shape.
        windowless_->SetAspectRatioMode(VMR9ARMode_None);
        // The clipping window is handed over only while connecting. This is why
        // VMRGraph::SetWindow disconnects and reconnects a running graph.
        if (window_) windowless_->SetVideoClippingWindow(window_);
      }
    }
    if (SUCCEEDED(hr)) hr = Negotiate();
    // A half-made connection is undone, but a refused second Connect must leave the existing one
    // alone, hence the exception.
    if (FAILED(hr) && hr != VFW_E_ALREADY_CONNECTED) DisconnectPin();
    LeaveCriticalSection(&lock_);
    return hr;
  }
  STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP Disconnect() override {
    EnterCriticalSection(&lock_);
    const bool was = connected_ != nullptr;
    DisconnectPin();
    LeaveCriticalSection(&lock_);
    return was ? S_OK : S_FALSE;
  }
  STDMETHODIMP ConnectedTo(IPin** pin) override {
    if (!pin) return E_POINTER;
    *pin = connected_;
    if (!connected_) return VFW_E_NOT_CONNECTED;
    connected_->AddRef();
    return S_OK;
  }
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override {
    if (!info) return E_POINTER;
    // The caller receives a counted filter pointer and has to release it, so the reference is
    // added here.
    info->pFilter = static_cast<IBaseFilter*>(this);
    AddRef();
    info->dir = PINDIR_OUTPUT;
    wcsncpy(info->achName, kPinName, MAX_PIN_NAME - 1);
    return S_OK;
  }
  STDMETHODIMP QueryDirection(PIN_DIRECTION* dir) override {
    if (!dir) return E_POINTER;
    *dir = PINDIR_OUTPUT;
    return S_OK;
  }
  STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
  // Accepts a 32-bit uncompressed surface of the same height, in either row direction, that may be
  // wider than the picture. For a picture 100 wide and a surface 128 wide, the stride becomes 128
  // * 4 = 512 bytes, and Push then pads each row to it.
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override {
    if (!type || type->formattype != FORMAT_VideoInfo || !type->pbFormat || type->cbFormat < sizeof(VIDEOINFOHEADER))
      return S_FALSE;
    const BITMAPINFOHEADER& h = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
    if (h.biBitCount != 32 || h.biCompression != BI_RGB) return S_FALSE;
    if (std::abs(h.biHeight) != height_ || h.biWidth < width_) return S_FALSE;
    stride_ = h.biWidth * 4;
    return S_OK;
  }
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return S_OK; }
  STDMETHODIMP EndOfStream() override { return S_OK; }
  STDMETHODIMP BeginFlush() override { return S_OK; }
  STDMETHODIMP EndFlush() override { return S_OK; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

  // Rebuilds the format block from scratch and resets the stride to packed rows, dropping one that
  // QueryAccept took before. An unconnected pin just keeps the format for the next Connect; a
  // connected one negotiates at once.
  HRESULT SetFormat(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return E_UNEXPECTED;
    EnterCriticalSection(&lock_);
    HRESULT hr = S_OK;
    if (!format_) format_ = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(kFormatSize));
    if (!format_) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
      std::memset(format_, 0, kFormatSize);
      format_->AvgTimePerFrame = 1;
      BITMAPINFOHEADER& h = format_->bmiHeader;
      h.biSize = sizeof(BITMAPINFOHEADER);
      h.biWidth = width;
      h.biHeight = height;
      h.biPlanes = 1;
      h.biBitCount = 32;
      h.biCompression = BI_RGB;
      // Four bytes a pixel with no row padding: 720 x 576 gives 1,658,880 bytes.
      h.biSizeImage = static_cast<DWORD>(width) * height * 4;
      width_ = width;
      height_ = height;
      stride_ = width * 4;
      // An empty source rectangle differs from any real picture, so the next Push sends the video
      // position again.
      source_ = RECT{};
      if (connected_) hr = Negotiate();
    }
    LeaveCriticalSection(&lock_);
    return hr;
  }

  // Fills one sample and gives it to the renderer, holding the lock throughout, so format, window
  // and connection changes wait until Receive returns. Later steps test for S_OK exactly, because
  // S_FALSE, the answer to a picture of another size, must also skip them.
  HRESULT Push(const BITMAPINFOHEADER* header, const BYTE* pixels, int32_t stride) {
    EnterCriticalSection(&lock_);
    HRESULT hr = connected_ && input_ && allocator_ ? S_OK : E_UNEXPECTED;
    if (SUCCEEDED(hr) && header && (header->biWidth != width_ || std::abs(header->biHeight) != height_)) hr = S_FALSE;
    IMediaSample* sample = nullptr;
    if (hr == S_OK) hr = allocator_->GetBuffer(&sample, nullptr, nullptr, 0);
    BYTE* data = nullptr;
    // The size check uses the current stride, not the picture width, because a padded surface
    // needs more room: 512 bytes by 50 rows is 25,600, where packed rows of 100 pixels take
    // 20,000.
    if (hr == S_OK && (FAILED(sample->GetPointer(&data)) || sample->GetSize() < stride_ * height_)) hr = E_UNEXPECTED;
    if (hr == S_OK) {
      sample->SetSyncPoint(TRUE);
      if (header && pixels) {
        // The source rectangle is the picture without the row padding, so the padding is not
        // drawn.
        const RECT picture{0, 0, header->biWidth, std::abs(header->biHeight)};
        if (!EqualRect(&picture, &source_)) {
          source_ = picture;
          rectsChanged_ = true;
        }
        // A stride of 0 means packed rows. When it equals the destination stride, the whole
        // picture goes in one copy.
        const int32_t from = stride ? stride : header->biWidth * 4;
        if (from == stride_) {
          std::memcpy(data, pixels, static_cast<size_t>(stride_) * height_);
        } else {
          // Copies the shorter of the two rows, so neither side is overrun: 400 source bytes into
          // a 512-byte row copy 400. A negative stride steps back through memory from pixels,
          // which must then point at the first row to copy.
          const int32_t n = std::min(std::abs(from), stride_);
          for (int32_t y = 0; y < height_; ++y) std::memcpy(data + y * stride_, pixels + y * from, n);
        }
      } else {
        // Without a header or pixels the sample is a black frame: zero bytes over the full stride,
        // marked as a break in the stream.
        sample->SetDiscontinuity(TRUE);
        const RECT all{0, 0, width_, height_};
        if (!EqualRect(&all, &source_)) {
          source_ = all;
          rectsChanged_ = true;
        }
        std::memset(data, 0, static_cast<size_t>(stride_) * height_);
      }
      sample->SetActualDataLength(stride_ * height_);
      // The position is sent only after a rectangle changed, and just before the frame that needs
      // it. Without a windowless control the flag stays set.
      if (rectsChanged_ && windowless_) {
        windowless_->SetVideoPosition(&source_, &destination_);
        rectsChanged_ = false;
      }
      hr = input_->Receive(sample);
      if (SUCCEEDED(hr)) InterlockedIncrement(&delivered_);
    }
    // Releasing the sample gives the buffer back on failure paths too. The allocator is asked for
    // a single buffer, so a sample kept here would starve the next GetBuffer.
    if (sample) sample->Release();
    LeaveCriticalSection(&lock_);
    return hr;
  }

  // Stores the window for the next Connect and the rectangle for the next Push; neither reaches
  // the renderer from here.
  void SetWindow(HWND window, const RECT& destination) {
    EnterCriticalSection(&lock_);
    window_ = window;
    if (!EqualRect(&destination, &destination_)) rectsChanged_ = true;
    destination_ = destination;
    LeaveCriticalSection(&lock_);
  }
  void SetDestination(const RECT& destination) {
    EnterCriticalSection(&lock_);
    if (!EqualRect(&destination, &destination_)) rectsChanged_ = true;
    destination_ = destination;
    LeaveCriticalSection(&lock_);
  }
  // Borrowed without a reference: VMRGraph owns the renderer. It has to be set before the pins
  // connect, since Connect looks for the windowless control on it.
  void SetRenderer(IBaseFilter* renderer) { renderer_ = renderer; }
  // Reads and clears the request in one step, so one pause gives at most one black frame.
  bool TakeBlackPending() { return InterlockedExchange(&blackPending_, 0) != 0; }
  LONG Delivered() const { return delivered_; }
  int32_t Stride() const { return stride_; }

 private:
  // Expects connected_ and input_ to be set, and its callers hold the lock. The order matters: the
  // renderer accepts the type, an allocator is found, sized and committed, and then the renderer
  // is told which one is used.
  HRESULT Negotiate() {
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_RGB32;
    type.bFixedSizeSamples = TRUE;
    type.bTemporalCompression = FALSE;
    type.lSampleSize = static_cast<ULONG>(width_) * height_ * 4;
    type.formattype = FORMAT_VideoInfo;
    type.cbFormat = kFormatSize;
    type.pbFormat = reinterpret_cast<BYTE*>(format_);
    if (!format_) return E_UNEXPECTED;
    HRESULT hr = connected_->ReceiveConnection(static_cast<IPin*>(this), &type);
    if (FAILED(hr)) return hr;
    // An allocator left from an earlier negotiation is used again; DisconnectPin is what drops it.
    if (!allocator_ && FAILED(input_->GetAllocator(&allocator_))) {
      // An input pin without its own allocator takes ours (the system's memory allocator).
      allocator_ = nullptr;
      hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                            reinterpret_cast<void**>(&allocator_));
    }
    if (FAILED(hr)) return hr;
    ALLOCATOR_PROPERTIES want{1, width_ * height_ * 4, 1, 0}, got{};
    hr = allocator_->SetProperties(&want, &got);
    if (SUCCEEDED(hr)) hr = allocator_->Commit();
    if (SUCCEEDED(hr)) hr = input_->NotifyAllocator(allocator_, FALSE);
    return hr;
  }
  // Decommit comes before the release so that the allocator stops handing out buffers. The format,
  // window and borrowed renderer stay, which lets the same pin connect again.
  void DisconnectPin() {
    if (allocator_) allocator_->Decommit();
    SafeRelease(allocator_);
    SafeRelease(input_);
    SafeRelease(windowless_);
    SafeRelease(connected_);
  }

  // Starts at 1 for the creator, who gives that reference back through VMRSource_Release.
  LONG refs_ = 1;
  IFilterGraph* graph_ = nullptr;
  IReferenceClock* clock_ = nullptr;
  volatile LONG state_ = kFilterStopped;
  volatile LONG blackPending_ = 0;
  // This pointer, input_, allocator_ and windowless_ hold references taken during a connection,
  // and DisconnectPin clears them together.
  IPin* connected_ = nullptr;
  IMemInputPin* input_ = nullptr;
  IMemAllocator* allocator_ = nullptr;
  IBaseFilter* renderer_ = nullptr;
  IVMRWindowlessControl9* windowless_ = nullptr;
  int32_t width_ = 0, height_ = 0, stride_ = 0;
  bool rectsChanged_ = false;
  CRITICAL_SECTION lock_;
  HWND window_ = nullptr;
  VIDEOINFOHEADER* format_ = nullptr;
  // The first is the part of the picture to show, the second the place in the window. A change to
  // either sets rectsChanged_.
  RECT source_{}, destination_{};
  volatile LONG delivered_ = 0;
};

// The enumerator of the one pin.
class VMRSourcePinEnum final : public IEnumPins {
 public:
  explicit VMRSourcePinEnum(VMRSourceFilter* filter, ULONG position = 0) : filter_(filter), position_(position) {
    // The enumerator keeps the filter alive, so it can outlive the caller's own reference.
    static_cast<IBaseFilter*>(filter_)->AddRef();
  }
  ~VMRSourcePinEnum() { static_cast<IBaseFilter*>(filter_)->Release(); }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IEnumPins) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IEnumPins*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return n;
  }
  // There is one pin to give. Asking for 3 from the start yields 1 and S_FALSE, and the next call
  // yields 0.
  STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override {
    if (!pins) return E_POINTER;
    if (count >= 1 && position_ == 0) {
      pins[0] = static_cast<IPin*>(filter_);
      pins[0]->AddRef();
      position_ = 1;
      if (fetched) *fetched = 1;
      return count == 1 ? S_OK : S_FALSE;
    }
    if (fetched) *fetched = 0;
    return S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    position_ += count;
    return position_ > 1 ? S_FALSE : S_OK;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumPins** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) VMRSourcePinEnum(filter_, 0);
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  LONG refs_ = 1;
  VMRSourceFilter* filter_;
  ULONG position_;
};

// Defined down here because it needs the complete enumerator class.
STDMETHODIMP VMRSourceFilter::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  *pins = new (std::nothrow) VMRSourcePinEnum(this);
  return *pins ? S_OK : E_OUTOFMEMORY;
}

HRESULT VMRSource_Create(VMRSourceFilter** source) {
  if (!source) return E_POINTER;
  *source = new (std::nothrow) VMRSourceFilter();
  return *source ? S_OK : E_OUTOFMEMORY;
}
// This and the next three helpers need a non-null source; only VMRSource_Release accepts null.
HRESULT VMRSource_SetFormat(VMRSourceFilter* s, int32_t width, int32_t height) { return s->SetFormat(width, height); }
IBaseFilter* VMRSource_Filter(VMRSourceFilter* s) { return static_cast<IBaseFilter*>(s); }
IPin* VMRSource_Pin(VMRSourceFilter* s) { return static_cast<IPin*>(s); }
int32_t VMRSource_Stride(VMRSourceFilter* s) { return s->Stride(); }
void VMRSource_Release(VMRSourceFilter* s) {
  if (s) static_cast<IBaseFilter*>(s)->Release();
}

VMRGraph::~VMRGraph() { Teardown(E_FAIL); }

// Runs once per object. A second call returns the first result even for another window, and
// Teardown does not reset attempted_, so a torn-down graph is not built again. Pins are left
// unconnected until Run.
HRESULT VMRGraph::Build(HWND window) {
  if (attempted_) return status_;  // built, or the kept failure
  attempted_ = true;
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  window_ = window;
  RECT client{};
  if (window) GetClientRect(window, &client);
  HRESULT hr = VMRSource_Create(&source_);
  if (SUCCEEDED(hr)) {
    source_->SetWindow(window, client);
    // A null window or an empty client area gives 0, which the source's SetFormat refuses, so the
    // starting picture is at least 1 x 1.
    hr = source_->SetFormat(std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
  }
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(kClsidFilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          reinterpret_cast<void**>(&graph_));
  if (SUCCEEDED(hr)) hr = graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_));
  if (SUCCEEDED(hr)) hr = g_factory ? g_factory->Create(&renderer_) : CreateVmr9(&renderer_);
  if (SUCCEEDED(hr)) {
    IVMRFilterConfig9* config = nullptr;
    // Windowless mode has to be chosen before the renderer's pin connects. A renderer without this
    // interface is used as it is.
    if (SUCCEEDED(renderer_->QueryInterface(IID_IVMRFilterConfig9, reinterpret_cast<void**>(&config)))) {
      hr = config->SetRenderingMode(VMR9Mode_Windowless);
      if (SUCCEEDED(hr)) hr = config->SetRenderingPrefs(RenderPrefs9_DoNotRenderBorder);
      config->Release();
    }
  }
  if (SUCCEEDED(hr)) {
    IEnumPins* pins = nullptr;
    hr = renderer_->EnumPins(&pins);
    if (SUCCEEDED(hr)) {
      ULONG n = 0;
      // The first pin is taken as the input, and its reference is kept for Run and Teardown.
      hr = pins->Next(1, &rendererPin_, &n) == S_OK && rendererPin_ ? S_OK : E_FAIL;
      pins->Release();
    }
  }
  if (SUCCEEDED(hr)) hr = graph_->AddFilter(VMRSource_Filter(source_), kSourceName);
  if (SUCCEEDED(hr)) hr = graph_->AddFilter(renderer_, kRendererName);
  if (SUCCEEDED(hr)) source_->SetRenderer(renderer_);
  if (FAILED(hr)) {
    Teardown(hr);
    return hr;
  }
  status_ = S_OK;
  return S_OK;
}

HRESULT VMRGraph::SetFormat(int32_t width, int32_t height) {
  if (FAILED(status_)) return status_;
  const bool wasRunning = !stopped_;
  if (wasRunning) {
    control_->Stop();
    stopped_ = true;
  }
  HRESULT hr = source_->SetFormat(width, height);
  if (SUCCEEDED(hr) && wasRunning) hr = Run();
  return hr;
}

// Connects the two pins, which calls the source's Connect, then starts the graph. A failure here
// is undone and returned but not stored in status_, so Run can be tried again.
HRESULT VMRGraph::Run() {
  if (FAILED(status_)) return status_;
  if (!stopped_) return S_OK;
  HRESULT hr = graph_->ConnectDirect(VMRSource_Pin(source_), rendererPin_, nullptr);
  if (SUCCEEDED(hr)) hr = control_->Run();
  if (FAILED(hr)) {
    control_->Stop();
    graph_->Disconnect(VMRSource_Pin(source_));
    graph_->Disconnect(rendererPin_);
    return hr;
  }
  stopped_ = false;
  // Starting a stopped graph passes through Pause, which asked for the black frame. It is pushed
  // only now because Receive could block in a renderer that is still paused. Its result does not
  // affect Run.
  if (source_->TakeBlackPending()) source_->Push(nullptr, nullptr, 0);
  return S_OK;
}

HRESULT VMRGraph::Present(const BITMAPINFOHEADER* header, const BYTE* pixels, int32_t stride) {
  if (FAILED(status_)) return status_;
  if (stopped_) return S_FALSE;
  return source_->Push(header, pixels, stride);
}

// The rectangle is only stored; the picture moves when the next frame is pushed.
HRESULT VMRGraph::SetOutputRect(const RECT& rect) {
  if (FAILED(status_)) return status_;
  source_->SetDestination(rect);
  return S_OK;
}

HRESULT VMRGraph::SetWindow(HWND window) {
  if (FAILED(status_)) return status_;
  if (window == window_) return S_OK;
  window_ = window;
  RECT client{};
  if (window) GetClientRect(window, &client);
  source_->SetWindow(window, client);
  // A stopped graph needs no restart, because the next connection picks up the stored window.
  if (stopped_) return S_OK;
  control_->Stop();
  graph_->Disconnect(VMRSource_Pin(source_));
  graph_->Disconnect(rendererPin_);
  stopped_ = true;
  return Run();
}

LONG VMRGraph::Delivered() const { return source_ ? source_->Delivered() : 0; }

// Also serves a half-finished build, so each step checks its pointers. Streaming stops before the
// pins are disconnected, the filters then leave the graph, and the graph is released last. The
// given status becomes the answer of later operations.
void VMRGraph::Teardown(HRESULT status) {
  if (control_) control_->Stop();
  if (graph_ && source_) graph_->Disconnect(VMRSource_Pin(source_));
  if (graph_ && rendererPin_) graph_->Disconnect(rendererPin_);
  if (graph_ && source_) graph_->RemoveFilter(VMRSource_Filter(source_));
  if (graph_ && renderer_) graph_->RemoveFilter(renderer_);
  SafeRelease(rendererPin_);
  SafeRelease(renderer_);
  if (source_) VMRSource_Release(source_);
  source_ = nullptr;
  SafeRelease(control_);
  SafeRelease(graph_);
  stopped_ = true;
  status_ = status;
}
