/*
 * Runs the CPU model of the whole chain and builds the frames and table the chain tests feed it.
 * model_chain walks the pass plan for the params and builds each pass's record with the record
 * model. It routes source, extra inputs and target through a small set of images, and runs each
 * blur or effect model at full or half size. Every target but the output is rounded to half
 * floats, as an rgba16float image would hold it. The byte helpers convert renderer frames to and
 * from float images.
 */
#include "gpu/chain_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "gpu/effect_models.h"
#include "gpu/record_models.h"
#include "renderer/frame_plan.h"
#include "renderer/gpu_renderer.h"
#include "renderer/half_float.h"
#include "support/half_to_float.h"

namespace vesko::model {
namespace {

float to_half(float v) { return half_to_float(float_to_half(v)); }

// The mantissa cut to the half float's 10 bits (the values here are in its normal range).
float to_half_toward_zero(float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  // Clearing the low 13 of the 23 mantissa bits leaves 10, so a value such as 1 + 2^-10 - 2^-23
  // drops to 1 instead of rounding up to 1 + 2^-10.
  bits &= 0xFFFFE000u;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// An rgba16float render target keeps each channel as a half float.
Image stored(Image img, HalfRounding rounding) {
  auto half = rounding == HalfRounding::Nearest ? to_half : to_half_toward_zero;
  for (Rgba& p : img.px) p = {half(p.r), half(p.g), half(p.b), half(p.a)};
  return img;
}

}  // namespace

Image model_chain(const Params& params, const Image& input, uint32_t frame_index,
                  const std::vector<float>* lut, HalfRounding rounding) {
  const uint32_t w = input.w, h = input.h;
  Image current = input;
  std::vector<Rgb> lattice;
  if (lut) {
    for (size_t i = 0; i < kLutTexels; ++i) {
      // Entry i reads three consecutive floats, so the table must hold 3 * kLutTexels values; each
      // is rounded to half as the table texture would store it.
      lattice.push_back({to_half((*lut)[3 * i]), to_half((*lut)[3 * i + 1]), to_half((*lut)[3 * i + 2])});
    }
  }
  Image half_a, half_b, half_c, output;
  auto image = [&](ImageRole role) -> Image& {
    switch (role) {
      case ImageRole::HalfA: return half_a;
      case ImageRole::HalfB: return half_b;
      case ImageRole::HalfC: return half_c;
      case ImageRole::Output: return output;
      default: return current;  // Current, and Next, which becomes current
    }
  };
  const FrameInfo info{w, h, frame_index};

  for (Pass pass : plan_frame(params, lut != nullptr)) {
    const EffectRecord r = record(pass->name, params, info);
    const bool full = pass->target == ImageRole::Next || pass->target == ImageRole::Output;
    const uint32_t tw = full ? w : half_size(w), th = full ? h : half_size(h);
    // The source is read before the target is assigned, so a pass writing Next replaces current
    // only after reading it.
    PassInputs in{image(pass->source), {}, r, lattice};
    for (ImageRole more : pass->inputs) {
      if (more != ImageRole::None && more != ImageRole::Lut) in.more.push_back(&image(more));
    }
    const Image out =
        is_blur(*pass) ? run_blur(in, pass->blur_axis) : run_effect(pass->function->name, in, tw, th);
    // Every target but the output holds half floats.
    image(pass->target) = pass->target == ImageRole::Output ? out : stored(out, rounding);
  }
  // Left as an empty image if no pass in the plan targets Output.
  return output;
}

Image from_rgba8(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height) {
  Image img(width, height);
  for (size_t i = 0; i < img.px.size(); ++i) {
    const uint8_t* b = &bytes[i * 4];
    // bytes must hold four bytes per pixel; 255 maps to exactly 1.0.
    img.px[i] = {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f};
  }
  return img;
}

Image from_rgba64le(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height) {
  Image img(width, height);
  auto channel = [&](size_t i, int c) {
    // Channel c of pixel i is a little-endian 16-bit value at byte i * 8 + 2c, and 65535 maps to
    // 1.0.
    return (bytes[i * 8 + 2 * c] | bytes[i * 8 + 2 * c + 1] << 8) / 65535.0f;
  };
  for (size_t i = 0; i < img.px.size(); ++i)
    img.px[i] = {channel(i, 0), channel(i, 1), channel(i, 2), channel(i, 3)};
  return img;
}

std::vector<uint8_t> to_rgba8(const Image& image) {
  std::vector<uint8_t> bytes;
  for (const Rgba& p : image.px) {
    for (float v : {p.r, p.g, p.b, p.a}) {
      // lround rounds halves away from zero: 0.5 * 255 = 127.5 becomes 128.
      bytes.push_back(static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)));
    }
  }
  return bytes;
}

std::vector<uint8_t> test_frame(uint32_t w, uint32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> f(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &f[(size_t(y) * w + x) * 4];
      // The bright block is four columns from w / 2 and rows 2 to 5.
      const bool bright = x >= w / 2 && x < w / 2 + 4 && y >= 2 && y < 6;
      // Integer arithmetic keeps this below 256: with w = 16 and x = 15, 15 * 200 / 16 = 187, plus
      // noise under 40.
      p[0] = static_cast<uint8_t>(bright ? 250 : x * 200 / w + rng() % 40);
      p[1] = static_cast<uint8_t>(bright ? 240 : y * 180 / h + rng() % 40);
      p[2] = static_cast<uint8_t>(bright ? 235 : 90 + rng() % 60);
      p[3] = static_cast<uint8_t>(rng());
    }
  }
  return f;
}

std::vector<float> test_lut() {
  std::vector<float> lut;
  // Blue outermost and red innermost gives entry r + 33 * (g + 33 * b), the order lut() reads;
  // 33^3 = 35937 entries of three floats.
  for (int b = 0; b < 33; ++b) {
    for (int g = 0; g < 33; ++g) {
      for (int r = 0; r < 33; ++r) {
        const float R = float(r) / 32.0f, G = float(g) / 32.0f, B = float(b) / 32.0f;
        lut.insert(lut.end(), {0.8f * R + 0.2f * B, G * G, 0.9f * B + 0.1f * R});
      }
    }
  }
  return lut;
}

}  // namespace vesko::model
