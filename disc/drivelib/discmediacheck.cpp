/*
 * Turns the recorder's state into a count of free sectors and measures an estimate against it. The
 * capacity check rereads the state after each OK, so a disc put in while the box is open is seen,
 * and then multiplies the sectors by the bytes a sector holds on the chosen kind of CD.
 */
#include "disc/drivelib/discmediacheck.h"

#include "disc/drivelib/imagerecorder.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/discresults.h"

namespace {

// Sizes of 4 GiB and more are past what a CD check counts in.
constexpr int64_t kLargestCheckedBytes = int64_t(1) << 32;

const wchar_t* MediaText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && text[0] ? text : fallback;
}

}  // namespace

HRESULT DiscMedia_GetFreeSectors(const std::wstring& folder, uint32_t* freeSectors) {
  if (!freeSectors) return E_POINTER;
  *freeSectors = 0;
  const ImageRecorderState state = ImageRecorder_ReadState(folder);
  if (state.disc == ImageDisc::kNone) return kDiscE_NoMedium;
  // Only the write-once disc is refused; a used CD-RW goes on and reports its full capacity.
  if (state.disc == ImageDisc::kCdR && !state.blank) return kDiscE_MediumUnusable;
  // This must come before the narrowing below, where the -1 of an unknown capacity would turn into
  // 4,294,967,295 sectors.
  if (state.sectors < 0) return QZ_E_DISC_CAPACITYUNKNOWN;
  *freeSectors = state.sectors > int64_t(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(state.sectors);
  return S_OK;
}

HRESULT DiscMedia_CheckCdCapacity(HWND owner, const std::wstring& folder, bool videoCd, int64_t estimatedBytes) {
  if (folder.empty()) return S_OK;
  uint32_t freeSectors = 0;
  HRESULT hr = DiscMedia_GetFreeSectors(folder, &freeSectors);
  while (hr == kDiscE_NoMedium) {
    const int answer = QzErrorHandler_ShowText(
        owner, nullptr, MediaText(IDS_DISC_INSERT_WRITABLE, L"Please insert a writable disc and press OK."),
        MB_OKCANCEL | MB_ICONEXCLAMATION);
    if (answer != IDOK) return kDiscE_NoMedium;
    hr = DiscMedia_GetFreeSectors(folder, &freeSectors);
  }
  uint32_t sectors = 0;
  if (hr == QZ_E_DISC_CAPACITYUNKNOWN) {
    sectors = static_cast<uint32_t>(kCapacityWhenUnknownSectors);
    hr = S_OK;
  } else if (SUCCEEDED(hr)) {
    sectors = freeSectors;
  }
  // The library counts a disc's bytes in 32 bits.
  const uint32_t capacity = sectors * (videoCd ? kVideoCdSectorBytes : kCdDataSectorBytes);
  // An exact fit passes. With 359,998 sectors the limit is 737,275,904 bytes for data and
  // 836,635,352 for a Video CD, so an estimate of 800,000,000 fits only the latter.
  if (estimatedBytes < 0 || (estimatedBytes < kLargestCheckedBytes && uint64_t(estimatedBytes) <= capacity)) return hr;
  QzErrorHandler_ShowText(owner, nullptr,
                          MediaText(IDS_DISC_TOO_LARGE_FOR_CD,
                                    L"The estimated file size is too large for the CD-R. Change the render settings "
                                    L"or use a larger CD-R."),
                          MB_OK | MB_ICONSTOP);
  return E_ABORT;
}
