// The two pictures of the 1080p clip's own (16:9) project rendered into the
// AVI format's PAL Uncompressed template (a 4:3 frame, 720 x 576): stretched,
// the whole picture squeezed over the frame (ffmpeg's plain scale); not, it
// keeps its shape between black bars (ffmpeg's scale and pad).
#pragma once

#include <string>
#include <vector>

namespace journey {

constexpr wchar_t kStretchSource[] = L"render_hd.mp4";
constexpr int kStretchSourceWidth = 1920, kStretchSourceHeight = 1080;
constexpr wchar_t kStretchTemplate[] = L"PAL Uncompressed";
constexpr int kStretchFrameWidth = 720, kStretchFrameHeight = 576;

// Checks the file's frames (as many of them as the file holds, a few picked
// by each seed) against ffmpeg's picture of the clip, stretched or between
// bars; a frame below the PSNR both pictures reach fails, naming `what`, its
// seed and its frame.
void ExpectStretchPicture(const std::wstring& file, const std::wstring& source, bool stretched,
                          const std::vector<unsigned>& seeds, int frames, const std::wstring& work, const char* what);

}  // namespace journey
