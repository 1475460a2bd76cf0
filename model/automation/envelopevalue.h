// Value texts of envelope points in the envelope's units.
#pragma once

#include <windows.h>

struct Envelope;

// Writes the text of `value` into `text` (cut to `capacity`); returns its length.
int Envelope_FormatValue(const Envelope* envelope, float value, wchar_t* text, int capacity);
// The text of an effect-parameter value by the parameter's type; empty for
// an envelope without parameter information.
int Envelope_FormatParamValue(const Envelope* envelope, float value, wchar_t* text, int capacity);
// The labels of the envelope's minimum, maximum and default values (each cut to `capacity`).
void Envelope_GetRangeLabels(const Envelope* envelope, wchar_t* minimumText, wchar_t* maximumText, wchar_t* defaultText,
                             int capacity);
