#include "frei0r/instance.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <variant>

#include "frei0r/parameters.h"
#include "frei0r/sources.h"
#include "json/writer.h"

namespace vesko::frei0r {

Instance::Instance(uint32_t width, uint32_t height)
    : width_(width), height_(height), set_by_host_(parameters().size(), false) {
  for (const Parameter& p : parameters()) values_.push_back(p.initial);
}

Instance::~Instance() { vesko_destroy(renderer_); }

void Instance::set(int index, json::Value value) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (index < 0 || static_cast<size_t>(index) >= values_.size()) return;
  if (set_by_host_[index] && values_[index] == value) return;
  values_[index] = std::move(value);
  set_by_host_[index] = true;
  changed_ = true;
}

void Instance::set_number(int index, double value) {
  if (index < 0 || static_cast<size_t>(index) >= parameters().size()) return;
  if (parameters()[index].kind == ParamKind::Switch) {
    set(index, value >= 0.5);  // frei0r's bool: a double, true from 0.5
  } else {
    set(index, value);
  }
}

void Instance::set_text(int index, const char* value) { set(index, value ? value : ""); }

double Instance::number(int index) const {
  std::lock_guard<std::mutex> hold(mutex_);
  const json::Value& v = values_.at(index);
  return v.is_bool() ? (v.as_bool() ? 1.0 : 0.0) : v.as_double();
}

const char* Instance::text(int index) const {
  std::lock_guard<std::mutex> hold(mutex_);
  const json::Value& v = values_.at(index);
  return v.is_string() ? v.as_string().c_str() : "";
}

bool Instance::init_text(std::string& out) {
  const Folders folders = plugin_folders();
  json::Object params;
  const std::string& look = values_[kLookParam].as_string();
  if (!look.empty()) {
    auto loaded = load_look(look, folders.looks);
    if (auto* error = std::get_if<std::string>(&loaded)) {
      report(*error);
      return false;
    }
    params = std::get<json::Object>(std::move(loaded));
  }
  const std::vector<Parameter>& list = parameters();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].setting && set_by_host_[i]) params[list[i].name] = values_[i];
  }
  json::Object message{{"width", width_}, {"height", height_}, {"params", std::move(params)}};
  const std::string& lut = values_[kLutParam].as_string();
  if (!lut.empty()) {
    auto loaded = load_lut(lut, folders.lut_importer);
    if (auto* error = std::get_if<std::string>(&loaded)) {
      report(*error);
      return false;
    }
    for (auto& [key, value] : std::get<json::Object>(loaded)) message[key] = std::move(value);
  }
  out = json::to_text(json::Value(std::move(message)));
  return true;
}

void Instance::rebuild() {
  changed_ = false;
  std::string text;
  if (!init_text(text)) {
    vesko_destroy(renderer_);
    renderer_ = nullptr;
    built_from_.clear();
    return;
  }
  if (renderer_ && text == built_from_) return;  // set again to what it was
  vesko_destroy(renderer_);
  renderer_ = nullptr;
  char* error = nullptr;
  renderer_ = vesko_create(text.data(), text.size(), &error);
  if (!renderer_) {
    report(error ? error : "the renderer could not be made");
    vesko_free_string(error);
    built_from_.clear();
    return;
  }
  built_from_ = std::move(text);
}

// With a frame rate, the host's time in seconds gives the frame; without, frames are
// counted from the first. Either way the first frame has the counter 1, as in vesko-gpu.
uint32_t Instance::frame_counter(double time) {
  const double rate = values_[kFrameRateParam].as_double();
  const uint64_t index = rate > 0 && std::isfinite(time) && time >= 0
                             ? static_cast<uint64_t>(std::llround(std::fmin(time * rate, 1e18)))
                             : frames_seen_;
  ++frames_seen_;
  return static_cast<uint32_t>(index + 1);  // wraps modulo 2^32, as vesko-gpu's counter
}

void Instance::update(double time, const uint32_t* input, uint32_t* output) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (changed_) rebuild();
  const uint32_t frame = frame_counter(time);
  if (renderer_) {
    char* error = nullptr;
    const auto* in = reinterpret_cast<const uint8_t*>(input);
    if (vesko_render(renderer_, in, reinterpret_cast<uint8_t*>(output), frame, &error) == 0) return;
    report(error ? error : "the frame could not be rendered");
    vesko_free_string(error);
  }
  if (output != input) std::memcpy(output, input, size_t{width_} * height_ * 4);
}

void Instance::report(const std::string& message) {
  if (!reported_.insert(message).second) return;
  std::fprintf(stderr, "vesko frei0r plugin: %s; frames pass through unchanged\n", message.c_str());
  std::fflush(stderr);
}

}  // namespace vesko::frei0r
