// The project video formats a user picks from: the built-in presets, the
// frame-rate and gamma lists, and the user's own video templates kept in
// the settings store ("VideoProProfiles": template i is the row at metric i,
// its name at metric i of the "Names" key below it). A preset row is also
// the stored form of a user template, so its layout is fixed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/videoprefs.h"
#include "kernel/base/qzmetric.h"

#pragma pack(push, 4)
struct VideoPresetRow {
  uint32_t kind;          // 1
  uint32_t fieldOrder;    // 0 progressive, 1 upper first, 2 lower first
  uint32_t width;
  uint32_t height;
  double pixelAspect;
  double frameRate;
  uint32_t nameId;        // 0 in a user template
  uint32_t rotation;      // 0 none, 1 90 clockwise, 2 180, 3 90 counter-clockwise
  uint32_t stereoMode;    // 0..14
  QZSTEREOSETTINGS stereo[kStereoModeCount];
  uint8_t reserved[208];
};
#pragma pack(pop)
static_assert(sizeof(VideoPresetRow) == 432, "the stored template row is 432 bytes");

struct VideoRateRow {
  uint32_t nameId;  // a format with one "$.3f" for the rate
  uint32_t zero;
  double rate;
};

// The settings a row is made from or matched against.
struct VideoFormatChoice {
  int32_t width;
  int32_t height;
  int32_t fieldOrder;
  double pixelAspect;
  int32_t rotation;
  int32_t stereoMode;
  QZSTEREOSETTINGS stereo[kStereoModeCount];
  double frameRate;
};

constexpr int kVideoPresetCount = 31;
constexpr int kVideoRateCount = 10;
constexpr int kVideoGammaCount = 2;
constexpr int kVideoTemplateNameChars = 260;
constexpr UINT IDS_VIDEO_PRESET_DISPLAY = 17157;  // "%s (%dx%d, $.3f fps)"
constexpr UINT IDS_VIDEO_PRESET_CUSTOM = 44728;   // "Custom"

// The built-in rows (the stereoscopic modes that apply when rendering are
// set on every call) and their count.
const VideoPresetRow* ProjectVideo_GetPresetTable(int* count);
const VideoRateRow* ProjectVideo_GetFrameRateTable(int* count);
const VideoRateRow* ProjectVideo_GetGammaTable(int* count);

VideoPresetRow VideoPreset_RowOf(const VideoFormatChoice& choice);
VideoFormatChoice VideoPreset_ChoiceOf(const VideoPresetRow& row);
// "<name> (<w>x<h>, <rate> fps)" of a built-in row into `text`.
void VideoPreset_DisplayName(const VideoPresetRow& row, const wchar_t* name, wchar_t* text, int capacity);

// The user's templates under `root` (the program's settings key).
int VideoTemplates_Count(HQZMETRIC root);
HRESULT VideoTemplates_GetName(HQZMETRIC root, int index, wchar_t* name, int capacity);
// False unless exactly a row's bytes were stored.
bool VideoTemplates_GetRow(HQZMETRIC root, int index, VideoPresetRow* row);
// Stores the settings under the name: a template of that name is replaced,
// else one is added. Its index in *index (may be null).
HRESULT VideoTemplates_Save(HQZMETRIC root, const wchar_t* name, const VideoPresetRow& row, int* index);
// The later templates move down by one.
HRESULT VideoTemplates_Delete(HQZMETRIC root, int index);
bool VideoTemplates_IsBuiltInName(const wchar_t* text);
bool VideoTemplates_IsCustomName(HQZMETRIC root, const wchar_t* text);

// Exact match of every byte: the preset index, the preset count plus the
// user index (with `searchUser` and a root), or -1.
int VideoPreset_FindMatch(const VideoFormatChoice& choice, HQZMETRIC root, bool searchUser);
// Tolerant match (aspect within 0.0001, rate within 0.005): true with the
// display name of the first row that matches, built-in rows first.
bool VideoPreset_NameForSettings(const VideoFormatChoice& choice, HQZMETRIC root, wchar_t* text, int capacity);
// A name for settings no template has: "Custom (<w>x<h>, <rate> fps)", or
// with "Custom1", "Custom2" ... where a built-in or user template already
// carries the name. False only for no room to write it.
bool VideoPreset_CustomName(const VideoFormatChoice& choice, HQZMETRIC root, wchar_t* text, int capacity);
// The pixel-aspect list: the preset table's distinct ratios in table order
// (two the same within 0.0001), each with the first preset row that has it.
struct PixelAspectEntry {
  double ratio;
  int presetRow;
};
constexpr int kPixelAspectListMax = kVideoPresetCount;
constexpr UINT IDS_PIXEL_ASPECT_SQUARE = 17859;    // "Square"
constexpr UINT IDS_PIXEL_ASPECT_HDV_1080 = 17748;  // "HDV 1080"
// The entries into `entries` (room for kPixelAspectListMax); their count.
int PixelAspectList_Get(PixelAspectEntry* entries);
// "<ratio> (<name>)": the square and the HDV 1080 ratios by their own
// names, another by the name of its first preset row.
void PixelAspectList_Label(const PixelAspectEntry& entry, wchar_t* text, int capacity);
// List lookups: the index, or -1.
int PixelAspectList_IndexOf(double ratio);
int FrameRateTable_IndexOf(double rate);
int GammaTable_IndexOf(double gamma);
