// Double-precision geometry: 4-component vectors, 4 x 4 matrices (translation
// in column 3, vectors are columns), quaternions and the device, clip-space
// and clipping helpers of the 3-D views.
#pragma once

struct QZVECTORDP {
  double x, y, z, w;
};

// Row-major: m[row][column].
struct QZMATRIXDP {
  double m[4][4];
};

void QzVectorDP_Add(QZVECTORDP* out, const QZVECTORDP* a, const QZVECTORDP* b);
void QzVectorDP_Subtract(QZVECTORDP* out, const QZVECTORDP* a, const QZVECTORDP* b);
// Over x, y and z.
double QzVectorDP_Dot(const QZVECTORDP* a, const QZVECTORDP* b);
void QzVectorDP_Cross(QZVECTORDP* out, const QZVECTORDP* a, const QZVECTORDP* b);
double QzVectorDP_Magnitude(const QZVECTORDP* v);
// Normalises x, y, z in place and returns the former magnitude; 0 (vector
// unchanged) for a zero vector.
double QzVectorDP_Unit(QZVECTORDP* v);
// Per component (x, y, z; w kept).
void QzVectorDP_Scale(QZVECTORDP* v, double sx, double sy, double sz);
// Unit normal of a and b (a x b normalised); 0 when they are parallel.
int QzVectorDP_Normal(QZVECTORDP* out, const QZVECTORDP* a, const QZVECTORDP* b);

struct tQZQUATERNION {
  double w, x, y, z;

  // Rotation by angle (radians) about the axis (normalised here).
  void Set(double angle, double ax, double ay, double az);
  void Get(double* angle, double* ax, double* ay, double* az) const;
  void SetToIdentity() { w = 1, x = y = z = 0; }
  // This rotation followed by other.
  void Concatenate(const tQZQUATERNION& other);
  // Spherical blend from this (t 0) to other (t 1), along the shorter arc.
  tQZQUATERNION Slerp(const tQZQUATERNION& other, double t) const;
  // Rotations about x, then y, then z.
  void SetEulerAngles(double ax, double ay, double az);
  void GetEulerAngles(double* ax, double* ay, double* az) const;
};

void QzMatrixDP_MakeIdentity(QZMATRIXDP* m);
// m becomes m followed by n (n * m applied to column vectors).
void QzMatrixDP_Concatenate(QZMATRIXDP* m, const QZMATRIXDP* n);
// Each appends its step after what m already does.
void QzMatrixDP_Scale(QZMATRIXDP* m, double sx, double sy, double sz);
void QzMatrixDP_Translate(QZMATRIXDP* m, double dx, double dy, double dz);
void QzMatrixDP_Rotate(QZMATRIXDP* m, const QZVECTORDP* axis, double radians);
void QzMatrixDP_Rotate(QZMATRIXDP* m, const tQZQUATERNION* q);
// 0 when in is singular (out untouched), else 1.
int QzMatrixDP_Invert(QZMATRIXDP* out, const QZMATRIXDP* in);
// m times v; w is computed, never divided by.
void QzMatrixDP_Transform(QZVECTORDP* out, const QZVECTORDP* in, const QZMATRIXDP* m);
void QzMatrixDP_TransformInPlace(QZVECTORDP* v, const QZMATRIXDP* m);

// Clip space ([-1, 1] in x and y after the division by w) to client pixels, y down.
void Qz3D_CreateDeviceMatrix(QZMATRIXDP* m, double width, double height);
// Orthographic for a field of view of 0, else perspective with that vertical
// angle (radians); the eye sits at distance `distance` in front of z = 0.
void Qz3D_CreateClipspaceMatrix(QZMATRIXDP* m, double width, double height, double distance, double fieldOfView);
// 0 when the homogeneous point lies outside the view volume. Flag 1 (hit
// testing) ignores the near and far planes.
int Qz3D_ClipPointInHomogeneousSpace(const QZVECTORDP* v, int flag);
// Clips the segment in place to the view volume; 0 when nothing remains.
int Qz3D_ClipLineInHomogeneousSpace(QZVECTORDP* a, QZVECTORDP* b, int flag);
