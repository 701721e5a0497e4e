/*
 * Computes where a picture sits in a window and moves pixels and coordinates between the two. The
 * rectangle from PlacePicture feeds the other functions. When shrinking, ScalePicture takes its
 * samples through WindowToPicture, so the pixel drawn at a window point is the one reported under
 * the mouse there.
 */
#include "platform/PictureLayout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Division rounding towards minus infinity: points left of the picture stay left of it.
int FloorDiv(int64_t a, int64_t b) {
  // C++ division truncates towards zero, so -1 / 2 would give 0, a point inside the picture; the
  // correction makes it -1.
  const int64_t q = a / b;
  return static_cast<int>((a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q);
}

}  // namespace

int WholeScaleFitting(int pw, int ph, int w, int h) {
  if (pw <= 0 || ph <= 0 || w < pw || h < ph) return 0;
  return std::min(w / pw, h / ph);
}

TPictureRect PlacePicture(int pw, int ph, int w, int h) {
  TPictureRect r;
  // The rectangle returned here is empty, which WindowToPicture and ScalePicture test for before
  // using it.
  if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return r;
  const int k = WholeScaleFitting(pw, ph, w, h);
  if (k > 0) {
    r.W = pw * k;
    r.H = ph * k;
    r.Scale = k;
  } else if (static_cast<int64_t>(w) * ph <= static_cast<int64_t>(h) * pw) {
    // Narrower than the picture's shape: the width decides.
    r.W = w;
    // For 640 x 480 in a 320 x 400 window, W is 320 and H is 320 * 480 / 640 = 240, placed at Y =
    // 80. The minimum of 1 keeps a very thin result from vanishing.
    r.H = std::max(1, static_cast<int>(static_cast<int64_t>(w) * ph / pw));
  } else {
    r.H = h;
    r.W = std::max(1, static_cast<int>(static_cast<int64_t>(h) * pw / ph));
  }
  r.X = (w - r.W) / 2;
  r.Y = (h - r.H) / 2;
  return r;
}

void WindowToPicture(const TPictureRect& r, int pw, int ph, int x, int y, int& px, int& py) {
  if (r.W <= 0 || r.H <= 0) {
    px = x;
    py = y;
    return;
  }
  // The picture pixel the window pixel's centre falls on, as ScalePicture samples.
  px = FloorDiv(static_cast<int64_t>(2 * (x - r.X) + 1) * pw, 2 * static_cast<int64_t>(r.W));
  // With 480 rows shrunk to 240, the first window row gives 1 * 480 / 480 = 1 and the last, 239,
  // gives 479, so samples stay within the picture.
  py = FloorDiv(static_cast<int64_t>(2 * (y - r.Y) + 1) * ph, 2 * static_cast<int64_t>(r.H));
}

TPictureRect PictureToWindow(const TPictureRect& r, int pw, int ph, int x, int y, int w, int h) {
  TPictureRect out;
  if (pw <= 0 || ph <= 0) return out;
  out.X = r.X + FloorDiv(static_cast<int64_t>(x) * r.W, pw);
  out.Y = r.Y + FloorDiv(static_cast<int64_t>(y) * r.H, ph);
  // The size is the distance between the two converted edges, not a scaled width, so neighbouring
  // rectangles meet without gap or overlap. Three one-pixel columns shown 2 wide get widths 0, 1
  // and 1.
  out.W = FloorDiv(static_cast<int64_t>(x + w) * r.W, pw) + r.X - out.X;
  out.H = FloorDiv(static_cast<int64_t>(y + h) * r.H, ph) + r.Y - out.Y;
  out.Scale = r.Scale;
  return out;
}

void ScalePicture(const uint32_t* src, int pw, int ph, uint32_t* dst, int dstPitch, const TPictureRect& r) {
  if (src == nullptr || dst == nullptr || r.W <= 0 || r.H <= 0) return;
  // Nothing is clipped here: the rectangle must lie wholly inside the destination.
  uint32_t* out = dst + static_cast<size_t>(r.Y) * dstPitch + r.X;
  const size_t rowBytes = static_cast<size_t>(r.W) * sizeof(uint32_t);
  if (r.Scale == 1) {
    for (int y = 0; y < ph; ++y) std::memcpy(out + static_cast<size_t>(y) * dstPitch, src + static_cast<size_t>(y) * pw, rowBytes);
    return;
  }
  if (r.Scale > 1) {
    const int k = r.Scale;
    for (int y = 0; y < ph; ++y) {
      const uint32_t* in = src + static_cast<size_t>(y) * pw;
      uint32_t* first = out + static_cast<size_t>(y) * k * dstPitch;
      // One row widened, then copied for the other k - 1 rows.
      uint32_t* o = first;
      if (k == 2) {
        for (int x = 0; x < pw; ++x, o += 2) o[0] = o[1] = in[x];
      } else if (k == 3) {
        for (int x = 0; x < pw; ++x, o += 3) o[0] = o[1] = o[2] = in[x];
      } else {
        for (int x = 0; x < pw; ++x, o += k) std::fill(o, o + k, in[x]);
      }
      for (int i = 1; i < k; ++i) std::memcpy(first + static_cast<size_t>(i) * dstPitch, first, rowBytes);
    }
    return;
  }
  // Shrunk: each window pixel takes the picture pixel its centre falls on.
  std::vector<int> column(static_cast<size_t>(r.W));
  // The source column for each window column is the same in every row, so it is worked out once,
  // sparing a division per pixel.
  for (int x = 0; x < r.W; ++x) {
    int sx = 0, sy = 0;
    WindowToPicture(r, pw, ph, r.X + x, r.Y, sx, sy);
    column[static_cast<size_t>(x)] = sx;
  }
  for (int y = 0; y < r.H; ++y) {
    int sx = 0, sy = 0;
    WindowToPicture(r, pw, ph, r.X, r.Y + y, sx, sy);
    const uint32_t* in = src + static_cast<size_t>(sy) * pw;
    uint32_t* o = out + static_cast<size_t>(y) * dstPitch;
    for (int x = 0; x < r.W; ++x) o[x] = in[column[static_cast<size_t>(x)]];
  }
}
