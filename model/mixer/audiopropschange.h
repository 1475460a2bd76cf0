// What an audio property change carries from one block to another, and the
// blocks a change may copy.
#pragma once

struct QZAUDIOPROPS;

// Copies what a property change carries from `from` into `to`; the saved
// mixer stream moves over when `from` has one.
void AudioProps_CopyChange(QZAUDIOPROPS* to, QZAUDIOPROPS* from);
// A block the change may copy: known mode, 1 to 6 channels, counts within their limits.
bool AudioProps_IsValidChange(const QZAUDIOPROPS* block);
