/*
 * Rotates, scales and measures small float vectors. The 3D rotations fill a fresh matrix and pass
 * the vector through RotTransfer as a row, while TVector2 rotates directly. Sums are formed in
 * double and rounded to float when a component is stored.
 */
#include "filters/FltVector.h"

#include <cmath>

namespace zv {

void TVector2::Rotate(double rad) {
  const double c = std::cos(rad), s = std::sin(rad);
  const double ox = x, oy = y;
  x = float(c * ox - s * oy);
  y = float(s * ox + c * oy);
}

float TVector2::Size() const {
  return float(std::sqrt(double(x) * x + double(y) * y));
}

void TVector2::Mul(float s) {
  x *= s;
  y *= s;
}

void T44Matrix::InitMatrix() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

// Turns x towards z: a quarter turn takes (1, 0, 0) to (0, 0, 1). The reset first clears whatever
// rotation the matrix held, so rotations do not accumulate.
void T44Matrix::SetYRotation(double t) {
  InitMatrix();
  m[0][0] = std::cos(t);
  m[2][0] = -std::sin(t);
  m[0][2] = std::sin(t);
  m[2][2] = std::cos(t);
}

void T44Matrix::SetZRotation(double t) {
  InitMatrix();
  m[0][0] = std::cos(t);
  m[1][0] = -std::sin(t);
  m[0][1] = std::sin(t);
  m[1][1] = std::cos(t);
}

void T44Matrix::RotTransfer(const TVector3& s, TVector3& w) const {
  w.x = float(s.x * m[0][0] + s.y * m[1][0] + s.z * m[2][0]);
  w.y = float(s.x * m[0][1] + s.y * m[1][1] + s.z * m[2][1]);
  w.z = float(s.x * m[0][2] + s.y * m[1][2] + s.z * m[2][2]);
}

float TVector3::Size() const {
  return float(std::sqrt(double(x) * x + double(y) * y + double(z) * z));
}

double TVector3::DotProduct(const TVector3& v) const {
  double s = double(x) * v.x;
  s = s + double(y) * v.y;
  s = s + double(z) * v.z;
  return s;
}

// The factor is formed as a reciprocal times newsize; dividing newsize by len could round
// differently. A negative newsize reverses the vector.
void TVector3::SetSize(double newsize) {
  const double len = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  if (len == 0) return;
  const double k = (1.0 / len) * newsize;
  x = float(x * k);
  y = float(y * k);
  z = float(z * k);
}

double TVector3::Distance(const TVector3& v) const {
  const double dx = double(v.x) - x, dy = double(v.y) - y, dz = double(v.z) - z;
  const double d2 = dx * dx + dy * dy + dz * dz;
  return d2 != 0 ? std::sqrt(d2) : 0.0;
}

void TVector3::Sub(const TVector3& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
}

namespace {
// RotTransfer writes w.x before it reads s.x for the other two sums, so rotating in place needs
// this copy.
void rotateBy(TVector3& v, const T44Matrix& m) {
  const TVector3 copy = v;
  m.RotTransfer(copy, v);
}
}  // namespace

void TVector3::RotateArroundY(double rad) {
  T44Matrix m;
  m.SetYRotation(rad);
  rotateBy(*this, m);
}

void TVector3::RotateArroundZ(double rad) {
  T44Matrix m;
  m.SetZRotation(rad);
  rotateBy(*this, m);
}

}  // namespace zv
