#pragma once
// The window is laid out in pixels of a 96-dpi screen ("form units"). On another screen every
// place and size is scaled by the monitor's dpi: edges are scaled, not sizes, so elements that
// touch at 96 dpi still touch (the stage label above the gauge, the bands of the region). At
// 96 dpi every function here is the identity. Portable, so the scaled layout is tested natively.

#include <cstdint>
#include <vector>

#include "platform/Geometry.h"
#include "platform/RegionData.h"

namespace qf {

constexpr int kDesignDpi = 96;

// value * dpi / 96, rounded half away from zero: the system's MulDiv(value, dpi, 96).
int ScaleToDpi(int value, int dpi);
// The form unit whose scaled cell holds the device pixel: the largest u with
// ScaleToDpi(u, dpi) <= pixel. So a point maps to the element whose scaled area it lies in.
int UnscaleFromDpi(int pixel, int dpi);
// A rectangle with each edge scaled.
Rect ScaleRect(const Rect& rect, int dpi);
Size ScaleSize(const Size& size, int dpi);
// The form extent that holds a text or picture of `pixels` device pixels at any place: the
// smallest n with n * dpi / 96 >= pixels. The scaled edges of n units never span fewer pixels.
int FormExtentFor(int pixels, int dpi);

// The gauge at `bounds` (form units) in device pixels: its outer rectangle, the inner area inside
// the 1-unit frame (each frame side is the scaled image of one unit, so `info` placed on the
// bottom frame row still lies on it), and the right edge of the filled part for the percentage
// (columns 1 up to f = ((W - 1) * percent) div 100 of the inner area, f at most W - 1).
struct GaugeLayout {
  Rect outer;
  Rect inner;         // empty when the gauge is too low or narrow for an inside
  int fillRight = 0;  // device x; the fill is inner.left up to this (nothing when <= inner.left)
};
GaugeLayout ScaleGauge(const Rect& bounds, int percent, int dpi);

// The stored mask's rectangles with their edges scaled, in the same banded order; rectangles that
// come out empty are left out, and the bounding box is that of what remains.
RegionView ScaleRegion(const RegionView& region, int dpi);

// The picture sets the program carries, by the dpi they are drawn for.
constexpr int kPictureSetDpis[] = {96, 144, 192};
// The set to draw from at `dpi`: the smallest one made for at least that dpi (scaled down to
// fit), or the largest above 200 %.
int PictureSetFor(int dpi);

}  // namespace qf
