#include "mpeg2/intraencoder.h"

#include <algorithm>
#include <cmath>

#include "mpeg2/headers.h"

namespace {

constexpr int32_t kMaxDimension = 4095;
constexpr int64_t kMinBitRate = 400;
// A picture may take at most this share of the decoder's buffer.
constexpr double kMaxBufferShare = 0.8;
// A picture that lands this far off its budget is coded again with a
// quantiser the first try predicts.
constexpr double kRetryAbove = 1.08, kRetryBelow = 0.80;
// A picture's bits go as its quantiser to the power minus this exponent;
// it is learnt from each picture coded twice (the two codings' bits and
// quantisers), within these bounds.
constexpr double kFirstExponent = 1.0, kLeastExponent = 0.5, kMostExponent = 3.0;
// Of the bits owed, the share each picture pays back.
constexpr double kPayBack = 0.15;
// The budget of one picture stays within these shares of the rate's.
constexpr double kLeastBudget = 0.5, kMostBudget = 1.5;
// Of one picture's share, what the buffer keeps in hand below a picture.
constexpr double kBufferMargin = 0.25;
// 3:2 pulldown: four pictures in the time of five frames.
constexpr double kPulldownPictures = 4, kPulldownFrames = 5;
constexpr int kFieldsShown = 2, kFieldsRepeated = 3;
constexpr uint32_t kPulldownRateCode = 4;  // 30,000/1,001

}  // namespace

bool Mpeg2IntraEncoder::Start(const Mpeg2StreamSettings& settings) {
  const double rate = Mpeg2_FrameRate(settings.frameRateCode);
  if (settings.width <= 0 || settings.height <= 0 || settings.width > kMaxDimension ||
      settings.height > kMaxDimension || rate <= 0 || settings.bitRate < kMinBitRate)
    return false;
  if (settings.pulldown && settings.frameRateCode != kPulldownRateCode) return false;
  if (!picture_.Resize(settings.width, settings.height)) return false;
  settings_ = settings;
  slices_.assign(size_t((settings.height + 15) / 16), Mpeg2BitPacker());
  // With pulldown five frames of the coded rate show four pictures.
  frameBits_ = double(settings.bitRate) / (settings.pulldown ? rate * kPulldownPictures / kPulldownFrames : rate);
  fieldBits_ = double(settings.bitRate) / (2 * rate);
  quantiser_ = 4.0;
  exponent_ = kFirstExponent;
  owed_ = 0;
  frames_ = 0;
  slicePasses_ = 0;
  fullness_ = double(settings.vbvBufferBits);  // no start delay: the buffer is full before the first picture
  return true;
}

uint64_t Mpeg2IntraEncoder::CodeSlices(const Mpeg2Planes& planes, double q) {
  q = std::clamp(q, double(kMpeg2MinQuantiserCode), double(kMpeg2MaxQuantiserCode));
  const int base = int(std::floor(q));
  const double fraction = q - base;
  const int rows = planes.macroblockRows;
#pragma omp parallel for schedule(dynamic, 1)
  for (int row = 0; row < rows; ++row) {
    // Rows whose running share of the fraction passes a whole one take the ceiling.
    const bool up = std::floor((row + 1) * fraction) > std::floor(row * fraction);
    Mpeg2BitPacker& out = slices_[size_t(row)];
    out.Clear();
    Mpeg2_EncodeSlice(planes, row, std::min(base + (up ? 1 : 0), kMpeg2MaxQuantiserCode), &out);
  }
  uint64_t bits = 0;
  for (int row = 0; row < rows; ++row) bits += slices_[size_t(row)].BitCount();
  lastQuantiser_ = q;
  ++slicePasses_;
  return bits;
}

void Mpeg2IntraEncoder::EncodePlanes(const Mpeg2Planes& planes, std::vector<uint8_t>* coded) {
  Mpeg2BitPacker headers;
  Mpeg2_WritePictureHeaders(settings_, frames_, &headers);
  const double headerBits = double(headers.BitCount());
  // The decoder's buffer fills at the rate (up to its size) and gives up each
  // picture whole: no picture may take more than it holds then.
  // With pulldown what arrives is the rate over the fields the picture before showed.
  const double arrived =
      settings_.pulldown && frames_ > 0
          ? fieldBits_ * (Mpeg2_PulldownRepeatsField(frames_ - 1) ? kFieldsRepeated : kFieldsShown)
          : frameBits_;
  fullness_ = std::min(fullness_ + arrived, double(settings_.vbvBufferBits));
  const double most = std::min(kMaxBufferShare * double(settings_.vbvBufferBits), fullness_ - kBufferMargin * frameBits_);
  const double budget =
      std::min(std::clamp(frameBits_ - kPayBack * owed_, kLeastBudget * frameBits_, kMostBudget * frameBits_), most) -
      headerBits;

  double q = quantiser_;
  uint64_t bits = CodeSlices(planes, q);
  const double ratio = double(bits) / std::max(budget, 1.0);
  const bool over = ratio > kRetryAbove || double(bits) + headerBits > most;
  if ((over && q < kMpeg2MaxQuantiserCode) || (ratio < kRetryBelow && q > kMpeg2MinQuantiserCode)) {
    const double firstQ = q, firstBits = double(bits);
    q = std::clamp(q * std::pow(ratio, 1.0 / exponent_), double(kMpeg2MinQuantiserCode),
                   double(kMpeg2MaxQuantiserCode));
    bits = CodeSlices(planes, q);
    // The two codings of one picture tell how its bits follow the quantiser.
    if (q != firstQ && bits > 0 && firstBits > 0 && double(bits) != firstBits)
      exponent_ = std::clamp(std::log(firstBits / double(bits)) / std::log(q / firstQ), kLeastExponent, kMostExponent);
    // Still beyond what the buffer holds: the coarsest steps that fit.
    while (double(bits) + headerBits > most && q < kMpeg2MaxQuantiserCode) {
      q = std::min(q * 1.25 + 1, double(kMpeg2MaxQuantiserCode));
      bits = CodeSlices(planes, q);
    }
  }
  quantiser_ = std::clamp(q * std::pow(double(bits) / std::max(budget, 1.0), 1.0 / exponent_),
                          double(kMpeg2MinQuantiserCode), double(kMpeg2MaxQuantiserCode));
  owed_ += double(bits) + headerBits - frameBits_;
  fullness_ -= double(bits) + headerBits;

  size_t total = headers.Size();
  for (const Mpeg2BitPacker& s : slices_) total += s.Size();
  coded->reserve(coded->size() + total);
  coded->insert(coded->end(), headers.Data(), headers.Data() + headers.Size());
  for (const Mpeg2BitPacker& s : slices_) coded->insert(coded->end(), s.Data(), s.Data() + s.Size());
  ++frames_;
}

bool Mpeg2IntraEncoder::EncodeFrame(const uint8_t* top, ptrdiff_t stride, int bitCount, std::vector<uint8_t>* coded) {
  if (!top || (bitCount != 24 && bitCount != 32)) return false;
  picture_.Convert(top, stride, bitCount, !settings_.progressive && !settings_.pulldown);
  EncodePlanes(picture_.Planes(), coded);
  return true;
}

void Mpeg2IntraEncoder::Finish(std::vector<uint8_t>* coded) {
  Mpeg2BitPacker end;
  Mpeg2_WriteSequenceEnd(&end);
  coded->insert(coded->end(), end.Data(), end.Data() + end.Size());
}
