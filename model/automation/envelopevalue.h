// Value texts of envelope points in the envelope's units.
#pragma once

#include <windows.h>

struct Envelope;

// Writes the text of `value` into `text` (cut to `capacity`); returns its length.
int Envelope_FormatValue(const Envelope* envelope, float value, wchar_t* text, int capacity);
// The text of an effect-parameter value by the parameter's type; empty for
// an envelope without parameter information.
int Envelope_FormatParamValue(const Envelope* envelope, float value, wchar_t* text, int capacity);
