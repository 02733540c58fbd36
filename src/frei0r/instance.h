#pragma once
// One frei0r instance: the host's parameter values, the look under them, the library
// renderer they make, and the frame counter.
//
// The value in effect for a setting is the one the host wrote last, unless that is the
// setting's default: hosts that write every parameter (GStreamer, an editor's saved
// project) write the defaults of the ones nobody touched, so the default (or nothing
// written) leaves the setting to the look: the look's value, or the default when the
// look leaves it alone. Any other value overrides the look, also a look chosen later;
// writing the value already in effect changes nothing on the picture. The host's
// numbers are kept as written and read when used, so `own-units` may come before or
// after them.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "frei0r/host.h"
#include "frei0r/sources.h"
#include "json/value.h"
#include "vesko.h"

namespace vesko::frei0r {

class Instance {
 public:
  Instance(uint32_t width, uint32_t height);
  ~Instance();

  // Values as frei0r passes them: a double for numbers (a position in 0..1, or a
  // frame position as it is) and switches (true from 0.5), a C string for text. A
  // NaN or infinity is refused with one line on stderr and changes nothing.
  void set_number(int index, double value);
  void set_text(int index, const char* value);
  // The value in effect, as frei0r passes it.
  double number(int index) const;
  const char* text(int index) const;

  // Filters one frame, or copies it through unchanged while the parameters or the GPU
  // keep the renderer from being made (reported once on stderr). A change of values
  // goes to the renderer through vesko_update.
  void update(const Host& host, double time, const uint32_t* input, uint32_t* output);

  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

 private:
  bool own_units() const;
  // What the host's write of a parameter stands for (null when it wrote none).
  json::Value written(int index) const;
  // The host's value of a setting where it overrides the look, else null.
  json::Value override_of(int index) const;
  json::Value in_effect(int index) const;
  void take(int index, json::Value value);
  void choose_look(const std::string& choice);
  // The settings as JSON text and the LUT members of the init message, or false with
  // the problem reported.
  bool settings_text(std::string& params, LutText& lut);
  void apply_settings();
  uint32_t frame_counter(const Host& host, double time);
  void report(const std::string& line);

  mutable std::mutex mutex_;
  uint32_t width_, height_;
  // What the host wrote, as it wrote it (a number a double); null where it wrote nothing.
  std::vector<json::Value> values_;
  Look look_;
  std::string look_error_;
  bool changed_ = true;
  vesko_renderer* renderer_ = nullptr;
  bool renderer_current_ = false;  // renderer_ has the settings below
  std::string built_params_;
  LutText built_lut_;
  uint64_t frames_seen_ = 0;
  bool host_checked_ = false;
  std::set<std::string> reported_;
};

}  // namespace vesko::frei0r
