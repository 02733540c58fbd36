/*
 * Implements one frei0r instance. The host's writes land in values_ through set_number and
 * set_text, and a mutex guards every member. On the frame path, update rebuilds the renderer only
 * when a write that feeds it has set changed_. A setting's value in effect comes from three
 * layers: the host's write when it differs from the default, then the chosen look, then the
 * initial value. Any failure leaves frames copied through unchanged, and each distinct message is
 * printed once.
 */
#include "frei0r/instance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <variant>

#include "frei0r/parameters.h"
#include "json/writer.h"

namespace vesko::frei0r {
namespace {

// Numbers are the same when their values are, whatever JSON kind holds them.
bool same(const json::Value& a, const json::Value& b) {
  // So that 1 and 1.0 match, whichever number kind the JSON value stores.
  if (a.is_number() && b.is_number()) return a.as_double() == b.as_double();
  return a == b;
}

// The nearest whole number, within what a frame counter can use.
int64_t whole(double v) { return std::llround(std::clamp(v, -1e18, 1e18)); }

}  // namespace

Instance::Instance(uint32_t width, uint32_t height)
    : width_(width), height_(height), values_(parameters().size()) {
  // The look starts as an empty string rather than null, so choose_look can read it as text; empty
  // means no look.
  values_[kLookParam] = "";
}

Instance::~Instance() { vesko_destroy(renderer_); }

bool Instance::own_units() const {
  const json::Value& v = values_[kOwnUnitsParam];
  return v.is_number() && v.as_double() >= 0.5;
}

json::Value Instance::written(int index) const {
  const Parameter& p = parameters()[index];
  const json::Value& v = values_[index];
  if (!v.is_number()) return v;
  if (p.kind == ParamKind::Switch) return v.as_double() >= 0.5;  // frei0r's bool: true from 0.5
  return p.value_of(v.as_double(), own_units());
}

json::Value Instance::override_of(int index) const {
  const Parameter& p = parameters()[index];
  json::Value v = written(index);
  return v.is_null() || same(v, p.initial) ? json::Value() : v;
}

json::Value Instance::in_effect(int index) const {
  const Parameter& p = parameters()[index];
  // A parameter that is not a setting never reads the look: its write wins, else its initial
  // value.
  json::Value v = p.setting ? override_of(index) : written(index);
  if (!v.is_null()) return v;
  const auto from_look = p.setting ? look_.params.find(p.name) : look_.params.end();
  return from_look != look_.params.end() ? from_look->second : p.initial;
}

void Instance::take(int index, json::Value value) {
  // A repeated write returns here, leaving changed_ as it was, so no rebuild follows.
  if (values_[index] == value) return;
  values_[index] = std::move(value);
  const Parameter& p = parameters()[index];
  // Only these feed the renderer's message; the frame parameters are read on each frame and need
  // no rebuild.
  if (p.setting || index == kLutParam || index == kOwnUnitsParam) changed_ = true;
}

void Instance::set_number(int index, double value) {
  if (index < 0 || static_cast<size_t>(index) >= parameters().size()) return;
  const Parameter& p = parameters()[index];
  std::lock_guard<std::mutex> hold(mutex_);
  // Checked under the lock because report writes to reported_.
  if (!std::isfinite(value)) {
    report(p.name + ": " + (std::isnan(value) ? "NaN" : "an infinite value") +
           " is refused; the value in effect stays");
    return;
  }
  take(index, value);
}

void Instance::set_text(int index, const char* value) {
  if (index < 0 || static_cast<size_t>(index) >= parameters().size()) return;
  std::lock_guard<std::mutex> hold(mutex_);
  const std::string text = value ? value : "";
  if (index == kLookParam) {
    choose_look(text);
  } else {
    take(index, text);
  }
}

void Instance::choose_look(const std::string& choice) {
  // Choosing the current look again does nothing, so a host that rewrites every parameter does not
  // reload the file.
  if (values_[kLookParam].as_string() == choice) return;
  values_[kLookParam] = choice;
  // The old look and error are cleared first, so a failed load leaves no look, and its error keeps
  // frames passing through until another choice.
  look_ = {};
  look_error_.clear();
  changed_ = true;
  if (choice.empty()) return;
  auto loaded = load_look(choice, plugin_folders().looks);
  if (auto* error = std::get_if<std::string>(&loaded)) {
    look_error_ = *error;
  } else {
    look_ = std::get<Look>(std::move(loaded));
  }
}

double Instance::number(int index) const {
  std::lock_guard<std::mutex> hold(mutex_);
  const Parameter& p = parameters().at(index);
  const json::Value v = in_effect(index);
  // A switch reads as 1 or 0, with a look's non-boolean value standing for the default.
  if (p.kind == ParamKind::Switch) return (v.is_bool() ? v.as_bool() : p.initial.as_bool()) ? 1.0 : 0.0;
  // A look's value of another kind acts as the default in the filter.
  return p.shown(v.is_number() ? v.as_double() : p.initial.as_double(), own_units());
}

const char* Instance::text(int index) const {
  std::lock_guard<std::mutex> hold(mutex_);
  const Parameter& p = parameters().at(index);
  // Pointers into what the instance holds: valid until the value is next set.
  const json::Value& v = values_[index];
  const auto from_look = p.setting ? look_.params.find(p.name) : look_.params.end();
  const bool look_has_it = from_look != look_.params.end() && from_look->second.is_string();
  // Host text wins when it is a string and, for a setting, differs from the default; then a string
  // from the look; then the initial value.
  const json::Value& shown = v.is_string() && (!p.setting || v != p.initial) ? v
                             : look_has_it                                   ? from_look->second
                                                                             : p.initial;
  return shown.is_string() ? shown.as_string().c_str() : "";
}

bool Instance::settings_text(std::string& params, LutText& lut) {
  if (!look_error_.empty()) {
    report(look_error_ + "; frames pass through unchanged");
    return false;
  }
  json::Object settings = look_.params;
  const std::vector<Parameter>& list = parameters();
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].setting) continue;
    json::Value v = override_of(static_cast<int>(i));
    if (!v.is_null()) settings[list[i].name] = std::move(v);
  }
  params = json::to_text(json::Value(std::move(settings)));
  const json::Value& lut_param = values_[kLutParam];
  // A non-empty LUT path written by the host beats the look's file; with neither, the look's own
  // table goes into the message.
  const std::string& file =
      lut_param.is_string() && !lut_param.as_string().empty() ? lut_param.as_string() : look_.lut_file;
  if (file.empty()) {
    lut = look_.lut_table;
    return true;
  }
  // The file is loaded again on each change of settings; an unchanged result then compares equal
  // to built_lut_ and costs no rebuild.
  auto loaded = load_lut(file, plugin_folders().lut_importer);
  if (auto* error = std::get_if<std::string>(&loaded)) {
    report(*error + "; frames pass through unchanged");
    return false;
  }
  lut = std::get<LutText>(std::move(loaded));
  return true;
}

void Instance::apply_settings() {
  // Cleared first, so a failure is not retried until the host writes something that sets it again.
  changed_ = false;
  std::string params;
  LutText lut;
  if (!settings_text(params, lut)) {
    // Stops update from rendering with stale settings; the renderer stays for a later
    // vesko_update.
    renderer_current_ = false;
    return;
  }
  // For example, if only exposure changed, the LUT matches and the params differ, so
  // vesko_update_params runs; a new LUT sends the whole init message.
  const bool same_lut = renderer_ && renderer_current_ && lut == built_lut_;
  if (same_lut && params == built_params_) return;
  char* error = nullptr;
  int status = 0;
  if (same_lut) {
    // The device, the compiled programs and the LUT stay: values alone cost next to nothing.
    status = vesko_update_params(renderer_, params.data(), params.size(), &error);
  } else {
    // The LUT text is spliced in after a comma, beside width, height and params.
    const std::string message = "{\"width\":" + std::to_string(width_) +
                                ",\"height\":" + std::to_string(height_) + ",\"params\":" + params +
                                (lut ? "," + *lut : "") + "}";
    if (renderer_) {
      status = vesko_update(renderer_, message.data(), message.size(), &error);
    } else {
      renderer_ = vesko_create(message.data(), message.size(), &error);
    }
  }
  if (status != 0) {
    vesko_destroy(renderer_);  // the failure may have come from the GPU
    renderer_ = nullptr;
  }
  renderer_current_ = renderer_ != nullptr;
  if (!renderer_) {
    report(std::string(error ? error : "the renderer could not be made") + "; frames pass through unchanged");
    vesko_free_string(error);
    return;
  }
  // Kept only after success, so the next comparison is against what the renderer really holds.
  built_params_ = std::move(params);
  built_lut_ = std::move(lut);
}

// The counter of vesko-gpu's frame at the same place in the clip: the filter's in
// point + the frame's number from it, which is the number the host gives, else 1 + the
// host's time at the frame rate, else 1 + the number of frames seen before.
uint32_t Instance::frame_counter(const Host& host, double time) {
  // A given frame number counts from 1; 0 or less means the host gave none.
  const int64_t given = whole(in_effect(frame_param()).as_double());
  const double rate = in_effect(kFrameRateParam).as_double();
  const double seconds = host.seconds(time);
  int64_t number = 1 + static_cast<int64_t>(frames_seen_);
  if (given >= 1) {
    number = given;
  } else if (rate > 0 && std::isfinite(seconds) && seconds >= 0) {
    // For example, 2 s at 25 fps gives 1 + 50 = 51.
    number = 1 + whole(seconds * rate);
  }
  ++frames_seen_;
  const int64_t in = whole(in_effect(in_param()).as_double());
  // For example, an in point of −5 with number 3 gives −2, which becomes 4294967294.
  return static_cast<uint32_t>(static_cast<uint64_t>(in + number));  // wraps as vesko-gpu's
}

void Instance::update(const Host& host, double time, const uint32_t* input, uint32_t* output) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Checked once, on the first frame; a mismatch is only reported, and rendering goes on.
  if (!host_checked_) {
    host_checked_ = true;
    if (!host.rows_are_whole(width_)) {
      // The width rounded up to a multiple of 16, so 1000 becomes 1008.
      const std::string w = std::to_string(width_), padded = std::to_string((width_ + 15) / 16 * 16);
      report("ffmpeg hands frames " + w +
             " pixels wide with padded rows, which frei0r cannot describe, so the picture comes out "
             "skewed; make the width a multiple of 16 first: -vf \"pad=" +
             padded + ":ih,frei0r=vesko:...,crop=" + w + ":ih:0:0\" or -vf \"scale=" + padded +
             ":-2,frei0r=vesko:...\"");
    }
  }
  // Pending writes are applied here, on the frame path, under the lock the setters take.
  if (changed_) apply_settings();
  const uint32_t frame = frame_counter(host, time);
  if (renderer_ && renderer_current_) {
    char* error = nullptr;
    const auto* in = reinterpret_cast<const uint8_t*>(input);
    if (vesko_render(renderer_, in, reinterpret_cast<uint8_t*>(output), frame, &error) == 0) return;
    // After a GPU error the renderer is not used again; a change of parameters makes a new one.
    report(std::string(error ? error : "the frame could not be rendered") +
           "; frames pass through unchanged");
    vesko_free_string(error);
    vesko_destroy(renderer_);
    renderer_ = nullptr;
    renderer_current_ = false;
  }
  // The size_t comes first so that width × height × 4 cannot overflow 32 bits; the copy is skipped
  // when the host renders in place.
  if (output != input) std::memcpy(output, input, size_t{width_} * height_ * 4);
}

void Instance::report(const std::string& line) {
  // Each distinct line is printed once per instance; repeats are dropped.
  if (!reported_.insert(line).second) return;
  std::fprintf(stderr, "vesko frei0r plugin: %s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace vesko::frei0r
