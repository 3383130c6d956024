/*
 * Paints a picture into a parallelogram on the canvas, and draws the outline of such a
 * parallelogram. drawPicture works backwards from the canvas: for each pixel in the bounding box
 * it finds the matching position in the picture, samples it, adjusts alpha and tones, and hands
 * the result to blendPixel. Both drawing functions stay within the clip and the canvas.
 */
#include "draw_picture.h"

#include <algorithm>
#include <cmath>

namespace render {

void blendPixel(std::uint8_t* pixel, std::uint8_t r, std::uint8_t g, std::uint8_t b, int alpha) {
  if (alpha <= 0) return;
  if (alpha >= 255) {
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
    return;
  }
  const int keep = 255 - alpha;
  // Adding 127 rounds to nearest. Source 200 at alpha 128 over 100 gives (25600 + 12700 + 127) /
  // 255 = 150.
  pixel[0] = static_cast<std::uint8_t>((r * alpha + pixel[0] * keep + 127) / 255);
  pixel[1] = static_cast<std::uint8_t>((g * alpha + pixel[1] * keep + 127) / 255);
  pixel[2] = static_cast<std::uint8_t>((b * alpha + pixel[2] * keep + 127) / 255);
}

int drawPicture(Canvas& canvas, const PixelRect& clip, const ViewTransform& t, const PictureView& picture,
                const Placement& p, const PictureStyle& style) {
  if (!picture.usable() || style.opacity <= 0 || !(t.scale > 0)) return 0;
  // The signed area spanned by the two edge vectors. With no area the mapping cannot be inverted;
  // the negated test below turns away NaN too.
  const double det = p.ux * p.vy - p.uy * p.vx;
  if (!(std::fabs(det) > 1e-300)) return 0;
  // The corners' pixel box, cut to the clip and the canvas.
  const double xs[4] = {p.originX, p.originX + p.ux, p.originX + p.ux + p.vx, p.originX + p.vx};
  const double ys[4] = {p.originY, p.originY + p.uy, p.originY + p.uy + p.vy, p.originY + p.vy};
  PixelRect box = coveringPixels(t, *std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                                 *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4));
  box = intersect(intersect(box, clip), canvas.bounds());
  if (box.empty()) return 0;

  // s (across) and t (up) of a drawing point are affine in the pixel position.
  auto solve = [&](double px, double py, double& s, double& u) {
    double dx = t.toDrawingX(px) - p.originX, dy = t.toDrawingY(py) - p.originY;
    // Cramer's rule: s and u are the fractions along the two edges, both between 0 and 1 inside
    // the picture.
    s = (dx * p.vy - dy * p.vx) / det;
    u = (p.ux * dy - p.uy * dx) / det;
  };
  double s00, t00, s10, t10, s01, t01;
  // Solving at three neighbouring pixel centres is enough, as their differences are the constant
  // steps per column and per row.
  solve(box.x + 0.5, box.y + 0.5, s00, t00);
  solve(box.x + 1.5, box.y + 0.5, s10, t10);
  solve(box.x + 0.5, box.y + 1.5, s01, t01);
  const double dsdx = s10 - s00, dtdx = t10 - t00, dsdy = s01 - s00, dtdy = t01 - t00;
  const double width = picture.width, height = picture.height;

  int touched = 0;
  for (int j = 0; j < box.height; ++j) {
    std::uint8_t* out = canvas.row(box.y + j) + static_cast<std::size_t>(box.x) * 3;
    // Computed from the row number, so rounding errors from the additions along one row do not
    // carry into the next.
    double s = s00 + j * dsdy, u = t00 + j * dtdy;
    for (int i = 0; i < box.width; ++i, out += 3, s += dsdx, u += dtdx) {
      // Half-open, so a centre exactly on an edge shared by two adjoining pictures belongs to only
      // one of them.
      if (s < 0 || s >= 1 || u < 0 || u >= 1) continue;
      // The fraction u runs upwards but picture rows run downwards, hence 1 - u: with a height of
      // 100, u = 0.25 samples at row position 75.
      auto rgba = sampleBilinear(picture, s * width, (1 - u) * height);
      int alpha = style.alpha == AlphaUse::kIgnore ? 255
                  : style.alpha == AlphaUse::kThreshold ? (rgba[3] == 0 ? 0 : 255)
                                                        : rgba[3];
      alpha = (alpha * style.opacity + 127) / 255;
      if (style.tones != nullptr) {
        rgba[0] = (*style.tones)[rgba[0]];
        rgba[1] = (*style.tones)[rgba[1]];
        rgba[2] = (*style.tones)[rgba[2]];
      }
      blendPixel(out, rgba[0], rgba[1], rgba[2], alpha);
      // Counts every pixel inside the picture, including those whose alpha left the canvas
      // unchanged.
      ++touched;
    }
  }
  return touched;
}

void drawOutline(Canvas& canvas, const PixelRect& clip, const ViewTransform& t, const Placement& p, Rgb colour) {
  const double xs[4] = {p.originX, p.originX + p.ux, p.originX + p.ux + p.vx, p.originX + p.vx};
  const double ys[4] = {p.originY, p.originY + p.uy, p.originY + p.uy + p.vy, p.originY + p.vy};
  double px[4], py[4], cx = 0, cy = 0;
  for (int k = 0; k < 4; ++k) {
    px[k] = t.toPixelX(xs[k]);
    py[k] = t.toPixelY(ys[k]);
    cx += px[k] / 4;
    cy += py[k] / 4;
  }
  // Half a pixel towards the centre puts the line on the outermost pixels.
  for (int k = 0; k < 4; ++k) {
    double dx = cx - px[k], dy = cy - py[k];
    // The clamp also stops a corner at the centre when it is nearer than half a pixel. Edges at 10
    // and 20 move to 10.5 and 19.5, which fall on pixels 10 and 19.
    px[k] += std::clamp(dx, -0.5, 0.5);
    py[k] += std::clamp(dy, -0.5, 0.5);
  }
  PixelRect area = intersect(clip, canvas.bounds());
  for (int k = 0; k < 4; ++k) {
    double x0 = px[k], y0 = py[k], x1 = px[(k + 1) % 4], y1 = py[(k + 1) % 4];
    double span = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
    if (span > 1e6) continue;  // far beyond any canvas
    // Stepping by the longer axis moves at most one pixel at a time, so the line has no gaps. At
    // least one step avoids dividing by 0 for an edge without length.
    int steps = std::max(1, static_cast<int>(std::ceil(span)));
    for (int n = 0; n <= steps; ++n) {
      double f = static_cast<double>(n) / steps;
      int x = static_cast<int>(std::floor(x0 + (x1 - x0) * f));
      int y = static_cast<int>(std::floor(y0 + (y1 - y0) * f));
      if (x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height) canvas.set(x, y, colour);
    }
  }
}

}  // namespace render
