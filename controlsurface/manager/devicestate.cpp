/*
 * Moves driver state between the running control-surface drivers and numbered metrics in a
 * settings subkey. The save, restore and view calls each start with an OpenBlock, which picks the
 * host, its id block and its device count, opens the subkey and closes it on return; any result
 * but S_OK from that open ends the call. Saving and restoring then walk the places by index, and
 * the place number is what ties a device to its metrics, so device order matters. Restoring
 * creates no devices: they must stand in their places before it runs. Calls on driver interfaces
 * go through DriverGuard_Call.
 */
#include "controlsurface/manager/devicestate.h"

#include <objbase.h>

#include <algorithm>
#include <vector>

#include "controlsurface/host/driverguard.h"
#include "controlsurface/manager/controlsurfacemanager.h"

namespace {

// Values follow the member order count, classId, name, size, state. The ranges lie 100 apart, so
// places 0 to 99 stay clear of the next range: the class of place 99 is 2000 + 99 = 2099, and
// names begin at 2100. A new range must keep that distance.
constexpr SurfaceStateMetrics kDeviceMetrics = {1001, 2000, 2100, 2200, 2300};
constexpr SurfaceStateMetrics kViewMetrics = {3000, 3100, 3200, 3300, 3400};
// The most places a block holds, and the most bytes one driver's state may
// take (a damaged store is not read beyond it).
constexpr int kMaxSavedPlaces = 100;
constexpr DWORD kMaxStateBytes = 1u << 20;
constexpr int kOpenViewMetric = 3500;

SurfaceDriverHost* HostOf(CControlSurface* manager, SurfaceStateHost host) {
  return host == kSurfaceStateDevices ? manager->DeviceHost() : manager->ViewHost();
}
int CountOf(CControlSurface* manager, SurfaceStateHost host) {
  return host == kSurfaceStateDevices ? manager->GetDeviceCount() : manager->GetViewDeviceCount();
}
const ControlDeviceRecord* RecordOf(CControlSurface* manager, SurfaceStateHost host, int i) {
  return host == kSurfaceStateDevices ? manager->GetDevice(i) : manager->GetViewDevice(i);
}

// The driver's persistence, or null when it keeps nothing.
IPersistStream* PersistOf(SurfaceDriverHost* host, const ControlDeviceRecord& record) {
  // GetPlugin hands over a reference, released below once the query is done. The query's result is
  // dropped because the pointer alone answers: it stays null when the driver has no
  // IPersistStream. The caller releases what is returned.
  IUnknown* driver = host->GetPlugin(record.instance);
  if (!driver) return nullptr;
  IPersistStream* persist = nullptr;
  DriverGuard_Call([&] { return driver->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)); });
  DriverGuard_Call([&] { return static_cast<HRESULT>(driver->Release()); });
  return persist;
}

// Clears the four metrics of one place but not the block's count. Results are ignored, so a place
// that never held anything is no error.
void Forget(HQZMETRIC key, const SurfaceStateMetrics& m, int i) {
  QzDeleteMetric(key, m.classId + i);
  QzDeleteMetric(key, m.name + i);
  QzDeleteMetric(key, m.size + i);
  QzDeleteMetric(key, m.state + i);
}

HRESULT SaveOne(HQZMETRIC key, const SurfaceStateMetrics& m, int i, SurfaceDriverHost* host,
                const ControlDeviceRecord& record) {
  IPersistStream* persist = PersistOf(host, record);
  if (!persist) return S_FALSE;  // a driver without persistence saves nothing
  IStream* stream = nullptr;
  // TRUE makes the stream own its memory: the last Release frees it, so the memory is locked,
  // copied into the store and unlocked before the stream goes.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (SUCCEEDED(hr)) hr = DriverGuard_Call([&] { return persist->Save(stream, TRUE); });
  DriverGuard_Call([&] { return static_cast<HRESULT>(persist->Release()); });
  HGLOBAL memory = nullptr;
  if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(stream, &memory);
  if (SUCCEEDED(hr)) {
    STATSTG stat{};
    // The length comes from Stat because GlobalSize may report more than was written, the
    // allocation being rounded up.
    hr = stream->Stat(&stat, STATFLAG_NONAME);
    const DWORD size = SUCCEEDED(hr) ? static_cast<DWORD>(std::min<ULONGLONG>(stat.cbSize.QuadPart, kMaxStateBytes)) : 0;
    const void* bytes = SUCCEEDED(hr) ? GlobalLock(memory) : nullptr;
    if (SUCCEEDED(hr)) hr = QzSetMetricBinary(key, m.classId + i, &record.driver.clsid, sizeof(CLSID));
    if (SUCCEEDED(hr)) hr = QzSetMetricString(key, m.name + i, record.driver.name);
    if (SUCCEEDED(hr)) hr = QzSetMetric(key, m.size + i, static_cast<int32_t>(size));
    if (SUCCEEDED(hr)) hr = QzSetMetricBinary(key, m.state + i, size ? bytes : "", size);
    if (bytes) GlobalUnlock(memory);
  }
  if (stream) stream->Release();
  return hr;
}

HRESULT LoadOne(HQZMETRIC key, const SurfaceStateMetrics& m, int i, SurfaceDriverHost* host,
                const ControlDeviceRecord& record) {
  CLSID saved{};
  DWORD size = sizeof saved;
  if (FAILED(QzGetMetricBinary(key, m.classId + i, &saved, &size)) || size != sizeof saved ||
      !IsEqualCLSID(saved, record.driver.clsid))
    return S_FALSE;
  wchar_t name[kSurfaceDriverNameChars] = {};
  if (FAILED(QzGetMetricStringEx(key, m.name + i, name, kSurfaceDriverNameChars, L"")) ||
      lstrcmpW(name, record.driver.name) != 0)
    return S_FALSE;
  int32_t length = 0;
  // A length of 0 counts as nothing saved, so Load is not called and the driver keeps its
  // defaults.
  if (FAILED(QzGetMetricEx(key, m.size + i, &length, 0, 0, static_cast<int32_t>(kMaxStateBytes))) || length <= 0)
    return S_FALSE;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(length));
  if (!memory) return E_OUTOFMEMORY;
  void* bytes = GlobalLock(memory);
  DWORD read = static_cast<DWORD>(length);
  HRESULT hr = bytes ? QzGetMetricBinary(key, m.state + i, bytes, &read) : E_OUTOFMEMORY;
  if (bytes) GlobalUnlock(memory);
  if (SUCCEEDED(hr) && read != static_cast<DWORD>(length)) hr = S_FALSE;  // the bytes do not match their length
  IStream* stream = nullptr;
  if (hr == S_OK) hr = CreateStreamOnHGlobal(memory, TRUE, &stream);
  // Ownership turns here. Without a stream the memory is still ours and is freed by hand; with
  // one, the stream frees it on Release, and a GlobalFree as well would free it twice.
  if (!stream) {
    GlobalFree(memory);
    return hr;
  }
  IPersistStream* persist = PersistOf(host, record);
  if (persist) {
    hr = DriverGuard_Call([&] { return persist->Load(stream); });
    DriverGuard_Call([&] { return static_cast<HRESULT>(persist->Release()); });
  }
  stream->Release();
  return persist ? hr : S_FALSE;
}

// A host's block in the subkey, open while it lives.
struct OpenBlock {
  // A null manager gives a null host and count 0, and opened stays S_FALSE. So S_OK in opened also
  // tells the callers that manager is not null, which they rely on when they use it unchecked
  // afterwards.
  OpenBlock(CControlSurface* manager, SurfaceStateHost which, HQZMETRIC applicationKey)
      : host(manager ? HostOf(manager, which) : nullptr),
        metrics(SurfaceState_MetricsOf(which)),
        count(manager ? CountOf(manager, which) : 0) {
    opened = !host || !applicationKey ? S_FALSE : QzMetric_OpenSubKey(applicationKey, kSurfaceStateKey, &key);
  }
  ~OpenBlock() {
    if (key) QzMetric_Close(key);
  }
  // A copy would close the same key a second time in its destructor.
  OpenBlock(const OpenBlock&) = delete;
  OpenBlock& operator=(const OpenBlock&) = delete;

  SurfaceDriverHost* host;
  const SurfaceStateMetrics& metrics;
  int count;
  HQZMETRIC key = nullptr;
  HRESULT opened = S_FALSE;
};

}  // namespace

const SurfaceStateMetrics& SurfaceState_MetricsOf(SurfaceStateHost host) {
  return host == kSurfaceStateDevices ? kDeviceMetrics : kViewMetrics;
}

HRESULT SurfaceState_Save(CControlSurface* manager, SurfaceStateHost host, HQZMETRIC applicationKey) {
  OpenBlock block(manager, host, applicationKey);
  if (block.opened != S_OK) return block.opened;
  const SurfaceStateMetrics& m = block.metrics;
  // The old count must be read before the new one overwrites it at the end. With 5 places saved
  // before and 3 devices now, the loop runs to 5: places 0 to 2 are written, 3 and 4 have no
  // record and are forgotten.
  const int saved = std::min(QzGetMetric(block.key, m.count, block.count), kMaxSavedPlaces);
  HRESULT first = S_OK;
  for (int i = 0; i < std::max(saved, block.count); ++i) {
    const ControlDeviceRecord* record = RecordOf(manager, host, i);
    const HRESULT hr = record ? SaveOne(block.key, m, i, block.host, *record) : S_FALSE;
    // S_FALSE also comes from a driver without persistence; its place is cleared too, so bytes of
    // an earlier device do not linger there.
    if (hr == S_FALSE) Forget(block.key, m, i);
    if (FAILED(hr) && first == S_OK) first = hr;
  }
  const HRESULT hr = QzSetMetric(block.key, m.count, block.count);
  return FAILED(hr) && first == S_OK ? hr : first;
}

HRESULT SurfaceState_Restore(CControlSurface* manager, SurfaceStateHost host, HQZMETRIC applicationKey) {
  OpenBlock block(manager, host, applicationKey);
  if (block.opened != S_OK) return block.opened;
  int32_t saved = 0;
  const HRESULT counted = QzGetMetricEx(block.key, block.metrics.count, &saved, block.count, 0, kMaxSavedPlaces);
  HRESULT first = FAILED(counted) ? S_FALSE : S_OK;
  for (int i = 0; i < std::min(block.count, static_cast<int>(saved)); ++i) {
    const ControlDeviceRecord* record = RecordOf(manager, host, i);
    const HRESULT hr = record ? LoadOne(block.key, block.metrics, i, block.host, *record) : S_FALSE;
    // Only failures change the result. A device whose class or name no longer matches yields
    // S_FALSE from LoadOne and leaves it alone, so S_OK does not mean that every device got its
    // bytes.
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

HRESULT SurfaceState_RecordOpenViews(CControlSurface* manager, HQZMETRIC applicationKey) {
  OpenBlock block(manager, kSurfaceStateViews, applicationKey);
  if (block.opened != S_OK) return block.opened;
  const std::vector<int> open = manager->Views()->OpenNumbers();
  HRESULT first = S_OK;
  for (const ControlViewEntry& view : manager->Views()->Views()) {
    const bool isOpen = std::find(open.begin(), open.end(), view.number) != open.end();
    // Closed views are written as 0 rather than skipped, or a view open in an earlier session
    // would be reopened from its old 1.
    const HRESULT hr = QzSetMetric(block.key, kOpenViewMetric + view.number, isOpen ? 1 : 0);
    if (FAILED(hr) && first == S_OK) first = hr;
  }
  return first;
}

HRESULT SurfaceState_ReopenViews(CControlSurface* manager, HQZMETRIC applicationKey) {
  OpenBlock block(manager, kSurfaceStateViews, applicationKey);
  if (block.opened != S_OK) return block.opened;
  std::vector<int> wanted;
  // The numbers are gathered first, so no view is opened while the view list is being walked.
  for (const ControlViewEntry& view : manager->Views()->Views())
    if (QzGetMetric(block.key, kOpenViewMetric + view.number, 0) != 0) wanted.push_back(view.number);
  HRESULT first = S_OK;
  for (int number : wanted) {
    const HRESULT hr = manager->Views()->OpenNumber(number);
    if (FAILED(hr) && first == S_OK) first = hr;
  }
  return first;
}
