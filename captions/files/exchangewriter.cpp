/*
 * Converts SCC or XCC files to the exchange files and back, each direction by a callback that gets
 * one record at a time from a reader. Towards an exchange file, AddRecord appends every caption to
 * a string in memory, which SccToExchange writes out once the whole input is read. Towards SCC or
 * XCC, WriteToScc passes each record straight to a CaptionFileWriter that ExchangeToScc opened
 * beforehand. Both callbacks free the records they get and keep the latest result in `last`, which
 * becomes the function's result when nothing else failed. The four CC_ functions choose the form
 * and turn exceptions into HRESULTs.
 */
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/cc708/cc708codec.h"
#include "captions/files/captionfilewriter.h"
#include "captions/files/captionformats.h"
#include "captions/files/captiontextlines.h"
#include "captions/files/exchangefiles.h"
#include "captions/files/sccreader.h"
#include "captions/files/timecodes.h"

namespace CCLib {

namespace {

// Both the readers and the time-code lines use this rate, so a caption's frame is counted the same
// way on both sides.
constexpr double kExchangeWriterExchangeFrameRate = 30000.0 / 1001.0;
constexpr uint32_t kChannelMask = 0xFF;
constexpr uint32_t kExchangeWriterLastChannel = 3;

// The exchange file being made from an SCC or XCC file's records.
struct ExchangeText {
  // False makes the plain text form, for which shortMnemonics is not looked at.
  bool markup = true;
  bool shortMnemonics = true;
  std::string text;
  HRESULT last = S_OK;  // the last caption's conversion
};

// The modulo keeps the number at two digits, the width the exchange reader takes. Number 2 with a
// backslash, for CC3, ends the line in "\02"; service number 1 with a slash ends it in "/00".
std::string TimecodeLine(int64_t time, char separator, uint32_t number) {
  const CaptionTimecode t = CaptionTimecode_FromTime(time, kExchangeWriterExchangeFrameRate);
  char line[32];
  std::snprintf(line, sizeof(line), "%02d:%02d:%02d;%02d%c%02u\n", t.hours, t.minutes, t.seconds, t.frames, separator,
                number % 100);
  return line;
}

// `text` is set only when the conversion succeeds and gives a text; otherwise it stays as the
// caller passed it, so AddRecord can tell by an empty string that there is nothing to write.
HRESULT ConvertRecord(const CaptionData& record, const ExchangeText& out, std::wstring* text) {
  const bool cea708 = record.standard == kCaptionStandard708;
  if (out.markup && cea708) {
    Caption708Text markup;
    const HRESULT hr = CC708_DataToMarkup(&record, &markup, out.shortMnemonics);
    if (SUCCEEDED(hr) && markup.text) text->assign(markup.text, static_cast<size_t>(markup.length));
    // The codec's buffer is copied above and freed here whether or not the conversion succeeded; a
    // null pointer does no harm to free.
    free(const_cast<wchar_t*>(markup.text));
    return hr;
  }
  if (out.markup) {
    CaptionText markup;
    const HRESULT hr = CC608_DataToMarkup(&record, &markup, out.shortMnemonics);
    if (SUCCEEDED(hr) && markup.text) text->assign(markup.text, static_cast<size_t>(markup.length));
    free(const_cast<wchar_t*>(markup.text));
    return hr;
  }
  wchar_t* plain = nullptr;
  int32_t count = 0;
  HRESULT hr = cea708 ? CC708_DataToText(&record, &plain, &count) : CC608_DataToText(&record, &plain, &count);
  if (SUCCEEDED(hr) && plain) text->assign(plain, static_cast<size_t>(count));
  free(plain);
  // A 708 caption without text (one that only deletes or hides windows) has
  // no line, as a 608 one without text has none: it is no failed conversion,
  // which a file's last caption would make of the whole file.
  if (cea708 && hr == E_FAIL) hr = S_OK;
  return hr;
}

// A caption that fails to convert is left out and the reading goes on, its failure kept in `last`
// until the next caption replaces it. Only a lack of memory is returned to the reader.
HRESULT AddRecord(CaptionData* record, void* user) {
  auto* out = static_cast<ExchangeText*>(user);
  const bool cea708 = record->standard == kCaptionStandard708;
  // Text-mode and XDS records have no markup of their own.
  if (!cea708 && (record->channel & kChannelMask) > kExchangeWriterLastChannel) {
    free(record);
    return S_OK;
  }
  std::wstring text;
  out->last = ConvertRecord(*record, *out, &text);
  if (SUCCEEDED(out->last) && !text.empty()) {
    // Growing the string can throw; caught here, the record is still freed and the reader gets an
    // ordinary failure.
    try {
      out->text += TimecodeLine(record->start, cea708 ? '/' : '\\', record->channel & kChannelMask);
      out->text += CaptionText_WideToUtf8(text);
      // The first LF ends the text line and the second makes the empty line at which the exchange
      // reader closes the caption.
      out->text += "\n\n";
    } catch (const std::bad_alloc&) {
      free(record);
      return E_OUTOFMEMORY;
    }
  }
  free(record);
  return out->last == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT SccToExchange(const wchar_t* sccPath, const wchar_t* outPath, ExchangeText* out, const char* header) {
  if (!sccPath || !outPath) return E_INVALIDARG;
  std::vector<uint8_t> bytes;
  if (FAILED(CaptionFile_ReadBytes(sccPath, &bytes))) return E_INVALIDARG;
  out->text = std::string(header) + "\n\n";
  CaptionReader reader;
  reader.frameRate = kExchangeWriterExchangeFrameRate;
  reader.callback = AddRecord;
  reader.user = out;
  HRESULT hr = CaptionReader_ReadScc(reader, CaptionFileBytes{bytes.data(), bytes.size()});
  if (hr == E_FAIL) return E_UNEXPECTED;  // no time code in the file
  if (FAILED(hr)) return hr;
  // Reached only after the whole input has been read, so a failed reading leaves the output path
  // untouched. The file is written even if the last caption failed to convert, and that failure is
  // then the result.
  hr = CaptionFile_WriteWhole(outPath, out->text.data(), out->text.size());
  return FAILED(hr) ? hr : out->last;
}

// Reads an exchange file into the SCC or XCC writer.
struct SccOutput {
  CaptionFileWriter writer;
  HRESULT last = S_OK;
};

HRESULT WriteToScc(CaptionData* record, void* user) {
  auto* out = static_cast<SccOutput*>(user);
  out->last = out->writer.WriteRecord(record);
  free(record);
  // A write the disk refused ends the conversion; a record the form has no
  // line for (CEA-708 in SCC) is passed over.
  return HRESULT_FACILITY(out->last) == FACILITY_WIN32 ? out->last : S_OK;
}

template <typename ReadFn>
HRESULT ExchangeToScc(const wchar_t* inPath, const wchar_t* sccPath, ReadFn read) {
  if (!inPath || !sccPath) return E_INVALIDARG;
  std::vector<uint8_t> bytes;
  // The input is read before the writer opens its path, so an unreadable input creates no output.
  if (FAILED(CaptionFile_ReadBytes(inPath, &bytes))) return E_INVALIDARG;
  const CaptionFileBytes file{bytes.data(), bytes.size()};
  SccOutput out;
  out.writer.SetFrameRate(kExchangeWriterExchangeFrameRate);
  if (FAILED(out.writer.Open(sccPath))) return E_INVALIDARG;
  CaptionReader reader;
  reader.frameRate = kExchangeWriterExchangeFrameRate;
  reader.callback = WriteToScc;
  reader.user = &out;
  HRESULT hr = read(reader, file);
  // Closed after a failed reading as well, and before DeleteFileW, so that the writer no longer
  // holds the file when it is removed.
  const HRESULT closed = out.writer.Close();
  if (FAILED(hr) && out.writer.RecordsWritten() == 0) DeleteFileW(sccPath);  // nothing of the input in it
  // The reading's failure comes first, then that of the last record, then that of closing the
  // file; a later one never hides an earlier one.
  if (SUCCEEDED(hr) && FAILED(out.last)) hr = out.last;
  if (SUCCEEDED(hr) && FAILED(closed)) hr = closed;
  return hr;
}

}  // namespace

}  // namespace CCLib

HRESULT CC_SccToMarkupFile(const wchar_t* sccPath, const wchar_t* markupPath, bool shortMnemonics) {
  CCLib::ExchangeText out;
  out.markup = true;
  out.shortMnemonics = shortMnemonics;
  try {
    return CCLib::SccToExchange(sccPath, markupPath, &out, CCLib::kCaptionMarkupFileHeader);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CC_SccToTextFile(const wchar_t* sccPath, const wchar_t* textPath) {
  CCLib::ExchangeText out;
  out.markup = false;
  try {
    return CCLib::SccToExchange(sccPath, textPath, &out, CCLib::kCaptionTextFileHeader);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Any exception, a lack of memory included, comes back as E_UNEXPECTED, so none crosses into the
// caller.
HRESULT CC_MarkupFileToScc(const wchar_t* markupPath, const wchar_t* sccPath, bool doubleControlCodes) {
  try {
    return CCLib::ExchangeToScc(markupPath, sccPath, [&](const CCLib::CaptionReader& reader,
                                                         const CCLib::CaptionFileBytes& file) {
      return CCLib::CaptionReader_ReadMarkupFile(reader, file, doubleControlCodes);
    });
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT CC_TextFileToScc(const wchar_t* textPath, const wchar_t* sccPath, bool popOn, bool derive708) {
  try {
    return CCLib::ExchangeToScc(textPath, sccPath, [&](const CCLib::CaptionReader& reader,
                                                       const CCLib::CaptionFileBytes& file) {
      // With `popOn` false the captions are laid out as roll-up; `derive708` takes effect only
      // when the reader found no CEA-708 caption in the part of the file it probes.
      return CCLib::CaptionReader_ReadCaptionTextFile(reader, file, popOn, derive708);
    });
  } catch (...) {
    return E_UNEXPECTED;
  }
}
