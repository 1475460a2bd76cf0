/*
 * Enumerates the system's audio-effect objects and turns each usable one into a registered plug-in
 * class. For each id, a trial object is made, described and released; the resulting name and
 * ranges go into a list under a lock, and the class is then registered with a factory that looks
 * its id up in that list. A later instance therefore gets a new object but reuses the ranges
 * measured during the scan. A new scan first unregisters the classes of the one before.
 */
#include "kernel/audio/qzdmoscan.h"

#include <dmoreg.h>
#include <medparam.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/base/qzfaultguard.h"

namespace {

// {F3602B3F-0592-48DF-A4CD-674721E7EBEB}
const GUID kDmoCategoryAudioEffect = {0xf3602b3f, 0x0592, 0x48df, {0xa4, 0xcd, 0x67, 0x47, 0x21, 0xe7, 0xeb, 0xeb}};
const IID kIidDmoObject = {0xd8ad0f58, 0x5494, 0x4102, {0x97, 0xc5, 0xec, 0x79, 0x8e, 0x59, 0xbc, 0xf4}};
const IID kIidDmoParamInfo = {0x6d6cbb60, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6d}};
constexpr double kDmoTicksPerSecond = 1e7;

// The classes the scan registered, with the ranges their processors map values onto.
struct DmoScannedClass {
  CLSID id;
  wchar_t name[128];
  int count;
  QZDMOPARAMRANGE ranges[QZAUDIOFX_MAX_PARAMS];
};
// Guards g_dmoClasses. It is held only while the list is searched or changed, since making objects
// and registering classes run code outside this list.
SRWLOCK g_dmoLock = SRWLOCK_INIT;
std::vector<DmoScannedClass> g_dmoClasses;

// The log line of an object that threw (`fault.code` 0) or faulted; a
// class of GUID_NULL is named by the caller's next line.
void LogDmoFault(const CLSID& id, const wchar_t* when, const QZGUARDFAULT& fault) {
  wchar_t name[64] = L"";
  if (!IsEqualCLSID(id, GUID_NULL)) StringFromGUID2(id, name, 64);
  wchar_t what[160] = L"it threw";
  if (fault.code) QzGuard_Describe(fault, what, 160);
  QzDmo_Log().Write(kQzLogError, L"Audio plug-in %ls failed %ls: %ls", name[0] ? name : L"object", when, what);
}

// The guard's result and the creation's result are kept apart: a throw or fault gives E_UNEXPECTED
// and a log line here, while an ordinary CoCreateInstance failure comes back unlogged for the
// caller to report.
HRESULT MakeDmoObject(const CLSID& id, IMediaObject** object) {
  *object = nullptr;
  HRESULT made = E_UNEXPECTED;
  QZGUARDFAULT fault{};
  if (FAILED(QzGuard_Try(
          [&] {
            made = CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, kIidDmoObject, reinterpret_cast<void**>(object));
          },
          &fault))) {
    LogDmoFault(id, L"while it was made", fault);
    *object = nullptr;  // an object made before a fault is abandoned with the plug-in
    return E_UNEXPECTED;
  }
  return made;
}

// The processor factory of every scanned class: a fresh object of the class.
HRESULT MakeDmoProcessor(const CLSID& id, CQzAudioProcessor** out) {
  *out = nullptr;
  DmoScannedClass found{};
  bool known = false;
  AcquireSRWLockShared(&g_dmoLock);
  for (const DmoScannedClass& c : g_dmoClasses)
    if (IsEqualCLSID(c.id, id)) {
      // Copied whole, so that the name and ranges stay valid after the lock is released, even if
      // the list is emptied or the entry replaced meanwhile.
      found = c;
      known = true;
    }
  ReleaseSRWLockShared(&g_dmoLock);
  if (!known) return REGDB_E_CLASSNOTREG;
  IMediaObject* object = nullptr;
  HRESULT hr = MakeDmoObject(id, &object);
  if (FAILED(hr) || !object) {
    QzDmo_Log().Write(kQzLogError, L"Audio plug-in \"%ls\" cannot be made (0x%08lX)", found.name,
                      static_cast<unsigned long>(hr));
    return FAILED(hr) ? hr : E_FAIL;
  }
  // The processor holds a reference of its own, so the one from creation is dropped whether or not
  // this succeeded; on failure that lets the object go.
  hr = QzDmo_CreateProcessor(object, found.ranges, found.count, found.name, out);
  object->Release();
  return hr;
}

// Places a value within its range as 0 to 1: with a range of -10 to 10, a value of 0 gives (0 +
// 10) / 20 = 0.5. Values outside the range are clamped.
float DmoNormalised(float value, float minimum, float maximum) {
  // Written as a negation so that a NaN limit fails it too, along with an empty or reversed range;
  // the division below then has a positive divisor.
  if (!(maximum > minimum)) return 0.0f;
  const float v = (value - minimum) / (maximum - minimum);
  // Only NaN differs from itself; it becomes 0 here because the two comparisons after it would let
  // it through.
  return v != v ? 0.0f : v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

}  // namespace

HRESULT QzDmo_DescribeObject(IMediaObject* object, QZDMOCLASSINFO* info) {
  if (!object || !info) return E_POINTER;
  // Cleared first, so an object without parameters or latency reads as zeros. After a failure the
  // contents may be partial and are not to be used.
  std::memset(info, 0, sizeof *info);
  HRESULT result = S_OK;
  QZGUARDFAULT fault{};
  const HRESULT guarded = QzGuard_Try([&] {
    HRESULT hr = E_FAIL;
    // Types are set before anything else is asked, since an object's latency can depend on its
    // format.
    if (QzDmo_SetTypes(object, QZDMO_SCAN_RATE, QZDMO_SCAN_CHANNELS, &hr) == kQzDmoNoFormat) {
      result = FAILED(hr) ? hr : E_FAIL;
      return;
    }
    REFERENCE_TIME latency = 0;
    // Latency comes in 100-nanosecond units and is stored as frames: 100,000 units (10 ms) at
    // 44,100 Hz gives 441. An object that does not answer S_OK keeps 0.
    if (object->GetInputMaxLatency(0, &latency) == S_OK && latency > 0)
      info->latency = uint32_t(std::llround(double(latency) * QZDMO_SCAN_RATE / kDmoTicksPerSecond));
    IMediaParamInfo* params = nullptr;
    // The parameter interface is optional: without it the object is still accepted, with no
    // parameters.
    if (SUCCEEDED(object->QueryInterface(kIidDmoParamInfo, reinterpret_cast<void**>(&params))) && params) {
      DWORD count = 0;
      if (FAILED(params->GetParamCount(&count))) count = 0;
      // Both arrays in `info` have this many entries, so further parameters are dropped rather
      // than written past the end.
      if (count > QZAUDIOFX_MAX_PARAMS) count = QZAUDIOFX_MAX_PARAMS;
      for (DWORD p = 0; p < count; ++p) {
        MP_PARAMINFO one{};
        if (FAILED(params->GetParamInfo(p, &one))) {
          count = p;  // the parameters up to the first that cannot be read
          break;
        }
        QZDMOPARAMRANGE& range = info->ranges[p];
        range.minimum = one.mpdMinValue;
        range.maximum = one.mpdMaxValue;
        // Anything but a float parameter takes whole steps, so its mapped values must be rounded
        // before the object gets them.
        range.whole = one.mpType == MPT_FLOAT ? 0 : 1;
        lstrcpynW(info->params[p].label, one.szLabel, 32);
        lstrcpynW(info->params[p].unit, one.szUnitText, 32);
        info->params[p].minimum = one.mpdMinValue;
        info->params[p].maximum = one.mpdMaxValue;
        info->params[p].whole = range.whole;
        info->params[p].neutral = DmoNormalised(one.mpdNeutralValue, one.mpdMinValue, one.mpdMaxValue);
      }
      info->paramCount = int32_t(count);
      params->Release();
    }
    // Undoes the trial format, leaving the object without types on either stream.
    object->SetInputType(0, nullptr, DMO_SET_TYPEF_CLEAR);
    object->SetOutputType(0, nullptr, DMO_SET_TYPEF_CLEAR);
  }, &fault);
  if (FAILED(guarded)) {
    LogDmoFault(GUID_NULL, L"while it was described", fault);
    return guarded;
  }
  return result;
}

HRESULT QzDmo_RegisterClass(const CLSID& id, const wchar_t* name) {
  DmoScannedClass scanned{};
  scanned.id = id;
  lstrcpynW(scanned.name, name ? name : L"", 128);
  IMediaObject* object = nullptr;
  HRESULT hr = MakeDmoObject(id, &object);
  QZDMOCLASSINFO info{};
  // A creation that reports success but gives no object is treated as a failure, so the class is
  // left out in either case.
  if (SUCCEEDED(hr) && object) hr = QzDmo_DescribeObject(object, &info);
  else if (SUCCEEDED(hr)) hr = E_NOINTERFACE;
  // The trial object has served its purpose. Its release runs the object's own code and so is
  // guarded, and a fault there does not change the outcome.
  if (object) QzGuard_Try([&] { object->Release(); }, nullptr);
  if (FAILED(hr)) {
    QzDmo_Log().Write(kQzLogError, L"Audio plug-in \"%ls\" is left out: it cannot be made or takes no format (0x%08lX)",
                      scanned.name, static_cast<unsigned long>(hr));
    return hr;
  }
  scanned.count = info.paramCount;
  std::memcpy(scanned.ranges, info.ranges, sizeof scanned.ranges);
  AcquireSRWLockExclusive(&g_dmoLock);
  hr = S_OK;
  bool replaced = false;
  // An id already listed is overwritten in place, which keeps one entry per id for the factory to
  // find.
  for (DmoScannedClass& c : g_dmoClasses)
    if (IsEqualCLSID(c.id, id)) {
      c = scanned;
      replaced = true;
    }
  if (!replaced) {
    try {
      g_dmoClasses.push_back(scanned);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  ReleaseSRWLockExclusive(&g_dmoLock);
  if (FAILED(hr)) return hr;
  // The list entry is in place before this call, so the factory can find the id as soon as the
  // class is known.
  hr = QzPlugIn_RegisterProcessorClass(id, scanned.name, info.paramCount, info.paramCount ? info.params : nullptr,
                                       &MakeDmoProcessor);
  // The latency is attached to a registered class, hence only after registration succeeded; zero
  // needs no call.
  if (SUCCEEDED(hr) && info.latency) hr = QzPlugIn_SetClassLatency(id, info.latency);
  return hr;
}

HRESULT QzPlugIn_CreateList(BOOL* /*rescan*/, DWORD flags, IUnknown* /*progress*/, DWORD /*reserved*/, int* count) {
  if (count) *count = 0;
  // Comes before the flag test, so skipping DirectX also removes the classes of an earlier scan.
  QzPlugIn_FreeList();
  if (flags == QZPLUGINLIST_SKIP_DIRECTX) return S_OK;
  IEnumDMO* walk = nullptr;
  HRESULT hr = DMOEnum(kDmoCategoryAudioEffect, DMO_ENUMF_INCLUDE_KEYED, 0, nullptr, 0, nullptr, &walk);
  if (FAILED(hr) || !walk) return S_OK;  // no objects listed: an empty DirectX part
  int registered = 0;
  CLSID id;
  WCHAR* listedName = nullptr;
  while (walk->Next(1, &id, &listedName, nullptr) == S_OK) {
    WCHAR name[80] = L"";
    // The registered name is preferred; the enumerator's name stands in when there is none.
    // DMOGetName expects a buffer of 80 characters.
    if (FAILED(DMOGetName(id, name)) || !name[0]) lstrcpynW(name, listedName ? listedName : L"", 80);
    // The enumerator allocates a name for each object, which the caller must free; the reset to
    // null keeps an old pointer out of the next round.
    if (listedName) CoTaskMemFree(listedName);
    listedName = nullptr;
    // One object's failure does not end the scan; it is just not counted.
    if (SUCCEEDED(QzDmo_RegisterClass(id, name))) ++registered;
  }
  walk->Release();
  if (count) *count = registered;
  return S_OK;
}

void QzPlugIn_FreeList() {
  std::vector<DmoScannedClass> classes;
  AcquireSRWLockExclusive(&g_dmoLock);
  // The list is taken out under the lock and its classes unregistered after it. SRW locks are not
  // recursive, so calling out while holding this one could deadlock if the call came back here.
  classes.swap(g_dmoClasses);
  ReleaseSRWLockExclusive(&g_dmoLock);
  for (const DmoScannedClass& c : classes) QzPlugIn_UnregisterClass(c.id);
}
