/*
 * Turns pan/crop records, keyframe rows and single keyframes into nested tagged chunks and back.
 * Writing builds the whole tree in memory, because a chunk's size is known once its contents are
 * in, and then sends it to the stream in one go. Reading takes the outer list into memory, walks
 * it chunk by chunk and builds new rows aside; a record receives them after the time order has
 * been checked and the mask ids registered. The same keyframe routines serve saved records, blobs
 * and presets, which differ in scale: records keep source pixels, the other two keep fractions of
 * the source size.
 */
#include "motion/pancrop/pancroppersist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "framework/recordrepairs.h"
#include "framework/streampeek.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"
#include "model/core/event.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/trackmotion/videomotion.h"

namespace {

// Body sizes in bytes, without the 8-byte head of tag and size. POSK, for instance, is 8 for the
// time, 8 reserved, 4 for the curve and 8 doubles of 8, which makes 84. All are multiples of four,
// so the writer adds no padding although Walk steps by four-byte units.
constexpr uint32_t kEpcsSize = 52, kKfrsSize = 8, kPoskSize = 84, kMskbSize = 20, kPthbSize = 44, kAncpSize = 64;
constexpr double kMaxFeather = 0.5;

// The first letter goes into the lowest byte, so on a little-endian machine the tag's letters lie
// in the stream in reading order. The step through uint8_t keeps a negative char from spreading
// its sign bits over the other letters.
uint32_t Tag(const char* t) { return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 | uint32_t(uint8_t(t[3])) << 24; }
const uint32_t kList = Tag("LIST"), kEpcp = Tag("EPCP"), kEpcs = Tag("EPCS"), kKfrs = Tag("KFRS"), kPosl = Tag("POSL"),
               kPosk = Tag("POSK"), kMskl = Tag("MSKL"), kMskk = Tag("MSKK"), kMskb = Tag("MSKB"), kPthl = Tag("PTHL"),
               kPath = Tag("PATH"), kPthb = Tag("PTHB"), kAncl = Tag("ANCL"), kAncp = Tag("ANCP");

// ---- Writing into memory ----

class Writer {
 public:
  std::vector<uint8_t> bytes;
  void Raw(const void* p, size_t n) { bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
  // Stores the value's memory as it stands, so the argument's type sets the stored width. A field
  // whose type changes would shift everything after it in the chunk.
  template <typename T>
  void Put(const T& v) { Raw(&v, sizeof(v)); }
  // Returns the place of the size field as an offset, since a pointer would go stale when the
  // vector grows. Close must get that offset back once the contents are in, inner chunks before
  // outer ones. A list's type follows the size field and so counts towards the size.
  size_t Open(uint32_t tag, uint32_t listType = 0) {
    Put(tag);
    size_t at = bytes.size();
    Put(uint32_t(0));
    if (tag == kList) Put(listType);
    return at;
  }
  void Close(size_t at) {
    // Tag and size field are left out of the count: a list without contents closes with size 4,
    // its type alone.
    uint32_t size = static_cast<uint32_t>(bytes.size() - at - 4);
    std::memcpy(&bytes[at], &size, 4);
  }
};

void PutPosk(Writer& w, const PanCropPositionKeyframe& k, double sx, double sy) {
  size_t c = w.Open(kPosk);
  w.Put(k.header.time);
  w.Put(k.header.reserved[0]);
  w.Put(k.header.reserved[1]);
  // The header's flags are not stored, so a keyframe's selection does not survive a save; the
  // readers set the flags to zero.
  w.Put(k.header.curveType);
  // The rotation stands between centre and pivot here, unlike in the struct, and ReadPosl picks
  // the values by these positions, so both must change together. Rotation and smoothness are not
  // lengths and stay unscaled.
  const double v[8] = {k.width * sx, k.height * sy, k.centreX * sx, k.centreY * sy, k.rotation, k.pivotX * sx, k.pivotY * sy, k.smoothness};
  w.Raw(v, sizeof(v));
  w.Close(c);
}

void PutMskk(Writer& w, const PanCropMaskKeyframe& k, double sx, double sy) {
  size_t mskk = w.Open(kList, kMskk);
  size_t b = w.Open(kMskb);
  w.Put(k.header.time);
  w.Put(k.header.reserved[0]);
  w.Put(k.header.reserved[1]);
  w.Put(k.header.curveType);
  w.Close(b);
  // A mask without paths is stored just like no mask, so it comes back as a null pointer.
  if (k.mask && k.mask->PathCount() > 0) {
    size_t pthl = w.Open(kList, kPthl);
    for (int i = 0; i < k.mask->PathCount(); ++i) {
      const Path* p = k.mask->PathAt(i);
      size_t path = w.Open(kList, kPath);
      // The path's own chunk has to precede its anchors: ReadPath creates the path from it and
      // fails with E_UNEXPECTED on an anchor list that comes first.
      size_t pb = w.Open(kPthb);
      w.Put(p->id);
      w.Put(p->nextAnchorId);
      w.Put(p->feather);
      // Bit 2 repeats what the mode field below says. ReadPath looks at the bit when it has no
      // usable mode, as with a chunk shorter than the full size.
      uint32_t flags = (p->IsClosed() ? 1 : 0) | (p->antiAlias ? 2 : 0) | (p->mode == kPathNegative ? 4 : 0);
      w.Put(flags);
      w.Put(p->featherType);
      w.Put(p->opacity);
      w.Put(p->mode);
      w.Close(pb);
      if (p->AnchorCount() > 0) {
        size_t ancl = w.Open(kList, kAncl);
        for (int a = 0; a < p->AnchorCount(); ++a) {
          const Anchor* an = p->AnchorAt(a);
          size_t ap = w.Open(kAncp);
          w.Put(an->id);
          const double v[6] = {an->point.x * sx, an->point.y * sy, an->in.x * sx, an->in.y * sy, an->out.x * sx, an->out.y * sy};
          w.Raw(v, sizeof(v));
          w.Put(an->tangentType);
          w.Put(uint32_t(an->selected ? 1 : 0));
          w.Close(ap);
        }
        w.Close(ancl);
      }
      w.Close(path);
    }
    w.Close(pthl);
  }
  w.Close(mskk);
}

// The row decides how the list's items are cast, so it must match the list: the two keyframe
// structs differ in size and layout.
void PutRow(Writer& w, const tQZLIST* list, int row, double sx, double sy) {
  size_t l = w.Open(kList, row == kRowPosition ? kPosl : kMskl);
  for (int i = 0; i < list->count; ++i) {
    if (row == kRowPosition) PutPosk(w, *QzList_Item<PanCropPositionKeyframe>(list, i), sx, sy);
    else PutMskk(w, *QzList_Item<PanCropMaskKeyframe>(list, i), sx, sy);
  }
  w.Close(l);
}

// ---- Reading from memory ----

struct Span {
  // Points into a buffer owned elsewhere, which must outlive the span and must not be resized
  // meanwhile.
  const uint8_t* p;
  uint32_t n;
};

// Walks the chunks of a span: f(tag, listType or 0, body) for each.
template <typename F>
HRESULT Walk(Span s, F f) {
  uint32_t at = 0;
  while (at < s.n) {
    // Lengths are compared with what is left, not by adding to the position: at stays at or below
    // s.n, so the subtraction cannot wrap, while at + size could for a size near 4 GB.
    if (s.n - at < 8) return QZ_E_CUTSHORT;
    uint32_t tag, size;
    std::memcpy(&tag, s.p + at, 4);
    std::memcpy(&size, s.p + at + 4, 4);
    if (size > s.n - at - 8) return QZ_E_CUTSHORT;
    Span body{s.p + at + 8, size};
    uint32_t type = 0;
    if (tag == kList) {
      if (size < 4) return QZ_E_CUTSHORT;
      std::memcpy(&type, body.p, 4);
      body = Span{body.p + 4, size - 4};
    }
    HRESULT hr = f(tag, type, body);
    // The first failure ends the walk. Whatever the callback has stored by then stays where it is,
    // and the caller has to free it.
    if (FAILED(hr)) return hr;
    // A body of 5 bytes is followed by 3 bytes of padding. The last chunk may come without them,
    // so the step is cut to what is left and the walk ends exactly at the span's end.
    uint32_t padded = (size + 3) & ~3u;
    if (padded > s.n - at - 8) padded = s.n - at - 8;
    at += 8 + padded;
  }
  return S_OK;
}

// At most the record's size; a shorter chunk leaves the rest zero.
template <typename T>
void Take(const Span& s, T* out, uint32_t size) {
  std::memset(out, 0, sizeof(T));
  // The size passed must not exceed sizeof(T). Bytes beyond it in a longer chunk are ignored.
  std::memcpy(out, s.p, std::min(s.n, size));
}

#pragma pack(push, 1)
// Packed, because the stored fields follow each other without gaps: with normal alignment zoom
// would start at offset 8, not 4. Persist writes this struct whole, so its field order is the
// stored order.
struct EpcsForm {
  uint32_t flags;
  double zoom, offsetX, offsetY;
  int32_t grid;
  int64_t nextPathId;
  int32_t revision;
  int32_t width, height;
};
// Mirrors the single Put calls of PutMskk field by field; a change to one needs the same change in
// the other.
struct PthbForm {
  int64_t id, nextAnchorId;
  double feather;
  uint32_t flags;
  int32_t featherType;
  double opacity;
  int32_t mode;
};
struct AncpForm {
  int64_t id;
  double v[6];
  int32_t tangentType;
  uint32_t selected;
};
struct MskbForm {
  int64_t time;
  int32_t reserved[2];
  int32_t curve;
};
#pragma pack(pop)
// These checks catch a changed total size, but not two fields of equal size that have traded
// places.
static_assert(sizeof(EpcsForm) == kEpcsSize && sizeof(PthbForm) == kPthbSize && sizeof(AncpForm) == kAncpSize &&
              sizeof(MskbForm) == kMskbSize, "stored sizes");

HRESULT ReadPosl(Span s, tQZLIST* list, double sx, double sy) {
  return Walk(s, [&](uint32_t tag, uint32_t, Span body) -> HRESULT {
    if (tag != kPosk) return S_OK;
    uint8_t raw[kPoskSize] = {};
    // A short chunk leaves zeros behind. One of 20 bytes gives a time and a curve but a width of
    // 0, which RepairImpossibleValues replaces when a whole record is loaded.
    std::memcpy(raw, body.p, std::min(body.n, kPoskSize));
    PanCropPositionKeyframe k{};
    k.rowKind = kRowPosition;
    std::memcpy(&k.header.time, raw, 8);
    std::memcpy(k.header.reserved, raw + 8, 8);
    std::memcpy(&k.header.curveType, raw + 16, 4);
    double v[8];
    std::memcpy(v, raw + 20, sizeof(v));
    k.width = v[0] * sx, k.height = v[1] * sy, k.centreX = v[2] * sx, k.centreY = v[3] * sy, k.rotation = v[4];
    k.pivotX = v[5] * sx, k.pivotY = v[6] * sy, k.smoothness = v[7];
    // Keyframes go in as they are stored, without sorting. PanCropStore_Load checks the time order
    // afterwards; the blob and preset readers do not.
    return QzList_InsertList(list, -1, &k, 1);
  });
}

HRESULT ReadPath(Span s, Mask* mask, double sx, double sy) {
  Path* path = nullptr;
  int pathIndex = -1;  // kept by position: additions may move the path, and a stored id may be any value
  PthbForm form{};
  HRESULT hr = Walk(s, [&](uint32_t tag, uint32_t type, Span body) -> HRESULT {
    // The first PTHB makes the path and a later one is passed over. Without any, the mask gains no
    // path and the read still succeeds.
    if (tag == kPthb && !path) {
      Take(body, &form, kPthbSize);
      // Missing fields would read as zero, which is also a possible mode. The -1 marks them as
      // absent and leads to the branch below that works from the flags.
      if (body.n < kPthbSize) form.featherType = -1, form.opacity = -1.0, form.mode = -1;
      // A feather or opacity that is not a number takes the new path's values.
      if (!std::isfinite(form.feather)) form.feather = 0, RecordRepairs_Note();
      if (!std::isfinite(form.opacity)) form.opacity = 1.0, RecordRepairs_Note();
      if (!(path = mask->AddPath(form.id))) return E_OUTOFMEMORY;
      pathIndex = mask->PathCount() - 1;
      path->antiAlias = form.flags & 2 ? 1 : 0;
      // Without a mode, bit 2 of the flags tells a negative path and the sign of the feather gives
      // its direction: -0.2 becomes an inward feather of 0.2.
      if (form.mode < 0) {
        path->SetMode(form.flags & 4 ? kPathNegative : kPathPositive);
        path->opacity = 1.0;
        path->featherType = form.feather < 0 ? kFeatherIn : kFeatherOut;
        form.feather = form.feather < 0 ? -form.feather : form.feather;
      } else {
        path->SetMode(form.mode);
        path->SetFeatherType(form.featherType);
        path->SetOpacity(form.opacity);
      }
      // With a stored mode the sign has no meaning, so -0.2 ends as 0 here; 0.8 ends as 0.5.
      path->feather = std::clamp(form.feather, 0.0, kMaxFeather);
      return S_OK;
    }
    if (tag == kList && type == kAncl) {
      if (!path) return E_UNEXPECTED;
      return Walk(body, [&](uint32_t t, uint32_t, Span a) -> HRESULT {
        if (t != kAncp) return S_OK;
        AncpForm f{};
        Take(a, &f, kAncpSize);
        // A point no edit can place (not a finite number) is put at the origin.
        for (double& v : f.v)
          if (!std::isfinite(v)) v = 0, RecordRepairs_Note();
        path = mask->PathAt(pathIndex);
        Anchor* an = path->AddAnchor(f.id, {f.v[0] * sx, f.v[1] * sy}, {f.v[2] * sx, f.v[3] * sy},
                                     {f.v[4] * sx, f.v[5] * sy}, f.tangentType);
        if (!an) return E_OUTOFMEMORY;
        an->selected = f.selected != 0;
        return S_OK;
      });
    }
    return S_OK;
  });
  if (FAILED(hr) || !path) return hr;
  path = mask->PathAt(pathIndex);
  // Set after the anchors, so the stored counter stands whatever adding them did to it. Closing
  // waits for the same reason: it should see the complete set of anchors.
  path->nextAnchorId = form.nextAnchorId;
  if (form.flags & 1) path->Close();
  // A path's selection is not stored but follows from its anchors, whose selection is.
  path->selected = path->SelectedAnchorCount() > 0;
  return S_OK;
}

// The keyframe may come in uninitialised, as ReadMskl passes it, so a caller must not hand in one
// that still owns a mask. On success it owns the mask that was read; on failure it is left empty.
HRESULT ReadMskk(Span s, PanCropMaskKeyframe* k, double sx, double sy) {
  PanCropMaskKeyframe_InitEmpty(k, 0);
  HRESULT hr = Walk(s, [&](uint32_t tag, uint32_t type, Span body) -> HRESULT {
    if (tag == kMskb) {
      MskbForm f{};
      Take(body, &f, kMskbSize);
      k->header.time = f.time, k->header.reserved[0] = f.reserved[0], k->header.reserved[1] = f.reserved[1];
      k->header.curveType = f.curve, k->header.flags = 0;
      return S_OK;
    }
    if (tag == kList && type == kPthl) {
      // Made once per keyframe: a second path list adds its paths to the same mask.
      if (!k->mask && !(k->mask = new (std::nothrow) Mask)) return E_OUTOFMEMORY;
      return Walk(body, [&](uint32_t t, uint32_t ty, Span p) -> HRESULT {
        return t == kList && ty == kPath ? ReadPath(p, k->mask, sx, sy) : S_OK;
      });
    }
    return S_OK;
  });
  if (FAILED(hr)) PanCropMaskKeyframe_Release(k);
  else if (k->mask) k->mask->RecalculateBox();
  return hr;
}

HRESULT ReadMskl(Span s, tQZLIST* list, double sx, double sy) {
  return Walk(s, [&](uint32_t tag, uint32_t type, Span body) -> HRESULT {
    if (tag != kList || type != kMskk) return S_OK;
    PanCropMaskKeyframe k;
    HRESULT hr = ReadMskk(body, &k, sx, sy);
    if (SUCCEEDED(hr)) hr = QzList_InsertList(list, -1, &k, 1);
    // Matters when the insertion fails, since the list has not taken over the mask. After a failed
    // ReadMskk the keyframe is already empty and there is nothing to delete.
    if (FAILED(hr)) PanCropMaskKeyframe_Release(&k);
    return hr;
  });
}

// The list items hold bare pointers to their masks, so the masks are released before the list
// goes. Position rows own nothing and can go straight to QzList_Destroy.
void DestroyMaskList(tQZLIST* list) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) PanCropMaskKeyframe_Release(QzList_Item<PanCropMaskKeyframe>(list, i));
  QzList_Destroy(list);
}

// The whole list: its 12-byte header then its body, read into memory.
HRESULT ReadTopList(IStream* stream, uint32_t type, std::vector<uint8_t>* body, bool* empty) {
  *empty = false;
  uint8_t head[12];
  ULONG got = 0;
  HRESULT hr = stream->Read(head, sizeof(head), &got);
  if (FAILED(hr)) return hr;
  // A stream with nothing left is no error here. PanCropStore_Load then leaves the record as it
  // was, while the blob reader refuses it.
  if (got == 0) {
    *empty = true;
    return S_OK;
  }
  uint32_t tag, size, listType;
  std::memcpy(&tag, head, 4);
  std::memcpy(&size, head + 4, 4);
  std::memcpy(&listType, head + 8, 4);
  // One to eleven bytes are a broken header. The size has to cover the list type already read,
  // which also keeps size - 4 from wrapping below.
  if (got < sizeof(head) || tag != kList || listType != type || size < 4) return E_UNEXPECTED;
  // The list's size is held against what the stream holds before its body is allocated.
  uint64_t left = 0;
  hr = Stream_BytesLeft(stream, &left);
  if (FAILED(hr)) return hr;
  if (size - 4 > left) return QZ_E_CUTSHORT;
  // Turns the exception into a result code, as the callers work with HRESULTs alone.
  try {
    body->resize(size - 4);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return body->empty() ? S_OK : Stream_ReadExact(stream, body->data(), static_cast<ULONG>(body->size()), QZ_E_CUTSHORT);
}

// A position keyframe no edit can make: a size that is zero or not a finite
// number (negative sizes are flips), a centre, pivot, angle or smoothness
// that is not finite.
bool ImpossiblePosition(const PanCropPositionKeyframe& k) {
  const double sizes[] = {k.width, k.height};
  // Covers NaN and infinity as well as zero; a negative size passes.
  for (double v : sizes)
    if (!std::isfinite(v) || v == 0) return true;
  const double others[] = {k.centreX, k.centreY, k.rotation, k.pivotX, k.pivotY, k.smoothness};
  for (double v : others)
    if (!std::isfinite(v)) return true;
  return false;
}

// Impossible keyframes take the default keyframe of the source size at their
// own time and curve; the state's workspace view its defaults. True when
// anything was set.
bool RepairImpossibleValues(tQZLIST* position, EpcsForm* state, int width, int height) {
  bool repaired = false;
  for (int i = 0; position && i < position->count; ++i) {
    PanCropPositionKeyframe* k = QzList_Item<PanCropPositionKeyframe>(position, i);
    if (!ImpossiblePosition(*k)) continue;
    const PanCropKeyframeHeader header = k->header;
    // A source size still at 0 would lead to another keyframe of zero size, so each side counts as
    // at least 1.
    PanCropKeyframe_Init(k, std::max(width, 1), std::max(height, 1), header.time);
    // Puts back the whole header, as the initialisation above writes one of its own.
    k->header = header;
    repaired = true;
  }
  if (state) {
    // Both tests are needed: a comparison of NaN with 0 is false, so the second one alone would
    // let it through.
    if (!std::isfinite(state->zoom) || state->zoom <= 0) state->zoom = 1.0, repaired = true;
    if (!std::isfinite(state->offsetX)) state->offsetX = 0, repaired = true;
    if (!std::isfinite(state->offsetY)) state->offsetY = 0, repaired = true;
  }
  return repaired;
}

// After a rescale, each anchor is set again from its scaled places, as a
// read of the rescaled record sets it: control points that came to lie on
// their anchor are its point, so what is saved reads back the same.
void SettleAnchors(tQZLIST* masks) {
  for (int i = 0; masks && i < masks->count; ++i) {
    Mask* mask = QzList_Item<PanCropMaskKeyframe>(masks, i)->mask;
    for (int p = 0; mask && p < mask->PathCount(); ++p) {
      Path* path = mask->PathAt(p);
      for (int a = 0; a < path->AnchorCount(); ++a) {
        Anchor* anchor = path->AnchorAt(a);
        anchor->Set(anchor->point, anchor->in, anchor->out, anchor->tangentType);
      }
      path->RecalculateBox();
    }
    if (mask) mask->RecalculateBox();
  }
}

HRESULT NewList(tQZLIST** list, int row) {
  return QzList_CreateExZ(list, PanCropData_RowItemSize(row), -1, -1, 0, nullptr, nullptr, nullptr);
}

}  // namespace

HRESULT PanCropStore_Persist(const PanCropData* data, IStream* stream, int parts) {
  if (!data || !stream) return E_POINTER;
  Writer w;
  size_t epcp = w.Open(kList, kEpcp);
  // An uninitialised record goes out as the bare outer list, 12 bytes in all.
  if (data->flags & kPanCropInitialised) {
    size_t c = w.Open(kEpcs);
    EpcsForm f{};
    // While the record belongs to an event, the event's switch is the one that counts; the
    // remembered flag stands in for it when there is no owner.
    bool keepAspect = data->owner ? (data->owner->video.switches & 1) != 0 : (data->flags & kPanCropRememberedAspectSwitch) != 0;
    // Bits of the stored form, not the values of the record's own flags; Load translates them
    // back.
    f.flags = (keepAspect ? 1u : 0u) | (data->flags & kPanCropStretchToFill ? 2u : 0u);
    f.zoom = data->zoom, f.offsetX = data->offsetX, f.offsetY = data->offsetY, f.grid = data->gridDivisions;
    f.nextPathId = data->nextPathId, f.revision = data->revision, f.width = data->sourceWidth, f.height = data->sourceHeight;
    w.Put(f);
    w.Close(c);
    // The parts select row settings and rows, while the state chunk above is written regardless,
    // since it carries the source size the row coordinates refer to.
    if (parts & kPanCropPartRowSettings) {
      size_t k = w.Open(kKfrs);
      w.Put(uint32_t(data->flags & kPanCropMaskRowEnabled ? 1 : 0));
      w.Put(data->currentRow);
      w.Close(k);
    }
    // An empty row is left out entirely, so loading into a record that has keyframes keeps them.
    // The scale of 1 stores source pixels.
    if ((parts & kPanCropPartPosition) && data->positionKeyframes && data->positionKeyframes->count)
      PutRow(w, data->positionKeyframes, kRowPosition, 1, 1);
    if ((parts & kPanCropPartMask) && data->maskKeyframes && data->maskKeyframes->count)
      PutRow(w, data->maskKeyframes, kRowMask, 1, 1);
  }
  w.Close(epcp);
  return Stream_WriteAll(stream, w.bytes.data(), static_cast<ULONG>(w.bytes.size()));
}

HRESULT PanCropStore_Load(PanCropData* data, IStream* stream, QZEVENT* event) {
  if (!data || !stream) return E_POINTER;
  std::vector<uint8_t> body;
  bool empty = false;
  HRESULT hr = ReadTopList(stream, kEpcp, &body, &empty);
  if (FAILED(hr) || empty) return hr;
  // An empty list is the stored form of an uninitialised record: nothing to take in.
  if (body.empty()) return S_OK;
  if (!(data->flags & kPanCropInitialised)) {
    // Gives the record rows and a source size to fall back on when the stream lacks those chunks.
    // The event passed in is used for this step alone.
    hr = PanCropStore_Init(data, event, FALSE);
    if (FAILED(hr)) return hr;
  }
  // Everything is read aside first; a damaged record changes nothing.
  tQZLIST *position = nullptr, *masks = nullptr;
  bool haveState = false, haveRows = false;
  EpcsForm state{};
  uint32_t rowSettings[2] = {};
  hr = Walk(Span{body.data(), static_cast<uint32_t>(body.size())}, [&](uint32_t tag, uint32_t type, Span s) -> HRESULT {
    if (tag == kEpcs) {
      // A repeated state chunk replaces the one before, whereas of repeated row lists the first
      // counts.
      Take(s, &state, kEpcsSize);
      haveState = true;
      return S_OK;
    }
    if (tag == kKfrs) {
      Take(s, &rowSettings, kKfrsSize);
      haveRows = true;
      return S_OK;
    }
    if (tag == kList && type == kPosl && !position) {
      HRESULT r = NewList(&position, kRowPosition);
      return SUCCEEDED(r) ? ReadPosl(s, position, 1, 1) : r;
    }
    if (tag == kList && type == kMskl && !masks) {
      HRESULT r = NewList(&masks, kRowMask);
      return SUCCEEDED(r) ? ReadMskl(s, masks, 1, 1) : r;
    }
    return S_OK;
  });
  // A row list without keyframes is not what any writer makes (an empty row
  // writes no list): the record keeps its current row.
  if (SUCCEEDED(hr) && position && position->count == 0) QzList_Destroy(position), position = nullptr, RecordRepairs_Note();
  if (SUCCEEDED(hr) && masks && masks->count == 0) DestroyMaskList(masks), masks = nullptr, RecordRepairs_Note();
  if (SUCCEEDED(hr)) {
    // Stored keyframes are in pixels of the stored size, so a repaired one must take its default
    // from that size; the record's own size serves when none was stored.
    const bool sized = haveState && state.width > 0 && state.height > 0;
    if (RepairImpossibleValues(position, haveState ? &state : nullptr, sized ? state.width : data->sourceWidth,
                               sized ? state.height : data->sourceHeight))
      RecordRepairs_Note();
  }
  // Keyframe times must run in order, as every reader of the rows expects.
  for (tQZLIST* list : {position, masks})
    for (int i = 1; SUCCEEDED(hr) && list && i < list->count; ++i)
      if (QzList_Item<PanCropKeyframeHeader>(list, i)->time < QzList_Item<PanCropKeyframeHeader>(list, i - 1)->time)
        hr = QZ_E_CUTSHORT;
  tQZLIST* ids = nullptr;
  // Without a state chunk, numbering goes on from the record's own counter.
  int64_t nextPathId = haveState ? state.nextPathId : data->nextPathId;
  if (SUCCEEDED(hr) && masks) {
    // Registration writes into a record, so it gets a throwaway one. If it fails, the real
    // registry and path counter are untouched; if it succeeds, both results are carried over
    // below.
    PanCropData scratch{};
    scratch.nextPathId = nextPathId;
    for (int i = 0; SUCCEEDED(hr) && i < masks->count; ++i)
      if (const Mask* m = QzList_Item<PanCropMaskKeyframe>(masks, i)->mask) hr = PanCropData_RegisterMaskIds(&scratch, m);
    ids = scratch.idRegistry;
    nextPathId = scratch.nextPathId;
    if (FAILED(hr) && ids) QzList_Destroy(ids), ids = nullptr;
  }
  // The last exit on failure: the rows read so far are freed here. Below this point they pass to
  // the record and must not be freed again.
  if (FAILED(hr)) {
    if (position) QzList_Destroy(position);
    DestroyMaskList(masks);
    return hr;
  }
  // Kept because the fields are overwritten with the stored size before the rescale needs the old
  // one.
  const int oldWidth = data->sourceWidth, oldHeight = data->sourceHeight;
  if (haveState) {
    // Bit 0 alone is replaced; the event's other switches stay as they are.
    if (data->owner) data->owner->video.switches = (data->owner->video.switches & ~1u) | (state.flags & 1);
    data->flags = (data->flags & ~kPanCropStretchToFill) | (state.flags & 2 ? kPanCropStretchToFill : 0);
    data->zoom = state.zoom, data->offsetX = state.offsetX, data->offsetY = state.offsetY;
    data->gridDivisions = state.grid;
    // A stored revision of 0 or less becomes 1.
    data->revision = std::max(state.revision, 1);
  }
  data->nextPathId = nextPathId;
  if (haveRows) {
    data->flags = (data->flags & ~kPanCropMaskRowEnabled) | (rowSettings[0] ? kPanCropMaskRowEnabled : 0);
    // A row other than the two there are is the position row.
    data->currentRow = rowSettings[1] == kRowMask ? kRowMask : kRowPosition;
    if (rowSettings[1] != kRowMask && rowSettings[1] != kRowPosition) RecordRepairs_Note();
  }
  if (position) {
    QzList_Destroy(data->positionKeyframes);
    data->positionKeyframes = position;
  }
  if (masks) {
    DestroyMaskList(data->maskKeyframes);
    data->maskKeyframes = masks;
  }
  if (ids) {
    if (data->idRegistry) QzList_Destroy(data->idRegistry);
    data->idRegistry = ids;
  }
  // The rows just loaded are in pixels of the stored size, so the record takes on that size first.
  // If its size already came from media, say 1280 by 720 against a stored 1920 by 1080, it is then
  // rescaled back to 1280 by 720 with its keyframes. Otherwise the stored size simply stays.
  if (haveState && state.width > 0 && state.height > 0 && (state.width != oldWidth || state.height != oldHeight)) {
    data->sourceWidth = state.width, data->sourceHeight = state.height;
    if (!(data->flags & kPanCropSizeFromMedia)) {
      data->flags |= kPanCropSizeFromMedia;
    } else {
      PanCropStore_SetSourceSize(data, oldWidth, oldHeight, 0);
      SettleAnchors(data->maskKeyframes);
    }
  }
  return S_OK;
}

HRESULT PanCropStore_BuildFromVideoMotion(PanCropData* data, VideoMotionRecord* record) {
  if (!data || !record || !(record->flags & kVideoMotionValid)) return E_INVALIDARG;
  if (!(data->flags & kPanCropInitialised)) {
    QZEVENT* owner = static_cast<QZEVENT*>(record->owner);
    // The record's owner is an untyped pointer and is taken as an event only if its tag says so;
    // otherwise the initialisation runs without one.
    HRESULT hr = PanCropStore_Init(data, owner && owner->tag == QZEVENT_TAG ? owner : nullptr, FALSE);
    if (FAILED(hr)) return hr;
  }
  // The sense is reversed: the video-motion record flags stretching as off, the pan/crop record
  // flags it as on.
  data->flags = (data->flags & ~kPanCropStretchToFill) | (record->flags & kVideoMotionStretchOff ? 0 : kPanCropStretchToFill);
  // Without motion the present position row stays, and the call succeeds with the stretch setting
  // alone carried over.
  if (!VideoMotion_RowHasMotion(record, 0)) return S_OK;
  const tQZLIST* row = VideoMotion_GetRowKeyframes(record, 0);
  tQZLIST* list = nullptr;
  HRESULT hr = NewList(&list, kRowPosition);
  for (int i = 0; SUCCEEDED(hr) && i < row->count; ++i) {
    VideoMotionKeyframe vk;
    std::memcpy(&vk, QzList_Item<uint8_t>(row, i), sizeof(vk));
    PanCropPositionKeyframe k;
    // Supplies a complete default keyframe first. The placement is applied last, so that it
    // replaces the default geometry.
    PanCropKeyframe_Init(&k, data->sourceWidth, data->sourceHeight, vk.time);
    k.header.curveType = vk.curveType;
    k.smoothness = vk.smoothness;
    PanCropKeyframe_FromQuad(&k, &vk.placement, data->sourceWidth, data->sourceHeight);
    hr = QzList_InsertList(list, -1, &k, 1);
  }
  if (FAILED(hr)) {
    if (list) QzList_Destroy(list);
    return hr;
  }
  // The old row goes once the new one is complete; a failure above leaves it in place.
  QzList_Destroy(data->positionKeyframes);
  data->positionKeyframes = list;
  return S_OK;
}

HRESULT PanCropKeyframes_WriteBlob(IStream* stream, const tQZLIST* list, int row, int width, int height) {
  if (!stream || !list || list->count == 0 || (row != kRowPosition && row != kRowMask)) return E_INVALIDARG;
  Writer w;
  size_t epcp = w.Open(kList, kEpcp);
  // Lengths become fractions of the source, so a blob can move between sources of different size:
  // a centre at 960 of 1920 is stored as 0.5 and read as 640 for a width of 1280.
  PutRow(w, list, row, 1.0 / std::max(width, 1), 1.0 / std::max(height, 1));
  w.Close(epcp);
  return Stream_WriteAll(stream, w.bytes.data(), static_cast<ULONG>(w.bytes.size()));
}

// Adds to the caller's list without clearing it. If a later keyframe fails, those already added
// stay in the list, and it remains the caller's to free.
HRESULT PanCropKeyframes_ReadBlob(tQZLIST* list, int row, IStream* stream, int width, int height) {
  if (!list || !stream) return E_INVALIDARG;
  std::vector<uint8_t> body;
  bool empty = false;
  HRESULT hr = ReadTopList(stream, kEpcp, &body, &empty);
  if (FAILED(hr) || empty) return E_INVALIDARG;
  uint32_t tag = 0, type = 0;
  // Looks ahead at the first inner chunk: its tag is in bytes 0 to 3, its list type in bytes 8 to
  // 11. The kind must match the row, as items of the other kind would not fit the list.
  if (body.size() >= 12) std::memcpy(&tag, body.data(), 4), std::memcpy(&type, body.data() + 8, 4);
  if (tag != kList || type != (row == kRowPosition ? kPosl : row == kRowMask ? kMskl : 0)) return E_INVALIDARG;
  const double sx = std::max(width, 1), sy = std::max(height, 1);
  bool first = true;
  return Walk(Span{body.data(), static_cast<uint32_t>(body.size())}, [&](uint32_t, uint32_t, Span s) -> HRESULT {
    // Further chunks are passed over, though Walk still checks that their sizes fit.
    if (!first) return S_OK;
    first = false;
    return row == kRowPosition ? ReadPosl(s, list, sx, sy) : ReadMskl(s, list, sx, sy);
  });
}

// ---- Presets ----

HRESULT PanCropPreset_PositionBytes(const PanCropPositionKeyframe* k, int width, int height,
                                    std::vector<uint8_t>* out) {
  if (!k || !out) return E_POINTER;
  Writer w;
  PutPosk(w, *k, 1.0 / std::max(width, 1), 1.0 / std::max(height, 1));
  out->assign(w.bytes.begin() + 8, w.bytes.end());  // the record without its chunk head
  return S_OK;
}

HRESULT PanCropPreset_PositionFromBytes(const uint8_t* bytes, size_t size, int width, int height,
                                        PanCropPositionKeyframe* k) {
  if (!bytes || !k) return E_POINTER;
  // Exactly what PanCropPreset_PositionBytes produces. ReadPosl would fill a shorter record with
  // zeros, so the length is checked before it runs.
  if (size != kPoskSize) return E_FAIL;
  // The record as the chunk reader takes it.
  std::vector<uint8_t> chunk(8 + kPoskSize);
  std::memcpy(chunk.data(), &kPosk, 4);
  std::memcpy(chunk.data() + 4, &kPoskSize, 4);
  std::memcpy(chunk.data() + 8, bytes, kPoskSize);
  tQZLIST* list = nullptr;
  HRESULT hr = NewList(&list, kRowPosition);
  if (SUCCEEDED(hr))
    hr = ReadPosl(Span{chunk.data(), static_cast<uint32_t>(chunk.size())}, list, std::max(width, 1),
                  std::max(height, 1));
  // The result is written on success alone, so a failure leaves the caller's keyframe as it was.
  if (SUCCEEDED(hr) && list->count == 1) *k = *QzList_Item<PanCropPositionKeyframe>(list, 0);
  else if (SUCCEEDED(hr)) hr = E_FAIL;
  if (list) QzList_Destroy(list);
  return hr;
}

HRESULT PanCropPreset_MaskBytes(const PanCropMaskKeyframe* k, int width, int height, std::vector<uint8_t>* out) {
  if (!k || !out) return E_POINTER;
  Writer w;
  // Unlike a position preset, this one keeps its 12-byte list head, by which
  // PanCropPreset_MaskFromBytes recognises it.
  PutMskk(w, *k, 1.0 / std::max(width, 1), 1.0 / std::max(height, 1));
  *out = std::move(w.bytes);
  return S_OK;
}

HRESULT PanCropPreset_MaskFromBytes(const uint8_t* bytes, size_t size, PanCropData* data, PanCropMaskKeyframe* k) {
  if (!bytes || !k || !data) return E_POINTER;
  uint32_t tag = 0, type = 0;
  if (size >= 12) std::memcpy(&tag, bytes, 4), std::memcpy(&type, bytes + 8, 4);
  if (size < 12 || tag != kList || type != kMskk) return E_FAIL;
  std::vector<uint8_t> body(bytes + 12, bytes + size);
  // Filled up to a multiple of four: a body of 42 bytes grows to 44, so a last chunk short of up
  // to three bytes can still be read.
  body.resize((body.size() + 3) & ~size_t(3), 0);
  const HRESULT hr = ReadMskk(Span{body.data(), static_cast<uint32_t>(body.size())}, k,
                              std::max(data->sourceWidth, 1), std::max(data->sourceHeight, 1));
  if (FAILED(hr)) return hr;
  // Every path takes a fresh id of the record.
  for (int i = 0; k->mask && i < k->mask->PathCount(); ++i) k->mask->PathAt(i)->id = data->nextPathId++;
  // Runs after the renumbering, so that the registry learns the new ids. If it fails, the keyframe
  // still owns its mask and the caller has to release it.
  return k->mask ? PanCropData_RegisterMaskIds(data, k->mask) : S_OK;
}

void PanCropPreset_BuiltInPosition(int index, const PanCropData* data, PanCropPositionKeyframe* k) {
  const int w = data ? std::max(data->sourceWidth, 1) : 1, h = data ? std::max(data->sourceHeight, 1) : 1;
  PanCropKeyframe_Init(k, w, h, 0);
  static const double kAspects[] = {1.0, 4.0 / 3.0, 16.0 / 9.0, 1.85};
  // Any other index leaves the default keyframe set above.
  if (index < 1 || index > 4) return;
  const double par = data && data->sourcePixelAspect > 0.001 ? data->sourcePixelAspect : 1.0;
  // Converts an aspect as displayed into a ratio of pixel counts: 16:9 with pixels twice as wide
  // as high gives about 0.889.
  const double b = kAspects[index - 1] / par;
  // Finds the largest frame of that ratio inside the source. At 1920 by 1080 with square pixels,
  // 4:3 needs a width of 1440, which fits, so the frame is 1440 by 1080. 1.85 would need 1998, so
  // the width stays 1920 and the height becomes 1038.
  if (w < h * b) {
    k->width = w;
    k->height = std::round(w / b);
  } else {
    k->width = std::round(std::min<double>(w, h * b));
    k->height = h;
  }
}
