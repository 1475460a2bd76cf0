#include "render/prerenderedstoredforms.h"

#include <windows.h>
#include <objidl.h>

#include "framework/crc32.h"
#include "model/core/event.h"
#include "model/core/motiondata.h"
#include "model/core/track.h"
#include "model/storage/subrecordstream.h"
#include "model/storage/trackstream.h"
#include "motion/pancrop/pancroppersist.h"

namespace {

// The pan/crop parts that make the picture: the keyframe rows. The row
// settings (the current row beside the mask switch) are the window's, so the
// mask switch is hashed on its own.
constexpr int kPictureParts = kPanCropPartPosition | kPanCropPartMask;
constexpr uint32_t kPictureFlags = kPanCropMaskRowEnabled | kPanCropStretchToFill;

// A memory stream the forms are written into, hashed when it goes.
class FormHash {
 public:
  FormHash() {
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream_))) stream_ = nullptr;
  }
  ~FormHash() {
    if (stream_) stream_->Release();
  }
  FormHash(const FormHash&) = delete;
  FormHash& operator=(const FormHash&) = delete;
  IStream* Stream() const { return stream_; }
  // A form that failed to write counts as its result code, so a failure
  // never matches a form that was written.
  void Note(HRESULT hr) {
    if (FAILED(hr)) failures_ = Crc32_Update(failures_, &hr, sizeof(hr));
  }
  uint32_t Hash() const {
    if (!stream_) return 0;
    HGLOBAL memory = nullptr;
    STATSTG stat{};
    if (FAILED(GetHGlobalFromStream(stream_, &memory)) || FAILED(stream_->Stat(&stat, STATFLAG_NONAME))) return 0;
    const SIZE_T size = static_cast<SIZE_T>(stat.cbSize.QuadPart);
    uint32_t hash = failures_;
    if (size == 0) return hash;
    if (const void* bytes = GlobalLock(memory)) {
      hash = Crc32_Update(hash, bytes, size);
      GlobalUnlock(memory);
    }
    return hash;
  }

 private:
  IStream* stream_ = nullptr;
  uint32_t failures_ = 0;
};

void Chain(FormHash* forms, const CVideoEffectChain* chain) {
  if (chain) forms->Note(VideoFxChain_PersistInstances(chain, forms->Stream()));
}

}  // namespace

uint32_t PrerenderedSignature_EventForms(const QZEVENT* event) {
  FormHash forms;
  if (!event || !forms.Stream()) return 0;
  const QZVIDEOEVENTREC& video = event->video;
  if (video.panCrop.kind == kPanCropKind) {
    // The state part is always written: the window's view of the rows (its
    // zoom, scroll and grid) and the edit counter are cleared in a copy that
    // shares the rows, so only the picture's values are hashed.
    PanCropData picture = video.panCrop;
    picture.zoom = picture.offsetX = picture.offsetY = 0;
    picture.gridDivisions = 0;
    picture.nextPathId = 0;
    picture.revision = 0;
    picture.flags &= kPanCropInitialised | kPictureFlags;
    forms.Note(MotionData_PersistPanCrop(&picture, forms.Stream(), kPictureParts));
    const uint32_t flags = video.panCrop.flags & kPictureFlags;
    forms.Note(forms.Stream()->Write(&flags, sizeof(flags), nullptr));
  }
  Chain(&forms, video.fxChain);
  Chain(&forms, video.fadeInChain);
  Chain(&forms, video.fadeOutChain);
  return forms.Hash();
}

uint32_t PrerenderedSignature_TrackForms(const QZTRACK* track) {
  FormHash forms;
  if (!track || track->type != QZTRACK_VIDEO || !forms.Stream()) return 0;
  // The edit counter is no part of the picture: a copy that shares the
  // motion and chains, without it.
  QZVIDEOTRACKSETTINGS picture = track->video;
  picture.videoRevision = 0;
  forms.Note(VideoTrack_PersistSettings(&picture, forms.Stream(), TRUE, track));
  return forms.Hash();
}
