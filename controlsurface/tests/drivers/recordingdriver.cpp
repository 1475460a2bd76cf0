// The recording driver of the tests: a control-surface driver DLL that loads
// on its own (a view driver). Quiet unless TAVRO_SURFACE_LOG names a file
// base: then it appends every message it takes, as its 80 bytes, to
// "<base>.msg", and writes a text line for each to "<base>.txt". With
// TAVRO_SURFACE_WRITE_VOLUME set to a fader position it moves the first audio
// track's volume there from a thread of its own, in ten steps that end on
// that position, once it first sees the track (with TAVRO_SURFACE_WRITE_TARGET
// "bus", the first bus's volume instead); and after every change of a
// channel's volume it reads the channel back and writes
// "volume <handle> <position> <text>". With TAVRO_SURFACE_RUN naming named
// functions ("Mixer.Surround;Transport.Play") it runs them in order from a
// thread of its own once it first sees the track, writing "ran <name> <result>"
// for each, and on every display refresh writes the transport state it reads
// through the host services ("state <bits>"); a name "Track#<n>" runs row n of
// the track rows' group (13) with a block naming the first audio track, and
// "Status#<text>" the status text row of the channel menus' group (14) with
// the text as its block, and "Menu#<n>" row n of that group with a menu block
// naming the first audio track at the screen point (300, 300) ("BusMenu#<n>":
// naming the first bus); with TAVRO_SURFACE_MENU_WINDOW set that block names
// a console window of the driver's own, which writes "strip <choice>
// <channel>" for each choice the program leaves to it (message 1934), heard
// for up to 30 s after the last function. With TAVRO_SURFACE_PAGES set to
// a number it offers that many property pages (page 0 its configuration,
// the others control views), each a 200 x 100 page painted in kPageColour,
// untitled unless TAVRO_SURFACE_PAGE_TITLE gives the views' title. With TAVRO_SURFACE_LIST_CHANNELS set it walks every channel
// once it first sees the track, writing "channel <class> <number> <name>"
// for each and then "channels end" (TAVRO_SURFACE_LIST_FILTER, a number as
// C writes one, names the filter word; every channel without it). With
// TAVRO_SURFACE_READ_SETUP set it
// reads the audio setup and the video output's state through the host
// services after every message and time it takes and writes "setup <master bits>
// <outputs> <rate> <bit depth> <audio tracks> <video tracks> <busses> video
// <bits>" whenever that changes, and likewise the time display as "display
// <format> <menu place> <shown time>". With TAVRO_SURFACE_EFFECT_VALUE set to
// a value from 0 to 1 it walks the first audio track's plug-ins once it first
// sees one there, from a thread of its own, writing "effect <position> <full
// name>" for each and "effects end", then "parameter <number> <label> <value>
// <minimum> <maximum> <text>" for each parameter of the first plug-in; it
// writes the value to that plug-in's first parameter as a normalised value
// ("parameter wrote <result>"), and from then on, whenever the parameter reads
// otherwise than it last did, "parameter now <value> <text>". With
// TAVRO_SURFACE_ADD_PLUGIN naming a plug-in it first finds the entry of that
// full name in the program's audio plug-in list and adds it to the track
// ("added <name> <result>"), then walks the plug-ins once the track has one.
//
// The DLL also offers "Recording Device", a class that does not load on its
// own: a device the user adds in the External control preferences. It logs
// to "<base>-device.txt" (and ".msg") and keeps a text between sessions
// through IPersistStream: TAVRO_SURFACE_DEVICE_STATE, when set, is the text it
// starts with; it writes "saved <text>" when the program saves it and
// "loaded <text>" when the program gives it back. Its one page, its
// configuration ("Recording Device Setup", painted as the views' pages),
// writes "applied" when the program applies it. When its host opens it keeps
// TAVRO_SURFACE_DEVICE_SETTING, when set, as a setting of its own through the
// host services, and writes the setting it reads back ("setting <text>", or
// "setting missing"). "Single Recording Device" is the same device of a
// class that allows one device at a time.
#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "controlsurface/host/surfacedriverapi.h"
#include "controlsurface/tests/drivers/driverlog.h"

namespace {

// {3E0B1A52-7C61-4F0E-A5D2-1B9C64E7F301}
constexpr CLSID kRecordingDriverClass = {0x3E0B1A52, 0x7C61, 0x4F0E, {0xA5, 0xD2, 0x1B, 0x9C, 0x64, 0xE7, 0xF3, 0x01}};
// {3E0B1A52-7C61-4F0E-A5D2-1B9C64E7F302}
constexpr CLSID kRecordingDeviceClass = {0x3E0B1A52, 0x7C61, 0x4F0E, {0xA5, 0xD2, 0x1B, 0x9C, 0x64, 0xE7, 0xF3, 0x02}};
// {3E0B1A52-7C61-4F0E-A5D2-1B9C64E7F303}
constexpr CLSID kSingleDeviceClass = {0x3E0B1A52, 0x7C61, 0x4F0E, {0xA5, 0xD2, 0x1B, 0x9C, 0x64, 0xE7, 0xF3, 0x03}};
constexpr int kWriteSteps = 10;
constexpr uint32_t kEveryChannel = 0xFF;  // every filter bit of the channel list
// The title of the device's configuration page.
constexpr wchar_t kDevicePageTitle[] = L"Recording Device Setup";
// The longest text the device keeps.
constexpr uint32_t kMaxStateChars = 256;
constexpr uint32_t kVolumeField = 0x8;
// The track rows' argument group and the block its rows take.
constexpr wchar_t kTrackRowPrefix[] = L"Track#";
constexpr int32_t kTrackRowsGroup = 13;
constexpr size_t kTrackBlockBytes = 16;
// The channel menus' argument group and its status text row (the third).
constexpr wchar_t kStatusRowPrefix[] = L"Status#";
constexpr wchar_t kMenuRowPrefix[] = L"Menu#";
constexpr wchar_t kBusMenuRowPrefix[] = L"BusMenu#";  // the same rows on the first bus
constexpr POINT kMenuPoint{300, 300};  // where on the screen the menu rows ask for their menus
constexpr int32_t kChannelMenusGroup = 14, kStatusTextRow = 3;
constexpr wchar_t kConsoleClass[] = L"TavroRecordingDriverConsole";
constexpr DWORD kConsoleListenMs = 30000, kConsoleWaitMs = 50;

using driverlog::AppendLine;
using driverlog::EnvironmentText;
using driverlog::Append;

std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text < 128 ? *text : '?');
  return out;
}

// The colour the driver's pages paint themselves in.
constexpr COLORREF kPageColour = RGB(0, 160, 80);
constexpr wchar_t kPageClass[] = L"TavroRecordingDriverPage";
constexpr int kPageWidth = 200, kPageHeight = 100;

LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A plug-in dragged over the page's view: "view drag <phase> <kind> <class's first word>", taken.
  if (message == kSurfaceViewDragMessage && lParam) {
    const auto* drag = reinterpret_cast<const SurfaceViewDrag*>(lParam);
    const std::wstring base = EnvironmentText(L"TAVRO_SURFACE_LOG");
    if (!base.empty()) {
      char line[96];
      snprintf(line, sizeof line, "view drag %X %u %08lX", static_cast<unsigned>(wParam), drag->kind, drag->plugIn.Data1);
      AppendLine(base + L".txt", line);
    }
    return 1;
  }
  if (message == WM_ERASEBKGND) {
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(kPageColour);
    FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
    DeleteObject(brush);
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A page that is one painted child window. With a log, Apply writes "applied" to it.
class ColourPage final : public IPropertyPage {
 public:
  ColourPage(const wchar_t* title, std::wstring log)
      : titled_(title != nullptr), title_(title ? title : L""), log_(std::move(log)) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IPropertyPage)) return E_NOINTERFACE;
    *out = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
    if (site_) site_->Release();
    site_ = site;
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL) override {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &PageProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = kPageClass;
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    window_ = CreateWindowExW(0, kPageClass, L"", WS_CHILD | WS_VISIBLE, rect->left, rect->top,
                              rect->right - rect->left, rect->bottom - rect->top, parent, nullptr, nullptr, nullptr);
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP Deactivate() override {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
    if (!info) return E_POINTER;
    info->pszTitle = nullptr;
    if (titled_) {
      const size_t bytes = (title_.size() + 1) * sizeof(wchar_t);
      info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
      if (info->pszTitle) memcpy(info->pszTitle, title_.c_str(), bytes);
    }
    info->size = {kPageWidth, kPageHeight};
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
  }
  STDMETHODIMP SetObjects(ULONG, IUnknown**) override { return S_OK; }
  STDMETHODIMP Show(UINT) override { return S_OK; }
  STDMETHODIMP Move(LPCRECT rect) override {
    if (window_) MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP IsPageDirty() override { return S_FALSE; }
  STDMETHODIMP Apply() override {
    if (!log_.empty()) AppendLine(log_, "applied");
    return S_OK;
  }
  STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  ~ColourPage() {
    Deactivate();
    if (site_) site_->Release();
  }
  std::atomic<LONG> refs_{0};
  bool titled_;
  std::wstring title_;
  std::wstring log_;
  IPropertyPageSite* site_ = nullptr;
  HWND window_ = nullptr;
};

class RecordingDriver final : public ISurfaceDriverSink, public ISurfaceDriverStart, public ISpecifyPropertyPages,
                              public ISurfacePageFactory, public IPersistStream {
 public:
  explicit RecordingDriver(bool device) : device_(device) {
    base_ = EnvironmentText(L"TAVRO_SURFACE_LOG");
    if (device_) {
      if (!base_.empty()) base_ += L"-device";
      state_ = Narrow(EnvironmentText(L"TAVRO_SURFACE_DEVICE_STATE").c_str());
      setting_ = EnvironmentText(L"TAVRO_SURFACE_DEVICE_SETTING");
      claimTrack_ = !EnvironmentText(L"TAVRO_SURFACE_DEVICE_CLAIM").empty();
      pages_ = 1;  // its configuration
      return;  // a device only listens, keeps its text and offers its configuration
    }
    functionsToRun_ = EnvironmentText(L"TAVRO_SURFACE_RUN");
    menuWindow_ = !EnvironmentText(L"TAVRO_SURFACE_MENU_WINDOW").empty();
    listChannels_ = !EnvironmentText(L"TAVRO_SURFACE_LIST_CHANNELS").empty();
    const std::wstring listFilter = EnvironmentText(L"TAVRO_SURFACE_LIST_FILTER");
    if (!listFilter.empty()) listFilter_ = static_cast<uint32_t>(wcstoul(listFilter.c_str(), nullptr, 0));
    readSetup_ = !EnvironmentText(L"TAVRO_SURFACE_READ_SETUP").empty();
    pages_ = _wtoi(EnvironmentText(L"TAVRO_SURFACE_PAGES").c_str());
    pageTitle_ = EnvironmentText(L"TAVRO_SURFACE_PAGE_TITLE");
    const std::wstring effectValue = EnvironmentText(L"TAVRO_SURFACE_EFFECT_VALUE");
    if (!effectValue.empty()) {
      effectValue_ = static_cast<float>(_wtof(effectValue.c_str()));
      walkEffects_ = true;
      addPlugIn_ = EnvironmentText(L"TAVRO_SURFACE_ADD_PLUGIN");
    }
    const std::wstring target = EnvironmentText(L"TAVRO_SURFACE_WRITE_VOLUME");
    if (!target.empty()) {
      target_ = static_cast<float>(_wtof(target.c_str()));
      writeVolume_ = true;
      writeBus_ = EnvironmentText(L"TAVRO_SURFACE_WRITE_TARGET") == L"bus";
    }
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISurfaceDriverSink))
      *out = static_cast<ISurfaceDriverSink*>(this);
    else if (IsEqualIID(iid, IID_ISurfaceDriverStart))
      *out = static_cast<ISurfaceDriverStart*>(this);
    else if (IsEqualIID(iid, IID_ISpecifyPropertyPages) && pages_ > 0)
      *out = static_cast<ISpecifyPropertyPages*>(this);
    else if (IsEqualIID(iid, IID_ISurfacePageFactory) && pages_ > 0)
      *out = static_cast<ISurfacePageFactory*>(this);
    else if ((IsEqualIID(iid, IID_IPersistStream) || IsEqualIID(iid, IID_IPersist)) && device_)
      *out = static_cast<IPersistStream*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  STDMETHODIMP Start(IUnknown* manager) override {
    if (!manager) return E_POINTER;
    manager->QueryInterface(IID_IOMPSClient, reinterpret_cast<void**>(&host_));
    manager->QueryInterface(IID_IMPControlFunctionList, reinterpret_cast<void**>(&functions_));
    return manager->QueryInterface(IID_IMPCtrlChannelList, reinterpret_cast<void**>(&channels_));
  }
  STDMETHODIMP Stop() override {
    if (writer_) {
      WaitForSingleObject(writer_, INFINITE);
      CloseHandle(writer_);
      writer_ = nullptr;
    }
    if (runner_) {
      WaitForSingleObject(runner_, INFINITE);
      CloseHandle(runner_);
      runner_ = nullptr;
    }
    if (effects_) {
      stopping_ = true;  // a walk still waiting for its addition gives up
      WaitForSingleObject(effects_, INFINITE);
      CloseHandle(effects_);
      effects_ = nullptr;
    }
    if (channels_) channels_->Release();
    channels_ = nullptr;
    if (functions_) functions_->Release();
    functions_ = nullptr;
    if (host_) host_->Release();
    host_ = nullptr;
    return S_OK;
  }

  STDMETHODIMP OnMessage(const SurfaceDriverMessage* message) override {
    if (base_.empty() || !message) return S_FALSE;
    Append(base_ + L".msg", message, sizeof *message);
    char line[160];
    snprintf(line, sizeof line, "message %08lX %u %u %u %u %u", message->id.Data1, message->param0, message->param1,
             message->kind, message->even[0], message->odd[0]);
    AppendLine(base_ + L".txt", line);
    if (IsEqualGUID(message->id, kSurfaceMsgObjectChanged) && (message->param1 & kVolumeField) && message->even[0])
      ReadVolume(message->even[0]);
    if (device_ && IsEqualGUID(message->id, kSurfaceMsgHostOpen) && message->param0 == 1) KeepSetting();
    if (claimTrack_ && FirstTrack()) ClaimFirstTrack();
    if (writeVolume_ && !writer_) StartWriter();
    if (!functionsToRun_.empty() && !runner_ && FirstTrack()) StartRunner();
    if (listChannels_ && FirstTrack()) ListChannels();
    if (walkEffects_ && !effects_ && (addPlugIn_.empty() ? FirstEffect() != 0 : FirstTrack() != 0)) StartEffects();
    if (effectWritten_) ReadWrittenParameter();
    if (readSetup_ && host_) ReadSetup();
    if (IsEqualGUID(message->id, kSurfaceMsgDisplayRefresh) && host_) {
      uint32_t bits = 0;
      host_->GetTransportState(&bits);
      snprintf(line, sizeof line, "state %u", bits);
      AppendLine(base_ + L".txt", line);
    }
    return S_OK;
  }
  STDMETHODIMP GetPages(CAUUID* pages) override {
    if (!pages) return E_POINTER;
    pages->cElems = 0;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * static_cast<size_t>(pages_)));
    if (!pages->pElems) return E_OUTOFMEMORY;
    for (int i = 0; i < pages_; ++i) {
      pages->pElems[i] = kRecordingDriverClass;
      pages->pElems[i].Data2 = static_cast<unsigned short>(i);
    }
    pages->cElems = static_cast<ULONG>(pages_);
    return S_OK;
  }
  STDMETHODIMP CreatePage(REFCLSID, IPropertyPage** out) override {
    if (!out) return E_POINTER;
    *out = device_ ? new (std::nothrow) ColourPage(kDevicePageTitle, base_.empty() ? L"" : base_ + L".txt")
                   : new (std::nothrow) ColourPage(pageTitle_.empty() ? nullptr : pageTitle_.c_str(), L"");
    if (!*out) return E_OUTOFMEMORY;
    (*out)->AddRef();
    return S_OK;
  }

  // The device's text: a 32-bit count of characters, then the characters.
  STDMETHODIMP GetClassID(CLSID* id) override {
    if (!id) return E_POINTER;
    *id = kRecordingDeviceClass;
    return S_OK;
  }
  STDMETHODIMP IsDirty() override { return S_OK; }
  STDMETHODIMP Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    uint32_t count = 0;
    ULONG read = 0;
    if (FAILED(stream->Read(&count, sizeof count, &read)) || read != sizeof count || count > kMaxStateChars)
      return E_FAIL;
    std::string text(count, '\0');
    if (count && (FAILED(stream->Read(&text[0], count, &read)) || read != count)) return E_FAIL;
    state_ = text;
    if (!base_.empty()) AppendLine(base_ + L".txt", "loaded " + state_);
    return S_OK;
  }
  STDMETHODIMP Save(IStream* stream, BOOL) override {
    if (!stream) return E_POINTER;
    const uint32_t count = static_cast<uint32_t>(state_.size());
    ULONG written = 0;
    HRESULT hr = stream->Write(&count, sizeof count, &written);
    if (SUCCEEDED(hr) && count) hr = stream->Write(state_.data(), count, &written);
    if (SUCCEEDED(hr) && !base_.empty()) AppendLine(base_ + L".txt", "saved " + state_);
    return hr;
  }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    size->QuadPart = sizeof(uint32_t) + kMaxStateChars;
    return S_OK;
  }

  STDMETHODIMP OnTime(int64_t time) override {
    if (base_.empty()) return S_FALSE;
    char line[64];
    snprintf(line, sizeof line, "time %lld", static_cast<long long>(time));
    AppendLine(base_ + L".txt", line);
    if (readSetup_ && host_) ReadSetup();
    return S_OK;
  }

 private:
  ~RecordingDriver() { Stop(); }

  // The device's own setting: written when given, then read back.
  void KeepSetting() {
    if (!host_) return;
    SurfaceSettingRecord record{};
    record.kind = kSurfaceSettingString;
    record.subkey = L"Recording Device";
    record.valueId = 1;
    if (!setting_.empty()) {
      record.value.text = const_cast<wchar_t*>(setting_.c_str());
      host_->SetData(kSurfaceDataSetting, sizeof record, &record);
    }
    record.value.text = nullptr;
    const HRESULT hr = host_->GetData(kSurfaceDataSetting, sizeof record, &record);
    AppendLine(base_ + L".txt", "setting " + (SUCCEEDED(hr) && record.value.text ? Narrow(record.value.text) : std::string("missing")));
    if (SUCCEEDED(hr)) CoTaskMemFree(record.value.text);
  }

  void ReadVolume(uint32_t handle) {
    if (!channels_) return;
    ChannelObjectId id{handle, 0, 0, 0};
    ChannelInfo info{};
    if (FAILED(channels_->GetInfo(&id, kChannelObjectChannel, &info, 0, kChannelRequestVolume | kChannelRequestTexts)))
      return;
    char line[160];
    snprintf(line, sizeof line, "volume %u %.6f %s", handle, info.volume, Narrow(info.valueText).c_str());
    CoTaskMemFree(info.valueText);
    AppendLine(base_ + L".txt", line);
  }

  void ReadSetup() {
    SurfaceAudioSetup setup{};
    setup.size = sizeof setup;
    SurfaceVideoOutputState video{};
    video.size = sizeof video;
    if (host_->GetData(kSurfaceDataAudioSetup, sizeof setup, &setup) != S_OK ||
        host_->GetData(kSurfaceDataVideoOutput, sizeof video, &video) != S_OK)
      return;
    char line[160];
    snprintf(line, sizeof line, "setup %u %u %u %u %u %u %u video %u", setup.master, setup.outputChannels,
             setup.sampleRate, setup.bitDepth, setup.audioTracks, setup.videoTracks, setup.busses, video.bits);
    if (lastSetup_ != line) {
      lastSetup_ = line;
      AppendLine(base_ + L".txt", line);
    }
    SurfaceTimeDisplay display{};
    if (host_->GetData(kSurfaceDataTimeDisplay, sizeof display, &display) != S_OK) return;
    snprintf(line, sizeof line, "display %d %u %lld", display.format, display.menuPosition,
             static_cast<long long>(display.shown));
    if (lastDisplay_ == line) return;
    lastDisplay_ = line;
    AppendLine(base_ + L".txt", line);
  }

  void ListChannels() {
    listChannels_ = false;
    ChannelObjectId id{};
    ChannelInfo info{};
    uint32_t cursor = 0;
    HRESULT hr = channels_->GetFirst(&id, kChannelObjectChannel, &info, &cursor, listFilter_, kChannelRequestName);
    while (hr == S_OK) {
      char line[200];
      snprintf(line, sizeof line, "channel 0x%X %d %s", info.channelClass, info.displayNumber, Narrow(info.name).c_str());
      CoTaskMemFree(info.name);
      AppendLine(base_ + L".txt", line);
      if (!cursor) break;
      hr = channels_->GetNext(&id, kChannelObjectChannel, &info, &cursor, listFilter_, kChannelRequestName);
    }
    AppendLine(base_ + L".txt", "channels end");
  }

  uint32_t FirstTrack() {
    if (!channels_) return 0;
    ChannelObjectId id{};
    ChannelInfo info{};
    uint32_t next = 0;
    if (channels_->GetFirst(&id, kChannelObjectChannel, &info, &next, kChannelFilterAudioTracks, 0) != S_OK) return 0;
    return id.channel;
  }

  // The device shows the first audio track (its bit in the track's assignment), once.
  void ClaimFirstTrack() {
    ChannelObjectId id{FirstTrack(), 0, 0, 0};
    ChannelInfo info{};
    info.device = kRecordingDeviceClass;
    const HRESULT hr = channels_->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestSurfaceAssignment);
    claimTrack_ = false;
    char line[96];
    snprintf(line, sizeof line, "claimed %u 0x%08lX", id.channel, static_cast<unsigned long>(hr));
    AppendLine(base_ + L".txt", line);
  }

  void StartRunner() {
    if (!functions_) return;
    AddRef();
    runner_ = CreateThread(nullptr, 0, &RunnerProc, this, 0, nullptr);
    if (!runner_) Release();
  }

  // The id of the function with the name, found as a driver finds it: by
  // walking the groups and their rows with their names.
  bool FindFunction(const std::wstring& name, ControlFunctionId* found) {
    ControlFunctionId group{};
    ControlGroupInfo groupInfo{};
    int32_t groupCursor = 0;
    HRESULT hr = functions_->GetFirst(&group, kControlKindGroup, &groupInfo, &groupCursor, 0);
    while (hr == S_OK) {
      ControlFunctionId row{group.group, 0};
      ControlFunctionInfo rowInfo{};
      int32_t rowCursor = 0;
      HRESULT rows = functions_->GetFirst(&row, kControlKindFunction, &rowInfo, &rowCursor, kControlRequestName);
      while (rows == S_OK && row.row) {
        const bool match = rowInfo.name && name == rowInfo.name;
        CoTaskMemFree(rowInfo.name);
        if (match) {
          *found = row;
          return true;
        }
        if (!rowCursor) break;
        rows = functions_->GetNext(&row, kControlKindFunction, &rowInfo, &rowCursor, kControlRequestName);
      }
      if (!groupCursor) break;
      hr = functions_->GetNext(&group, kControlKindGroup, &groupInfo, &groupCursor, 0);
    }
    return false;
  }

  static DWORD WINAPI RunnerProc(void* context) {
    auto* self = static_cast<RecordingDriver*>(context);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::wstring names = self->functionsToRun_;
    HWND window = nullptr;
    for (size_t at = 0; at <= names.size();) {
      size_t end = names.find(L';', at);
      if (end == std::wstring::npos) end = names.size();
      const std::wstring name = names.substr(at, end - at);
      at = end + 1;
      if (name.empty()) continue;
      ControlFunctionId id{};
      HRESULT hr = E_INVALIDARG;
      if (name.rfind(kTrackRowPrefix, 0) == 0) {
        // The block the driver allocates and the program frees: the track's channel handle first.
        id = {kTrackRowsGroup, _wtoi(name.c_str() + wcslen(kTrackRowPrefix))};
        auto* block = static_cast<uint32_t*>(CoTaskMemAlloc(kTrackBlockBytes));
        if (block) {
          memset(block, 0, kTrackBlockBytes);
          block[0] = self->FirstTrack();
          hr = self->functions_->Execute(&id, reinterpret_cast<intptr_t>(block));
        }
      } else if (name.rfind(kMenuRowPrefix, 0) == 0 || name.rfind(kBusMenuRowPrefix, 0) == 0) {
        const bool bus = name.rfind(kBusMenuRowPrefix, 0) == 0;
        id = {kChannelMenusGroup, _wtoi(name.c_str() + wcslen(bus ? kBusMenuRowPrefix : kMenuRowPrefix))};
        const uint32_t channel = bus ? self->FirstBusOfClass(kChannelClassBus) : self->FirstTrack();
        if (self->menuWindow_ && !window) window = MakeConsoleWindow(self);
        if (auto* block = static_cast<ControlMenuBlock*>(CoTaskMemAlloc(sizeof(ControlMenuBlock)))) {
          *block = ControlMenuBlock{channel, kControlMenuAtPoint,
                                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)), kMenuPoint.x,
                                    kMenuPoint.y};
          hr = self->functions_->Execute(&id, reinterpret_cast<intptr_t>(block));
        }
      } else if (name.rfind(kStatusRowPrefix, 0) == 0) {
        const std::wstring text = name.substr(wcslen(kStatusRowPrefix));
        const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        id = {kChannelMenusGroup, kStatusTextRow};
        if (void* block = CoTaskMemAlloc(bytes)) {
          memcpy(block, text.c_str(), bytes);
          hr = self->functions_->Execute(&id, reinterpret_cast<intptr_t>(block));
        }
      } else if (self->FindFunction(name, &id)) {
        hr = self->functions_->Execute(&id, 0);
      }
      char line[160];
      snprintf(line, sizeof line, "ran %s 0x%08lX", Narrow(name.c_str()).c_str(), static_cast<unsigned long>(hr));
      AppendLine(self->base_ + L".txt", line);
    }
    if (window) {
      // The console hears the menu's choices the program leaves to it.
      const DWORD until = GetTickCount() + kConsoleListenMs;
      MSG message;
      while (!self->consoleHeard_ && GetTickCount() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kConsoleWaitMs, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      }
      DestroyWindow(window);
    }
    CoUninitialize();
    self->Release();
    return 0;
  }

  // The driver's console: a hidden window at the screen's origin (so that the
  // menu rows' point is the same on the screen), on the runner's thread. It
  // writes "strip <choice> <channel>" for each choice the program leaves to it.
  static LRESULT CALLBACK ConsoleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<RecordingDriver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != kSurfaceMsgChannelCommand || !self) return DefWindowProcW(window, message, wParam, lParam);
    char line[64];
    snprintf(line, sizeof line, "strip %u %u", static_cast<unsigned>(wParam),
             lParam ? *reinterpret_cast<const uint32_t*>(lParam) : 0u);
    AppendLine(self->base_ + L".txt", line);
    self->consoleHeard_ = true;
    return 0;
  }
  static HWND MakeConsoleWindow(RecordingDriver* self) {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &ConsoleProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = kConsoleClass;
      return RegisterClassW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kConsoleClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return window;
  }

  // The first channel of the class among the busses, as a driver walks them; 0 when there is none.
  uint32_t FirstBusOfClass(uint32_t channelClass) {
    ChannelObjectId id{};
    ChannelInfo info{};
    uint32_t cursor = 0;
    HRESULT hr = channels_->GetFirst(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterBuses, 0);
    while (hr == S_OK) {
      if (info.channelClass == channelClass) return id.channel;
      if (!cursor) break;
      hr = channels_->GetNext(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterBuses, 0);
    }
    return 0;
  }

  // The handle of the first audio track's first plug-in; 0 when it has none.
  uint32_t FirstEffect() {
    const uint32_t track = FirstTrack();
    if (!track) return 0;
    ChannelObjectId id{track, 0, 0, 0};
    SurfaceEffectInfo effect{};
    uint32_t cursor = 0;
    if (channels_->GetFirst(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&effect), &cursor, 0, 0) != S_OK)
      return 0;
    return id.effect;
  }

  void StartEffects() {
    AddRef();
    effects_ = CreateThread(nullptr, 0, &EffectsProc, this, 0, nullptr);
    if (!effects_) Release();
  }

  static DWORD WINAPI EffectsProc(void* context) {
    auto* self = static_cast<RecordingDriver*>(context);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    self->WalkEffects();
    CoUninitialize();
    self->Release();
    return 0;
  }

  // Adds the audio plug-in list's entry of that full name to the first track.
  void AddListed(const std::wstring& name) {
    constexpr uint32_t kAudioPlugInList = 0x1002;
    const uint32_t track = FirstTrack();
    ChannelObjectId id{track, 0, 0, 0};
    SurfaceEffectInfo entry{};
    uint32_t cursor = 0;
    HRESULT hr = channels_->GetFirst(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&entry), &cursor,
                                     kAudioPlugInList, kEffectRequestFullName);
    HRESULT added = S_FALSE;  // not listed
    while (hr == S_OK) {
      const bool match = entry.fullName && name == entry.fullName;
      CoTaskMemFree(entry.fullName);
      if (match) {
        SurfaceEffectInfo record{};
        record.entry = entry.entry;
        ChannelObjectId target{track, 0, 0, 0};
        added = channels_->Add(&target, kChannelObjectEffect, reinterpret_cast<const ChannelInfo*>(&record));
        break;
      }
      if (!cursor) break;
      entry = SurfaceEffectInfo{};
      hr = channels_->GetNext(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&entry), &cursor,
                              kAudioPlugInList, kEffectRequestFullName);
    }
    char line[200];
    snprintf(line, sizeof line, "added %s 0x%08lX", Narrow(name.c_str()).c_str(), static_cast<unsigned long>(added));
    AppendLine(base_ + L".txt", line);
  }

  void WalkEffects() {
    const std::wstring log = base_ + L".txt";
    if (!addPlugIn_.empty()) {
      AddListed(addPlugIn_);
      // The addition waits for the program's thread: the walk starts once the plug-in is there.
      constexpr int kAddedChecks = 3000, kAddedCheckMs = 20;
      for (int i = 0; i < kAddedChecks && !stopping_ && !FirstEffect(); ++i) Sleep(kAddedCheckMs);
      if (stopping_) return;
    }
    const uint32_t track = FirstTrack();
    ChannelObjectId id{track, 0, 0, 0};
    SurfaceEffectInfo effect{};
    uint32_t cursor = 0, first = 0;
    char line[400];
    HRESULT hr = channels_->GetFirst(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&effect), &cursor, 0,
                                     kEffectRequestFullName);
    while (hr == S_OK) {
      if (!first) first = id.effect;
      snprintf(line, sizeof line, "effect %d %s", effect.position, Narrow(effect.fullName).c_str());
      CoTaskMemFree(effect.fullName);
      AppendLine(log, line);
      if (!cursor) break;
      effect = SurfaceEffectInfo{};
      hr = channels_->GetNext(&id, kChannelObjectEffect, reinterpret_cast<ChannelInfo*>(&effect), &cursor, 0,
                              kEffectRequestFullName);
    }
    AppendLine(log, "effects end");
    if (!first) return;
    constexpr uint32_t kParameterTexts = kParameterRequestValue | kParameterRequestLabel | kParameterRequestValueText;
    ChannelObjectId parameterId{track, first, 0, 0};
    SurfaceParameterInfo parameter{};
    hr = channels_->GetFirst(&parameterId, kChannelObjectParameter, reinterpret_cast<ChannelInfo*>(&parameter), &cursor,
                             0, kParameterTexts);
    while (hr == S_OK) {
      snprintf(line, sizeof line, "parameter %u %s %.6f %.6f %.6f %s", parameterId.parameter,
               Narrow(parameter.label).c_str(), parameter.value, parameter.minimum, parameter.maximum,
               Narrow(parameter.valueText).c_str());
      CoTaskMemFree(parameter.label);
      CoTaskMemFree(parameter.unit);
      CoTaskMemFree(parameter.valueText);
      AppendLine(log, line);
      if (!cursor) break;
      parameter = SurfaceParameterInfo{};
      hr = channels_->GetNext(&parameterId, kChannelObjectParameter, reinterpret_cast<ChannelInfo*>(&parameter),
                              &cursor, 0, kParameterTexts);
    }
    effectTrack_ = track;
    writtenEffect_ = first;
    SurfaceParameterInfo record{};
    record.value = effectValue_;
    record.valueFlags = kParameterValueNormalised;
    ChannelObjectId firstParameter{track, first, 1, 0};
    hr = channels_->SetInfo(&firstParameter, kChannelObjectParameter, reinterpret_cast<const ChannelInfo*>(&record),
                            kParameterRequestValue);
    snprintf(line, sizeof line, "parameter wrote 0x%08lX", static_cast<unsigned long>(hr));
    AppendLine(log, line);
    effectWritten_ = true;
    ReadWrittenParameter();
  }

  // The written parameter as it reads now, when that differs from its last reading.
  void ReadWrittenParameter() {
    ChannelObjectId id{effectTrack_, writtenEffect_, 1, 0};
    SurfaceParameterInfo parameter{};
    if (channels_->GetInfo(&id, kChannelObjectParameter, reinterpret_cast<ChannelInfo*>(&parameter), 0,
                           kParameterRequestValue | kParameterRequestValueText) != S_OK)
      return;
    char line[200];
    snprintf(line, sizeof line, "parameter now %.6f %s", parameter.value, Narrow(parameter.valueText).c_str());
    CoTaskMemFree(parameter.label);
    CoTaskMemFree(parameter.unit);
    CoTaskMemFree(parameter.valueText);
    AcquireSRWLockExclusive(&parameterLock_);
    const bool changed = lastParameter_ != line;
    if (changed) lastParameter_ = line;
    ReleaseSRWLockExclusive(&parameterLock_);
    if (changed) AppendLine(base_ + L".txt", line);
  }

  void StartWriter() {
    if (!channels_) return;
    ChannelObjectId id{};
    ChannelInfo info{};
    uint32_t next = 0;
    if (channels_->GetFirst(&id, kChannelObjectChannel, &info, &next, kChannelFilterAudioTracks, 0) != S_OK ||
        !id.channel)
      return;
    written_ = writeBus_ ? FirstBusOfClass(kChannelClassBus) : id.channel;
    if (!written_) return;
    AddRef();
    writer_ = CreateThread(nullptr, 0, &WriterProc, this, 0, nullptr);
    if (!writer_) Release();
  }

  // The driver's own thread: ten writes, the last at the target.
  static DWORD WINAPI WriterProc(void* context) {
    auto* self = static_cast<RecordingDriver*>(context);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (int step = 1; step <= kWriteSteps; ++step) {
      ChannelObjectId id{self->written_, 0, 0, 0};
      ChannelInfo info{};
      info.volume = self->target_ * step / kWriteSteps;
      const HRESULT hr = self->channels_->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestVolume);
      char line[96];
      snprintf(line, sizeof line, "wrote %u %.6f 0x%08lX", self->written_, info.volume, static_cast<unsigned long>(hr));
      AppendLine(self->base_ + L".txt", line);
    }
    CoUninitialize();
    self->Release();
    return 0;
  }

  std::atomic<LONG> refs_{0};
  bool device_ = false;
  std::string state_;
  std::wstring setting_;
  std::wstring base_;
  IMPCtrlChannelList* channels_ = nullptr;
  IMPControlFunctionList* functions_ = nullptr;
  IOMPSClient* host_ = nullptr;
  std::wstring functionsToRun_;
  bool menuWindow_ = false;
  std::atomic<bool> consoleHeard_{false};
  HANDLE runner_ = nullptr;
  int pages_ = 0;
  std::wstring pageTitle_;  // the control views' pages' title, empty: untitled
  bool listChannels_ = false;
  uint32_t listFilter_ = kEveryChannel;
  bool readSetup_ = false;
  std::string lastSetup_;
  std::string lastDisplay_;
  bool claimTrack_ = false;  // a device: show the first track once it exists
  bool writeVolume_ = false;
  bool writeBus_ = false;  // the first bus's volume, not the first track's
  float target_ = 0.0f;
  uint32_t written_ = 0;  // the channel the writer moves
  HANDLE writer_ = nullptr;
  bool walkEffects_ = false;
  std::wstring addPlugIn_;  // the plug-in list entry the effects thread adds first
  std::atomic<bool> stopping_{false};
  float effectValue_ = 0.0f;  // normalised, for the first plug-in's first parameter
  HANDLE effects_ = nullptr;
  std::atomic<bool> effectWritten_{false};
  uint32_t effectTrack_ = 0, writtenEffect_ = 0;  // whose first parameter the effects thread set
  SRWLOCK parameterLock_ = SRWLOCK_INIT;            // the last reading, from two threads
  std::string lastParameter_;
};

class Factory final : public IClassFactory {
 public:
  explicit Factory(bool device) : device_(device) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* driver = new (std::nothrow) RecordingDriver(device_);
    if (!driver) return E_OUTOFMEMORY;
    driver->AddRef();
    const HRESULT hr = driver->QueryInterface(iid, out);
    driver->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  bool device_;
};
Factory g_driverFactory(false), g_deviceFactory(true);

}  // namespace

extern "C" __declspec(dllexport) int __stdcall SurfaceDriver_GetClasses(SurfaceDriverClass* classes, int capacity) {
  constexpr int kClasses = 3;
  const struct {
    CLSID clsid;
    const wchar_t* name;
    uint32_t flags;
  } kEntries[kClasses] = {{kRecordingDriverClass, L"Recording Driver", kSurfaceDriverAutoLoad},
                          {kRecordingDeviceClass, L"Recording Device", 0},
                          {kSingleDeviceClass, L"Single Recording Device", kSurfaceDriverSingleInstance}};
  for (int i = 0; classes && i < kClasses && i < capacity; ++i) {
    SurfaceDriverClass entry{};
    entry.size = sizeof entry;
    entry.clsid = kEntries[i].clsid;
    lstrcpynW(entry.name, kEntries[i].name, kSurfaceDriverNameChars);
    entry.flags = kEntries[i].flags;
    classes[i] = entry;
  }
  return kClasses;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualCLSID(clsid, kRecordingDriverClass)) return g_driverFactory.QueryInterface(iid, out);
  if (IsEqualCLSID(clsid, kRecordingDeviceClass) || IsEqualCLSID(clsid, kSingleDeviceClass))
    return g_deviceFactory.QueryInterface(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}
