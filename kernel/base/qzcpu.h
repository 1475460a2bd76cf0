// Processor features of the machine the program runs on.
#pragma once

#include <windows.h>

// Feature bits of the word QzGetCPUSupport returns.
constexpr DWORD QZCPU_CLASS_MASK = 0x0F;  // processor class: 6 = runs SSE2 code, 5 = older
constexpr DWORD QZCPU_MMX = 0x10;         // MMX usable
constexpr DWORD QZCPU_SSE = 0x20;         // SSE and its integer instructions (pshufw, pminsw, pmaxsw)
constexpr DWORD QZCPU_SSE2 = 0x40;
constexpr DWORD QZCPU_SSE3 = 0x80;
constexpr DWORD QZCPU_SSSE3 = 0x100;
constexpr DWORD QZCPU_SSE41 = 0x200;
constexpr DWORD QZCPU_SSE42 = 0x400;
constexpr DWORD QZCPU_AVX2 = 0x800;

// The feature word of this processor, masked by mask. Detected once per process.
DWORD QzGetCPUSupport(DWORD mask);

// The processors this process may run on: those of its affinity mask (a
// program started on some processors only gets threads for those), else
// every processor of the machine; at least 1.
int QzGetProcessorCount();
