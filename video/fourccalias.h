// The alias FourCCs mapped to the codes the caption-channel parser handles.
#pragma once

#include <windows.h>

// "V210" -> "v210"; "V422", "YUY2", "YUNV" -> "YUYV"; "Y422", "HDYC", "UYNV",
// "2vuy" -> "UYVY"; "IYUV" -> "I420"; any other code stays.
void VideoFourCC_Normalize(DWORD* fourCC);
