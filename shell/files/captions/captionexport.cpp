#include "shell/files/captions/captionexport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/cc708/cc708derive.h"
#include "captions/files/captionfilewriter.h"
#include "captions/files/captionformats.h"
#include "captions/files/exchangefiles.h"
#include "captions/files/sccreader.h"
#include "captions/files/scclisting.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/video/videocontext.h"
#include "render/captions/captionframes.h"

namespace {

// The exchange files are counted at NTSC's rate whatever the project's is.
constexpr double kExchangeFrameRate = kCc608DefaultFrameRate;
constexpr double kLowestExportRate = 0.0001;
constexpr wchar_t kTemporaryPart[] = L".making";

bool NameEndsWith(const wchar_t* path, const wchar_t* suffix) {
  const size_t n = path ? std::wcslen(path) : 0, m = std::wcslen(suffix);
  return n >= m && _wcsicmp(path + n - m, suffix) == 0;
}

bool IsSccForm(CaptionExportForm form) { return form == CaptionExportForm::kScc || form == CaptionExportForm::kXcc; }

// A file made beside its target, removed unless it was put in place.
class FileInTheMaking {
 public:
  // "<target>.making" and, where a writer takes the form from the name, the
  // extension of that form.
  FileInTheMaking(const wchar_t* target, const wchar_t* extension)
      : path_(std::wstring(target) + kTemporaryPart + extension) {}
  ~FileInTheMaking() {
    if (!placed_) DeleteFileW(path_.c_str());
  }
  FileInTheMaking(const FileInTheMaking&) = delete;
  FileInTheMaking& operator=(const FileInTheMaking&) = delete;
  const wchar_t* Path() const { return path_.c_str(); }
  // A read-only target is not replaced (whatever the file system would do).
  HRESULT PutInPlace(const wchar_t* target) {
    const DWORD attributes = GetFileAttributesW(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    if (!MoveFileExW(path_.c_str(), target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return HRESULT_FROM_WIN32(GetLastError());
    placed_ = true;
    return S_OK;
  }

 private:
  std::wstring path_;
  bool placed_ = false;
};

const wchar_t* ExtensionOf(CaptionExportForm form) { return form == CaptionExportForm::kXcc ? L".xcc" : L".scc"; }

struct OwnedRecords {
  std::vector<CCLib::CaptionData*> records;
  ~OwnedRecords() {
    for (CCLib::CaptionData* record : records) std::free(record);
  }
};

double CaptionExportRate(QZPROJECT* project) {
  const double rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  return rate > kLowestExportRate ? rate : kCc608DefaultFrameRate;
}

// The caption markers' records in the order they are sent, their times on
// the ruler (the offset added).
HRESULT CollectCaptions(QZPROJECT* project, double rate, OwnedRecords* out) {
  const CaptionSourceContext context{Project_GetCommandMarkerList(project), 0, rate};
  const int64_t offset = std::max<int64_t>(Project_GetRulerOffset(project), 0);
  const int count = context.markers ? context.markers->count : 0;
  for (int i = 0; i < count; ++i) {
    CCLib::CaptionData* record = nullptr;
    const HRESULT hr = CommandMarkerCaption_Get(i, &context, &record);
    if (FAILED(hr)) return hr;
    if (hr != S_OK || !record) continue;
    record->start += offset;
    record->display += offset;
    try {
      out->records.push_back(record);
    } catch (const std::bad_alloc&) {
      std::free(record);
      return E_OUTOFMEMORY;
    }
  }
  std::stable_sort(out->records.begin(), out->records.end(),
                   [](const CCLib::CaptionData* a, const CCLib::CaptionData* b) { return a->start < b->start; });
  return S_OK;
}

// The time of a record's line: a CEA-608 caption's first pair, a CEA-708
// caption's display.
int64_t LineTime(const CCLib::CaptionData* record) {
  return record->standard == CCLib::kCaptionStandard708 ? record->display : record->start;
}

// Each CEA-608 caption also as the CEA-708 caption of its channel's service,
// shown when it shows; the lines in the order of their times, a derived
// caption after its own.
HRESULT AddDerived708(OwnedRecords* captions) {
  constexpr int kServices = 4;
  bool carried[kServices] = {};
  std::vector<CCLib::CaptionData*> all;
  all.reserve(captions->records.size() * 2);  // no push below throws
  for (CCLib::CaptionData* record : captions->records) {
    all.push_back(record);
    const int32_t service = CC708_DerivedServiceOf(record->channel & 0xFF);
    if (service < 0 || service >= kServices) continue;
    CCLib::CaptionData* derived = nullptr;
    const HRESULT hr = CC708_DeriveFrom608(record, !carried[service], &derived);
    if (hr == E_OUTOFMEMORY) {
      for (CCLib::CaptionData* r : all)
        if (r->standard == CCLib::kCaptionStandard708) std::free(r);
      return hr;
    }
    if (FAILED(hr)) continue;
    carried[service] = true;
    all.push_back(derived);
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const CCLib::CaptionData* a, const CCLib::CaptionData* b) { return LineTime(a) < LineTime(b); });
  captions->records.swap(all);
  return S_OK;
}

HRESULT WriteScc(const OwnedRecords& captions, const wchar_t* path, bool xcc, double rate, int* written) {
  CCLib::CaptionFileWriter writer;
  writer.SetFrameRate(rate);
  HRESULT hr = writer.OpenAs(path, xcc);
  for (size_t i = 0; SUCCEEDED(hr) && i < captions.records.size(); ++i) hr = writer.WriteRecord(captions.records[i]);
  *written = writer.RecordsWritten();
  const HRESULT closed = writer.Close();
  return FAILED(hr) ? hr : closed;
}

// The time code of the first caption that starts before the one before it on
// its field is sent, or empty.
std::wstring FirstOverlap(const wchar_t* sccPath, double rate) {
  wchar_t* word = nullptr;
  std::wstring at;
  if (CC608_CheckSccOverlap(sccPath, &word, rate) == E_FAIL && word) at = word;
  std::free(word);
  return at;
}

// An SCC or XCC file in another form: the exchange files and the listing.
HRESULT ConvertScc(const wchar_t* sccPath, const wchar_t* outPath, CaptionExportForm form, double listingRate) {
  switch (form) {
    case CaptionExportForm::kMarkup: return CC_SccToMarkupFile(sccPath, outPath, true);
    case CaptionExportForm::kText: return CC_SccToTextFile(sccPath, outPath);
    case CaptionExportForm::kListing: return CC608_SccToTextListing(sccPath, outPath, listingRate);
    default: return E_INVALIDARG;
  }
}

// The SCC or XCC file in the making is whole: it is put in place, or the
// output of the other form is made from it and put in place.
HRESULT FinishFromScc(FileInTheMaking& scc, const wchar_t* path, CaptionExportForm form, double rate) {
  if (IsSccForm(form)) return scc.PutInPlace(path);
  FileInTheMaking output(path, L"");
  const HRESULT hr = ConvertScc(scc.Path(), output.Path(), form, rate);
  if (FAILED(hr)) return hr;
  const HRESULT placed = output.PutInPlace(path);
  return FAILED(placed) ? placed : hr;
}

// A caption file's CEA-608 records as read; its CEA-708 ones are left out
// (an XCC file's are derived again from its CEA-608 captions).
HRESULT KeepCea608(CCLib::CaptionData* record, void* user) {
  if (!record) return S_OK;
  if (record->standard != CCLib::kCaptionStandard608) {
    std::free(record);
    return S_OK;
  }
  try {
    static_cast<OwnedRecords*>(user)->records.push_back(record);
  } catch (const std::bad_alloc&) {
    std::free(record);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

constexpr char kXccHeader[] = "Ulvo_Tavro_XCC";

bool IsXccFile(const std::vector<uint8_t>& bytes) {
  const size_t n = sizeof(kXccHeader) - 1;
  return bytes.size() >= n && std::memcmp(bytes.data(), kXccHeader, n) == 0;
}

// An SCC file as XCC (each caption followed by the CEA-708 caption derived
// from it) or an XCC file as SCC (its CEA-608 lines); E_INVALIDARG for a
// file asked for in its own form, or holding no CEA-608 caption.
HRESULT ConvertBetweenSccForms(const std::vector<uint8_t>& bytes, const wchar_t* path, CaptionExportForm form,
                               CaptionExportResult* result) {
  const bool xcc = form == CaptionExportForm::kXcc;
  if (IsXccFile(bytes) == xcc) return E_INVALIDARG;
  OwnedRecords captions;
  CCLib::CaptionReader reader;
  reader.frameRate = kExchangeFrameRate;
  reader.callback = KeepCea608;
  reader.user = &captions;
  HRESULT hr = CCLib::CaptionReader_ReadScc(reader, CCLib::CaptionFileBytes{bytes.data(), bytes.size()});
  if (FAILED(hr)) return hr;
  if (captions.records.empty()) return E_INVALIDARG;
  std::stable_sort(captions.records.begin(), captions.records.end(),
                   [](const CCLib::CaptionData* a, const CCLib::CaptionData* b) { return a->start < b->start; });
  if (xcc) {
    try {
      hr = AddDerived708(&captions);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) return hr;
  }
  FileInTheMaking made(path, ExtensionOf(form));
  hr = WriteScc(captions, made.Path(), xcc, kExchangeFrameRate, &result->captions);
  if (FAILED(hr)) return hr;
  if (result->captions == 0) return E_INVALIDARG;
  result->overlapAt = FirstOverlap(made.Path(), kExchangeFrameRate);
  return made.PutInPlace(path);
}

}  // namespace

CaptionExportForm CaptionExport_FormOfType(int typeIndex, const wchar_t* path) {
  if (typeIndex >= 1 && typeIndex <= static_cast<int>(CaptionExportForm::kListing) + 1)
    return static_cast<CaptionExportForm>(typeIndex - 1);
  if (NameEndsWith(path, L".xcc")) return CaptionExportForm::kXcc;
  if (NameEndsWith(path, L".txt")) return CaptionExportForm::kMarkup;
  return CaptionExportForm::kScc;
}

HRESULT Captions_ExportProject(QZPROJECT* project, const wchar_t* path, CaptionExportForm form,
                               CaptionExportResult* result) {
  if (!path || !result) return E_POINTER;
  *result = CaptionExportResult{};
  if (!project) return QZ_E_NOPROJECT;
  // The exchange files' time codes count NTSC frames: their SCC is made at that rate.
  const bool exchange = form == CaptionExportForm::kMarkup || form == CaptionExportForm::kText;
  const double rate = exchange ? kExchangeFrameRate : CaptionExportRate(project);
  OwnedRecords captions;
  HRESULT hr = CollectCaptions(project, rate, &captions);
  if (FAILED(hr)) return hr;
  if (captions.records.empty()) return S_FALSE;
  if (form == CaptionExportForm::kXcc) {
    try {
      hr = AddDerived708(&captions);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) return hr;
  }
  FileInTheMaking scc(path, ExtensionOf(form));
  hr = WriteScc(captions, scc.Path(), form == CaptionExportForm::kXcc, rate, &result->captions);
  if (FAILED(hr)) return hr;
  if (result->captions == 0) return S_FALSE;
  result->overlapAt = FirstOverlap(scc.Path(), rate);
  hr = FinishFromScc(scc, path, form, rate);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT Captions_ConvertFile(const wchar_t* source, const wchar_t* path, CaptionExportForm form,
                             CaptionExportResult* result) {
  if (!source || !path || !result) return E_POINTER;
  *result = CaptionExportResult{};
  std::vector<uint8_t> bytes;
  if (FAILED(CCLib::CaptionFile_ReadBytes(source, &bytes))) return E_INVALIDARG;
  const CCLib::CaptionExchangeForm from = CCLib::CaptionExchange_FormOf(CCLib::CaptionFileBytes{bytes.data(), bytes.size()});
  if (from == CCLib::CaptionExchangeForm::kNone) {
    // An SCC or XCC file: its lines are what the other forms are made of.
    if (IsSccForm(form)) return ConvertBetweenSccForms(bytes, path, form, result);
    result->overlapAt = FirstOverlap(source, kExchangeFrameRate);
    FileInTheMaking output(path, L"");
    const HRESULT hr = ConvertScc(source, output.Path(), form, kExchangeFrameRate);
    if (FAILED(hr)) return hr;
    const HRESULT placed = output.PutInPlace(path);
    return FAILED(placed) ? placed : hr;
  }
  // An exchange file becomes SCC, or XCC (with CEA-708 captions derived
  // from a text file's) when that is asked for.
  const bool xcc = form == CaptionExportForm::kXcc;
  FileInTheMaking scc(path, ExtensionOf(form));
  const HRESULT hr = from == CCLib::CaptionExchangeForm::kMarkup ? CC_MarkupFileToScc(source, scc.Path(), false)
                                                                   : CC_TextFileToScc(source, scc.Path(), true, xcc);
  if (FAILED(hr)) return hr;
  result->overlapAt = FirstOverlap(scc.Path(), kExchangeFrameRate);
  const HRESULT finished = FinishFromScc(scc, path, form, kExchangeFrameRate);
  return FAILED(finished) ? finished : hr;
}
