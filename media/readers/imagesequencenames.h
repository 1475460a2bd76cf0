// Numbered still-image names: a file name splits into a prefix, a run of
// decimal digits and an extension ("shot" "099" ".jpg"); image n of a run is
// the prefix, the first number plus n written with at least the first name's
// digit count, and the extension. The open dialog, capture and the image
// sequence reader use these to find and name the images of a sequence.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int kImageSequenceNameChars = MAX_PATH;
// Digit runs longer than this do not make a number (it would not fit 64 bits).
constexpr int kImageSequenceMaxDigits = 18;

// Splits the name (each out buffer kImageSequenceNameChars characters, any
// may be null). True when the part before the extension ends in a digit run;
// false for a name without one or one too long for the buffers.
bool ImageSequence_SplitName(wchar_t* prefix, wchar_t* digits, wchar_t* extension, const wchar_t* name);
// prefix + number (zero-padded to at least `width` digits; plain with width
// 0) + extension. E_INVALIDARG for a negative number or width, or a width
// beyond kImageSequenceMaxDigits; STRSAFE_E_INSUFFICIENT_BUFFER when it does not fit.
HRESULT ImageSequence_FormatName(wchar_t* name, int capacity, const wchar_t* prefix, const wchar_t* extension,
                                 int64_t number, int width);
// The name's number; -1 without a digit run (or one too long). With
// `checkNext`, also -1 unless the file numbered one more exists.
int64_t ImageSequence_GetNumber(const wchar_t* name, bool checkNext);
// The last number of the consecutive run of existing files that starts at the
// name, and the digit width; -1 and width 0 without a digit run.
int64_t ImageSequence_FindLastNumber(const wchar_t* name, int* width);
// The name whose number is the name's plus `offset`, at the same width. False
// without a digit run or when the number would be negative or not fit.
bool ImageSequence_OffsetName(wchar_t* out, int capacity, const wchar_t* name, int64_t offset);
// The name of image n of the sequence named by an image-sequence pseudo path.
// E_INVALIDARG for another path, a first image without a digit run or a
// negative n.
HRESULT ImageSequence_GetFrameFileName(wchar_t* out, int capacity, const wchar_t* pseudoPath, int64_t n);
