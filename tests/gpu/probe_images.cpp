/*
 * Builds the source images the shader tests share: two fixed 4 x 3 probes, and gradient and ramp
 * images computed per texel, each made through half_image or half_image_of so their values are
 * half-rounded as an rgba16float upload stores them. It also builds a one-alpha gradient and an
 * opaque copy of any image.
 */
#include "gpu/probe_images.h"

#include <cmath>

namespace vesko::testing {

Image in_range_probe() {
  return half_image(4, 3,
                    {{0.0f, 0.0f, 0.0f, 1.0f},
                     {1.0f, 1.0f, 1.0f, 1.0f},
                     {0.5f, 0.5f, 0.5f, 0.3f},
                     {0.18f, 0.18f, 0.18f, 1.0f},
                     {0.9f, 0.2f, 0.1f, 1.0f},
                     {0.1f, 0.8f, 0.3f, 0.0f},
                     {0.2f, 0.3f, 0.95f, 1.0f},
                     {0.6f, 0.45f, 0.3f, 1.0f},
                     {0.03f, 0.02f, 0.04f, 1.0f},
                     {0.75f, 0.25f, 0.6f, 0.3f},
                     {0.33f, 0.66f, 0.99f, 1.0f},
                     {0.97f, 0.97f, 0.93f, 1.0f}});
}

Image wide_probe() {
  return half_image(4, 3,
                    {{0.0f, 0.0f, 0.0f, 1.0f},
                     {1.0f, 1.0f, 1.0f, 1.0f},
                     {0.5f, 0.5f, 0.5f, 0.3f},
                     {1.4f, 0.7f, -0.2f, 1.0f},
                     {0.9f, 0.2f, 0.1f, 1.0f},
                     {-0.1f, 1.2f, 0.5f, 0.0f},
                     {0.2f, 0.3f, 0.95f, 1.0f},
                     {3.0f, -2.0f, 0.04f, 1.0f},
                     {0.03f, 0.02f, 0.04f, 1.0f},
                     {0.75f, 0.25f, 0.6f, 0.3f},
                     {1.01f, 0.999f, -0.001f, 1.0f},
                     {0.97f, 0.97f, 0.93f, 1.0f}});
}

Image gradient(uint32_t w, uint32_t h) {
  return half_image_of(w, h, [&](uint32_t x, uint32_t y) {
    // Texel centres: for w = 4, u is 0.125, 0.375, 0.625 and 0.875, so neither 0 nor 1 is reached.
    const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
    return Rgba{u, 0.2f + 0.7f * v * u, 0.9f - 0.6f * v, 0.1f + 0.8f * v};
  });
}

Image gradient(uint32_t w, uint32_t h, float alpha) {
  Image img = gradient(w, h);
  // Rounded like the other channels, so the alpha matches what the upload stores.
  for (Rgba& p : img.px) p.a = half_round(alpha);
  return img;
}

Image ramp(uint32_t w, uint32_t h) {
  return half_image_of(w, h, [&](uint32_t x, uint32_t y) {
    // The row-order index is divided by w * h - 1, so the first texel gets 0 and the last gets 1.
    // Blue falls from 1 to 0 at the middle and rises back to 1.
    const float t = float(x + w * y) / float(w * h - 1);
    return Rgba{t, 1.0f - t, std::fabs(2.0f * t - 1.0f), 1.0f};
  });
}

Image opaque(const Image& src) {
  return model::map_pixels(src, [](Rgba c) { return Rgba{c.r, c.g, c.b, 1.0f}; });
}

}  // namespace vesko::testing
