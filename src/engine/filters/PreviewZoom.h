// The arithmetic of a preview frame: the zoom track bar's mapping, which keeps its middle
// at 100 % whatever the zoom range, the zoom range of a layer, and the crop geometry.
#pragma once
#include <cstdint>

namespace zv {

// Zoom factors are fractions (1 = 100 %); min below 1, max above. Positions are clamped
// into 0..1. With min = 1 the track bar is linear.
double trackToZoom(double t, double min, double max);
double zoomToTrack(double z, double min, double max);
// The smallest zoom in percent for a shown area of dstW x dstH over a layer of srcW x srcH:
// the fit, but never above 100.
double previewMinZoom(int32_t dstW, int32_t dstH, int32_t srcW, int32_t srcH);

// The crop and the shown image of a frame at a zoom (percent): the shown size is the layer
// at that zoom within the paint area; the crop is the shown size back at the source scale.
struct SPreviewGeometry {
  int32_t boxW = 0, boxH = 0;    // the paint area, frame excluded
  int32_t srcW = 0, srcH = 0;    // the layer
  int32_t dstW = 1, dstH = 1;    // the shown image
  int32_t cropW = 1, cropH = 1;  // the crop of the layer shown
  int32_t srcLeft = 0, srcTop = 0;
  void setZoom(double percent);
  // The crop's corner, clamped into the layer (a crop wider than the layer sits at the bound).
  void setSrcLeft(int32_t v);
  void setSrcTop(int32_t v);
  // Centres the crop on a rectangle of the layer.
  void centreOn(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  int32_t dstLeft() const { return dstW < boxW ? (boxW - dstW) / 2 : 0; }
  int32_t dstTop() const { return dstH < boxH ? (boxH - dstH) / 2 : 0; }
};

}  // namespace zv
