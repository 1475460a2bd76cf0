// The skin manager: the registry of skin elements addressed by dense numeric
// ids from 1000 and by name, the skin loads that replace built-in elements
// with a skin's, the refreshes that follow system changes, and the drawing
// services built on the elements.
#pragma once

#include <windows.h>
#include <vfw.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/skinservice.h"
#include "kernel/dib/qzdib.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzxptheme.h"
#include "skins/skinelement.h"
#include "skins/skinfills.h"
#include "skins/skincontrols.h"
#include "skins/skintexts.h"
#include "skins/fontrefs.h"
#include "skins/imagerefs.h"
#include "skins/skinimagesets.h"
#include "skins/skinbitmapstyles.h"
#include "skins/paint/cachedpaintinfo.h"
#include "skins/skinrecords.h"
#include "ui/paintbuffer.h"
#include "skins/wskynvalues.h"

class CQzErrorLog;
class CQzWSkynManager;
class CQzWSkynSkinSource;
class IQzWSkynWindowContext;

// A fixed colour, or (system) the system colour of an index, read once and
// kept until the system colours change.
class CQzWSkynElementColor : public CQzWSkynElement {
 public:
  explicit CQzWSkynElementColor(WSKYN_COLORVALUE value) : CQzWSkynElement(WSKYN_KIND_COLOR), value_(value) {}
  // A skin's colour: the pair evaluated when first asked for (through the
  // manager for the elements it names) and again after every refresh.
  CQzWSkynElementColor(const WSKYN_COLOR_PAIR& pair, CQzWSkynManager* manager);
  static CQzWSkynElementColor* System(int index);
  WSKYN_COLORVALUE Value();
  bool IsSystem() const { return systemIndex_ >= 0; }
  void Invalidate(DWORD flags) override;

 private:
  WSKYN_COLORVALUE value_;
  int systemIndex_ = -1;
  bool cached_ = true;
  bool hasPair_ = false;
  bool evaluating_ = false;  // a colour that names itself, directly or not, reads as 0
  WSKYN_COLOR_PAIR pair_{};
  CQzWSkynManager* manager_ = nullptr;
};

class CQzWSkynElementFont : public CQzWSkynElement {
 public:
  explicit CQzWSkynElementFont(const LOGFONTW& font) : CQzWSkynElement(WSKYN_KIND_FONT), logFont_(font) {}
  ~CQzWSkynElementFont() override;
  const LOGFONTW& LogFont() const { return logFont_; }
  // The element's font: the manager's shared font of its LOGFONT at scale 1,
  // asked for on first use and kept; null when none can be made.
  HFONT Font(CQzWSkynManager* manager);
  // The font is asked for again after a font-affecting change.
  void Invalidate(DWORD flags) override;

 private:
  LOGFONTW logFont_;
  CQzPtr<CQzWSkynFontResource> font_;
};

// Metric elements: a fixed value, or (system kind) a value the system supplies.
class CQzWSkynElementMetric : public CQzWSkynElement {
 public:
  CQzWSkynElementMetric(bool system, int32_t value) : CQzWSkynElement(WSKYN_KIND_METRIC), system_(system), value_(value) {}
  // A skin's metric from a dimension word; axis 1 turns dialog units across
  // into pixels, 2 down, 0 takes no dialog units.
  static CQzWSkynElementMetric* FromWord(int32_t word, int32_t axis);
  bool IsSystem() const { return system_; }
  int32_t Value() const;
  int32_t Axis() const { return axis_; }

 private:
  bool system_;
  int32_t value_;
  int32_t word_ = 0;
  int32_t axis_ = 0;
  bool fromWord_ = false;
};

// One shared skin image (or its sub-rectangle), drawn with its alpha.
class CQzWSkynElementImage : public CQzWSkynElement {
 public:
  explicit CQzWSkynElementImage(CQzWSkynImageRef* image);
  ~CQzWSkynElementImage() override;
  CQzWSkynImageRef* ImageRef() const { return image_.Get(); }
  // The skin's "BICUBIC": a scaled picture is resampled smoothly.
  void SetSmooth(bool smooth) { smooth_ = smooth; }
  bool IsSmooth() const { return smooth_; }
  // Stretches the image's sub-rectangle over the rectangle.
  HRESULT Draw(HDC dc, const RECT* rect, BYTE opacity = 255) const;

 private:
  CQzPtr<CQzWSkynImageRef> image_;
  bool smooth_ = false;
};

// Registration of new elements, handed to AddApplicationElements. Every
// registration takes the next id (1000 + the number registered); any other id
// is E_INVALIDARG. The manager owns the element from then on, also on failure.
class IQzWSkynManagerAdd {
 public:
  virtual HRESULT AddElement(int32_t id, const wchar_t* name, CQzWSkynElement* element) = 0;
  virtual HRESULT AddColor(int32_t id, const wchar_t* name, WSKYN_COLORVALUE value) = 0;
  virtual HRESULT AddMetric(int32_t id, const wchar_t* name, int32_t value) = 0;

 protected:
  ~IQzWSkynManagerAdd() = default;
};

// What the skin reader uses: elements made from a skin and set by name.
class IQzWSkynManagerXMLI {
 public:
  // Replaces the skin's element of the first entry of that name whose built-in
  // has the kind (the manager takes the element); QZSKYN_E_NOELEMENT when
  // there is none, and the caller keeps the element.
  virtual HRESULT SetElement(const wchar_t* name, int32_t kind, CQzWSkynElement* element) = 0;
  // The id of that entry, -1 when there is none.
  virtual int32_t FindElementId(const wchar_t* name, int32_t kind) = 0;
  // The dialog-unit axis of the metric of that name (0: none);
  // QZSKYN_E_NOELEMENT when there is no metric of the name.
  virtual HRESULT GetMetricAxis(const wchar_t* name, int32_t* axis) = 0;
  // Unregistered elements the caller owns until it sets them.
  virtual HRESULT CreateMetric(CQzWSkynElement** out, int32_t word, int32_t axis) = 0;
  virtual HRESULT CreateColor(CQzWSkynElement** out, const WSKYN_COLOREX& colour) = 0;
  virtual HRESULT CreateColorFill(CQzWSkynElement** out, const WSKYN_COLOREX& colour,
                                  const WSKYN_FILL_FRAME& frame) = 0;
  // From the first colour to the second, left to right (mode 0) or top to bottom (1).
  virtual HRESULT CreateGradientFill(CQzWSkynElement** out, const WSKYN_GRADIENT_FILL& gradient,
                                     const WSKYN_FILL_FRAME& frame) = 0;
  virtual HRESULT CreatePatternFill(CQzWSkynElement** out, const WSKYN_PATTERN_FILL& pattern,
                                    const WSKYN_FILL_FRAME& frame) = 0;
  virtual HRESULT CreateThemeFill(CQzWSkynElement** out, const WSKYN_THEME_FILL& theme) = 0;
  virtual HRESULT CreateThemeControl(CQzWSkynElement** out, const WSKYN_THEME_CONTROL& theme) = 0;
  // An empty user control (its states are added to it) and a GDI text.
  virtual HRESULT CreateUserControl(CQzWSkynElementUserControl** out) = 0;
  virtual HRESULT CreateText(CQzWSkynElement** out, const WSKYN_TEXT_COLORS& colours, const WSKYN_FONT_DEF& font) = 0;
  // Whether the control of that name has a fill for the state; false when there is no control of the name.
  virtual bool ControlSupportsState(const wchar_t* name, int32_t state) = 0;
  // The font the control of that name gives the state's text (the default font without one).
  virtual void GetControlStateFont(const wchar_t* name, int32_t state, WSKYN_FONT_DEF* out) = 0;
  // An unregistered image element of the skin's file and sub-rectangle, its
  // image shared with every element of the same file, sub-rectangle and effect.
  virtual HRESULT CreateImage(CQzWSkynElement** out, const WSKYN_IMAGE_REF_DEF& definition,
                              const CQzWSkynSkinSource* source) = 0;
  // An unregistered image fill of the skin's file (its image shared as for
  // CreateImage) cut into the nine-grid of its edges and expand code.
  virtual HRESULT CreateImageFill(CQzWSkynElement** out, const WSKYN_IMAGE_FILL& image, const WSKYN_FILL_FRAME& frame,
                                  const CQzWSkynSkinSource* source) = 0;
  virtual HRESULT CreateEllipseFill(CQzWSkynElement** out, const WSKYN_ELLIPSE_FILL& ellipse) = 0;
  // An unregistered image set (kind 3) of the skin's file and sub-rectangle,
  // items the definition's width across; its image shared as for CreateImage.
  virtual HRESULT CreateImageSet(CQzWSkynElement** out, const WSKYN_IMAGESET_DEF& definition,
                                 const CQzWSkynSkinSource* source) = 0;
  // An unregistered animation (kind 8) through every item of such a strip at the rate.
  virtual HRESULT CreateAnimation(CQzWSkynElement** out, const WSKYN_IMAGESET_DEF& definition, double frameRate,
                                  const CQzWSkynSkinSource* source) = 0;
  // An unregistered framed bitmap style (kind 9) of its overlay and mask files (either may be absent).
  virtual HRESULT CreateBitmapStyle(CQzWSkynElement** out, const WSKYN_BITMAP_STYLE& style,
                                    const CQzWSkynSkinSource* source) = 0;
  // The current font of the text of that name (its fields resolved);
  // QZSKYN_E_NOELEMENT when there is no text of the name.
  virtual HRESULT GetTextFont(const wchar_t* name, WSKYN_FONT_DEF* out) = 0;
  // A font definition's LOGFONTW: a Font element's, a stock font's or its own, with its style.
  virtual HRESULT ResolveFontDef(const WSKYN_FONT_DEF& definition, LOGFONTW* out) = 0;

 protected:
  ~IQzWSkynManagerXMLI() = default;
};

// Drawing and control of the manager, used by windows and by the framework.
class IQzWSkynManagerDCI {
 public:
  virtual ~IQzWSkynManagerDCI() = default;
  virtual HRESULT DrawDibToDC(HDC dc, const QZDIB* dib, int x, int y, BOOL perPixelAlpha) = 0;
  virtual QZDIB* GetScratchDib(int width, int height) = 0;
  virtual tXPTHEME* GetThemeData() = 0;
  virtual WSKYN_COLORVALUE GetColorValue(int32_t id) = 0;
  virtual CQzWSkynElementFont* GetFontElement(int32_t id, CQzWSkynElementFont** element) = 0;
  virtual HRESULT DrawImageSetFrame(HDC dc, CQzWSkynElementImageSet* element, int frame, const RECT* rect,
                                    const WSKYN_DRAW_OPTIONS* options) = 0;
  // 0 the halftone brush.
  virtual HGDIOBJ GetGdiObject(int index) = 0;
  // Hook: registers the application's own elements after the built-ins.
  virtual HRESULT AddAppElements(IQzWSkynManagerAdd* add) = 0;
  // Hook: the end of every refresh; broadcast asks the windows to repaint.
  virtual void OnSkinChanged(DWORD flags, BOOL broadcast) = 0;
  virtual BOOL OverrideSystemMetric(int32_t id, int32_t* value) = 0;
  virtual HRESULT AddSystemMetric(int32_t id, const wchar_t* name) = 0;
};

class CQzWSkynManager : public IQzWSkynManagerDCI,
                        public IQzWSkynManagerXMLI,
                        public IQzWSkynManagerAdd,
                        public IQzSkinManager,
                        public IQzPaintBuffer {
 public:
  static constexpr int32_t kFirstId = 1000;

  CQzWSkynManager();
  ~CQzWSkynManager() override;
  CQzWSkynManager(const CQzWSkynManager&) = delete;
  CQzWSkynManager& operator=(const CQzWSkynManager&) = delete;

  // Builds the registry (built-ins, then the application's), theme state,
  // halftone brush and skins folder; runs Cleanup and returns the error on failure.
  HRESULT Init(const WSKYN_START* config) override;
  void Cleanup() override;
  bool IsStarted() const { return started_; }

  // Loads the skin file (zip archive) or folder of that name under the skins
  // folder; an empty name goes back to the built-ins. QZSKYN_E_NOSKIN before
  // Init, or for a name that is neither (logged; the current skin stays).
  HRESULT LoadSkin(const wchar_t* name, CQzErrorLog* log) override;
  HRESULT ReloadSkin(CQzErrorLog* log);
  const std::wstring& CurrentSkinName() const { return skinName_; }
  const wchar_t* SkinsFolder() const { return skinsFolder_; }
  // Tells every element what changed; nested refreshes do nothing.
  void Refresh(DWORD flags, BOOL broadcast);
  // System colour, setting, display and theme changes of a top-level window.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // IQzWSkynManagerDCI
  HRESULT DrawDibToDC(HDC dc, const QZDIB* dib, int x, int y, BOOL perPixelAlpha) override;
  QZDIB* GetScratchDib(int width, int height) override;
  tXPTHEME* GetThemeData() override;
  WSKYN_COLORVALUE GetColorValue(int32_t id) override;
  CQzWSkynElementFont* GetFontElement(int32_t id, CQzWSkynElementFont** element) override;
  HRESULT DrawImageSetFrame(HDC dc, CQzWSkynElementImageSet* element, int frame, const RECT* rect,
                            const WSKYN_DRAW_OPTIONS* options) override;
  HGDIOBJ GetGdiObject(int index) override;
  HRESULT AddAppElements(IQzWSkynManagerAdd* add) override;
  void OnSkinChanged(DWORD flags, BOOL broadcast) override;
  BOOL OverrideSystemMetric(int32_t id, int32_t* value) override;
  HRESULT AddSystemMetric(int32_t id, const wchar_t* name) override;

  // IQzWSkynManagerAdd
  HRESULT AddElement(int32_t id, const wchar_t* name, CQzWSkynElement* element) override;
  HRESULT AddColor(int32_t id, const wchar_t* name, WSKYN_COLORVALUE value) override;
  HRESULT AddMetric(int32_t id, const wchar_t* name, int32_t value) override;

  // IQzWSkynManagerXMLI
  HRESULT SetElement(const wchar_t* name, int32_t kind, CQzWSkynElement* element) override;
  int32_t FindElementId(const wchar_t* name, int32_t kind) override;
  HRESULT GetMetricAxis(const wchar_t* name, int32_t* axis) override;
  HRESULT CreateMetric(CQzWSkynElement** out, int32_t word, int32_t axis) override;
  HRESULT CreateColor(CQzWSkynElement** out, const WSKYN_COLOREX& colour) override;
  HRESULT CreateColorFill(CQzWSkynElement** out, const WSKYN_COLOREX& colour, const WSKYN_FILL_FRAME& frame) override;
  HRESULT CreateGradientFill(CQzWSkynElement** out, const WSKYN_GRADIENT_FILL& gradient,
                             const WSKYN_FILL_FRAME& frame) override;
  HRESULT CreatePatternFill(CQzWSkynElement** out, const WSKYN_PATTERN_FILL& pattern,
                            const WSKYN_FILL_FRAME& frame) override;
  HRESULT CreateThemeFill(CQzWSkynElement** out, const WSKYN_THEME_FILL& theme) override;
  HRESULT CreateThemeControl(CQzWSkynElement** out, const WSKYN_THEME_CONTROL& theme) override;
  HRESULT CreateUserControl(CQzWSkynElementUserControl** out) override;
  HRESULT CreateText(CQzWSkynElement** out, const WSKYN_TEXT_COLORS& colours, const WSKYN_FONT_DEF& font) override;
  bool ControlSupportsState(const wchar_t* name, int32_t state) override;
  void GetControlStateFont(const wchar_t* name, int32_t state, WSKYN_FONT_DEF* out) override;
  HRESULT CreateImage(CQzWSkynElement** out, const WSKYN_IMAGE_REF_DEF& definition,
                      const CQzWSkynSkinSource* source) override;
  HRESULT CreateImageFill(CQzWSkynElement** out, const WSKYN_IMAGE_FILL& image, const WSKYN_FILL_FRAME& frame,
                          const CQzWSkynSkinSource* source) override;
  HRESULT CreateEllipseFill(CQzWSkynElement** out, const WSKYN_ELLIPSE_FILL& ellipse) override;
  HRESULT CreateImageSet(CQzWSkynElement** out, const WSKYN_IMAGESET_DEF& definition,
                         const CQzWSkynSkinSource* source) override;
  HRESULT CreateAnimation(CQzWSkynElement** out, const WSKYN_IMAGESET_DEF& definition, double frameRate,
                          const CQzWSkynSkinSource* source) override;
  HRESULT CreateBitmapStyle(CQzWSkynElement** out, const WSKYN_BITMAP_STYLE& style,
                            const CQzWSkynSkinSource* source) override;
  HRESULT GetTextFont(const wchar_t* name, WSKYN_FONT_DEF* out) override;

  // The skin's element for the id when a skin set one, else the built-in one;
  // null for an id below 1000 or past the last.
  CQzWSkynElement* FindElement(int32_t id);
  CQzWSkynElement* GetBuiltInElement(int32_t id);
  // The first entry registered under the name (compared with case), -1 when none.
  int32_t FindElementId(const wchar_t* name);
  // Replaces the skin's element of an id (the manager owns it).
  HRESULT SetSkinElement(int32_t id, CQzWSkynElement* element);
  // {kind of the current element, name, 1 when a skin's element is set}; {-1, "", 0} for no entry.
  void DescribeElement(int32_t id, int32_t* kind, std::wstring* name, int* overridden);
  // {1000, 999 + count}, or {-1, -1} before Init.
  void GetIdRange(int32_t* first, int32_t* last) const;
  // A metric element's value in pixels; 0 when the id is not a metric.
  int32_t GetMetric(int32_t id);

  // Font definitions: another font element with a style, a stock interface
  // font with a style or an explicit LOGFONT, as a LOGFONT.
  HRESULT ResolveFontDef(const WSKYN_FONT_DEF& definition, LOGFONTW* out) override;
  // The shared font of the definition, its height scaled (WSkyn_ScaleFontHeight,
  // scale 1 when not above 0): one resource for every request of the same LOGFONT.
  HRESULT GetFontResource(const WSKYN_FONT_DEF& definition, double scale, CQzPtr<CQzWSkynFontResource>* out);
  // Appends a state's fill or text to the user control of that id (the
  // manager takes the element); E_INVALIDARG when the id is not a user control.
  HRESULT AddControlFillState(int32_t controlId, int32_t state, CQzWSkynElementFill* fill);
  HRESULT AddControlTextState(int32_t controlId, int32_t state, CQzWSkynElementText* text);

  // The drawing and lookup entry points (skins/wskynentrypoints.cpp). None
  // fails visibly: an id that names no element of the kind paints a black
  // rectangle or light-grey text, measures 0 and gives the rectangle back.
  void PaintFillRect(HWND window, HDC dc, int32_t id, const RECT* rect, BOOL erase,
                     const WSKYN_FILL_PAINT_PARAMS* params);
  void GetFillContentRect(int32_t id, const RECT& rect, RECT* out);
  void GetFillBoundsRect(int32_t id, const RECT& rect, RECT* out);
  void GetFillPreferredSize(int32_t id, SIZE* out);
  void GetFillOffset(int32_t id, POINT* out);
  void GetFillPaintFlags(int32_t id, uint32_t out[2]);
  void SampleFillColor(WSKYN_COLORVALUE* out, int32_t id, const RECT& rect, int x, int y, const float* opacity);

  // The placing painters (skins/wskynplacedpaint.cpp): the element at its
  // natural size placed in rect by the WSKYN_PLACE_* flags (skins/placement.h),
  // or at (x, y); nothing is painted when the item or the rectangle is empty.
  void PaintFillPlaced(HDC dc, int32_t id, const RECT* rect, DWORD placeFlags, const WSKYN_FILL_PAINT_PARAMS* params);
  void PaintFillAt(HDC dc, int32_t id, int x, int y, const WSKYN_FILL_PAINT_PARAMS* params);
  void PaintControlPlaced(HDC dc, int32_t id, int32_t state, const RECT* rect, DWORD placeFlags,
                          const WSKYN_FILL_PAINT_PARAMS* params);
  void PaintControlAt(HDC dc, int32_t id, int32_t state, int x, int y, const WSKYN_FILL_PAINT_PARAMS* params);
  // The image's place in rect; out = rect and 1 for an id that is not an image.
  int PlaceImage(int32_t id, RECT* out, const RECT& rect, DWORD placeFlags);
  void PaintImagePlaced(HDC dc, int32_t id, const RECT* rect, DWORD placeFlags, float opacity);
  void PaintImageAt(HDC dc, int32_t id, int x, int y, float opacity);

  // Controls: a skin's control that fails a request falls back to the built-in one.
  void PaintElementRect(HWND window, HDC dc, int32_t id, int32_t state, const RECT* rect, BOOL erase,
                        const WSKYN_FILL_PAINT_PARAMS* params);
  void DrawControlText(HDC dc, int32_t id, int32_t state, const wchar_t* text, const RECT* rect,
                       const WSKYN_TEXT_FORMAT* format, const WSKYN_TEXT_PAINT_PARAMS* params);
  int IsControlStateTransparent(int32_t id, int32_t state);
  void GetControlStateSize(int32_t id, int32_t state, SIZE* out);
  void GetControlStateOffset(int32_t id, int32_t state, POINT* out);
  void GetControlContentRect(int32_t id, int32_t state, const RECT& rect, RECT* out);
  void GetControlBoundsRect(int32_t id, int32_t state, const RECT& rect, RECT* out);
  void GetControlCharSize(int32_t id, int32_t state, SIZE* out);
  void GetControlFontDef(int32_t id, int32_t state, WSKYN_FONT_DEF* out);
  int GetControlPaintFlags(int32_t id, int32_t state, uint32_t out[2]);
  void GetControlTextExtent(int32_t id, int32_t state, const wchar_t* text, SIZE* out);
  void CalcControlTextRect(int32_t id, int32_t state, const wchar_t* text, const RECT& rect,
                           const WSKYN_TEXT_FORMAT* format, RECT* out);
  int ControlHasState(int32_t id, int32_t state);
  void SampleControlColor(WSKYN_COLORVALUE* out, int32_t id, int32_t state, const RECT& rect, int x, int y,
                          const float* opacity);

  void DrawSkinText(HDC dc, int32_t id, const wchar_t* text, const RECT* rect, const WSKYN_TEXT_FORMAT* format,
                    const WSKYN_TEXT_PAINT_PARAMS* params);
  void DrawSkinTextAt(HDC dc, int32_t id, const wchar_t* text, int x, int y, const WSKYN_TEXT_PAINT_PARAMS* params);
  void GetTextFontDef(int32_t id, WSKYN_FONT_DEF* out);
  void GetTextCharSize(int32_t id, SIZE* out);
  void GetSkinTextExtent(int32_t id, const wchar_t* text, SIZE* out);
  void CalcSkinTextRect(int32_t id, const wchar_t* text, const RECT& rect, const WSKYN_TEXT_FORMAT* format, RECT* out);

  // Fonts; GetFontDefById is QZSKYN_E_NOELEMENT when the id is not a font.
  HRESULT GetFontDefById(int32_t id, WSKYN_FONT_DEF* out);
  void GetFontCharSize(int32_t id, SIZE* out);
  void GetFontTextExtent(int32_t id, const wchar_t* text, SIZE* out);
  void CalcFontTextRect(int32_t id, const wchar_t* text, const RECT& rect, const WSKYN_TEXT_FORMAT* format, RECT* out);
  // Sends the font of a text, font or control (state part) element to the window; -1 the tooltip font.
  void SetWindowFont(HWND window, int32_t id, int32_t part);

  void GetColorRGBA(WSKYN_COLORVALUE* out, int32_t id);
  COLORREF GetColorRef(int32_t id);
  int32_t GetSystemMetric(int32_t metricId);
  // The dialog base units from metrics 1048 and 1049; returns the value read across.
  int32_t UpdateDialogBaseUnits();
  // The window context's background element when it names one; else 1051
  // for a child window and 1050 for another while the skin skins dialog
  // backgrounds (metric 1046); else -1.
  int32_t GetDialogBackgroundId(HWND window, IQzWSkynWindowContext* context = nullptr);
  // Metric 1047, else the context's wish.
  BOOL AreDialogControlsSkinned(IQzWSkynWindowContext* context);
  // The element of control part index (0 to 45: ids 1056 to 1101) while
  // controls are skinned; QZSKYN_E_NOELEMENT when they are not, E_INVALIDARG
  // for another index.
  HRESULT GetStandardControlId(IQzWSkynWindowContext* context, int32_t controlClass, int32_t index, int32_t* out);
  // What the control window's parent shows under rect (the control's client
  // coordinates): a child's parent paints its own background there (its
  // skinned fill, its brush or the theme's page), a pop-up gets the skin's
  // button-face colour; nothing without a window.
  void PaintParentBackground(HWND window, HDC dc, const RECT* rect);

  void PaintImageRect(HDC dc, int32_t id, const RECT* rect, float opacity);
  void GetImageSize(int32_t id, SIZE* out);
  // {paint flags, width, height} of an image; zero for another id.
  void GetImageInfo(int32_t id, int32_t out[3]);

  // Image sets and animations (skins/wskynimagesetpaint.cpp): an id that is
  // not one paints black (the point forms nothing), measures 0 and places at rect.
  void PaintImageSetItemRect(HDC dc, int32_t id, int32_t item, const RECT* rect,
                             const WSKYN_IMAGE_PAINT_PARAMS* params = nullptr);
  void PaintImageSetItemPlaced(HDC dc, int32_t id, int32_t item, const RECT* rect, DWORD placeFlags,
                               const WSKYN_IMAGE_PAINT_PARAMS* params = nullptr);
  void PaintImageSetItemAt(HDC dc, int32_t id, int32_t item, int x, int y,
                           const WSKYN_IMAGE_PAINT_PARAMS* params = nullptr);
  void PaintImageSetStrip(HDC dc, int32_t id, const RECT* rect, const WSKYN_IMAGE_PAINT_PARAMS* params = nullptr);
  void GetImageSetItemSize(int32_t id, SIZE* out);
  // {item width, item height, item count}.
  void GetImageSetStripInfo(int32_t id, int32_t out[3]);
  int PlaceImageSetItem(int32_t id, RECT* out, const RECT& rect, DWORD placeFlags);
  void PaintAnimationRect(HDC dc, int32_t id, int64_t time100ns, const RECT* rect,
                          const WSKYN_IMAGE_PAINT_PARAMS* params = nullptr);
  void PaintAnimationPlaced(HDC dc, int32_t id, int64_t time100ns, const RECT* rect, DWORD placeFlags,
                            const WSKYN_IMAGE_PAINT_PARAMS* params = nullptr);
  void PaintAnimationAt(HDC dc, int32_t id, int64_t time100ns, int x, int y,
                        const WSKYN_IMAGE_PAINT_PARAMS* params = nullptr);
  void GetAnimationInfo(int32_t id, WSKYN_ANIMATION_INFO* out);
  int PlaceAnimationFrame(int32_t id, RECT* out, const RECT& rect, DWORD placeFlags);
  // The frame rate within 1 to 30; 1 for an id that is not an animation.
  double GetAnimationFrameRate(int32_t id);
  // The time of the animation's next frame; a second on for an id that is not one.
  int64_t GetAnimationNextTime(int32_t id, int64_t time100ns);

  // Bitmap styles, applied to a picture the caller holds: with an id of a
  // style it draws the picture, else the picture is drawn plainly.
  HRESULT PaintDibWithStyle(HDC dc, int32_t id, const CQzDib* picture, const RECT* rect, BOOL perPixelAlpha,
                            const WSKYN_IMAGE_PAINT_PARAMS* params, const RECT* source);
  void GetStyleContentRect(int32_t id, const RECT& rect, RECT* out);
  void GetStyleBoundsRect(int32_t id, const RECT& rect, RECT* out);
  // The style's renderer in *renderer; for another id it is emptied and E_INVALIDARG.
  HRESULT GetStyleRenderer(int32_t id, CQzPtr<CQzWSkynBitmapStyleRenderer>* renderer);
  BOOL IsThemeActive() { return theme_.themed ? TRUE : FALSE; }
  int32_t GetFirstElementId() const { return kFirstId; }

  // The shared back buffer of the windows' buffered painting.
  HBITMAP Acquire(HDC dc, int width, int height) override;
  void RealizePalette(HDC target) override;
  const CQzWSkynCachedPaintInfo* PaintBuffer() const { return paintBuffer_.Get(); }
  int ElementRowCount() const { return static_cast<int>(rows_.size()); }
  int RefreshCount() const { return refreshCount_; }
  CQzWSkynImageRefList& ImageRefs() { return imageRefs_; }
  CQzWSkynFontRefList& FontRefs() { return fontRefs_; }

 protected:
  // Applies the skin's description ("Skyns.xml") from the source through the
  // XMLI operations (skins/skynxmlapply.h).
  virtual HRESULT ReadSkin(CQzWSkynSkinSource* source, CQzErrorLog* log);

 private:
  struct Row {
    std::wstring name;
    CQzWSkynElement* builtin;
    CQzWSkynElement* skin;
  };
  Row* RowOf(int32_t id);
  void ReleaseAll();
  void DropSkinElements();
  HRESULT AddBuiltinElements();

  bool started_ = false;
  bool refreshing_ = false;
  int refreshCount_ = 0;
  WSKYN_START config_{};
  HDRAWDIB drawDib_ = nullptr;
  tXPTHEME theme_{};
  std::vector<Row> rows_;
  bool registryMade_ = false;
  CQzWSkynImageRefList imageRefs_;
  CQzWSkynFontRefList fontRefs_;
  HGDIOBJ gdiObjects_[1] = {};
  QZDIB* scratch_ = nullptr;
  CQzPtr<CQzWSkynCachedPaintInfo> paintBuffer_;
  wchar_t skinsFolder_[MAX_PATH] = {};
  std::wstring skinName_;
};

// The id of the skin's colour element of a system colour index (0 to 30), 0 for another index.
int32_t WSkyn_ColourIdOfIndex(int index);

// The push offset of a pressed button's text: metrics 1052 and 1053.
POINT WSkyn_GetButtonPushOffset(CQzWSkynManager* manager);
