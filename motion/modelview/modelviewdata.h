// The model view's record and the coordinate chain its drawing, hit tests
// and drags share: box transforms, the view chain, projecting and
// unprojecting points.
#pragma once

#include <vector>

#include "motion/common/motioncolours.h"
#include "motion/modelview/modelview.h"

// The owner's picture of what the box carries: top-down B, G, R, X rows.
struct ModelViewPicture {
  std::vector<uint32_t> pixels;
  int32_t width = 0, height = 0;
};

struct ModelViewData {
  HWND window;
  int32_t id;
  uint32_t style;
  uint32_t capture;  // bit 0 captured, bit 1 past the drag threshold
  uint32_t ownerConstraints;
  uint32_t ownConstraints;
  int32_t viewType;
  double frameAspect;
  int32_t gridDivisions;
  double snapAngle;
  ModelViewCamera camera;
  const QZMATRIXDP* baseOrientation;
  QZMATRIXDP view, clip, device;
  tBOUNDINGEDITBOX box, parentBox;
  POINT dragOrigin;
  POINT lastHover;
  tBOUNDINGEDITBOX savedBox;
  QZMATRIXDP savedView;
  ModelViewCamera savedCamera;
  double runningZ;
  uint32_t dragFlags;  // bit 0 box drag, bit 1 view drag, bit 2 start reported
  RECT label, zoomButton, panButton;
  uint32_t hover;
  ModelViewBoxCallback boxCallback;
  void* boxCookie;
  ModelViewCameraCallback cameraCallback;
  void* cameraCookie;
  ModelViewPicture picture;
  ModelViewColours colours{};  // the scheme's colours, read at each paint

  uint32_t Constraints() const { return ownerConstraints | ownConstraints; }
  bool Perspective() const { return viewType == kViewPerspective || viewType == kViewCamera; }
};

enum : uint32_t {
  kPartPosition = 0x1,
  kPartSize = 0x2,
  kPartOffset = 0x4,
  kPartRotation = 0x8,
  kPartOrientation = 0x10,
  kBoxFull = 0x1B,
  kBoxFrame = 0x19,
  kPivotFrame = 0x05,
  kChainBase = 0x20,
  kChainView = 0x40,
};

struct ModelViewProjection {
  bool perspective;
  QZMATRIXDP m, c, d;
};

ModelViewData* ModelView_Data(HWND view);
void ModelView_BoxMatrix(QZMATRIXDP* m, const tBOUNDINGEDITBOX& box, bool keep, uint32_t parts, bool guarded);
// The box parts (bits & 0x1F) appended to m (identity unless keep), then the
// base orientation (0x20) and the view matrix (0x40).
void ModelView_ViewChain(const ModelViewData* d, QZMATRIXDP* m, const tBOUNDINGEDITBOX& box, bool keep, uint32_t bits);
ModelViewProjection ModelView_Projection(const ModelViewData* d, const QZMATRIXDP& m);
// Window point (x, y, depth); false when rejected.
bool ModelView_Project(const ModelViewProjection& p, const QZVECTORDP& in, QZVECTORDP* out, int flag,
                       double* w = nullptr);
bool ModelView_ProjectLine(const ModelViewProjection& p, QZVECTORDP a, QZVECTORDP b, QZVECTORDP* outA,
                           QZVECTORDP* outB, int flag);
bool ModelView_Unproject(const ModelViewProjection& p, double x, double y, double depth, double w, QZVECTORDP* out);
double ModelView_ScreenLength(const ModelViewData* d, double distance);
const wchar_t* ModelView_LabelText(int32_t type);
void ModelView_Paint(ModelViewData* d, HDC dc, uint32_t layers);
void ModelView_Layout(ModelViewData* d, int width, int height);
void ModelView_Notify(ModelViewData* d, uint32_t mask, int phase, bool redraw);

extern const double kModelViewCube[8][3];
extern const int kModelViewFaces[6][4];
