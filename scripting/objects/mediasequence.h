// Tavro.Media.AddImageSequence(path, firstNumber, rate): numbered still
// images as one video medium, as the open dialog's image-sequence choice
// makes it. The path names any image of the run; the sequence starts at the
// image numbered `firstNumber` (a negative number: the path's own) and runs
// while the numbered files exist. The images play at `rate` frames per
// second, given in place of the media properties sheet that adding an image
// sequence otherwise shows; the media go to the current bin. The project
// file keeps no frame rate of a stream: opened again, the sequence plays at
// the reader's own rate (as after the sheet).
#pragma once

#include <windows.h>

#include <string>

struct QZMEDIA;
struct QZPROJECT;

// The pseudo path of the sequence; E_INVALIDARG when the name has no
// number, the first image is not there, or the run has fewer than two images.
HRESULT ScriptImageSequence_Path(const std::wstring& path, int64_t firstNumber, std::wstring* pseudoPath);
// The sequence added to the project's list in its own step inside the
// script's, its images playing at the rate; E_INVALIDARG for a rate that is
// not positive or beyond the program's frame rates.
HRESULT ScriptImageSequence_Add(QZPROJECT* project, const std::wstring& pseudoPath, double rate, QZMEDIA** media);
