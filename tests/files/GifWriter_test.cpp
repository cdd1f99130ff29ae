// GIF frames read back by PIL: a frame of few colours keeps them exactly; a frame of
// many colours stays close to the picture once the dithering is averaged out.
#include "files/GifWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zvt_files_GifWriter_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

// The first frame of a GIF as PIL decodes it: r, g, b per pixel, rows top-down.
std::vector<int> decodeWithPil(const std::string& path) {
  const std::string cmd = "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                          "im = Image.open(sys.argv[1]).convert('RGB'); "
                          "print(' '.join(str(v) for p in im.getdata() for v in p))\" '" +
                          path + "'";
  std::vector<int> out;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return out;
  int v;
  while (std::fscanf(f, "%d", &v) == 1) out.push_back(v);
  pclose(f);
  return out;
}

std::vector<int> writeAndDecode(const TMTC& frame, const std::string& name) {
  const fs::path p = fs::temp_directory_path() / (name + std::to_string(getpid()) + ".gif");
  CGifAnimationWriter gif;
  EXPECT_EQ(gif.open(p.string(), frame.width(), frame.height(), false), ST_OK);
  EXPECT_EQ(gif.addFrame(frame, 10), ST_OK);
  EXPECT_EQ(gif.finish(), ST_OK);
  std::vector<int> px = decodeWithPil(p.string());
  fs::remove(p);
  return px;
}

void setRgb(TMTC& img, int x, int y, int r, int g, int b) {
  *img.pixel(x, y) = sBGRA::fromU32(0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
}

}  // namespace

TEST(GifWriter, FewColoursAreKeptExactly) {
  // Two colours, then exactly 256: every pixel comes back as it was.
  TMTC two(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) setRgb(two, x, y, (x + y) % 2 ? 255 : 0, (x + y) % 2 ? 255 : 0, (x + y) % 2 ? 255 : 0);
  TMTC many(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) setRgb(many, x, y, x * 17, y * 17, (x * 7 + y * 3) & 255);
  for (const TMTC* img : {&two, &many}) {
    const std::vector<int> px = writeAndDecode(*img, "zv_gif_exact");
    ASSERT_EQ(px.size(), size_t(img->width() * img->height() * 3));
    for (int y = 0; y < img->height(); ++y)
      for (int x = 0; x < img->width(); ++x) {
        const sBGRA* p = img->pixel(x, y);
        const size_t i = size_t(y * img->width() + x) * 3;
        ASSERT_EQ(px[i], p->R) << x << "," << y;
        ASSERT_EQ(px[i + 1], p->G) << x << "," << y;
        ASSERT_EQ(px[i + 2], p->B) << x << "," << y;
      }
  }
}

TEST(GifWriter, ManyColoursStayCloseToThePicture) {
  // A photo-like frame: smooth gradients with a fine texture, thousands of colours,
  // white and black corners.
  const int w = 96, h = 64;
  TMTC img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int t = ((x * 37 + y * 91) % 13) - 6;
      setRgb(img, x, y, std::clamp(x * 255 / (w - 1) + t, 0, 255), std::clamp(y * 255 / (h - 1) - t, 0, 255),
             std::clamp((x + y) * 255 / (w + h - 2) + t / 2, 0, 255));
    }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      setRgb(img, x, y, 0, 0, 0);
      setRgb(img, w - 1 - x, h - 1 - y, 255, 255, 255);
    }
  const std::vector<int> px = writeAndDecode(img, "zv_gif_photo");
  ASSERT_EQ(px.size(), size_t(w * h * 3));
  // Mean colour of each 4 x 4 block against the picture's.
  double err = 0, bias = 0;
  int n = 0;
  for (int by = 0; by < h; by += 4)
    for (int bx = 0; bx < w; bx += 4)
      for (int k = 0; k < 3; ++k) {
        double a = 0, b = 0;
        for (int y = by; y < by + 4; ++y)
          for (int x = bx; x < bx + 4; ++x) {
            const sBGRA* p = img.pixel(x, y);
            a += k == 0 ? p->R : k == 1 ? p->G : p->B;
            b += px[size_t(y * w + x) * 3 + size_t(k)];
          }
        err += std::abs(a - b) / 16;
        bias += (b - a) / 16;
        ++n;
      }
  EXPECT_LT(err / n, 2.0);
  EXPECT_LT(std::abs(bias / n), 1.0);
  // The flat corners come back exactly black and white.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(px[size_t(2 * w + 2) * 3 + size_t(k)], 0);
    EXPECT_EQ(px[size_t((h - 3) * w + w - 3) * 3 + size_t(k)], 255);
  }
}

}  // namespace zvt_files_GifWriter_test
