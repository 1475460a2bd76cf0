// Closed captions over the preview: a CEA-608 decoder that keeps the caption
// screen (15 rows of 32 cells with colours, style and opacity) from byte
// pairs, and the drawing of that screen onto a frame in a fixed-pitch font,
// the 32 x 15 cells filling the central 80 % of the picture.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

constexpr int kCaptionRows = 15;
constexpr int kCaptionColumns = 32;

// 608 colour codes of the screen and the overlay.
enum CaptionColour : uint8_t {
  kCaptionWhite = 1, kCaptionGreen, kCaptionBlue, kCaptionCyan, kCaptionRed, kCaptionYellow, kCaptionMagenta,
  kCaptionBlack
};
constexpr uint8_t kCaptionItalic = 1, kCaptionUnderline = 2;
constexpr uint8_t kCaptionOpaque = 1, kCaptionSemiTransparent = 2, kCaptionTransparent = 3;

struct CaptionScreen {
  uint16_t ch[kCaptionRows][kCaptionColumns];
  uint8_t fg[kCaptionRows][kCaptionColumns];
  uint8_t style[kCaptionRows][kCaptionColumns];
  uint8_t bg[kCaptionRows][kCaptionColumns];
  uint8_t opacity[kCaptionRows][kCaptionColumns];
  uint8_t rowHidden[kCaptionRows];
  int32_t rollUp;        // roll-up mode: only rows rollTop .. rollTop + rollRows - 1 show
  int32_t rollTop, rollRows;
};

// Decodes byte pairs of one channel (0-3; CC1/CC3 and CC2/CC4 share the data channel bit).
class Cc608Decoder {
 public:
  explicit Cc608Decoder(int32_t channel = 0) { SetChannel(channel); }
  void SetChannel(int32_t channel);
  int32_t Channel() const { return channel_; }
  void Reset();
  // Byte pairs with parity; the displayed memory lands in `screen`.
  void Decode(const uint8_t* bytes, size_t count, CaptionScreen* screen);

 private:
  void Put(uint16_t c);
  // An extended character: over the last character written when that is
  // the standard one it stands for, else as any other.
  void PutExtended(uint16_t c);
  void Control(uint8_t a, uint8_t b);
  CaptionScreen& Target() { return mode_ == kPopOn ? hidden_ : shown_; }
  static void Clear(CaptionScreen* s);
  static void CopyRow(CaptionScreen* to, int toRow, const CaptionScreen& from, int fromRow);
  static void ClearRow(CaptionScreen* s, int row);
  static bool RowEmpty(const CaptionScreen& s, int row);
  enum Mode { kPopOn, kPaintOn, kRollUp };
  int32_t channel_ = 0;
  Mode mode_ = kPopOn;
  int32_t row_ = kCaptionRows - 1, column_ = 0, rollRows_ = 2;
  uint8_t fg_ = kCaptionWhite, style_ = 0;
  uint8_t bg_ = kCaptionBlack, opacity_ = kCaptionOpaque;
  bool listening_ = true;
  uint16_t lastControl_ = 0;
  CaptionScreen shown_{}, hidden_{};
  // The last character written, its cell and its memory (null once the
  // memories change places).
  const CaptionScreen* lastMemory_ = nullptr;
  int32_t lastRow_ = 0, lastColumn_ = 0;
  uint16_t lastChar_ = 0;
};

// The caption area of a frame: cell size and the top-left corner of cell (0, 0).
struct CaptionGeometry {
  int32_t cellWidth, cellHeight, left, top;
};
CaptionGeometry Caption_Geometry(int32_t frameWidth, int32_t frameHeight);

// Draws the screen onto a 32-bit frame (rows bottom-up when `bottomUp`).
HRESULT Caption_DrawScreen(const CaptionScreen& screen, uint8_t* pixels, int32_t width, int32_t height,
                           int32_t stride, bool bottomUp);

// Markup for the overlay from a caption marker's text: markup as it is, plain text as pop-on markup.
std::wstring Caption_MarkupOf(const wchar_t* text);
// Encodes markup for a channel and decodes it into the screen (through `decoder`); false when it encodes to nothing.
bool Caption_DecodeText(Cc608Decoder* decoder, const wchar_t* markup, int32_t channel, double frameRate,
                        CaptionScreen* screen);
