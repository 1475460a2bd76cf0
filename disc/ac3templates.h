// The AC-3 sound of a Blu-ray disc's multiplexer, as the AC-3 file-format
// plug-ins' templates give it: the bit rate stored into a template as an
// index of the AC-3 rate table, and a template described to the
// multiplexer. The program exports the three functions under their names
// for the plug-ins and the multiplexer.
//
// The template is the plug-ins' record: its class id at byte 24, the
// length of its format extension (32-bit) at byte 532 and the extension from
// byte 536; the extension's 32-bit words (byte offsets) are 0 the bit-rate
// index, 4 the sample-rate code (0 for 48 kHz), 12 the channel mode 1 to 7,
// 16 the low-frequency-effects flag (studio templates), 24 and 60 two
// settings passed on, 132 a flag.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The multiplexer's description of an AC-3 stream (692 bytes).
#pragma pack(push, 4)
struct Dravmux_AC3CODEC_PLUGINEXTRAINFO {
  GUID classId;
  uint32_t reserved16;
  uint32_t kind;  // 2
  uint8_t reserved24[72];
  uint32_t streamCoding;        // 0x81, AC-3
  uint32_t presentation;        // 1 mono, 3 stereo, 6 multi-channel
  uint32_t samplingFrequency;   // 1: 48 kHz
  wchar_t language[4];          // "eng"
  uint32_t codingPosition;      // of the coding in 0x81, 0x84, 0x83, 0xA1, 0xA2
  uint32_t sampleRateCode;
  uint32_t flags;               // plain: 8, or 6 with extension word 132; studio: 4
  uint32_t bitRateIndex;
  uint32_t setting60;           // plain templates' extension words 60 and 24
  uint32_t setting24;
  uint32_t layout;
  uint8_t reserved144[24];
  wchar_t description[260];     // "ac3 audio stream"
  uint32_t reserved688;
};
#pragma pack(pop)
static_assert(sizeof(Dravmux_AC3CODEC_PLUGINEXTRAINFO) == 692, "the multiplexer's record");
static_assert(offsetof(Dravmux_AC3CODEC_PLUGINEXTRAINFO, streamCoding) == 96, "the multiplexer's record");
static_assert(offsetof(Dravmux_AC3CODEC_PLUGINEXTRAINFO, layout) == 140, "the multiplexer's record");
static_assert(offsetof(Dravmux_AC3CODEC_PLUGINEXTRAINFO, description) == 168, "the multiplexer's record");

// The classes are the kernel's CLSID_QzAc3RenderClass and CLSID_QzAc3StudioRenderClass.
// The nearest AC-3 rate's index (0 to 18), a rate between two entries to
// the lower only within the lower third of the gap.
int AC3Template_NearestBitRateIndex(int32_t bitRate);
// The multiplexer's layout code of a channel mode: plain templates the mode
// (1 to 7, else 0); studio templates 1, 2, 3, 3, 4, 4, 5 for modes 1 to 7,
// one more with the low-frequency flag above mode 2.
uint32_t AC3Template_LayoutCode(uint32_t channelMode);
uint32_t AC3StudioTemplate_LayoutCode(uint32_t channelMode, uint32_t lowFrequency);

extern "C" {
// Stores the index of the rate in a template whose extension holds at least
// 232 bytes; always S_OK.
__declspec(dllexport) HRESULT QzFio_AC3Template_SetAC3Params(void* templ, int32_t bitRate);
// Describes a plain or studio AC-3 template; E_INVALIDARG for another
// class; QZ_E_NOTEMPLATE without one.
__declspec(dllexport) HRESULT QzFio_AC3Template_GetBDMUX_ExtraInfo(const void* templ,
                                                                  Dravmux_AC3CODEC_PLUGINEXTRAINFO* info);
__declspec(dllexport) HRESULT QzFio_AC3StudioTemplate_GetBDMUX_ExtraInfo(const void* templ,
                                                                        Dravmux_AC3CODEC_PLUGINEXTRAINFO* info);
}
