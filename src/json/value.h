#pragma once
// A parsed JSON value. Integers keep their exact 64-bit value: non-negative ones are
// unsigned, only negative ones are signed, so each number has one representation.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vesko::json {

class Value;
using Array = std::vector<Value>;
// Transparent comparison so settings can be looked up by string_view.
using Object = std::map<std::string, Value, std::less<>>;

// Arrays and objects are named as in "invalid type" messages (sequence, map).
enum class Kind { Null, Bool, UInt, Int, Float, String, Sequence, Map };

// The nearest f32 to `d`, ties to even; beyond the f32 range gives ±inf (a plain cast
// would be undefined there).
float to_f32(double d);

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(uint64_t u) : data_(u) {}
  // Non-negative values are stored as unsigned.
  Value(int64_t i) {
    if (i >= 0) {
      data_ = static_cast<uint64_t>(i);
    } else {
      data_ = i;
    }
  }
  Value(int i) : Value(static_cast<int64_t>(i)) {}
  Value(unsigned u) : Value(static_cast<uint64_t>(u)) {}
  Value(double d) : data_(d) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o) : data_(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_u64() const { return kind() == Kind::UInt; }
  bool is_i64() const { return kind() == Kind::Int; }
  bool is_f64() const { return kind() == Kind::Float; }
  bool is_number() const { return is_u64() || is_i64() || is_f64(); }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Sequence; }
  bool is_object() const { return kind() == Kind::Map; }

  // Raw accessors; the value must be of that kind.
  bool as_bool() const { return std::get<bool>(data_); }
  uint64_t as_u64() const { return std::get<uint64_t>(data_); }
  int64_t as_i64() const { return std::get<int64_t>(data_); }
  double as_f64() const { return std::get<double>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // Any number as the nearest f64; 0 for anything else.
  double as_double() const;
  // Any number straight to the nearest f32 (integers are not rounded to f64 first);
  // 0 for anything else.
  float as_f32() const;

  // The member `key` of an object, or null when absent or not an object.
  const Value* find(std::string_view key) const;

  friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

 private:
  // Alternative order matches Kind.
  std::variant<std::monostate, bool, uint64_t, int64_t, double, std::string, Array, Object> data_;
};

}  // namespace vesko::json
