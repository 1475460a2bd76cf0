#include "render/videopresets.h"

#include <cmath>
#include <cstring>
#include <string>

#include "kernel/dib/qzvideoextension.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"

namespace {

constexpr double kNtsc = 30000.0 / 1001.0, kNtscFilm = 24000.0 / 1001.0, kNtscDouble = 60000.0 / 1001.0;
constexpr double kNtscAspect = kQzPixelAspect525, kNtscWide = kQzPixelAspect525Wide, kPalAspect = kQzPixelAspect625,
                 kPalWide = kQzPixelAspect625Wide, kHdvAspect = 4.0 / 3.0;
constexpr uint32_t kNone = 0, kUpper = 1, kLower = 2;
constexpr double kAspectTolerance = 0.0001, kRateTolerance = 0.005, kGammaTolerance = 0.001;
// How many numbered custom names are tried before the last is taken as it is.
constexpr unsigned long kCustomNameTries = 1000;
constexpr wchar_t kTemplatesKey[] = L"VideoProProfiles";
constexpr wchar_t kNamesKey[] = L"Names";
// Stereoscopic modes whose setting applies when rendering in every built-in row.
constexpr int kRenderAppliedModes[] = {5, 6, 7, 8, 9};

struct PresetSpec {
  uint32_t nameId, width, height;
  double aspect, rate;
  uint32_t fields;
};
constexpr PresetSpec kPresets[kVideoPresetCount] = {
    {17452, 320, 240, 1, kNtsc, kNone},          {33267, 640, 480, 1, kNtsc, kNone},
    {33268, 640, 480, 1, 25, kNone},             {33269, 640, 360, 1, kNtsc, kNone},
    {33270, 640, 360, 1, 25, kNone},             {17447, 720, 480, kNtscAspect, kNtsc, kLower},
    {17459, 720, 480, kNtscWide, kNtsc, kLower}, {17858, 720, 480, kNtscAspect, kNtscFilm, kNone},
    {17801, 720, 480, kNtscWide, kNtscFilm, kNone}, {17449, 720, 486, kNtscAspect, kNtsc, kLower},
    {17758, 720, 486, kNtscAspect, kNtsc, kUpper}, {17759, 720, 486, kNtscWide, kNtsc, kUpper},
    {17760, 720, 486, kNtscAspect, kNtscFilm, kNone}, {17761, 720, 486, kNtscWide, kNtscFilm, kNone},
    {17462, 720, 576, kPalAspect, 25, kLower},   {17460, 720, 576, kPalWide, 25, kLower},
    {17762, 720, 576, kPalAspect, 25, kUpper},   {17763, 720, 576, kPalWide, 25, kUpper},
    {17746, 1280, 720, 1, kNtsc, kNone},         {17747, 1280, 720, 1, 25, kNone},
    {17764, 1280, 720, 1, kNtscFilm, kNone},     {17749, 1440, 1080, kHdvAspect, kNtsc, kUpper},
    {17750, 1440, 1080, kHdvAspect, 25, kUpper}, {17765, 1440, 1080, kHdvAspect, kNtscFilm, kNone},
    {17850, 1280, 720, 1, kNtscDouble, kNone},   {18232, 1280, 720, 1, 50, kNone},
    {17853, 1920, 1080, 1, kNtsc, kUpper},       {17949, 1920, 1080, 1, 25, kUpper},
    {17851, 1920, 1080, 1, kNtscFilm, kNone},    {17871, 2048, 1152, 1, kNtscFilm, kNone},
    {17872, 4096, 2304, 1, kNtscFilm, kNone},
};
const VideoRateRow kRates[kVideoRateCount] = {
    {17168, 0, 12},    {17172, 0, 12.5}, {17170, 0, 15000.0 / 1001.0}, {17166, 0, 15}, {17810, 0, kNtscFilm},
    {17167, 0, 24},    {17171, 0, 25},   {17169, 0, kNtsc},            {17753, 0, 50}, {17752, 0, kNtscDouble},
};
const VideoRateRow kGammas[kVideoGammaCount] = {{2851, 0, 1.0}, {2852, 0, 1.0 / 0.45}};

VideoPresetRow g_table[kVideoPresetCount];

class TemplateKeys {
 public:
  explicit TemplateKeys(HQZMETRIC root) {
    if (root && SUCCEEDED(QzMetric_OpenSubKey(root, kTemplatesKey, &rows_)))
      if (FAILED(QzMetric_OpenSubKey(rows_, kNamesKey, &names_))) names_ = nullptr;
  }
  ~TemplateKeys() {
    if (names_) QzMetric_Close(names_);
    if (rows_) QzMetric_Close(rows_);
  }
  bool ok() const { return rows_ && names_; }
  HQZMETRIC rows() const { return rows_; }
  HQZMETRIC names() const { return names_; }

 private:
  HQZMETRIC rows_ = nullptr;
  HQZMETRIC names_ = nullptr;
};

bool CountByRows(HQZMETRIC rows, int index) { return QzDoesMetricExist(rows, index) != FALSE; }

bool TolerantMatch(const VideoPresetRow& a, const VideoPresetRow& b) {
  return a.width == b.width && a.height == b.height && a.fieldOrder == b.fieldOrder && a.rotation == b.rotation &&
         a.stereoMode == b.stereoMode && std::memcmp(a.stereo, b.stereo, sizeof(a.stereo)) == 0 &&
         std::fabs(a.pixelAspect - b.pixelAspect) <= kAspectTolerance &&
         std::fabs(a.frameRate - b.frameRate) <= kRateTolerance;
}

std::wstring LoadText(UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text ? text : L"";
}

}  // namespace

const VideoPresetRow* ProjectVideo_GetPresetTable(int* count) {
  for (int i = 0; i < kVideoPresetCount; ++i) {
    VideoPresetRow row{};
    row.kind = 1;
    row.fieldOrder = kPresets[i].fields;
    row.width = kPresets[i].width;
    row.height = kPresets[i].height;
    row.pixelAspect = kPresets[i].aspect;
    row.frameRate = kPresets[i].rate;
    row.nameId = kPresets[i].nameId;
    for (int mode : kRenderAppliedModes) row.stereo[mode].cancelWhenRendering = 1;
    g_table[i] = row;
  }
  if (count) *count = kVideoPresetCount;
  return g_table;
}

const VideoRateRow* ProjectVideo_GetFrameRateTable(int* count) {
  if (count) *count = kVideoRateCount;
  return kRates;
}

const VideoRateRow* ProjectVideo_GetGammaTable(int* count) {
  if (count) *count = kVideoGammaCount;
  return kGammas;
}

VideoPresetRow VideoPreset_RowOf(const VideoFormatChoice& choice) {
  VideoPresetRow row{};
  row.kind = 1;
  row.fieldOrder = static_cast<uint32_t>(choice.fieldOrder);
  row.width = static_cast<uint32_t>(choice.width);
  row.height = static_cast<uint32_t>(choice.height);
  row.pixelAspect = choice.pixelAspect;
  row.frameRate = choice.frameRate;
  row.rotation = static_cast<uint32_t>(choice.rotation);
  row.stereoMode = static_cast<uint32_t>(choice.stereoMode);
  std::memcpy(row.stereo, choice.stereo, sizeof(row.stereo));
  return row;
}

VideoFormatChoice VideoPreset_ChoiceOf(const VideoPresetRow& row) {
  VideoFormatChoice choice{};
  choice.width = static_cast<int32_t>(row.width);
  choice.height = static_cast<int32_t>(row.height);
  choice.fieldOrder = static_cast<int32_t>(row.fieldOrder);
  choice.pixelAspect = row.pixelAspect;
  choice.rotation = static_cast<int32_t>(row.rotation);
  choice.stereoMode = static_cast<int32_t>(row.stereoMode);
  std::memcpy(choice.stereo, row.stereo, sizeof(choice.stereo));
  choice.frameRate = row.frameRate;
  return choice;
}

void VideoPreset_DisplayName(const VideoPresetRow& row, const wchar_t* name, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return;
  std::wstring format = LoadText(IDS_VIDEO_PRESET_DISPLAY);
  if (format.empty()) format = L"%s (%dx%d, $.3f fps)";
  const std::wstring shown = name ? std::wstring(name) : LoadText(row.nameId);
  const std::wstring formatted = QzFormat(format.c_str(), shown.c_str(), static_cast<int>(row.width),
                                          static_cast<int>(row.height), row.frameRate);
  lstrcpynW(text, formatted.c_str(), capacity);
}

int VideoTemplates_Count(HQZMETRIC root) {
  TemplateKeys keys(root);
  if (!keys.ok()) return 0;
  int count = 0;
  while (CountByRows(keys.rows(), count)) ++count;
  return count;
}

HRESULT VideoTemplates_GetName(HQZMETRIC root, int index, wchar_t* name, int capacity) {
  if (!name || capacity <= 0) return E_POINTER;
  name[0] = 0;
  TemplateKeys keys(root);
  if (!keys.ok()) return E_FAIL;
  return QzGetMetricStringEx(keys.names(), index, name, capacity, L"");
}

bool VideoTemplates_GetRow(HQZMETRIC root, int index, VideoPresetRow* row) {
  if (!row) return false;
  TemplateKeys keys(root);
  if (!keys.ok()) return false;
  // One byte more than a row: a longer value does not read as a row.
  uint8_t buffer[sizeof(VideoPresetRow) + 1];
  DWORD size = sizeof(buffer);
  if (FAILED(QzGetMetricBinary(keys.rows(), index, buffer, &size)) || size != sizeof(VideoPresetRow)) return false;
  std::memcpy(row, buffer, sizeof(VideoPresetRow));
  return true;
}

HRESULT VideoTemplates_Save(HQZMETRIC root, const wchar_t* name, const VideoPresetRow& row, int* index) {
  if (!name || !name[0]) return E_INVALIDARG;
  TemplateKeys keys(root);
  if (!keys.ok()) return E_FAIL;
  int count = 0;
  while (CountByRows(keys.rows(), count)) ++count;
  int at = count;
  for (int i = 0; i < count; ++i) {
    wchar_t stored[kVideoTemplateNameChars];
    if (SUCCEEDED(QzGetMetricStringEx(keys.names(), i, stored, kVideoTemplateNameChars, L"")) &&
        lstrcmpiW(stored, name) == 0) {
      at = i;
      break;
    }
  }
  VideoPresetRow stored = row;
  stored.nameId = 0;
  HRESULT hr = QzSetMetricString(keys.names(), at, name);
  if (SUCCEEDED(hr)) hr = QzSetMetricBinary(keys.rows(), at, &stored, sizeof(stored));
  if (SUCCEEDED(hr) && index) *index = at;
  return hr;
}

HRESULT VideoTemplates_Delete(HQZMETRIC root, int index) {
  TemplateKeys keys(root);
  if (!keys.ok()) return E_FAIL;
  int count = 0;
  while (CountByRows(keys.rows(), count)) ++count;
  if (index < 0 || index >= count) return E_INVALIDARG;
  for (int k = index; k < count; ++k) {
    QzDeleteMetric(keys.names(), k);
    QzDeleteMetric(keys.rows(), k);
    if (k == count - 1) break;
    wchar_t name[kVideoTemplateNameChars];
    QzGetMetricStringEx(keys.names(), k + 1, name, kVideoTemplateNameChars, L"");
    uint8_t buffer[sizeof(VideoPresetRow) + 1];
    DWORD size = sizeof(buffer);
    if (FAILED(QzGetMetricBinary(keys.rows(), k + 1, buffer, &size))) size = 0;
    QzSetMetricString(keys.names(), k, name);
    // An unreadable row moves as it is, so the count stays right.
    QzSetMetricBinary(keys.rows(), k, buffer, size);
  }
  return S_OK;
}

bool VideoTemplates_IsBuiltInName(const wchar_t* text) {
  if (!text) return false;
  int count = 0;
  const VideoPresetRow* table = ProjectVideo_GetPresetTable(&count);
  for (int i = 0; i < count; ++i) {
    wchar_t name[kVideoTemplateNameChars];
    VideoPreset_DisplayName(table[i], nullptr, name, kVideoTemplateNameChars);
    if (lstrcmpW(name, text) == 0) return true;
  }
  return false;
}

bool VideoTemplates_IsCustomName(HQZMETRIC root, const wchar_t* text) {
  if (!text) return false;
  const int count = VideoTemplates_Count(root);
  for (int i = 0; i < count; ++i) {
    wchar_t name[kVideoTemplateNameChars];
    if (SUCCEEDED(VideoTemplates_GetName(root, i, name, kVideoTemplateNameChars)) && lstrcmpW(name, text) == 0)
      return true;
  }
  return false;
}

int VideoPreset_FindMatch(const VideoFormatChoice& choice, HQZMETRIC root, bool searchUser) {
  VideoPresetRow candidate = VideoPreset_RowOf(choice);
  int count = 0;
  const VideoPresetRow* table = ProjectVideo_GetPresetTable(&count);
  for (int i = 0; i < count; ++i) {
    candidate.nameId = table[i].nameId;
    if (std::memcmp(&candidate, &table[i], sizeof(candidate)) == 0) return i;
  }
  if (!searchUser || !root) return -1;
  candidate.nameId = 0;
  const int users = VideoTemplates_Count(root);
  for (int i = 0; i < users; ++i) {
    VideoPresetRow row{};
    if (VideoTemplates_GetRow(root, i, &row) && std::memcmp(&candidate, &row, sizeof(row)) == 0) return count + i;
  }
  return -1;
}

bool VideoPreset_NameForSettings(const VideoFormatChoice& choice, HQZMETRIC root, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return false;
  text[0] = 0;
  const VideoPresetRow candidate = VideoPreset_RowOf(choice);
  int count = 0;
  const VideoPresetRow* table = ProjectVideo_GetPresetTable(&count);
  for (int i = 0; i < count; ++i) {
    if (!TolerantMatch(candidate, table[i])) continue;
    VideoPreset_DisplayName(table[i], nullptr, text, capacity);
    return true;
  }
  const int users = root ? VideoTemplates_Count(root) : 0;
  for (int i = 0; i < users; ++i) {
    VideoPresetRow row{};
    if (!VideoTemplates_GetRow(root, i, &row) || !TolerantMatch(candidate, row)) continue;
    wchar_t name[kVideoTemplateNameChars];
    VideoTemplates_GetName(root, i, name, kVideoTemplateNameChars);
    VideoPreset_DisplayName(row, name, text, capacity);
    return true;
  }
  return false;
}

bool VideoPreset_CustomName(const VideoFormatChoice& choice, HQZMETRIC root, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return false;
  text[0] = 0;
  std::wstring base = LoadText(IDS_VIDEO_PRESET_CUSTOM);
  if (base.empty()) base = L"Custom";
  VideoPresetRow row = VideoPreset_RowOf(choice);
  for (unsigned long n = 0; n <= kCustomNameTries; ++n) {
    const std::wstring word = n == 0 ? base : QzFormat(L"%s%lu", base.c_str(), n);
    VideoPreset_DisplayName(row, word.c_str(), text, capacity);
    if (!VideoTemplates_IsBuiltInName(text) && !VideoTemplates_IsCustomName(root, text)) return true;
  }
  return true;  // every numbered name taken: the last one tried
}

int PixelAspectList_Get(PixelAspectEntry* entries) {
  int count = 0;
  for (int i = 0; i < kVideoPresetCount; ++i) {
    const double ratio = kPresets[i].aspect;
    bool known = false;
    for (int k = 0; k < count && !known; ++k) known = std::fabs(entries[k].ratio - ratio) <= kAspectTolerance;
    if (!known) entries[count++] = PixelAspectEntry{ratio, i};
  }
  return count;
}

void PixelAspectList_Label(const PixelAspectEntry& entry, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return;
  constexpr double kHdvLow = 1.3332333, kHdvHigh = 1.3334333;
  const UINT nameId = std::fabs(entry.ratio - 1.0) <= kAspectTolerance     ? IDS_PIXEL_ASPECT_SQUARE
                      : entry.ratio >= kHdvLow && entry.ratio <= kHdvHigh ? IDS_PIXEL_ASPECT_HDV_1080
                      : entry.presetRow >= 0 && entry.presetRow < kVideoPresetCount
                          ? kPresets[entry.presetRow].nameId
                          : 0;
  const std::wstring label = QzFormat(L"$.4f (%s)", entry.ratio, LoadText(nameId).c_str());
  lstrcpynW(text, label.c_str(), capacity);
}

int PixelAspectList_IndexOf(double ratio) {
  PixelAspectEntry entries[kPixelAspectListMax];
  const int count = PixelAspectList_Get(entries);
  for (int i = 0; i < count; ++i)
    if (std::fabs(entries[i].ratio - ratio) <= kAspectTolerance) return i;
  return -1;
}

int FrameRateTable_IndexOf(double rate) {
  for (int i = 0; i < kVideoRateCount; ++i)
    if (std::fabs(kRates[i].rate - rate) <= kRateTolerance) return i;
  return -1;
}

int GammaTable_IndexOf(double gamma) {
  for (int i = 0; i < kVideoGammaCount; ++i)
    if (std::fabs(kGammas[i].rate - gamma) <= kGammaTolerance) return i;
  return -1;
}
