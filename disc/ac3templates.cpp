/*
 * Reads and writes AC-3 settings in a plug-in template, treated as raw bytes at fixed offsets.
 * SetAC3Params stores a bit rate as a table index; the two GetBDMUX functions check the template's
 * class and extension length, translate the channel mode into a layout code and let Describe fill
 * the multiplexer's record. The length checks must come before any extension word is read, because
 * the word helpers do no bounds checking of their own.
 */
#include "disc/ac3templates.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr size_t kClassIdAt = 24;
constexpr size_t kExtensionLengthAt = 532;
constexpr size_t kExtensionAt = 536;
constexpr uint32_t kPlainExtensionBytes = 232;
constexpr uint32_t kStudioExtensionBytes = 84;
// Extension words by byte offset.
constexpr size_t kBitRateIndexWord = 0, kSampleRateWord = 4, kChannelModeWord = 12, kLowFrequencyWord = 16;
constexpr size_t kSetting24Word = 24, kSetting60Word = 60, kFlagWord = 132;

constexpr int32_t kAc3Rates[] = {32000,  40000,  48000,  56000,  64000,  80000,  96000,  112000, 128000, 160000,
                                 192000, 224000, 256000, 320000, 384000, 448000, 512000, 576000, 640000};
constexpr uint32_t kCodingAc3 = 0x81;
constexpr uint32_t kCodings[] = {0x81, 0x84, 0x83, 0xA1, 0xA2};
constexpr uint32_t kRecordKind = 2;
constexpr uint32_t kSampling48k = 1;
constexpr uint32_t kPlainFlags = 8, kPlainFlagsWithWord132 = 6, kStudioFlags = 4;
constexpr uint32_t kLayoutMono = 1, kLayoutStereo = 2;
constexpr uint32_t kPresentationMono = 1, kPresentationStereo = 3, kPresentationMulti = 6;

// Copied with memcpy because the template is plain bytes, with no promise that a word is aligned.
uint32_t Word(const uint8_t* at) {
  uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
const GUID& ClassOf(const void* templ) { return *reinterpret_cast<const GUID*>(static_cast<const uint8_t*>(templ) + kClassIdAt); }
uint32_t ExtensionBytes(const void* templ) { return Word(static_cast<const uint8_t*>(templ) + kExtensionLengthAt); }
uint32_t ExtensionWord(const void* templ, size_t offset) {
  return Word(static_cast<const uint8_t*>(templ) + kExtensionAt + offset);
}

// Every layout other than mono and stereo counts as multi-channel, including 0, the code for a
// channel mode out of range.
uint32_t Presentation(uint32_t layout) {
  if (layout == kLayoutMono) return kPresentationMono;
  if (layout == kLayoutStereo) return kPresentationStereo;
  return kPresentationMulti;
}

// What the plain and studio descriptions share; E_FAIL for a rate other than 48 kHz.
HRESULT Describe(const void* templ, uint32_t layout, uint32_t flags, uint32_t setting60, uint32_t setting24,
                 Dravmux_AC3CODEC_PLUGINEXTRAINFO* info) {
  std::memset(info, 0, sizeof *info);
  info->classId = ClassOf(templ);
  info->kind = kRecordKind;
  info->layout = layout;
  info->streamCoding = kCodingAc3;
  info->presentation = Presentation(layout);
  const uint32_t rateCode = ExtensionWord(templ, kSampleRateWord);
  // The record is already partly filled at this point, so a caller must not use it after a
  // failure.
  if (rateCode != 0) return E_FAIL;
  info->samplingFrequency = kSampling48k;
  std::memcpy(info->language, L"eng", 4 * sizeof(wchar_t));
  info->codingPosition = uint32_t(std::find(std::begin(kCodings), std::end(kCodings), kCodingAc3) - std::begin(kCodings));
  info->sampleRateCode = rateCode;
  info->flags = flags;
  info->bitRateIndex = ExtensionWord(templ, kBitRateIndexWord);
  info->setting60 = setting60;
  info->setting24 = setting24;
  lstrcpynW(info->description, L"ac3 audio stream", int(std::size(info->description)));
  return S_OK;
}

}  // namespace

// Walks the ascending table to the first rate above the request, then compares the distance below
// with half the distance above, rounded up. For 34000, between 32000 and 40000, 2000 is less than
// 3000 and index 0 wins; for 35000, 3000 is not less than 2500 and index 1 wins. Rates outside the
// table, negative ones included, are clamped to its ends.
int AC3Template_NearestBitRateIndex(int32_t bitRate) {
  constexpr int kLast = int(std::size(kAc3Rates)) - 1;
  if (bitRate <= kAc3Rates[0]) return 0;
  if (bitRate >= kAc3Rates[kLast]) return kLast;
  for (int k = 1; k <= kLast; ++k) {
    if (bitRate == kAc3Rates[k]) return k;
    if (kAc3Rates[k] > bitRate)
      return (bitRate - kAc3Rates[k - 1]) < (kAc3Rates[k] - bitRate + 1) / 2 ? k - 1 : k;
  }
  return kLast;
}

uint32_t AC3Template_LayoutCode(uint32_t channelMode) { return channelMode >= 1 && channelMode <= 7 ? channelMode : 0; }

uint32_t AC3StudioTemplate_LayoutCode(uint32_t channelMode, uint32_t lowFrequency) {
  constexpr uint32_t kByMode[] = {0, 1, 2, 3, 3, 4, 4, 5};
  // This test must precede the lookup, as the table ends at mode 7. Mode 7 with the low-frequency
  // flag gives 5 + 1 = 6, while mode 2 stays 2 with or without it.
  if (channelMode < 1 || channelMode > 7) return 0;
  return kByMode[channelMode] + (lowFrequency && channelMode > 2 ? 1 : 0);
}

extern "C" {

HRESULT QzFio_AC3Template_SetAC3Params(void* templ, int32_t bitRate) {
  // A missing template or a short extension is left untouched and still reported as success, so
  // the result does not tell whether the index was stored.
  if (!templ || ExtensionBytes(templ) < kPlainExtensionBytes) return S_OK;
  const uint32_t index = uint32_t(AC3Template_NearestBitRateIndex(bitRate));
  std::memcpy(static_cast<uint8_t*>(templ) + kExtensionAt + kBitRateIndexWord, &index, sizeof index);
  return S_OK;
}

HRESULT QzFio_AC3StudioTemplate_GetBDMUX_ExtraInfo(const void* templ, Dravmux_AC3CODEC_PLUGINEXTRAINFO* info) {
  if (!templ) return QZ_E_NOTEMPLATE;
  if (!IsEqualGUID(ClassOf(templ), CLSID_QzAc3StudioRenderClass) || !info) return E_INVALIDARG;
  // 84 bytes cover the words read for a studio template, the last at 16. The flag word at 132
  // would lie outside, so the flags are fixed and both settings are passed as 0.
  if (ExtensionBytes(templ) < kStudioExtensionBytes) return QZ_E_TEMPLATEEXTENSION;
  const uint32_t layout =
      AC3StudioTemplate_LayoutCode(ExtensionWord(templ, kChannelModeWord), ExtensionWord(templ, kLowFrequencyWord));
  return Describe(templ, layout, kStudioFlags, 0, 0, info);
}

HRESULT QzFio_AC3Template_GetBDMUX_ExtraInfo(const void* templ, Dravmux_AC3CODEC_PLUGINEXTRAINFO* info) {
  if (!templ) return QZ_E_NOTEMPLATE;
  // Studio templates are forwarded, so this entry point serves both classes; the studio function
  // itself refuses a plain template.
  if (IsEqualGUID(ClassOf(templ), CLSID_QzAc3StudioRenderClass))
    return QzFio_AC3StudioTemplate_GetBDMUX_ExtraInfo(templ, info);
  if (!IsEqualGUID(ClassOf(templ), CLSID_QzAc3RenderClass) || !info) return E_INVALIDARG;
  if (ExtensionBytes(templ) < kPlainExtensionBytes) return QZ_E_TEMPLATEEXTENSION;
  const uint32_t flags = ExtensionWord(templ, kFlagWord) == 0 ? kPlainFlags : kPlainFlagsWithWord132;
  return Describe(templ, AC3Template_LayoutCode(ExtensionWord(templ, kChannelModeWord)), flags,
                  ExtensionWord(templ, kSetting60Word), ExtensionWord(templ, kSetting24Word), info);
}

}  // extern "C"
