// A media record as one self-describing block of a stream: the payload of the
// project file's media chunks, of the undo records of media and of the copy
// that clones a generated media. Little-endian numbers; texts UTF-16LE with
// their terminator.
//
//   header (96 bytes; older 80, 72, 64, 56, 48, 40 and 24-byte forms are read)
//   path, comment, tape name, user name (each only when its size is not 0)
//   the pseudo reader's own block (generated media, image sequences)
//   stream records (80 bytes each)
//   the media FX chain's effects
//   red-eye records (16 bytes each)
//   the UMID's recapture item and the metadata items
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "media/mediarecord.h"

struct MediaList;

#pragma pack(push, 4)
struct MediaBlockHeader {
  uint32_t headerSize;         // 96
  uint32_t timeCodeOverride;   // 0 or 1
  int64_t timeCodeStart;
  int64_t alternateTimeCode;
  int32_t versionMajor;
  int32_t versionMinor;
  int32_t timeCodeFormat;
  uint32_t pathBytes;          // with the terminator; 0: none
  uint32_t commentBytes;
  uint32_t tapeNameBytes;
  int32_t currentEffect;
  int32_t effectCount;
  int32_t streamCount;
  uint32_t mediaId;
  uint32_t userNameBytes;
  int32_t redEyeCount;
  uint32_t metadataCount;      // the UMID item counted
  GUID readerClassId;          // written as zero
  uint32_t zero;
};

struct MediaStreamBlock {
  uint32_t size;               // 80
  int32_t type;
  int32_t ordinal;
  uint32_t userSet;            // stream flag 0x80
  uint32_t persisted;          // stream flag 0x10
  uint32_t zero0;
  int32_t fieldWord;           // video extension +12
  uint32_t extensionWord40;    // video extension +40
  uint32_t extensionWords48[4];  // video extension +48 .. +60
  double zeroRate;
  double pixelAspect;          // video extension +24
  int32_t infoItem8;
  int32_t userWords[2];
  uint32_t zero1;
};
#pragma pack(pop)
static_assert(sizeof(MediaBlockHeader) == 96, "stored media header is 96 bytes");
static_assert(sizeof(MediaStreamBlock) == 80, "stored stream record is 80 bytes");

constexpr uint32_t kRedEyeRecordBytes = 16;
constexpr int kMediaLoadPathChars = 520;

// What the media FX chain's owner installs so that the blocks carry the chain's
// effects; without one a record writes no effects and a block with effects
// cannot be read (E_NOTIMPL).
struct IMediaFxChainPersist {
  virtual int EffectCount(const QZMEDIA* media) = 0;
  virtual HRESULT Persist(const QZMEDIA* media, IStream* stream) = 0;
  virtual HRESULT Load(QZMEDIA* media, IStream* stream, int32_t effectCount) = 0;
  // Empties the record's chain before a block is read into the record.
  virtual void Clear(QZMEDIA* media) = 0;

 protected:
  ~IMediaFxChainPersist() = default;
};
// Installs the implementation (null takes it back); returns the one before.
IMediaFxChainPersist* Media_SetFxChainPersist(IMediaFxChainPersist* service);

// Writes the block. With another path the block names that path; with newId
// it carries a fresh id from the counter (the record's own id stays).
HRESULT Media_Persist(QZMEDIA* media, IStream* stream, const wchar_t* otherPath, BOOL newId);
// Reads a block: finds the record in the list or creates it (added to the list
// when one is given; returned to the caller otherwise) and restores the stored
// properties. S_OK; QZ_S_MEDIAOFFLINE when the record is offline (a missing
// file is no error); QZ_E_SHORTHEADER, QZ_E_HEADERSIZE, QZ_E_SHORTREAD,
// QZ_E_BADITEMHEADER for damaged blocks. `applyStreams`: stored stream values
// replace those of an online record; `keepUserFlags`: the stored user flags are
// added to an online record's.
HRESULT Media_LoadFromStream(IStream* stream, MediaList* list, QZMEDIA** media, BOOL applyStreams,
                             BOOL keepUserFlags, int32_t detached);
