// The oldest floor (version 0), which only recordings of earlier releases hold; its
// kernel floorKernelV0 is declared with the others in filters/Floor.h.
#pragma once
#include <cstdint>
#include <vector>

#include "filters/Floor.h"

namespace zv {

// Every layer pixel mapped onto one of two planes.
class CInfinitePlane {
 public:
  bool Initialize(int32_t width, int32_t height, int32_t maxfar);
  void SetCamera(double mx, double my, double mz, double H, double P, double B);
  void SetHeadingPitch(const TMTC* floor, const TMTC* sky, double skyheight, double eye2scr);
  // Draws every layer pixel the plane covers; mask weights through p.
  void Rendering(const sFlt4Params* p, uint32_t farColor, bool prt, bool drawfar, bool useOrgPic, bool clear,
                 int32_t alpha) const;

  int32_t m_bx = 0, m_by = 0;
  uint32_t m_maxfar = 0, m_maxnear = 0;
  double m_mx = 0, m_my = 0, m_mz = 0, m_H = 0, m_P = 0, m_B = 0;
  std::vector<int32_t> m_texindex;
  std::vector<double> m_morphu, m_morphv, m_morphz;

 private:
  void fill(const TMTC* floor, const TMTC* sky, double skyheight, double eye2scr, bool bank);
  const TMTC* m_texture[2] = {nullptr, nullptr};
};

}  // namespace zv
