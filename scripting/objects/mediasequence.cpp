/*
 * Builds the pseudo path of a numbered image run, then adds such a path to the project's media at
 * a chosen rate. The path step checks the files and writes nothing to the project. The add step
 * installs RatePrompt for the length of one call, so the rate is applied from inside the add.
 */
#include "scripting/objects/mediasequence.h"

#include <cmath>
#include <cwchar>

#include "kernel/fileio/qzreadinterfaces.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "media/readers/imagesequencenames.h"
#include "media/readers/metamediapath.h"
#include "model/core/project.h"
#include "model/edit/mediaadd.h"

namespace {

// The highest frame rate the media properties sheet takes.
constexpr double kMaxSequenceRate = 300.0;

// Answers the add's properties question with the script's rate: each video
// stream takes it and the sequence's reader reads at it (its length follows).
class RatePrompt final : public IMediaAddPropertiesPrompt {
 public:
  // The earlier prompt is kept so that the destructor can put it back; rate_ is declared first and
  // so is set before this object is installed.
  explicit RatePrompt(double rate) : rate_(rate), previous_(Media_InstallPropertiesPrompt(this)) {}
  ~RatePrompt() { Media_InstallPropertiesPrompt(previous_); }
  // A copy would restore the earlier prompt a second time.
  RatePrompt(const RatePrompt&) = delete;
  RatePrompt& operator=(const RatePrompt&) = delete;

  HRESULT ShowProperties(QZPROJECT*, QZMEDIA* media) override {
    for (int i = 0; i < media->streamCount; ++i) {
      MediaStream& stream = media->streams[i];
      if (stream.type != kMediaStreamVideo) continue;
      stream.SetFrameRate(rate_);
      IQzImageSequenceEditFPS* fps = nullptr;
      if (stream.streamInterface &&
          SUCCEEDED(stream.streamInterface->QueryInterface(IID_IQzImageSequenceEditFPS, reinterpret_cast<void**>(&fps)))) {
        fps->SetFrameRate(rate_);
        fps->Release();
      }
    }
    // Comes after the loop, once every video stream and its reader have the new rate.
    Media_Reopen(media, TRUE);
    media->flags |= QZMEDIA_F_RATEAPPLIED | QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED;
    return S_OK;
  }

 private:
  double rate_;
  IMediaAddPropertiesPrompt* previous_;
};

}  // namespace

HRESULT ScriptImageSequence_Path(const std::wstring& path, int64_t firstNumber, std::wstring* pseudoPath) {
  pseudoPath->clear();
  const int64_t own = ImageSequence_GetNumber(path.c_str(), false);
  if (own < 0) return E_INVALIDARG;
  wchar_t first[kMediaPathChars] = {};
  // The name is shifted by the difference: a path numbered 10 with firstNumber 12 moves by 2, and
  // a negative firstNumber moves by 0.
  if (!ImageSequence_OffsetName(first, kMediaPathChars, path.c_str(), (firstNumber < 0 ? own : firstNumber) - own))
    return E_INVALIDARG;
  if (GetFileAttributesW(first) == INVALID_FILE_ATTRIBUTES) return E_INVALIDARG;
  const int64_t start = ImageSequence_GetNumber(first, false);
  int width = 0;
  const int64_t last = ImageSequence_FindLastNumber(first, &width);
  // A start of 12 and a last number of 20 give 9 images. A lone image is refused, and the upper
  // limit keeps the count within the int32_t it is cast to below.
  if (last <= start || last - start + 1 > INT32_MAX) return E_INVALIDARG;
  MetaMediaDescriptor d{};
  d.kind = kMetaMediaImageSequence;
  // swprintf returns a negative value when the name does not fit, so a long name is refused and
  // not cut.
  if (swprintf(d.name, kMetaMediaNameChars, L"{%ls}", first) < 0) return E_INVALIDARG;
  d.number = start;
  d.variant = -1;
  d.imageCount = static_cast<int32_t>(last - start + 1);
  d.sequenceValue = width;
  wchar_t text[kMediaPathChars] = {};
  const HRESULT hr = MetaMediaPath_Build(&d, kMediaPathChars, text);
  if (hr != S_OK) return FAILED(hr) ? hr : E_INVALIDARG;  // a cut path would name other media
  *pseudoPath = text;
  return S_OK;
}

HRESULT ScriptImageSequence_Add(QZPROJECT* project, const std::wstring& pseudoPath, double rate, QZMEDIA** media) {
  *media = nullptr;
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!(rate > 0 && rate <= kMaxSequenceRate)) return E_INVALIDARG;
  // Must outlive the add; leaving the function restores the earlier prompt on success and failure
  // alike.
  const RatePrompt prompt(rate);
  const HRESULT hr = Media_AddFileToList(pseudoPath.c_str(), project, media, 0);
  if (FAILED(hr)) return hr;
  // S_OK thus guarantees the caller a non-null media.
  return *media ? S_OK : E_UNEXPECTED;
}
