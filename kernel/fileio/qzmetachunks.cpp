#include "kernel/fileio/qzmetachunks.h"

#include <cstring>

namespace {

template <typename T>
void Put(std::vector<uint8_t>& out, T value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

void PutText(std::vector<uint8_t>& out, const std::wstring& text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  out.insert(out.end(), p, p + text.size() * sizeof(wchar_t));
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t bytes) : data_(data), bytes_(bytes) {}
  template <typename T>
  bool Take(T* value) {
    if (bytes_ - at_ < sizeof(T)) return false;
    std::memcpy(value, data_ + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  bool Text(uint32_t chars, std::wstring* text) {
    if (chars > kQzMetaChunkMaxChars || bytes_ - at_ < size_t(chars) * sizeof(wchar_t)) return false;
    text->assign(reinterpret_cast<const wchar_t*>(data_ + at_), chars);
    at_ += size_t(chars) * sizeof(wchar_t);
    return text->find(L'\0') == std::wstring::npos;
  }
  bool AtEnd() const { return at_ == bytes_; }

 private:
  const uint8_t* data_;
  size_t bytes_;
  size_t at_ = 0;
};

}  // namespace

std::vector<uint8_t> QzMetaChunk_PackMarkers(const std::vector<QzStoredMarker>& markers) {
  std::vector<uint8_t> out;
  Put(out, uint32_t(markers.size()));
  for (const QzStoredMarker& m : markers) {
    Put(out, m.position);
    Put(out, m.length);
    Put(out, uint32_t(m.region ? 1 : 0));
    Put(out, uint32_t(m.name.size()));
    PutText(out, m.name);
  }
  return out;
}

std::vector<uint8_t> QzMetaChunk_PackCommands(const std::vector<QzStoredCommand>& commands) {
  std::vector<uint8_t> out;
  Put(out, uint32_t(commands.size()));
  for (const QzStoredCommand& c : commands) {
    Put(out, c.position);
    Put(out, c.length);
    Put(out, uint32_t(c.command.size()));
    Put(out, uint32_t(c.parameter.size()));
    PutText(out, c.command);
    PutText(out, c.parameter);
  }
  return out;
}

bool QzMetaChunk_UnpackMarkers(const uint8_t* data, size_t bytes, std::vector<QzStoredMarker>* markers) {
  Reader r(data, bytes);
  uint32_t count = 0;
  if (!r.Take(&count) || count > kQzMetaChunkMaxItems) return false;
  std::vector<QzStoredMarker> read;
  for (uint32_t i = 0; i < count; ++i) {
    QzStoredMarker m{};
    uint32_t region = 0, chars = 0;
    if (!r.Take(&m.position) || !r.Take(&m.length) || !r.Take(&region) || region > 1 || !r.Take(&chars) ||
        !r.Text(chars, &m.name))
      return false;
    m.region = region != 0;
    read.push_back(std::move(m));
  }
  if (!r.AtEnd()) return false;
  *markers = std::move(read);
  return true;
}

bool QzMetaChunk_UnpackCommands(const uint8_t* data, size_t bytes, std::vector<QzStoredCommand>* commands) {
  Reader r(data, bytes);
  uint32_t count = 0;
  if (!r.Take(&count) || count > kQzMetaChunkMaxItems) return false;
  std::vector<QzStoredCommand> read;
  for (uint32_t i = 0; i < count; ++i) {
    QzStoredCommand c{};
    uint32_t commandChars = 0, parameterChars = 0;
    if (!r.Take(&c.position) || !r.Take(&c.length) || !r.Take(&commandChars) || !r.Take(&parameterChars) ||
        !r.Text(commandChars, &c.command) || !r.Text(parameterChars, &c.parameter))
      return false;
    read.push_back(std::move(c));
  }
  if (!r.AtEnd()) return false;
  *commands = std::move(read);
  return true;
}
