/*
 * Builds one fragment shader from a list of effect functions. It pastes each distinct effect
 * library once and declares binding 0 for the source and binding 1 for the sampler. Each effect
 * then gets its further textures and its record or frame value, and the placeholders in its call
 * are filled with the bound names. The calls run in order on one colour c, which the first effect
 * reads itself or gets from the source as first_read says; c is cut to half precision between
 * effects. The returned binding list follows the @binding numbers written, so callers bind by
 * position and role.
 */
#include "passes/compose.h"

#include <algorithm>
#include <stdexcept>

#include "shaders/shader_sources.h"

namespace vesko {
namespace {

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again.
void replace_all(std::string& text, std::string_view from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The declaration starts with a space or an address space in angle brackets, giving "var src" or
// "var<uniform> p3".
std::string binding_line(size_t index, std::string_view declaration) {
  return "@group(0) @binding(" + std::to_string(index) + ") var" + std::string(declaration) + ";\n";
}

// The first effect's colour from the packed frame: the pixel's one or two words.
std::string packed_frame_read(const PassSource& source) {
  // This is the row-major index of the pixel in the packed frame: at width 640, pixel (3, 2) is
  // 1283.
  const std::string pixel = "u32(f.pixel.y) * " + std::to_string(source.width) + "u + u32(f.pixel.x)";
  if (source.frame == PixelFormat::Rgba) return "  var c = unpack4x8unorm(src[" + pixel + "]);\n";
  // Two words per pixel: red and green in the first, blue and alpha in the second, so pixel 1283
  // reads words 2566 and 2567.
  return "  let word = 2u * (" + pixel + ");\n" +
         "  var c = vec4f(unpack2x16unorm(src[word]), unpack2x16unorm(src[word + 1u]));\n";
}

}  // namespace

Shader compose_shader(const std::vector<ComposedEffect>& effects, const PassSource& source,
                      PassTarget target) {
  if (effects.empty()) throw std::logic_error("a composed pass needs at least one effect");
  const FirstRead first_read = source.first_read;
  const bool packed = first_read == FirstRead::PackedFrame;
  const bool texel_view = !packed && source.texel_reads == TexelReads::Storage;
  if (packed && effects.front().function->reads_source) {
    throw std::logic_error(std::string(effects.front().function->name) + " cannot read the packed frame");
  }
  Shader out;
  // Binding 1 is the sampler even for a packed source, so the effects' bindings start at 2 in
  // every case.
  out.bindings = {{packed ? BindingKind::StorageRead : BindingKind::Texture2d, BindingRole::Source},
                  {BindingKind::Sampler, BindingRole::Sampler}};

  std::string& w = out.wgsl;
  if (texel_view) w += "requires readonly_and_readwrite_storage_textures;\n\n";
  w += shaders::fragment_input_wgsl;
  std::vector<const std::string_view*> included;
  for (const ComposedEffect& effect : effects) {
    const EffectFunction& s = *effect.function;
    // Libraries are matched by pointer, so effects that share one library emit it only once.
    if (std::find(included.begin(), included.end(), s.library) != included.end()) continue;
    included.push_back(s.library);
    w += '\n';
    w += *s.library;
  }

  std::string bindings =
      binding_line(0, packed ? "<storage, read> src: array<u32>" : " src: texture_2d<f32>") +
      binding_line(1, " samp: sampler");
  std::string body;
  for (size_t i = 0; i < effects.size(); ++i) {
    const EffectFunction& s = *effects[i].function;
    if (s.reads_source && i > 0) {
      throw std::logic_error(std::string(s.name) + " reads its source and must start a pass");
    }
    std::string call = effects[i].call;
    for (int t = 0; t < s.textures; ++t) {
      // Each texture takes the next binding number and is named after it. A first effect with two
      // textures binds t2 and t3, and its call's {t0} and {t1} become t2 and t3.
      const size_t index = out.bindings.size();
      const std::string name = "t" + std::to_string(index);
      bindings += binding_line(index, " " + name + (s.volume ? ": texture_3d<f32>" : ": texture_2d<f32>"));
      out.bindings.push_back(
          {s.volume ? BindingKind::Texture3d : BindingKind::Texture2d, BindingRole::Input, i, t});
      replace_all(call, "{t" + std::to_string(t) + "}", name);
    }
    // A frame value takes the place of the record. An effect that reads no frame value and has no
    // record type binds nothing here.
    if (effects[i].reads_frame_value) {
      if (!s.frame_value) throw std::logic_error(std::string(s.name) + " has no frame value");
      const size_t index = out.bindings.size();
      const std::string name = "p" + std::to_string(index);
      bindings += binding_line(index, "<storage, read> " + name + ": " + std::string(s.frame_value->type));
      out.bindings.push_back({BindingKind::StorageRead, BindingRole::FrameValue, i});
      replace_all(call, "{p}", name);
    } else if (!s.record_type.empty()) {
      const size_t index = out.bindings.size();
      const std::string name = "p" + std::to_string(index);
      bindings += binding_line(index, "<uniform> " + name + ": " + std::string(s.record_type));
      out.bindings.push_back({BindingKind::Uniform, BindingRole::Record, i});
      replace_all(call, "{p}", name);
    }
    replace_all(call, "{src}", "src");
    // If the first effect does not read the source, c is declared from the source before its call.
    // If it does read the source, its own call declares c.
    if (i == 0 && !s.reads_source) {
      switch (first_read) {
        case FirstRead::SameTexel: body += "  var c = source_texel(f.pixel);\n"; break;
        case FirstRead::Filtered: body += "  var c = textureSampleLevel(src, samp, uv, 0.0);\n"; break;
        case FirstRead::PackedFrame: body += packed_frame_read(source); break;
      }
    }
    replace_all(call, "{c}", "c");
    body += (i == 0 && s.reads_source ? "  var c = " : "  c = ") + call + ";\n";
    // Between effects the colour is cut as the half-float image between two separate
    // passes would store it, so joining passes does not change the frames.
    if (i + 1 < effects.size()) body += "  c = as_stored_half(c);\n";
  }

  // The texel reads: from the source's storage view, bound after everything else so the
  // effects' bindings keep their places, or from the sampled source.
  if (texel_view) {
    bindings += binding_line(out.bindings.size(), " src_texels: texture_storage_2d<rgba16float, read>");
    out.bindings.push_back({BindingKind::TexelsRead, BindingRole::SourceTexels});
  }
  // A packed source is a u32 array with no texels to load, so source_texel is defined only for
  // texture sources.
  if (!packed) {
    w += "\nfn source_texel(p: vec2i) -> vec4f {\n";
    w += texel_view ? "  return textureLoad(src_texels, p);\n" : "  return textureLoad(src, p, 0);\n";
    w += "}\n";
  }

  w += '\n';
  w += bindings;
  const bool uint16 = target == PassTarget::Uint16;
  w += "\n@fragment\nfn fs(@builtin(position) position: vec4f, @location(0) uv: vec2f) -> @location(0) ";
  w += uint16 ? "vec4u {\n" : "vec4f {\n";
  // The size is known here, and a constant spares every pixel a query of the texture.
  const std::string size =
      "vec2f(" + std::to_string(source.width) + ".0, " + std::to_string(source.height) + ".0)";
  // position.xy is the pixel centre, such as (3.5, 2.5), and the i32 conversion truncates it to
  // (3, 2).
  w += "  let f = Frag(uv, vec2i(position.xy), " + size + ");\n";
  w += body;
  // A channel of 0.5 becomes 32767.5, which round takes to the even 32768; any value above 1
  // clamps to 65535.
  w += uint16 ? "  return vec4u(round(clamp(c, vec4f(0.0), vec4f(1.0)) * 65535.0));\n" : "  return c;\n";
  w += "}\n";
  return out;
}

}  // namespace vesko
