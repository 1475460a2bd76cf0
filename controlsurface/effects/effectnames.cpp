/*
 * Turns a plug-in's class name into the names, vendor row and category bits that a control-surface
 * driver is shown. EffectNames_Of cuts the internal mark first, takes the category from the full
 * name, and then strips the vendor and product-line words from a copy to get the short name. The
 * category search ignores case, while the vendor, mark and product-line searches match it exactly.
 * Both tables are searched from the top and the first hit wins, so their order is part of the
 * behaviour.
 */
#include "controlsurface/effects/effectnames.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace {

// Vendors whose names begin plug-in names; the row order is what drivers see.
constexpr const wchar_t* kVendors[kEffectVendorRows] = {
    L"Ulvo Ferrant Inc.", L"Ulvo", L"Orrin Labs", L"Paxel Audio", L"Quillon", L"Tessaly", L"Varnold", L"Wendmark",
    L"Yorrow", L"Zanther",
};
// The trailing space goes with the word, so "Brisko Delay" becomes "Delay" with no leading blank.
constexpr wchar_t kProductLine[] = L"Brisko ";
constexpr wchar_t kInternalMark[] = L" (Internal)";
constexpr wchar_t kInsertName[] = L"Insert %d";
constexpr wchar_t kSystemPreset[] = L"[Sys] ";

struct Fragment {
  const wchar_t* text;  // upper case
  uint32_t category;
};
// Searched in order; the first fragment found gives the category.
constexpr Fragment kFragments[] = {
    {L"DITHER", kEffectCategoryDither},
    {L"NOISE SHAP", kEffectCategoryDither},
    {L"GRAPHIC EQ", kEffectCategoryEqualiser},
    {L"PARAMETRIC", kEffectCategoryEqualiser},
    {L"PARAGRAPHIC", kEffectCategoryEqualiser},
    {L"EQUALI", kEffectCategoryEqualiser},
    {L"TONE CONTROL", kEffectCategoryEqualiser},
    {L"COMPRESS", kEffectCategoryDynamics},
    {L"LIMIT", kEffectCategoryDynamics},
    {L"GATE", kEffectCategoryDynamics},
    {L"EXPAND", kEffectCategoryDynamics},
    {L"DYNAMIC", kEffectCategoryDynamics},
    {L"DE-ESS", kEffectCategoryDynamics},
    {L"MAXIMI", kEffectCategoryDynamics},
    {L"LEVELER", kEffectCategoryDynamics},
    {L"REVERB", kEffectCategoryReverb},
    {L"ROOM", kEffectCategoryReverb},
    {L"HALL", kEffectCategoryReverb},
    {L"PLATE", kEffectCategoryReverb},
    {L"AMBIENCE", kEffectCategoryReverb},
    {L"CONVOLUTION", kEffectCategoryReverb},
    {L"FLANGE", kEffectCategoryModulation},
    {L"PHASE", kEffectCategoryModulation},
    {L"TREMOLO", kEffectCategoryModulation},
    {L"VIBRATO", kEffectCategoryModulation},
    {L"RING MOD", kEffectCategoryModulation},
    {L"AMPLITUDE MOD", kEffectCategoryModulation},
    {L"ROTARY", kEffectCategoryModulation},
    {L"PITCH", kEffectCategoryModulation},
    {L"CHORUS", kEffectCategoryDelayFilter},
    {L"DELAY", kEffectCategoryDelayFilter},
    {L"ECHO", kEffectCategoryDelayFilter},
    {L"FILTER", kEffectCategoryDelayFilter},
    {L"WAH", kEffectCategoryDelayFilter},
    {L"AMP SIM", kEffectCategoryDistortion},
    {L"AMPLIFIER", kEffectCategoryDistortion},
    {L"DISTORT", kEffectCategoryDistortion},
    {L"OVERDRIVE", kEffectCategoryDistortion},
    {L"FUZZ", kEffectCategoryDistortion},
    {L"SATURAT", kEffectCategoryDistortion},
    {L"BIT CRUSH", kEffectCategoryDistortion},
    // short words last: they are found inside longer ones
    {L"EQ", kEffectCategoryEqualiser},
    {L"PASS", kEffectCategoryDelayFilter},
};

std::wstring Upper(const std::wstring& text) {
  std::wstring out = text;
  std::transform(out.begin(), out.end(), out.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  return out;
}

// Removes the first `word` of `text`; true when there was one.
bool RemoveFirst(std::wstring* text, const std::wstring& word) {
  const size_t at = text->find(word);
  if (at == std::wstring::npos) return false;
  text->erase(at, word.size());
  return true;
}

}  // namespace

uint32_t EffectNames_Category(const std::wstring& name) {
  const std::wstring upper = Upper(name);
  // "Frequency Echo" contains both EQ and ECHO; ECHO stands earlier in the table, so the result is
  // the delay and filter bit, 256.
  for (const Fragment& f : kFragments)
    if (upper.find(f.text) != std::wstring::npos) return f.category;
  return 0;
}

EffectNames EffectNames_Of(const wchar_t* className, int32_t position) {
  EffectNames out;
  if (className && className[0]) {
    out.full = className;
  } else {
    wchar_t text[32];
    swprintf(text, 32, kInsertName, position + 1);
    out.full = text;
  }
  const size_t mark = out.full.find(kInternalMark);
  // Cuts from the mark to the end, so text after the mark is dropped as well.
  if (mark != std::wstring::npos) out.full.erase(mark);
  out.category = EffectNames_Category(out.full);
  out.shortName = out.full;
  for (int32_t row = 0; row < kEffectVendorRows; ++row) {
    // The maker's longer name stands in an earlier row than its first word alone. "Ulvo Ferrant
    // Inc. Brisko Delay" therefore matches row 0 and ends as "Delay" once the product line goes
    // too. The vendor is accepted anywhere in the name, not just at the start.
    const std::wstring vendor = kVendors[row];
    const size_t at = out.shortName.find(vendor);
    if (at == std::wstring::npos) continue;
    size_t length = vendor.size();
    // Takes one following space along with the vendor; the size test keeps the index in range when
    // the vendor ends the name.
    if (at + length < out.shortName.size() && out.shortName[at + length] == L' ') ++length;
    out.shortName.erase(at, length);
    out.vendor = vendor;
    out.vendorIndex = row;
    break;
  }
  RemoveFirst(&out.shortName, kProductLine);
  return out;
}

std::wstring EffectNames_Preset(const std::wstring& name) {
  std::wstring out = name;
  RemoveFirst(&out, kSystemPreset);
  return out;
}
