/*
 * Writes a descriptor as pseudo-media path text into a caller's buffer: prefix, name, number in
 * parentheses, then bracketed fields that depend on the kind. Every piece after the prefix goes
 * through a bounded writer that keeps the text terminated and remembers whether anything was cut.
 * The second entry point restores the braces that parsing strips and then runs the same build.
 */
#include "media/readers/metamediapath.h"

#include <cstring>
#include <string>

#include "kernel/text/qzprintf.h"

namespace {

// Appends pieces to a text of fixed capacity; remembers a cut.
class BoundedText {
 public:
  BoundedText(wchar_t* text, int capacity, int position) : text_(text), capacity_(capacity), position_(position) {}
  void Put(const wchar_t* piece) {
    for (; *piece; ++piece) {
      // The last place is kept for the terminator: capacity 10 holds at most 9 characters.
      if (position_ >= capacity_ - 1) {
        cut_ = true;
        break;
      }
      text_[position_++] = *piece;
    }
    text_[position_] = 0;
  }
  void Put(const std::wstring& piece) { Put(piece.c_str()); }
  bool cut() const { return cut_; }
  bool full() const { return position_ >= capacity_ - 1; }

 private:
  wchar_t* text_;
  int capacity_;
  int position_;
  bool cut_ = false;
};

}  // namespace

HRESULT MetaMediaPath_Build(const MetaMediaDescriptor* d, int capacity, wchar_t* text) {
  if (!d || !text) return E_POINTER;
  if (capacity <= 0) return E_INVALIDARG;
  text[0] = 0;
  if (d->kind < kMetaMediaGenerator || d->kind > kMetaMediaSubClip) return E_INVALIDARG;
  int remaining = 0;
  const int position = MetaMediaPath_WritePrefix(d->kind, text, capacity, &remaining);
  wchar_t prefix[32];
  // Written again into a roomy buffer to learn the full length; a smaller position means the
  // caller's buffer cut the prefix.
  MetaMediaPath_WritePrefix(d->kind, prefix, ARRAYSIZE(prefix), nullptr);
  if (position < lstrlenW(prefix)) return S_FALSE;  // a terminated partial prefix

  BoundedText out(text, capacity, position);
  wchar_t name[kMetaMediaNameChars];
  lstrcpynW(name, d->name, kMetaMediaNameChars);  // a name without terminator is cut, never overrun
  out.Put(name);
  // A name that reaches the end is an error, while a cut in the later fields still returns S_FALSE
  // with the shortened text.
  if (out.full()) return E_INVALIDARG;

  out.Put(QzFormat(L" (%lld)", static_cast<long long>(d->number)));
  switch (d->kind) {
    case kMetaMediaGenerator:
      if (d->variant >= 0) out.Put(QzFormat(L"[%d]", d->variant));
      break;
    case kMetaMediaImageSequence:
      out.Put(QzFormat(L"[%d][%d]", d->imageCount, d->sequenceValue));
      break;
    default: {
      // Starts 10 and 20 with length 300, not reversed, give "[10|20][300][0]" and then the layout
      // in brackets.
      out.Put(QzFormat(L"[%lld", static_cast<long long>(d->starts[0])));
      for (int i = 1; i < d->rangeCount && i < kMetaMediaMaxStarts; ++i)
        out.Put(QzFormat(L"|%lld", static_cast<long long>(d->starts[i])));
      wchar_t layout[kStereo3DLayoutTextChars];
      Stereo3DLayout::Format(&d->layout, layout, ARRAYSIZE(layout));
      out.Put(QzFormat(L"][%lld][%d][%s]", static_cast<long long>(d->length), d->reversed, layout));
      break;
    }
  }
  return out.cut() ? S_FALSE : S_OK;
}

HRESULT MetaMediaPath_BuildFromParsed(const MetaMediaDescriptor* d, int capacity, wchar_t* text) {
  if (!d || !text) return E_POINTER;
  if (d->kind != kMetaMediaImageSequence && d->kind != kMetaMediaSubClip) return MetaMediaPath_Build(d, capacity, text);
  // The braces go into a copy, so the caller's descriptor is untouched.
  MetaMediaDescriptor wrapped = *d;
  wchar_t name[kMetaMediaNameChars];
  lstrcpynW(name, d->name, kMetaMediaNameChars);
  // Two braces and the terminator must fit, so the longest name accepted has kMetaMediaNameChars -
  // 3 characters.
  if (lstrlenW(name) + 2 >= kMetaMediaNameChars) {
    if (capacity > 0) text[0] = 0;
    return E_INVALIDARG;  // no room for the braces
  }
  const std::wstring braced = QzFormat(L"{%s}", name);
  lstrcpynW(wrapped.name, braced.c_str(), kMetaMediaNameChars);
  return MetaMediaPath_Build(&wrapped, capacity, text);
}
