// The caption exchange files, for editing captions outside the program: a
// markup file, each caption as its CEA-608 or CEA-708 markup, and a text
// file, each caption as plain text ("[br]" between rows). Both are UTF-8 with
// LF line ends: a header line, an empty line, then per caption a time-code
// line, its text on the lines that follow and an empty line. A CEA-608
// caption's time-code line is "HH:MM:SS;FF\CC" (CC 00-03 for CC1-CC4), a
// CEA-708 caption's "HH:MM:SS;FF/SS" (SS the service number - 1). The time
// code names the frame the caption's first byte is sent, as an SCC line's
// does, counted at 29.97 frames a second (drop frame after ';', 30 frames a
// second after ':').
//
// The readers hand one record a caption to the reader's callback; the
// conversions go between these files and SCC or XCC files (the form by the
// SCC file's name, see captionfilewriter.h).
#pragma once

#include <windows.h>

#include <cstddef>

#include "captions/files/captionreader.h"

namespace CCLib {

constexpr char kCaptionMarkupFileHeader[] = "Ulvo_Tavro_Closed_Caption_Markup_V1.0";
constexpr char kCaptionTextFileHeader[] = "Ulvo_Tavro_Closed_Caption_Text_V1.0";
constexpr size_t kCaptionMarkupFileMaxLineBytes = 2048;
constexpr size_t kCaptionTextFileMaxLineBytes = 256;
// A caption's lines joined: past this it is refused (QZ_E_CAPTIONTOOLONG).
constexpr size_t kCaptionExchangeMaxCaptionBytes = 32768;

enum class CaptionExchangeForm { kNone, kMarkup, kText };
// The form the file's first line names (after a byte-order mark).
CaptionExchangeForm CaptionExchange_FormOf(const CaptionFileBytes& file);

// A markup file's captions: E_UNEXPECTED without a time-code line,
// kCaptionFileLineTooLong for a line of kCaptionMarkupFileMaxLineBytes or
// more. A caption whose markup makes no record is passed over and its
// failure is the result unless a later caption succeeds; the receiver's
// failure ends the reading.
HRESULT CaptionReader_ReadMarkupFile(const CaptionReader& reader, const CaptionFileBytes& file,
                                     bool doubleControlCodes);
// A text file's captions, laid out as pop-on or roll-up CEA-608 captions.
// With `derive708`, and when the file holds no CEA-708 caption, each also
// becomes a CEA-708 caption (windows 0 and 1 in turn) on the service of its
// channel. Results as for the markup file, lines limited to
// kCaptionTextFileMaxLineBytes.
HRESULT CaptionReader_ReadCaptionTextFile(const CaptionReader& reader, const CaptionFileBytes& file, bool popOn,
                                          bool derive708);

}  // namespace CCLib

// The conversions. E_INVALIDARG when the input cannot be read or the output
// cannot be created (nothing is written then), E_UNEXPECTED when the input
// holds no time code; else the last caption's conversion result.
HRESULT CC_SccToMarkupFile(const wchar_t* sccPath, const wchar_t* markupPath, bool shortMnemonics);
HRESULT CC_SccToTextFile(const wchar_t* sccPath, const wchar_t* textPath);
HRESULT CC_MarkupFileToScc(const wchar_t* markupPath, const wchar_t* sccPath, bool doubleControlCodes);
HRESULT CC_TextFileToScc(const wchar_t* textPath, const wchar_t* sccPath, bool popOn, bool derive708);
