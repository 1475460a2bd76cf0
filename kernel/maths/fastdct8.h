// The fast 8-point forward DCT (the scaled butterflies of Arai, Agui and
// Nakajima) in floats: output k comes scaled by s[k] x sqrt(8) against the
// orthonormal transform, s = {1, 1.387039845, 1.306562965, 1.175875602, 1,
// 0.785694958, 0.541196100, 0.275899379}, which the callers fold into their
// quantisers. `T` is float or a vector of floats with `add`, `sub` and `mul`
// (by a float constant): plain and vector code built on it do the same
// operations in the same order, so they give the same results bit for bit.
#pragma once

template <typename T, typename Add, typename Sub, typename Mul>
inline __attribute__((always_inline)) void QzFastDct8(T d[8], Add add, Sub sub, Mul mul) {
  constexpr float kC4 = 0.707106781f;    // cos(4 pi / 16)
  constexpr float kC6d = 0.382683433f;   // cos(6 pi / 16)
  constexpr float kC2m6 = 0.541196100f;  // cos(2 pi / 16) - cos(6 pi / 16)
  constexpr float kC2p6 = 1.306562965f;  // cos(2 pi / 16) + cos(6 pi / 16)
  const T tmp0 = add(d[0], d[7]), tmp7 = sub(d[0], d[7]);
  const T tmp1 = add(d[1], d[6]), tmp6 = sub(d[1], d[6]);
  const T tmp2 = add(d[2], d[5]), tmp5 = sub(d[2], d[5]);
  const T tmp3 = add(d[3], d[4]), tmp4 = sub(d[3], d[4]);
  // Even part.
  T tmp10 = add(tmp0, tmp3), tmp13 = sub(tmp0, tmp3);
  T tmp11 = add(tmp1, tmp2), tmp12 = sub(tmp1, tmp2);
  d[0] = add(tmp10, tmp11);
  d[4] = sub(tmp10, tmp11);
  const T z1 = mul(add(tmp12, tmp13), kC4);
  d[2] = add(tmp13, z1);
  d[6] = sub(tmp13, z1);
  // Odd part.
  tmp10 = add(tmp4, tmp5);
  tmp11 = add(tmp5, tmp6);
  tmp12 = add(tmp6, tmp7);
  const T z5 = mul(sub(tmp10, tmp12), kC6d);
  const T z2 = add(mul(tmp10, kC2m6), z5);
  const T z4 = add(mul(tmp12, kC2p6), z5);
  const T z3 = mul(tmp11, kC4);
  const T z11 = add(tmp7, z3), z13 = sub(tmp7, z3);
  d[5] = add(z13, z2);
  d[3] = sub(z13, z2);
  d[1] = add(z11, z4);
  d[7] = sub(z11, z4);
}

