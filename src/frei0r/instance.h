#pragma once
// One frei0r instance: the host's parameter values, the library renderer they make,
// and the frame counter.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "json/value.h"
#include "vesko.h"

namespace vesko::frei0r {

class Instance {
 public:
  Instance(uint32_t width, uint32_t height);
  ~Instance();

  // Values as frei0r passes them: a double for numbers and switches, a C string for
  // text. A value equal to the one held changes nothing.
  void set_number(int index, double value);
  void set_text(int index, const char* value);
  double number(int index) const;
  const char* text(int index) const;

  // Filters one frame, or copies it through unchanged while the parameters or the GPU
  // keep the renderer from being made (reported once on stderr).
  void update(double time, const uint32_t* input, uint32_t* output);

  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

 private:
  void set(int index, json::Value value);
  // The init message for the values held, or false with the problem reported.
  bool init_text(std::string& out);
  void rebuild();
  uint32_t frame_counter(double time);
  void report(const std::string& message);

  mutable std::mutex mutex_;
  uint32_t width_, height_;
  std::vector<json::Value> values_;
  std::vector<bool> set_by_host_;  // only these override the look
  bool changed_ = true;
  std::string built_from_;  // the init message of renderer_
  vesko_renderer* renderer_ = nullptr;
  uint64_t frames_seen_ = 0;
  std::set<std::string> reported_;
};

}  // namespace vesko::frei0r
