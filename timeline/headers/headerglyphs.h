// The glyphs the track and bus headers draw on their buttons: texts in the
// interface font, not images. The headers' button sizes are made from the
// extent of the widest and tallest of them (`TrackList_ComputeMetrics`), so
// the buttons grow with the font their glyphs are drawn in.
#pragma once

namespace header_glyphs {

inline constexpr wchar_t kMute[] = L"M";
inline constexpr wchar_t kSolo[] = L"S";
inline constexpr wchar_t kArm[] = L"R";
inline constexpr wchar_t kFx[] = L"fx";
inline constexpr wchar_t kAutomation[] = L"A";
inline constexpr wchar_t kBypassBlur[] = L"B";
inline constexpr wchar_t kPhase[] = L"\u00D8";
inline constexpr wchar_t kMotion[] = L"\u2197";
inline constexpr wchar_t kMakeChild[] = L"\u2198";
inline constexpr wchar_t kMakeParent[] = L"\u2196";
inline constexpr wchar_t kCompositing[] = L"\u25A3";
inline constexpr wchar_t kDropArrow[] = L"\u25BE";   // a drop part; a shown keyframe lane
inline constexpr wchar_t kRightArrow[] = L"\u25B8";  // the master output; a hidden keyframe lane
inline constexpr wchar_t kInput[] = L"\u25C2";
inline constexpr wchar_t kPanner[] = L"\u25CE";
inline constexpr wchar_t kPostVolume[] = L"\u25B2";  // an FX chain or send after the volume
inline constexpr wchar_t kPreVolume[] = L"\u25BC";   // before it

// Every glyph, for measuring.
inline constexpr const wchar_t* kAll[] = {kMute,       kSolo,       kArm,          kFx,        kAutomation,
                                          kBypassBlur, kPhase,      kMotion,       kMakeChild, kMakeParent,
                                          kCompositing, kDropArrow, kRightArrow,   kInput,     kPanner,
                                          kPostVolume, kPreVolume};

}  // namespace header_glyphs
