// The C interface of include/vesko.h over FrameFilter. Every failure, an exception
// included, becomes an error text; nothing leaves through the C boundary.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "base/utf8.h"
#include "effects/settings.h"
#include "library/frame_filter.h"
#include "vesko.h"

// The opaque handle of the C interface; it owns the filter, which goes with it in vesko_destroy.
struct vesko_renderer {
  std::unique_ptr<vesko::FrameFilter> filter;
};

namespace {

// Hands `text` to the caller as a string of its own, when it asked for one.
void set_error(char** error, const std::string& text) {
  // A null `error` means the caller wants no text, so nothing is allocated.
  if (!error) return;
  *error = static_cast<char*>(std::malloc(text.size() + 1));
  // The copy includes the terminating null; if malloc fails, *error stays null. The caller
  // releases the text with vesko_free_string.
  if (*error) std::memcpy(*error, text.c_str(), text.size() + 1);
}

// Runs `body`, turning whatever it throws into an error text.
template <typename Body>
bool guarded(char** error, Body body) {
  // bad_alloc is caught before std::exception, from which it derives, so it gets its own text.
  try {
    body();
    return true;
  } catch (const std::bad_alloc&) {
    set_error(error, "Out of memory");
  } catch (const std::exception& e) {
    set_error(error, e.what());
  }
  return false;
}

// vesko_update and vesko_update_params: `text` (a `document` JSON, checked for UTF-8
// first) handed to one of the filter's changes.
template <typename Change>
int change(vesko_renderer* renderer, const char* text, size_t length, char** error, const char* function,
           const char* document, Change apply) {
  // Cleared first, so after a success *error is null.
  if (error) *error = nullptr;
  if (!renderer) {
    set_error(error, std::string(function) + ": the renderer must not be NULL");
    return -1;
  }
  bool changed = false;
  const bool done = guarded(error, [&] {
    // A null text reads as empty whatever `length` says, so the check and the parse see zero
    // bytes.
    const std::string_view view(text ? text : "", text ? length : 0);
    if (!vesko::is_valid_utf8(view)) {
      set_error(error,
                std::string("Failed to parse ") + document + " JSON: stream did not contain valid UTF-8");
      return;
    }
    // apply returns an optional error text; an empty optional means the change was taken.
    if (auto failure = apply(*renderer->filter, view)) {
      set_error(error, *failure);
      return;
    }
    changed = true;
  });
  // guarded is also true when the body returned early with an error set, so `changed` tells a
  // rejected input from a success.
  return done && changed ? 0 : -1;
}

}  // namespace

extern "C" {

vesko_renderer* vesko_create(const char* init_json, size_t length, char** error) {
  if (error) *error = nullptr;
  // Stays null on every failure path, which is what the caller then gets.
  vesko_renderer* made = nullptr;
  guarded(error, [&] {
    const std::string_view text(init_json ? init_json : "", init_json ? length : 0);
    if (!vesko::is_valid_utf8(text)) {
      set_error(error, "Failed to parse init JSON: stream did not contain valid UTF-8");
      return;
    }
    auto created = vesko::FrameFilter::create(text);
    if (auto* failure = std::get_if<std::string>(&created)) {
      set_error(error, *failure);
      return;
    }
    // The handle is made only once a filter exists, so a live handle always holds one.
    made = new vesko_renderer{std::get<std::unique_ptr<vesko::FrameFilter>>(std::move(created))};
  });
  return made;
}

int vesko_update(vesko_renderer* renderer, const char* init_json, size_t length, char** error) {
  return change(
      renderer, init_json, length, error, "vesko_update", "init",
      [](vesko::FrameFilter& filter, std::string_view text) { return filter.change_settings(text); });
}

int vesko_update_params(vesko_renderer* renderer, const char* params_json, size_t length, char** error) {
  return change(renderer, params_json, length, error, "vesko_update_params", "settings",
                [](vesko::FrameFilter& filter, std::string_view text) { return filter.change_params(text); });
}

int vesko_render(vesko_renderer* renderer, const uint8_t* input, uint8_t* output, uint32_t frame,
                 char** error) {
  if (error) *error = nullptr;
  // The pointers are checked here, outside guarded, because no exception is involved.
  if (!renderer || !input || !output) {
    set_error(error, "vesko_render: the renderer, input and output must not be NULL");
    return -1;
  }
  const bool done = guarded(error, [&] {
    // The writer copies whatever size the filter hands over, so `output` must have room for that
    // many bytes.
    renderer->filter->render(input, frame,
                             [&](const uint8_t* data, size_t size) { std::memcpy(output, data, size); });
  });
  return done ? 0 : -1;
}

// The size queries give 0 for a null handle instead of failing.
uint32_t vesko_width(const vesko_renderer* renderer) { return renderer ? renderer->filter->width() : 0; }
uint32_t vesko_height(const vesko_renderer* renderer) { return renderer ? renderer->filter->height() : 0; }
size_t vesko_frame_bytes(const vesko_renderer* renderer) {
  return renderer ? renderer->filter->frame_bytes() : 0;
}

// Deleting a null handle does nothing.
void vesko_destroy(vesko_renderer* renderer) { delete renderer; }

const char* vesko_settings_json(void) {
  // Built on the first call and kept for the life of the process, so the returned pointer stays
  // valid; C++ makes this first initialisation safe across threads.
  static const std::string table = vesko::settings_json();
  return table.c_str();
}

const char* vesko_version(void) { return VESKO_VERSION; }

// Releases texts from set_error, which came from malloc.
void vesko_free_string(char* text) { std::free(text); }

}  // extern "C"
