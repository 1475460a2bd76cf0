#include "persistence/projectfilemixer.h"

#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "persistence/mixerlist.h"
#include "persistence/projectreadjob.h"

namespace {

constexpr int kFileClassCurrent = 1;

// The project file reader's side of a mixer read: details go to the error
// handler, which shows them when the open ends.
class ProjectFileMixerJob final : public IProjectReadJob {
 public:
  explicit ProjectFileMixerJob(int idClass) : idClass_(idClass) {}
  BOOL CameFromOlderFileClass() const override { return idClass_ != kFileClassCurrent; }
  void AddErrorDetail(HRESULT code, UINT stringId) override {
    const wchar_t* text = QzGetString(nullptr, stringId);
    QzErrorHandler_DetailsAddString(code, text ? text : L"");
  }

 private:
  int idClass_;
};

}  // namespace

HRESULT ProjectFileMixer_Write(HANDLE file, IQzFileStream* stream, QZPROJECT* project) {
  return Mixer_WriteList(file, stream, project);
}

HRESULT ProjectFileMixer_Read(HANDLE file, IQzFileStream* stream, QZPROJECT* project, int64_t bytes, int idClass) {
  ProjectFileMixerJob job(idClass);
  return Mixer_ReadList(file, &job, stream, project, bytes);
}
