/*
 * Shows one field of a frame by changing the image's data, stride and height, or by pointing it at
 * a line-doubled copy. The single form writes straight into the frame's rows, so only the doubled
 * form has anything to release. Releasing measures rows by the image's current header, which must
 * be the frame's own depth again by then.
 */
#include "plumeengine/plumeclipfields.h"

#include <cstring>
#include <new>

namespace {

size_t RowBytesOf(const PlumeClipImage* image) {
  return static_cast<size_t>(image->width) * static_cast<size_t>(image->header->biBitCount / 8);
}

// The row of the frame that row `r` of a doubled field shows: the field's row
// of its pair, or the one below it when the frame has no such row.
int32_t DoubledSource(int32_t r, int32_t parity, int32_t height) {
  // With height 5 and parity 1, rows 0 to 4 show frame rows 1, 1, 3, 3, 3: the last would need row
  // 5 and falls back by two.
  int32_t row = (r & ~1) + parity;
  if (row >= height) row -= 2;
  return row < 0 ? 0 : row;
}

}  // namespace

bool PlumeClipImage_PresentField(PlumeClipImage* image, int32_t extraction, int32_t field, bool input) {
  if (image == nullptr || image->header == nullptr) return false;
  if (extraction == kPlumeExtractBoth || (field != kPlumeImageFieldUpper && field != kPlumeImageFieldLower)) {
    image->field = kPlumeImageFieldBoth;
    return true;
  }
  const int32_t parity = field == kPlumeImageFieldUpper ? 1 : 0;
  const int32_t height = image->height;
  if (height < 2) {
    image->field = kPlumeImageFieldBoth;
    return true;
  }
  auto* frame = static_cast<unsigned char*>(image->data);
  if (extraction == kPlumeExtractSingle) {
    image->data = frame + static_cast<ptrdiff_t>(parity) * image->row_bytes;
    image->row_bytes *= 2;
    // Five rows split into three for the lower field and two for the upper.
    image->height = (height - parity + 1) / 2;
    image->field = field;
    return true;
  }
  const size_t row = RowBytesOf(image);
  auto* copy = new (std::nothrow) unsigned char[row * static_cast<size_t>(height)];
  if (copy == nullptr) {
    image->field = kPlumeImageFieldBoth;
    return false;
  }
  for (int32_t r = 0; r < height; ++r) {
    memcpy(copy + row * static_cast<size_t>(r),
           frame + static_cast<ptrdiff_t>(DoubledSource(r, parity, height)) * image->row_bytes, row);
  }
  image->field_copy = copy;
  image->frame_rows = frame;
  image->frame_row_bytes = image->row_bytes;
  image->field_parity = parity;
  image->write_back = !input;
  image->data = copy;
  image->row_bytes = static_cast<int32_t>(row);
  image->field = field;
  return true;
}

void PlumeClipImage_ReleaseField(PlumeClipImage* image) {
  if (image == nullptr || image->field_copy == nullptr) return;
  if (image->write_back) {
    const size_t row = RowBytesOf(image);
    // Steps over the field's own rows only, so the other field stays untouched in the frame and
    // whatever was drawn into the copy's duplicate rows is dropped.
    for (int32_t r = image->field_parity; r < image->height; r += 2) {
      memcpy(image->frame_rows + static_cast<ptrdiff_t>(r) * image->frame_row_bytes,
             image->field_copy + row * static_cast<size_t>(r), row);
    }
  }
  delete[] image->field_copy;
  image->field_copy = nullptr;
}
