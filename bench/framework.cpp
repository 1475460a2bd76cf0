// Throughput of the framework's string and XML paths; prints MB/s.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <string>

#include "bench/benchutil.h"
#include "framework/preferences.h"
#include "framework/strings.h"

namespace {

// Counts decimal megabytes: 640,000,000 bytes in 0.5 s prints 1280.0 MB/s.
void Report(const char* what, double bytes, double seconds) {
  std::printf("%-44s %10.1f MB/s  (%.3f s)\n", what, bytes / seconds / 1e6, seconds);
}

void BenchStrings() {
  // 64 characters of two bytes each on Windows, hence the 128.0 bytes a copy in the reports below.
  const CQzString source(L'x', 64);
  const int copies = 5000000;
  double start = bench::WallSeconds();
  // Sums the lengths so that the copies are used; the check at the end reads it.
  size_t sink = 0;
  for (int i = 0; i < copies; ++i) {
    CQzString copy(source);
    sink += copy.GetLength();
  }
  Report("string copy (64 chars, shared buffer)", 128.0 * copies, bench::WallSeconds() - start);

  start = bench::WallSeconds();
  for (int i = 0; i < copies / 5; ++i) {
    // The cast selects construction from a plain pointer, which cannot share the source's buffer
    // and has to copy the characters.
    CQzString copy(static_cast<const wchar_t*>(source));
    sink += copy.GetLength();
  }
  Report("string construct (64 chars, new buffer)", 128.0 * (copies / 5), bench::WallSeconds() - start);

  // Appends into spare capacity (the growth policy allocates exactly otherwise).
  const CQzString blit(L"sixteen chars!!!");
  const int blits = 1 << 20;
  // The clock starts before the buffer is reserved, so that one large allocation is part of the
  // append figure.
  start = bench::WallSeconds();
  CQzString text;
  text.GetBuffer(16 * blits);
  // Sets the length back to zero but leaves the reserved capacity for the appends.
  text.ReleaseBuffer(0);
  for (int i = 0; i < blits; ++i) text += blit;
  Report("string append (16 chars into capacity)", 32.0 * blits, bench::WallSeconds() - start);

  // Appends without spare capacity: every one reallocates exactly.
  start = bench::WallSeconds();
  double appended = 0;
  // Each round starts from an empty string and grows it to 4,096 characters. Only the appended
  // bytes are counted, 1,638,400 in all, not those moved again by each reallocation.
  for (int round = 0; round < 200; ++round) {
    CQzString small;
    for (int i = 0; i < 256; ++i) small += blit;
    appended += 32.0 * 256;
  }
  Report("string append (16 chars, exact reallocation)", appended, bench::WallSeconds() - start);

  CQzString big;
  wchar_t* p = big.GetBuffer(1 << 20);
  for (int i = 0; i < (1 << 20); ++i) p[i] = L"abcdefgh"[i % 8];
  // The characters were written straight into the buffer, so the string must be told its length
  // here.
  big.ReleaseBuffer(1 << 20);
  start = bench::WallSeconds();
  int replaced = 0;
  for (int round = 0; round < 20; ++round) {
    // Replace changes its string, so each round works on a new copy and big keeps its 131,072
    // matches. Every match adds one character, taking the copy from 1,048,576 to 1,179,648.
    CQzString work(big);
    replaced += work.Replace(L"cde", L"WXYZ");
  }
  // Counts the bytes of the text searched, not those of the longer result.
  Report("string replace (1M chars, 131072 matches)", 20.0 * 2 * (1 << 20), bench::WallSeconds() - start);
  if (sink == 0 || replaced == 0) std::printf("(unexpected)\n");
}

// Adds whole PREF elements until the text reaches the target and then closes the document, so the
// result is somewhat longer than asked.
std::string PreferenceDocument(size_t targetBytes) {
  std::string xml = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n\r\n<ROOT>\r\n  <PREFS>\r\n";
  static const char* kTypes[] = {"Int32", "Double", "String", "Bool"};
  // Paired by index with kTypes. The string value holds a character reference, so the parser's
  // decoding is exercised too.
  static const char* kValues[] = {"123456", "0.3125", "C:\\Users\\someone\\Skins\\Dark &#38; Light.zip", "TRUE"};
  for (int i = 0; xml.size() < targetBytes; ++i) {
    const int t = i % 4;
    xml += "    <PREF name=\"pref" + std::to_string(i) + "\" type=\"" + kTypes[t] + "\">\r\n";
    xml += "      <VERSION>1</VERSION>\r\n      <VALUE>";
    xml += kValues[t];
    xml += "</VALUE>\r\n    </PREF>\r\n\r\n";
  }
  return xml + "  </PREFS>\r\n\r\n</ROOT>\r\n\r\n";
}

void BenchXml() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string xml = PreferenceDocument(5 * 1000 * 1000);
  CQzXMLParser parser;
  CQzPrefsXmlRoot root;
  double start = bench::WallSeconds();
  HRESULT hr = parser.ParseMemory(xml.data(), static_cast<DWORD>(xml.size()), &root, nullptr);
  // Taken before the printf, so console output is not timed.
  const double readSeconds = bench::WallSeconds() - start;
  std::printf("read: %d PREF nodes, hr 0x%08lX\n", root.prefs.GetChildCount(), static_cast<unsigned long>(hr));
  Report("XML read, 5 MB preference file (SAX)", static_cast<double>(xml.size()), readSeconds);

  // A separate root that takes no child elements: this times the scan without building a tree, and
  // leaves the first tree intact for the write below.
  CQzXMLNode skipAll(L"ROOT");
  start = bench::WallSeconds();
  parser.ParseMemory(xml.data(), static_cast<DWORD>(xml.size()), &skipAll, nullptr);
  Report("XML read, same file, every element skipped", static_cast<double>(xml.size()), bench::WallSeconds() - start);

  BYTE* bytes = nullptr;
  DWORD count = 0;
  start = bench::WallSeconds();
  hr = parser.WriteXmlToMemory(&root, &bytes, &count);
  const double writeSeconds = bench::WallSeconds() - start;
  std::printf("write: %lu bytes, hr 0x%08lX\n", static_cast<unsigned long>(count), static_cast<unsigned long>(hr));
  // The rate is based on the bytes produced, which may differ from the size of the document read.
  Report("XML write, same tree (UTF-8)", static_cast<double>(count), writeSeconds);
  // The caller owns the written buffer. CoTaskMemFree ignores null, so this also holds if no
  // buffer was returned.
  CoTaskMemFree(bytes);
  CoUninitialize();
}

}  // namespace

int main() {
  BenchStrings();
  BenchXml();
  return 0;
}
