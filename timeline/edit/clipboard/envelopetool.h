// The envelope points of the time selection on the clipboard: copy, cut,
// delete and paste of the current envelope's points. A copy becomes one
// envelope item (kind 50) of the event clipboard list whose body is the
// point payload below; a paste reads and checks the payload first, so a
// damaged one is refused with an HRESULT before anything changes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "model/core/envelope.h"

struct ClipEventItem;

struct tQZLIST;

constexpr uint32_t kEnvelopeClipMagic = 0x53545045;  // "EPTS"
constexpr uint32_t kEnvelopeClipVersion = 1;
constexpr int32_t kEnvelopeClipMaxPoints = 1 << 24;
// A payload that is not a valid point payload.
constexpr HRESULT kEnvelopeClipDamaged = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// The payload's fixed head; the points follow it (32 bytes each).
struct EnvelopeClipHead {
  uint32_t magic;
  uint32_t version;
  int32_t typeKey;
  int32_t paramType;
  float minimum;
  float maximum;
  float defaultValue;
  int32_t count;
  int64_t start;   // the selection the points came from (timeline time)
  int64_t length;
};
static_assert(sizeof(EnvelopeClipHead) == 48, "the point payload head is 48 bytes");

struct EnvelopeClip {
  EnvelopeClipHead head{};
  std::vector<tQZENVELOPE_PT> points;  // times relative to head.start
};

// The payload bytes of a clip.
std::vector<uint8_t> EnvelopeClip_Serialize(const EnvelopeClip& clip);
// Reads and checks a payload: S_OK, or kEnvelopeClipDamaged (E_POINTER for null).
HRESULT EnvelopeClip_Parse(const void* bytes, size_t size, EnvelopeClip* out);

// The point clip an envelope item carries: its own payload, or (read back
// from the Windows clipboard) the points of its envelope. S_FALSE for an item
// without points, kEnvelopeClipDamaged for a damaged payload.
HRESULT EnvelopeClip_FromItem(const ClipEventItem* item, EnvelopeClip* out);

// True when the selection is not empty and the list's current envelope has
// points inside it.
bool EnvelopePoints_CanCutCopy(const EnvelopeList* list, int64_t start, int64_t length);
// Puts the current envelope's points of [start, start + length] (timeline
// time) on the clipboard list; a cut removes them as one undo step.
HRESULT EnvelopePoints_Copy(EnvelopeList* list, int64_t start, int64_t length, tQZLIST* clipboard, BOOL cut);
// Removes the current envelope's points of the selection as one undo step.
HRESULT EnvelopePoints_Delete(EnvelopeList* list, int64_t start, int64_t length);
// Pastes the clipboard's points `count` times, seamlessly, from `at`
// (timeline time) into the list's current envelope (a volume envelope is
// added when it has none), values mapped into its range. One undo step.
HRESULT EnvelopePoints_Paste(EnvelopeList* list, const tQZLIST* clipboard, int64_t at, int count);
// The same with the copies `spacing` apart from one start to the next (0:
// seamless, each copy where the last ended); *clipLength (may be null) gets
// the clip's length.
HRESULT EnvelopePoints_PasteSpaced(EnvelopeList* list, const tQZLIST* clipboard, int64_t at, int count,
                                   int64_t spacing, int64_t* clipLength);
