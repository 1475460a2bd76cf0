// Reads the samples of one audio stream through its own Media Foundation
// source reader, decoded to 32-bit float: reads in sequence continue the
// decode, others seek a little before the position and decode up to it.
// Container times of compressed audio are coarser than a sample (WebM keeps
// milliseconds), so positions are counted from the first sample: every block
// decoded in sequence is kept in an index of its time and its exact first
// sample, a seek lands on a block of the index, and a read beyond the indexed
// part decodes forward from its end. The cursors of one stream (one for each
// place being read) share the index, so that a cursor made for a new place
// seeks straight into what any of them decoded in sequence before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/fileio/systemdecoders/audiocursor.h"
#include "kernel/fileio/systemdecoders/decodedstream.h"
#include "kernel/fileio/systemdecoders/mfcommon.h"

// What the cursors of one stream learn of it together: where the decoder's
// first sample stands, in sample frames of its own times (sample 0 of the
// stream: decoders stamp their first block after the coding's priming, some
// at 0 and some later), and every block decoded in sequence from it, in
// order and contiguous from sample 0. Its cursors are read one at a time
// (the source reader's lock), which keeps it whole.
struct QzMfAudioIndex {
  struct Entry {
    int64_t time;    // the block's time as the decoder stamps it, 100-ns units
    int64_t start;   // its exact first sample frame
    int64_t frames;
  };
  bool originKnown = false;
  int64_t origin = 0;
  std::vector<Entry> entries;
  int64_t End() const { return entries.empty() ? 0 : entries.back().start + entries.back().frames; }
};

// Sample frames the source-reader cursors of the process have decoded (for
// the tests: what a read cost).
int64_t QzMfAudioCursor_DecodedFrames();

class QzMfAudioCursor final : public QzAudioStreamCursor {
 public:
  // `lead`: decoded samples before the stream's first (an MP3 encoder's
  // priming); `index` the stream's, shared with its other cursors (null: one
  // of its own).
  QzMfAudioCursor(const wchar_t* path, DWORD readerStream, const QzDecodedStreamInfo& info, int64_t lead,
                  std::shared_ptr<QzMfAudioIndex> index = nullptr);
  QzMfAudioCursor(const QzMfAudioCursor&) = delete;
  QzMfAudioCursor& operator=(const QzMfAudioCursor&) = delete;

  HRESULT Read(int64_t position, QzSampleLayout layout, void* buffer, int64_t frames, int64_t* framesRead) override;

 private:
  HRESULT EnsureReader();
  HRESULT SetOutputType(bool asFloat);
  HRESULT SeekBefore(int64_t position);
  HRESULT FindOrigin();
  // The next block, or the one given when the caller pulled it already.
  HRESULT NextBlock(const QzMfSample* pulled = nullptr);
  // NextBlock's pull and copy; NextBlock forgets where the cursor stands when it fails.
  HRESULT TakeBlock(const QzMfSample* pulled);
  int64_t BlockEnd() const { return blockStart_ + blockFrames_; }

  std::wstring path_;
  DWORD readerStream_;
  QzDecodedStreamInfo info_;
  ComPtr<IMFSourceReader> reader_;
  bool floatOutput_ = true;
  bool positioned_ = false;
  bool atEnd_ = false;
  std::vector<float> block_;  // the decoded block, interleaved
  int64_t blockStart_ = 0;    // its first sample frame
  int64_t blockFrames_ = 0;
  // Where the decoder's first sample stands (the index's origin).
  int64_t origin_ = 0;
  int64_t lead_ = 0;
  // Whether blockStart_ is exact (counted from the first sample).
  bool exact_ = false;
  using IndexEntry = QzMfAudioIndex::Entry;
  std::shared_ptr<QzMfAudioIndex> index_;
  int64_t IndexedEnd() const { return index_->End(); }
  const IndexEntry* FindInIndex(int64_t time) const;
  HRESULT SeekToTime(int64_t time);
};
