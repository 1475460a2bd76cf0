/*
 * Holds the trimmer's media pointer and up to two private track pointers in file globals, which
 * are handed out and compared here but not dereferenced.
 */
#include "preview/trimmer.h"

namespace {
QZMEDIA* g_trimmerMedia;
QZMEDIA* g_savedMedia;
QZTRACK* g_privateTracks[2];
}  // namespace

HRESULT TrimmerMedia_SaveRestore(QZPROJECT* /*project*/, int flag) {
  if (flag == 0) {
    g_savedMedia = g_trimmerMedia;
    g_trimmerMedia = nullptr;
  } else {
    g_trimmerMedia = g_savedMedia;
    g_savedMedia = nullptr;
  }
  return S_OK;
}

QZMEDIA* TrimmerMedia_Get() { return g_trimmerMedia; }

BOOL TrimmerTracks_IsPrivate(const QZTRACK* track) {
  return track && (g_privateTracks[0] == track || g_privateTracks[1] == track);
}

void Trimmer_SetPrivateTrack(QZTRACK* track, BOOL add) {
  for (QZTRACK*& slot : g_privateTracks) {
    // An add takes the first free slot; with both slots taken nothing is registered.
    if (add && !slot) {
      slot = track;
      return;
    }
    if (!add && slot == track) slot = nullptr;
  }
}
