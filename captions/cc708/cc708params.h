// The parameters of the CEA-708 commands that carry keywords (SPA, SPC, SPL,
// SWA, DF0-DF7): their keywords and value kinds in markup order, how their
// values pack into the command's parameter bytes, and their text in markup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kCc708MaxFieldValues = 16;

// The keyword command of a code, or null for other codes.
struct CC708KeywordCommand;
const CC708KeywordCommand* CC708_KeywordCommandOf(uint8_t code);

// The parameter text ("Row(3) | Column(5)") of the command's bytes.
std::wstring CC708_FormatParameters(const CC708KeywordCommand* command, const uint8_t* bytes);
// The command's bytes from its parameter text; missing keywords and unknown
// words give 0.
void CC708_ParseParameters(const CC708KeywordCommand* command, const wchar_t* text, uint8_t* bytes);
