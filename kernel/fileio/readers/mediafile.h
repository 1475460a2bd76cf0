// The file reader of every built-in format: an IQzReadFile (with its
// IQzReadMeta face) over the description a container parser makes of the file,
// with one stream object per stream, made on first request.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/fileio/qzreadloopmeta.h"
#include "kernel/fileio/readers/fileaccess.h"
#include "kernel/fileio/readers/parsedmedia.h"
#include "kernel/fileio/readers/readfilebase.h"

class QzMediaStreamBase;

class QzMediaFile final : public QzReadFileBase, public IQzReadLoopMeta, public IQzReadProjectLinkMeta {
 public:
  // A closed reader that parses files with `parser`; one reference.
  static HRESULT Create(QzContainerParser parser, IQzReadFile** reader);

  // IUnknown: the count and lookup of the base, which hands the loop face out
  // through QueryMoreInterface.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return QzReadFileBase::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return QzReadFileBase::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return QzReadFileBase::Release(); }
  // IQzReadFile beside what the base answers
  HRESULT STDMETHODCALLTYPE GetStreamText(wchar_t* buffer, int32_t capacity, int32_t stream, int32_t kind) override;
  HRESULT STDMETHODCALLTYPE GetFileInfo(void* buffer, int32_t bytes, int32_t id) override;
  HRESULT STDMETHODCALLTYPE GetStreamInfo(void* buffer, int32_t bytes, int32_t stream, int32_t id) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Open(DWORD flags, DWORD word) override;
  HRESULT STDMETHODCALLTYPE OpenStream(IQzReadStream** stream, int32_t type, int32_t index, DWORD reserved,
                                       const _QZFILESTREAMFORMATINFOv2* requested) override;
  HRESULT STDMETHODCALLTYPE NegotiateStreamFormat(int32_t stream, DWORD reserved,
                                                  _QZFILESTREAMFORMATINFOv2* proposal) override;
  // IQzReadMeta beside the base's answers: the file's markers and summary
  HRESULT STDMETHODCALLTYPE GetMarkerStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetCommandStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetKeyframeStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetSummaryText(DWORD key, wchar_t* buffer, int32_t capacity) override;
  HRESULT STDMETHODCALLTYPE GetSummaryStream(IStream** stream) override;
  // IQzReadLoopMeta, answered only by files with loop information
  HRESULT STDMETHODCALLTYPE GetLoopInfo(void* record, int32_t bytes) override;
  HRESULT STDMETHODCALLTYPE GetStretchStream(IStream** stream) override;
  // IQzReadProjectLinkMeta, answered when the file has its project link
  // beside it (the file's path with kQzProjectLinkSuffix): each item as a
  // stream, QZ_E_NOTFOUND for one the link does not hold.
  HRESULT STDMETHODCALLTYPE GetProjectPathStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetCommandLineStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetRendererGuidStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetTemplateNameStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetTemplateDataStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetAppTemplateDataStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetProjectDataStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetCreatorAppInfoStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetCreatorAppWindowClassNameStream(IStream** stream) override;

  // For the streams: the file's bytes and its description.
  const QzFileAccess& Access() const { return access_; }
  const QzParsedStream* Stream(int32_t index) const;  // null while closed or out of range
  bool HasStream(int32_t index) const { return Stream(index) != nullptr; }
  bool IsOpenLocked() const override { return access_.IsOpen(); }
  // A stream object going away takes itself out of the file's table.
  void Forget(QzMediaStreamBase* stream);
  // Direct reads (under the lock): one duplicate of the file's handle is lent
  // to every direct read while the file stays open, made at the first lend,
  // so that a read costs no handle of its own (under Wine each new handle is
  // a round trip to the server, and so is each close). INVALID_HANDLE_VALUE
  // when the handle cannot be duplicated or the file is closed.
  HANDLE LendHandle();
  // A lent handle given back (under the lock): it closes once the file has
  // closed and no read holds it any more. False for a handle the file did
  // not lend (the caller closes it).
  bool TakeBackHandle(HANDLE handle);
  // Fills a format record of a stream (the delivered format).
  void FillFormat(int32_t index, _QZFILESTREAMFORMATINFOv2* record) const;
  // The length of a stream in 100-ns units.
  int64_t StreamLength(int32_t index) const override;

 private:
  explicit QzMediaFile(QzContainerParser parser);
  bool HasLoopInfo();
  // Reads the link beside the file once (under the lock); false without one.
  bool LoadLinkLocked();
  HRESULT LinkItemStream(int item, IStream** stream);
  ~QzMediaFile() override;
  void* QueryMoreInterface(REFIID iid) override;
  int32_t StreamCountLocked() const override { return static_cast<int32_t>(media_.streams.size()); }
  int32_t StreamTypeLocked(int32_t index) const override { return media_.streams[index].type; }
  std::wstring FormatNameLocked() const override { return media_.formatName; }
  void FillReportedFormat(int32_t index, _QZFILESTREAMFORMATINFOv2* record) const override {
    FillFormat(index, record);
  }

  QzContainerParser parser_;
  QzFileAccess access_;
  QzParsedMedia media_;
  std::vector<QzMediaStreamBase*> streams_;  // not counted: each stream counts the file
  // Handles lent to direct reads and how many reads hold each; only the
  // first (while `lendable_`) is lent anew, the others wait for their last
  // read after a close.
  struct LentHandle {
    HANDLE handle;
    int32_t reads;
  };
  std::vector<LentHandle> lent_;
  bool lendable_ = false;  // lent_.front() belongs to the open file
  CQzLinkProjectInfo link_;
  int linkState_ = 0;  // 0 not read, 1 read, -1 none
  void RetireLentHandle();
};
