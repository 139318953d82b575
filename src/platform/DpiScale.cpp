#include "platform/DpiScale.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace qf {

int ScaleToDpi(int value, int dpi) {
  if (dpi == kDesignDpi) return value;
  const std::int64_t product = static_cast<std::int64_t>(value) * dpi;
  const std::int64_t half = kDesignDpi / 2;
  return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi : -((-product + half) / kDesignDpi));
}

int UnscaleFromDpi(int pixel, int dpi) {
  if (dpi == kDesignDpi || dpi <= 0) return pixel;
  // A first guess by plain division, then the exact cell by the scaling itself.
  std::int64_t unit = static_cast<std::int64_t>(pixel) * kDesignDpi / dpi;
  while (ScaleToDpi(static_cast<int>(unit), dpi) > pixel) --unit;
  while (ScaleToDpi(static_cast<int>(unit + 1), dpi) <= pixel) ++unit;
  return static_cast<int>(unit);
}

Rect ScaleRect(const Rect& rect, int dpi) {
  const int left = ScaleToDpi(rect.left, dpi), top = ScaleToDpi(rect.top, dpi);
  return {left, top, ScaleToDpi(rect.Right(), dpi) - left, ScaleToDpi(rect.Bottom(), dpi) - top};
}

Size ScaleSize(const Size& size, int dpi) {
  return {ScaleToDpi(size.width, dpi), ScaleToDpi(size.height, dpi)};
}

int FormExtentFor(int pixels, int dpi) {
  if (dpi == kDesignDpi || dpi <= 0 || pixels <= 0) return pixels;
  return static_cast<int>((static_cast<std::int64_t>(pixels) * kDesignDpi + dpi - 1) / dpi);
}

GaugeLayout ScaleGauge(const Rect& bounds, int percent, int dpi) {
  GaugeLayout layout;
  layout.outer = ScaleRect(bounds, dpi);
  const int width = bounds.width, height = bounds.height;
  if (width <= 2 || height <= 2) return layout;
  layout.inner = ScaleRect({bounds.left + 1, bounds.top + 1, width - 2, height - 2}, dpi);
  const int filledTo = std::min((width - 1) * percent / 100, width - 1);
  layout.fillRight = filledTo > 1 ? ScaleToDpi(bounds.left + filledTo, dpi) : layout.inner.left;
  return layout;
}

RegionView ScaleRegion(const RegionView& region, int dpi) {
  RegionView scaled;
  bool first = true;
  for (const RegionRect& rect : region.rects) {
    const RegionRect out{ScaleToDpi(rect.left, dpi), ScaleToDpi(rect.top, dpi), ScaleToDpi(rect.right, dpi),
                         ScaleToDpi(rect.bottom, dpi)};
    if (out.right <= out.left || out.bottom <= out.top) continue;
    scaled.rects.push_back(out);
    if (first) {
      scaled.bounds = out;
      first = false;
    } else {
      scaled.bounds = {std::min(scaled.bounds.left, out.left), std::min(scaled.bounds.top, out.top),
                       std::max(scaled.bounds.right, out.right), std::max(scaled.bounds.bottom, out.bottom)};
    }
  }
  if (region.rects.empty()) scaled.bounds = region.bounds;
  return scaled;
}

int PictureSetFor(int dpi) {
  for (const int set : kPictureSetDpis)
    if (set >= dpi) return set;
  return kPictureSetDpis[std::size(kPictureSetDpis) - 1];
}

}  // namespace qf
