// The description's fonts: the macro fonts of the SKYN-FONT list and the
// resolution of a font node into a font description.
#include "framework/errorlog.h"
#include "kernel/vocabulary/results.h"
#include "skins/skynxmlapply.h"
#include "skins/wskynmanager.h"

namespace {

constexpr int kSkynXmlFontsMessageLength = 520;
// Names of 1 to 259 characters pass AddMacroFont; an empty or longer one is reported and dropped.
constexpr size_t kSkynXmlFontsMaxNameLength = 259;
// One less than LF_FACESIZE: 31 characters and the terminator fill the 32 elements of lfFaceName.
constexpr int kFaceLength = 31;
// "System.Font.Default.Font", for a base font the skin does not have.
constexpr int32_t kDefaultFontId = 1031;
constexpr LONG kBold = 700, kNormal = 400;
// Every LOGFONTW field a description can set.
constexpr uint32_t kEveryFontField = 0x3FFF;

// Starts a description over with one reference and no field of its own. Callers pass either a base
// with stock 0, or base -1 with a stock font, so the two are not both in force.
void Clear(WSKYN_FONT_DESC* font, int32_t base, int32_t stock) {
  font->baseFont = base;
  font->stockFont = stock;
  font->font = LOGFONTW{};
  font->setMask = 0;
}

}  // namespace

// Each mask bit stands for one LOGFONTW member, in the order the structure declares them. A member
// whose bit is clear keeps what the target had: mask 0x2010 brings over the weight and the face
// name and nothing else.
void CQzWSkynXml::CopyFontFields(LOGFONTW* to, const LOGFONTW& from, uint32_t mask) {
  if (mask & 0x1) to->lfHeight = from.lfHeight;
  if (mask & 0x2) to->lfWidth = from.lfWidth;
  if (mask & 0x4) to->lfEscapement = from.lfEscapement;
  if (mask & 0x8) to->lfOrientation = from.lfOrientation;
  if (mask & 0x10) to->lfWeight = from.lfWeight;
  if (mask & 0x20) to->lfItalic = from.lfItalic;
  if (mask & 0x40) to->lfUnderline = from.lfUnderline;
  if (mask & 0x80) to->lfStrikeOut = from.lfStrikeOut;
  if (mask & 0x100) to->lfCharSet = from.lfCharSet;
  if (mask & 0x200) to->lfOutPrecision = from.lfOutPrecision;
  if (mask & 0x400) to->lfClipPrecision = from.lfClipPrecision;
  if (mask & 0x800) to->lfQuality = from.lfQuality;
  if (mask & 0x1000) to->lfPitchAndFamily = from.lfPitchAndFamily;
  if (mask & 0x2000) lstrcpynW(to->lfFaceName, from.lfFaceName, LF_FACESIZE);
}

// Flattens a font value into a description with every field set, so that FontDescToValue later
// takes it whole and has no need of a base. If the reference can't be resolved, the result is a
// value-initialised description.
WSKYN_FONT_DESC CQzWSkynXml::FontValueToDesc(IQzWSkynManagerXMLI* manager, const WSKYN_FONT_DEF& font) {
  WSKYN_FONT_DESC desc;
  desc.font = font.font;
  // An explicit font stops at the first test, so it works without a manager; the other kinds need
  // one.
  if (font.kind != WSKYN_FONTDEF_EXPLICIT && (!manager || FAILED(manager->ResolveFontDef(font, &desc.font))))
    return WSKYN_FONT_DESC{};
  desc.setMask = kEveryFontField;
  return desc;
}

// The reverse of FontValueToDesc. A stock font wins over a base, base 0 counts as a real id, and a
// negative base falls back to the default font.
WSKYN_FONT_DEF CQzWSkynXml::FontDescToValue(IQzWSkynManagerXMLI* manager, const WSKYN_FONT_DESC& font) {
  const WSKYN_FONT_DEF base = font.stockFont > 0    ? WSkyn_StockFontDef(font.stockFont)
                              : font.baseFont >= 0 ? WSkyn_DerivedFontDef(font.baseFont)
                                                   : WSkyn_DerivedFontDef(kDefaultFontId);
  // With no field overridden the value stays a reference to its base instead of becoming a fixed
  // LOGFONTW.
  if (font.setMask == 0) return base;
  WSKYN_FONT_DEF value{};
  value.kind = WSKYN_FONTDEF_EXPLICIT;
  // The base supplies the fields that the description leaves open, so it has to be resolved before
  // the copy below lays the set fields over it. A full mask leaves nothing open and skips the
  // lookup.
  if ((font.setMask & kEveryFontField) != kEveryFontField && manager) manager->ResolveFontDef(base, &value.font);
  CopyFontFields(&value.font, font.font, font.setMask);
  return value;
}

// The search ignores case and takes the first match. Passing a null font only tests whether the
// name exists; on a miss the output is left untouched.
HRESULT CQzWSkynXml::FindMacroFont(const wchar_t* name, WSKYN_FONT_DESC* font) const {
  if (!name) return QZSKYN_E_NOELEMENT;
  for (const MacroFont& entry : macroFonts_) {
    if (lstrcmpiW(entry.name.c_str(), name) == 0) {
      if (font) *font = entry.font;
      return S_OK;
    }
  }
  return QZSKYN_E_NOELEMENT;
}

// The macro replaces the target's reference and drops its earlier fields, so anything the node
// sets itself must be applied after this call.
void CQzWSkynXml::MergeMacroFont(WSKYN_FONT_DESC* target, const WSKYN_FONT_DESC& macro) {
  if (macro.stockFont > 0)
    Clear(target, -1, macro.stockFont);
  else
    Clear(target, macro.baseFont, 0);
  const uint32_t mask = macro.setMask;
  CopyFontFields(&target->font, macro.font, mask);
  target->setMask |= mask;
}

// Layers are applied from weakest to strongest: stock font or base, then macro, then face, size
// and style. Each later step overwrites the one before, so the order decides the result.
void CQzWSkynXml::ResolveFont(IQzWSkynManagerXMLI* manager, const CQzWSkynXmlFont& node, CQzErrorLog* log,
                              WSKYN_FONT_DESC* font, const Context* context, const std::wstring& fontName) {
  auto report = [&](const wchar_t* message) {
    if (context)
      SkinError(*context, message);
    else
      Report(log, L"Font '%s' : %s", fontName, message);
  };
  CQzString text;
  if (node.stockFont.IsComplete()) {
    Clear(font, -1, node.stockFont.value);
    if (node.base.IsComplete())
      report(context ? L"Font has both <BASE> and <STOCK-FONT> specified." : L"<BASE> and <STOCK-FONT> both specified.");
  } else if (node.base.IsComplete()) {
    int32_t id = manager->FindElementId(node.base.value.c_str(), WSKYN_KIND_FONT);
    if (id == -1) {
      text.Format(kSkynXmlFontsMessageLength, L"Base font not found: '%s'.", node.base.value.c_str());
      report(text);
      // An unknown base is reported, yet the font still resolves, on the default font.
      id = kDefaultFontId;
    }
    Clear(font, id, 0);
  }
  if (node.macro.IsComplete()) {
    WSKYN_FONT_DESC macro;
    if (SUCCEEDED(FindMacroFont(node.macro.value.c_str(), &macro))) {
      MergeMacroFont(font, macro);
    } else {
      text.Format(kSkynXmlFontsMessageLength, L"Macro font not found: '%s'.", node.macro.value.c_str());
      report(text);
    }
  }
  if (node.face.IsComplete()) {
    lstrcpynW(font->font.lfFaceName, node.face.value.c_str(), kFaceLength + 1);
    font->setMask |= WSKYN_FONT_SET_FACE;
  }
  if (node.size.IsComplete()) {
    font->font.lfHeight = node.size.value;
    font->setMask |= WSKYN_FONT_SET_HEIGHT;
  }
  if (node.style.IsComplete()) {
    const uint32_t style = node.style.value;
    // The four style fields are written together, clear bits included: style 5 gives weight 700
    // and underline, and switches italic and strikeout off even if the macro had them on.
    font->font.lfWeight = style & 1 ? kBold : kNormal;
    font->font.lfItalic = (style & 2) ? 1 : 0;
    font->font.lfUnderline = (style & 4) ? 1 : 0;
    font->font.lfStrikeOut = (style & 8) ? 1 : 0;
    font->setMask |= WSKYN_FONT_SET_WEIGHT | WSKYN_FONT_SET_ITALIC | WSKYN_FONT_SET_UNDERLINE |
                     WSKYN_FONT_SET_STRIKEOUT;
  }
}

void CQzWSkynXml::AddMacroFont(IQzWSkynManagerXMLI* manager, const CQzWSkynXmlFont& item, CQzErrorLog* log) {
  const wchar_t* kFormat = L"Font '%s' : %s";
  if (item.name.empty() || item.name.size() > kSkynXmlFontsMaxNameLength) {
    Report(log, kFormat, item.name, L"Invalid font name.");
    return;
  }
  CQzString text;
  // A macro font may not take the name of a font element the manager already knows.
  if (manager->FindElementId(item.name.c_str(), WSKYN_KIND_FONT) != -1) {
    text.Format(kSkynXmlFontsMessageLength, L"Given font name is reserved: '%s'.", item.name.c_str());
    Report(log, kFormat, item.name, text);
    return;
  }
  WSKYN_FONT_DESC font;
  // Resolving comes before the font is added, so its macro reference can find only fonts added
  // earlier.
  ResolveFont(manager, item, log, &font, nullptr, item.name);
  // The first definition of a name stays; a later one is reported and dropped.
  if (SUCCEEDED(FindMacroFont(item.name.c_str(), nullptr))) {
    text.Format(kSkynXmlFontsMessageLength, L"Duplicate font name: '%s'.", item.name.c_str());
    Report(log, kFormat, item.name, text);
    return;
  }
  try {
    // Growing the list can throw, and the handler turns that into a log entry so that the
    // exception does not leave this method.
    macroFonts_.push_back(MacroFont{item.name, font});
  } catch (...) {
    Report(log, kFormat, item.name, L"Failed to add font.");
  }
}
