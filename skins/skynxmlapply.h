// Applying a skin's description ("Skyns.xml") to the element registry: the
// named colours of the SKYN-COLOR list, then the SKYN entries by type (each
// type in document order), each replacing the element of its name through
// the manager's reader interface. Every problem is one line of the error log
// and the pass goes on; an entry that cannot be applied leaves its element as
// it was. Only a description that cannot be read ends the load.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "skins/imagerefs.h"
#include "skins/skinimagesets.h"
#include "skins/skinrecords.h"
#include "skins/skintexts.h"
#include "skins/wskynvalues.h"
#include "skins/xml/skynxmlnodes.h"

class CQzWSkynElement;
class CQzWSkynElementUserControl;
class CQzErrorLog;
class CQzWSkynSkinSource;
class IQzWSkynManagerXMLI;

// A font as the description builds it: derived from a Font element (base,
// -1 none) or a stock UI font (stock, 0 none; it wins over the base), with
// the LOGFONTW fields the set mask names (0x1 height ... 0x2000 face name).
struct WSKYN_FONT_DESC {
  int32_t baseFont = -1;
  int32_t stockFont = 0;
  LOGFONTW font{};
  uint32_t setMask = 0;
};

enum : uint32_t {
  WSKYN_FONT_SET_HEIGHT = 0x1,
  WSKYN_FONT_SET_WEIGHT = 0x10,
  WSKYN_FONT_SET_ITALIC = 0x20,
  WSKYN_FONT_SET_UNDERLINE = 0x40,
  WSKYN_FONT_SET_STRIKEOUT = 0x80,
  WSKYN_FONT_SET_FACE = 0x2000,
};

class CQzWSkynXml {
 public:
  CQzWSkynXml() = default;
  CQzWSkynXml(const CQzWSkynXml&) = delete;
  CQzWSkynXml& operator=(const CQzWSkynXml&) = delete;

  // Reads "Skyns.xml" of the source and applies it; the error of reading it
  // (logged as "Unable to load XML for Skins (Error code: 0x...)"), else S_OK.
  HRESULT Load(IQzWSkynManagerXMLI* manager, const CQzWSkynSkinSource* source, CQzErrorLog* log);
  // Runs the pass over a read tree; always S_OK.
  HRESULT Apply(IQzWSkynManagerXMLI* manager, CQzWSkynXmlRootNode* root, const CQzWSkynSkinSource* source,
                CQzErrorLog* log);

  // The named colours registered so far (names compared without case; the first wins).
  HRESULT FindNamedColor(const wchar_t* name, WSKYN_COLORVALUE* colour) const;
  int NamedColorCount() const { return static_cast<int>(namedColours_.size()); }
  // The macro fonts (SKYN-FONT) registered so far, by name without case.
  HRESULT FindMacroFont(const wchar_t* name, WSKYN_FONT_DESC* font) const;

 private:
  struct NamedColour {
    std::wstring name;
    WSKYN_COLORVALUE colour;
  };
  struct Context {
    IQzWSkynManagerXMLI* manager;
    const CQzWSkynSkinSource* source;
    CQzErrorLog* log;
    const CQzWSkynXmlSkynBase* entry;
  };

  struct MacroFont {
    std::wstring name;
    WSKYN_FONT_DESC font;
  };

  void AddMacroFont(IQzWSkynManagerXMLI* manager, const CQzWSkynXmlFont& item, CQzErrorLog* log);
  // Applies the font node's children to the description, each later one
  // overriding; messages go out as "Font '<name>' : ..." for macro fonts and
  // as the entry's skin errors with a context.
  void ResolveFont(IQzWSkynManagerXMLI* manager, const CQzWSkynXmlFont& node, CQzErrorLog* log,
                   WSKYN_FONT_DESC* font, const Context* context, const std::wstring& fontName);
  static void MergeMacroFont(WSKYN_FONT_DESC* target, const WSKYN_FONT_DESC& macro);
  // Copies the LOGFONTW fields the mask names (0x1 height ... 0x2000 face name).
  static void CopyFontFields(LOGFONTW* to, const LOGFONTW& from, uint32_t mask);
  // A font as a description that sets every field; the empty description
  // when the font cannot be resolved.
  static WSKYN_FONT_DESC FontValueToDesc(IQzWSkynManagerXMLI* manager, const WSKYN_FONT_DEF& font);
  // The font a description makes: its base (a Font element or a stock font)
  // with the fields it sets; the base itself when it sets none.
  static WSKYN_FONT_DEF FontDescToValue(IQzWSkynManagerXMLI* manager, const WSKYN_FONT_DESC& font);
  void AddNamedColor(IQzWSkynManagerXMLI* manager, const CQzWSkynXmlColorDef& item, CQzErrorLog* log);
  bool ResolveListColor(CQzErrorLog* log, const CQzWSkynXmlColorDef& item, const CQzWSkynXmlNode_Color& node,
                        WSKYN_COLORVALUE* out);
  bool ResolveColor(const Context& context, const CQzWSkynXmlNode_Color& node, WSKYN_COLOR* out);
  bool ResolveColorEx(const Context& context, const CQzWSkynXmlColorEx& node, WSKYN_COLOREX* out);
  // The nodes a fill frame is read from (a control's states take each from
  // the state, its list's DEFAULT or the entry).
  struct FrameNodes {
    const CQzWSkynXmlNode_Point *offset, *prefSize;
    const CQzWSkynXmlNode_Rect* borderRect;
    const CQzWSkynXmlNode_Color* borderColor;
    const CQzWSkynXmlColorEx* borderColorEx;
    const CQzWSkynXmlNode_Rect *contentRect, *clipRect;
  };
  void BuildFillFrame(const Context& context, const CQzWSkynXmlFillSkyn& fill, WSKYN_FILL_FRAME* frame);
  void BuildFillFrame(const Context& context, const FrameNodes& fill, WSKYN_FILL_FRAME* frame);
  void ResolveImageFx(const Context& context, const CQzWSkynXmlImageFX& node, WSKYN_IMAGE_FX* fx);

  void ApplyMetric(const Context& context);
  void ApplyColor(const Context& context);
  void ApplyFill(const Context& context);
  // The fill made, or null with `failure` reported when the making failed.
  CQzWSkynElement* MadeFill(const Context& context, HRESULT hr, CQzWSkynElement* fill, const wchar_t* failure);
  // ApplyFill's makers, one a fill mode: the made fill, or null (reported).
  CQzWSkynElement* MakeColorFill(const Context& context, const CQzWSkynXmlFillSkyn& entry,
                                 const WSKYN_FILL_FRAME& frame);
  CQzWSkynElement* MakeGradientFill(const Context& context, const CQzWSkynXmlFillSkyn& entry,
                                    const WSKYN_FILL_FRAME& frame);
  CQzWSkynElement* MakeThemeFill(const Context& context, const CQzWSkynXmlFillSkyn& entry,
                                 const WSKYN_FILL_FRAME& frame);
  CQzWSkynElement* MakePatternFill(const Context& context, const CQzWSkynXmlFillSkyn& entry,
                                   const WSKYN_FILL_FRAME& frame);
  CQzWSkynElement* MakeEllipseFill(const Context& context, const CQzWSkynXmlFillSkyn& entry,
                                   const WSKYN_FILL_FRAME& frame);
  CQzWSkynElement* MakeImageFill(const Context& context, const CQzWSkynXmlFillSkyn& entry,
                                 const WSKYN_FILL_FRAME& frame);
  // Sets a made fill under the entry's name; the failure's message when there is no fill of the name.
  void SetFill(const Context& context, const std::wstring& name, CQzWSkynElement* fill, const wchar_t* failure);
  // The colour of a fill: the COLOREX (with the message when the single
  // colour is given too) or else the single colour; false when its text was refused.
  bool ResolveFillColour(const Context& context, const CQzWSkynXmlNode_Color& color, const CQzWSkynXmlColorEx& colorEx,
                         const wchar_t* both, WSKYN_COLOREX* out);
  // An image's SUB-RECT as dimension words (all zero without one).
  void ReadSubRect(const Context& context, const CQzWSkynXmlNode_Rect& node, int32_t out[4]);
  // An image fill node's file, sub-rectangle, expand code, edges and effect; E_INVALIDARG without a file.
  HRESULT ReadImageFillSettings(const Context& context, const CQzWSkynXmlImageFillSkyn& node, WSKYN_IMAGE_FILL* out);
  // The made image fill, its sub-rectangle checked; false (reported) when there is none.
  bool CreateImageFill(const Context& context, const WSKYN_IMAGE_FILL& image, const WSKYN_FILL_FRAME& frame,
                       CQzWSkynElement** out);
  // Text entries and text states (skynxmltexts.cpp): the colour, properties
  // and shadow from these nodes (any may be absent).
  struct TextNodes {
    const CQzWSkynXmlNode_Color* color;
    const CQzWSkynXmlColorEx* colorEx;
    const CQzWSkynXmlFlags* props;
    const CQzWSkynXmlTextShadow* shadow;
  };
  struct TextMessages {
    const wchar_t* bothColours;
    const wchar_t* bothShadowColours;
    bool colourRequired;  // a missing colour is reported
  };
  // False (reported) when the colour or the shadow's colour is given twice.
  bool ResolveTextSettings(const Context& context, const TextNodes& nodes, const TextMessages& messages,
                           WSKYN_TEXT_COLORS* out);
  void ApplyText(const Context& context);
  void ApplyImage(const Context& context);
  // Control entries (skynxmlcontrols.cpp): theme controls, and user
  // controls of fill and text states.
  void ApplyControl(const Context& context);
  bool BuildUserControl(const Context& context, const CQzWSkynXmlControlSkyn& entry, CQzWSkynElementUserControl* control);
  // A state's own node and its list's DEFAULT (either may be absent).
  struct StateNodes {
    const CQzWSkynXmlFillState* node;
    const CQzWSkynXmlFillState* fallback;
  };
  // The rows of a control's image strip, one per state (an unsupported
  // state 0 takes none); count 0 without a strip.
  struct ImageStrip {
    RECT rect;  // pixels; an empty width is the image's
    int32_t rowHeight = 0;
    int32_t count = 0;
    bool stateZero = true;
    WSKYN_IMAGE_FX fx{};
    RECT Row(int32_t state) const;
  };
  // The entry's strip (FILENAME, ROW-HEIGHT, SUB-RECT, IMAGE-COUNT); false (reported) when it fails the control.
  bool ReadImageStrip(const Context& context, const CQzWSkynXmlControlSkyn& entry, ImageStrip* strip);
  // The image fill of a state's row: from the entry alone, or inherited from
  // the state's node (with the fit check) when it overrides the row.
  bool MakeImageRowFill(const Context& context, const CQzWSkynXmlControlSkyn& entry, const StateNodes& nodes,
                        const ImageStrip& strip, int32_t state, CQzWSkynElement** fill);
  // The messages of a state's image fill: the file cannot be opened (the
  // file's name and the state), it cannot be made (the state); whether its
  // sub-rectangle must lie in the picture.
  struct StateImageMessages {
    const wchar_t* cannotOpen;
    const wchar_t* notMade;
    bool checkFit;
  };
  bool CreateStateImage(const Context& context, const WSKYN_IMAGE_FILL& image, const WSKYN_FILL_FRAME& frame,
                        int32_t state, const StateImageMessages& messages, CQzWSkynElement** fill);
  // Appends the state's fill to the control (which takes it); false (reported) when it cannot.
  bool AppendFillState(const Context& context, CQzWSkynElementUserControl* control, int32_t state,
                       CQzWSkynElement* fill);
  bool AddImageRowState(const Context& context, const CQzWSkynXmlControlSkyn& entry,
                        CQzWSkynElementUserControl* control, const ImageStrip& strip, int32_t state);
  bool AddFillState(const Context& context, const CQzWSkynXmlControlSkyn& entry, CQzWSkynElementUserControl* control,
                    int32_t state, const CQzWSkynXmlFillState* node, const ImageStrip& strip);
  bool AddTextState(const Context& context, const CQzWSkynXmlControlSkyn& entry, CQzWSkynElementUserControl* control,
                    int32_t state, const CQzWSkynXmlTextState* node);
  // The made fill of a state, or none; false when the state fails the control.
  bool MakeStateFill(const Context& context, const CQzWSkynXmlControlSkyn& entry, int32_t state,
                     const CQzWSkynXmlFillState* node, const ImageStrip& strip, CQzWSkynElement** fill);
  // The ellipse and image fills of a control's state (skynxmlstatefills.cpp);
  // true with no fill for the problems that leave the state empty.
  bool MakeStateEllipse(const Context& context, const CQzWSkynXmlControlSkyn& entry, int32_t state,
                        const StateNodes& nodes, const WSKYN_COLOREX& colour, const WSKYN_FILL_FRAME& frame,
                        CQzWSkynElement** fill);
  bool MakeStateImage(const Context& context, const CQzWSkynXmlControlSkyn& entry, int32_t state,
                      const StateNodes& nodes, const WSKYN_FILL_FRAME& frame, CQzWSkynElement** fill);
  // Image sets, tri-state image sets, animations and bitmap styles (skynxmlimagesets.cpp).
  void ApplyImageSet(const Context& context);
  void ApplyImageSetTristate(const Context& context);
  void ApplyAnimation(const Context& context);
  void ApplyBitmapStyle(const Context& context);
  // The set's file, item width, smooth switch and sub-rectangle (no effect).
  void ReadImageSetDef(const Context& context, const CQzWSkynXmlImageSetSkyn& entry, WSKYN_IMAGESET_DEF* out);
  // The made set (an animation with a rate), its sub-rectangle checked; null (reported) when there is none.
  CQzWSkynElement* MakeImageSet(const Context& context, const WSKYN_IMAGESET_DEF& definition, const double* frameRate,
                                const wchar_t* createMessage);

  static void Report(CQzErrorLog* log, const wchar_t* format, const std::wstring& name, const wchar_t* message);
  void SkinError(const Context& context, const wchar_t* message);

  std::vector<NamedColour> namedColours_;
  std::vector<MacroFont> macroFonts_;
};

// The manager's load of a skin's description: one reader for the load.
HRESULT WSkyn_LoadDescription(IQzWSkynManagerXMLI* manager, const CQzWSkynSkinSource* source, CQzErrorLog* log);
