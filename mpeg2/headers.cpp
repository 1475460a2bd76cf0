#include "mpeg2/headers.h"

#include <cmath>

namespace {

constexpr uint8_t kSequenceHeaderCode = 0xB3, kExtensionCode = 0xB5, kGroupCode = 0xB8, kPictureCode = 0x00;
constexpr uint32_t kSequenceExtensionId = 1, kDisplayExtensionId = 2, kPictureCodingExtensionId = 8;
constexpr uint32_t kBitRateUnit = 400, kVbvUnit = 16384;
constexpr uint32_t kIntraPicture = 1, kFramePicture = 3, kChroma420 = 1, kNoFCode = 15;

void SequenceHeader(const Mpeg2StreamSettings& s, Mpeg2BitPacker* out) {
  const uint64_t rate = uint64_t((s.bitRate + kBitRateUnit - 1) / kBitRateUnit);
  const uint32_t vbv = (s.vbvBufferBits + kVbvUnit - 1) / kVbvUnit;
  out->PutStartCode(kSequenceHeaderCode);
  out->Put(uint32_t(s.width) & 0xFFF, 12);
  out->Put(uint32_t(s.height) & 0xFFF, 12);
  out->Put(s.aspectCode, 4);
  out->Put(s.frameRateCode, 4);
  out->Put(uint32_t(rate) & 0x3FFFF, 18);
  out->Put(1, 1);  // marker
  out->Put(vbv & 0x3FF, 10);
  out->Put(0, 1);  // constrained_parameters_flag
  out->Put(0, 1);  // default intra matrix
  out->Put(0, 1);  // default non-intra matrix

  out->PutStartCode(kExtensionCode);
  out->Put(kSequenceExtensionId, 4);
  out->Put(s.profileLevel, 8);
  out->Put(s.progressive && !s.pulldown ? 1 : 0, 1);  // progressive_sequence
  out->Put(kChroma420, 2);
  out->Put((uint32_t(s.width) >> 12) & 3, 2);
  out->Put((uint32_t(s.height) >> 12) & 3, 2);
  out->Put(uint32_t(rate >> 18) & 0xFFF, 12);
  out->Put(1, 1);  // marker
  out->Put((vbv >> 10) & 0xFF, 8);
  out->Put(0, 1);  // low_delay
  out->Put(0, 2);  // frame_rate_extension_n
  out->Put(0, 5);  // frame_rate_extension_d

  out->PutStartCode(kExtensionCode);
  out->Put(kDisplayExtensionId, 4);
  out->Put(s.videoFormat, 3);
  out->Put(1, 1);  // colour_description
  out->Put(s.colourPrimaries, 8);
  out->Put(s.colourPrimaries, 8);  // transfer_characteristics follow the primaries
  out->Put(s.matrixCoefficients, 8);
  out->Put(uint32_t(s.width) & 0x3FFF, 14);
  out->Put(1, 1);  // marker
  out->Put(uint32_t(s.height) & 0x3FFF, 14);
}

void GroupHeader(const Mpeg2StreamSettings& s, int64_t picture, Mpeg2BitPacker* out) {
  const double rate = Mpeg2_FrameRate(s.frameRateCode);
  const int64_t perSecond = int64_t(std::lround(rate > 0 ? rate : 25.0));
  // The time code counts the frames shown: with pulldown, two fields a frame.
  const int64_t frame = s.pulldown ? Mpeg2_PulldownFieldsBefore(picture) / 2 : picture;
  const int64_t seconds = frame / perSecond;
  out->PutStartCode(kGroupCode);
  out->Put(0, 1);  // drop_frame_flag
  out->Put(uint32_t(seconds / 3600 % 24), 5);
  out->Put(uint32_t(seconds / 60 % 60), 6);
  out->Put(1, 1);  // marker
  out->Put(uint32_t(seconds % 60), 6);
  out->Put(uint32_t(frame % perSecond), 6);
  out->Put(1, 1);  // closed_gop
  out->Put(0, 1);  // broken_link
}

void PictureHeader(const Mpeg2StreamSettings& s, int64_t picture, uint32_t temporalReference, Mpeg2BitPacker* out) {
  // Pulldown's pictures are progressive frames whose fields the display repeats in turn.
  const bool progressiveFrame = s.progressive || s.pulldown;
  const bool topFirst = s.pulldown ? Mpeg2_PulldownTopFirst(picture) : !s.progressive && s.topFieldFirst;
  const bool repeatField = s.pulldown && Mpeg2_PulldownRepeatsField(picture);
  out->PutStartCode(kPictureCode);
  out->Put(temporalReference & 0x3FF, 10);  // in coding order: every picture is an intra picture
  out->Put(kIntraPicture, 3);
  out->Put(0xFFFF, 16);  // vbv_delay: not given
  out->Put(0, 1);        // extra_bit_picture

  out->PutStartCode(kExtensionCode);
  out->Put(kPictureCodingExtensionId, 4);
  for (int i = 0; i < 4; ++i) out->Put(kNoFCode, 4);
  out->Put(kMpeg2IntraDcPrecision, 2);
  out->Put(kFramePicture, 2);
  out->Put(topFirst ? 1 : 0, 1);
  out->Put(1, 1);  // frame_pred_frame_dct: frame DCT throughout
  out->Put(0, 1);  // concealment_motion_vectors
  out->Put(0, 1);  // q_scale_type: linear
  out->Put(0, 1);  // intra_vlc_format: table zero
  out->Put(0, 1);  // alternate_scan: zigzag
  out->Put(repeatField ? 1 : 0, 1);  // repeat_first_field
  out->Put(progressiveFrame ? 1 : 0, 1);  // chroma_420_type: as progressive_frame for 4:2:0
  out->Put(progressiveFrame ? 1 : 0, 1);  // progressive_frame
  out->Put(0, 1);  // composite_display_flag
  out->AlignWithZeros();
}

}  // namespace

void Mpeg2_WritePictureHeaders(const Mpeg2StreamSettings& s, int64_t frame, Mpeg2BitPacker* out) {
  // A group (with the sequence header before it) starts every groupLength
  // pictures; the pictures are numbered within their group.
  const int64_t group = s.groupLength > 1 ? s.groupLength : 1;
  if (frame % group == 0) {
    SequenceHeader(s, out);
    GroupHeader(s, frame, out);
  }
  PictureHeader(s, frame, uint32_t(frame % group), out);
}

void Mpeg2_WriteSequenceEnd(Mpeg2BitPacker* out) {
  out->PutStartCode(kMpeg2SequenceEndCode);
}
