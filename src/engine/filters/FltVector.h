// Small vectors and a 4 x 4 matrix for the older lighting model and the older rotation
// and twirl distortions. Their rounding steps (32-bit components, 64-bit sums) are what
// older recordings were made with, so they stay exactly as they are.
#pragma once

namespace zv {

struct TVector2 {
  float x = 0, y = 0;
  // Counter-clockwise, both results from the old components.
  void Rotate(double rad);
  float Size() const;
  void Mul(float s);
};

struct T44Matrix {
  // Row by row: m[r][c]. Only the upper-left 3 x 3 block takes part in any computation.
  double m[4][4] = {};
  T44Matrix() { InitMatrix(); }
  void InitMatrix();
  void SetYRotation(double theta);
  void SetZRotation(double theta);
  // worked = src as a row times the 3 x 3 block; src and worked must differ.
  void RotTransfer(const struct TVector3& src, struct TVector3& worked) const;
};

struct TVector3 {
  float x = 0, y = 0, z = 0;
  void Sets(float ax, float ay, float az) { x = ax, y = ay, z = az; }
  float Size() const;
  double DotProduct(const TVector3& v) const;
  // A zero vector stays zero.
  void SetSize(double newsize);
  // Exactly 0 for the same point.
  double Distance(const TVector3& v) const;
  void Sub(const TVector3& v);
  void RotateArroundY(double rad);
  void RotateArroundZ(double rad);
};

}  // namespace zv
