// The text subtitle readers: each caption's text becomes a pop-on CEA-608
// caption at its frame-snapped start, and "{EDM}" captions blank the screen
// between captions where the format says so. One file per format beside this.
// Every reader returns E_INVALIDARG for a null callback and
// kCaptionFileLineTooLong for a line past its format's limit (the file is
// refused before any caption is delivered); the receiver's failure ends the
// reading.
#pragma once

#include "captions/files/captionreader.h"

namespace CCLib {

constexpr size_t kSubMaxLineBytes = 1024;
constexpr size_t kSrtMaxLineBytes = 256;
constexpr size_t kSamiMaxLineBytes = 256;
constexpr size_t kRealTextMaxLineBytes = 256;
constexpr size_t kQuickTimeTextMaxLineBytes = 256;
constexpr size_t kPlainTextMaxLineBytes = 512;

// ".sub": "N HH:MM:SS.hh HH:MM:SS.hh text" lines.
HRESULT CaptionReader_ReadSub(const CaptionReader& reader, const CaptionFileBytes& file);
// SubRip ".srt": numbered blocks of a "start --> end" line and text lines.
HRESULT CaptionReader_ReadSrt(const CaptionReader& reader, const CaptionFileBytes& file);
// SAMI ".smi": "<SYNC Start=ms>" lines; E_UNEXPECTED without one.
HRESULT CaptionReader_ReadSami(const CaptionReader& reader, const CaptionFileBytes& file);
// RealText ".rt": "<time begin="HH:MM:SS.hh"/>" lines; E_UNEXPECTED without one.
HRESULT CaptionReader_ReadRealText(const CaptionReader& reader, const CaptionFileBytes& file);
// QuickTime text ".txt": a "{QTtext}" header and "[HH:MM:SS.fff]" stamps;
// E_UNEXPECTED when the file is not one (no header among its first 50
// lines, or a UTF-16 file).
HRESULT CaptionReader_ReadQuickTimeText(const CaptionReader& reader, const CaptionFileBytes& file);
// Plain text ".txt": one caption a line, the first at reader.startTime, each
// next two seconds after it.
HRESULT CaptionReader_ReadPlainText(const CaptionReader& reader, const CaptionFileBytes& file);
// ".txt": QuickTime text, and plain text when it is not.
HRESULT CaptionReader_ReadTextFile(const CaptionReader& reader, const CaptionFileBytes& file);

}  // namespace CCLib
