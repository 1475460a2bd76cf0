/*
 * Scans the raw units of a document once and stops at the first name that is too long.
 * Xml_NamesFit picks the unit width and byte order, and FitIn walks the units in two states, text
 * and tag, remembering the open quote within a tag. It does not test well-formedness: an
 * unfinished comment simply runs to the end of the input.
 */
#include "framework/xmlnamelimit.h"

#include <cstdint>

namespace {

// Reads code units of one width and byte order.
struct Units {
  const uint8_t* bytes;
  size_t count;  // in units
  int width;     // 1 or 2
  bool bigEndian;
  uint32_t At(size_t i) const {
    if (width == 1) return bytes[i];
    const uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
    return bigEndian ? (uint32_t(a) << 8 | b) : (uint32_t(b) << 8 | a);
  }
  bool StartsWith(size_t i, const char* text) const {
    for (size_t k = 0; text[k]; ++k)
      if (i + k >= count || At(i + k) != static_cast<uint8_t>(text[k])) return false;
    return true;
  }
  // The index past the first `end` at or after i, or count.
  size_t Past(size_t i, const char* end) const {
    for (; i < count; ++i)
      if (StartsWith(i, end)) {
        size_t length = 0;
        while (end[length]) ++length;
        return i + length;
      }
    return count;
  }
};

bool Delimits(uint32_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '<' || c == '>' || c == '=' || c == '/' ||
         c == '"' || c == '\'' || c == '&' || c == ';' || c == '?' || c == '!';
}

bool FitIn(const Units& u) {
  bool inTag = false;
  uint32_t quote = 0;
  size_t run = 0;
  for (size_t i = 0; i < u.count; ++i) {
    const uint32_t c = u.At(i);
    if (!inTag) {
      if (c == '&') {
        // An entity or character reference: its name runs to the ';'.
        size_t length = 0;
        // Stops on the last character of the name, so the outer loop still sees the delimiter: in
        // "&lt<b>" i rests on the 't' and the '<' then opens a tag.
        while (i + 1 < u.count && !Delimits(u.At(i + 1))) {
          ++i;
          if (++length > kXmlLongestName) return false;
        }
        continue;
      }
      if (c != '<') continue;
      if (u.StartsWith(i, "<!--")) {
        // Past gives the index after the terminator; one is taken off because the loop adds it
        // again.
        i = u.Past(i + 4, "-->") - 1;
      } else if (u.StartsWith(i, "<![CDATA[")) {
        i = u.Past(i + 9, "]]>") - 1;
      } else if (u.StartsWith(i, "<?")) {
        i = u.Past(i + 2, "?>") - 1;
      } else {
        inTag = true;
        run = 0;
      }
      continue;
    }
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      run = 0;
    } else if (c == '>') {
      inTag = false;
    } else if (Delimits(c)) {
      // The 256th unit of a run still passes and the 257th fails; in UTF-8 a unit is a byte, not a
      // character.
      run = 0;
    } else if (++run > kXmlLongestName) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool Xml_NamesFit(const void* bytes, DWORD count) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  if (!b || count == 0) return true;
  if (count >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
    return FitIn(Units{b + 2, (count - 2) / 2, 2, b[0] == 0xFE});
  return FitIn(Units{b, count, 1, false});
}
