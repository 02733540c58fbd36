// The frei0r filter "vesko": the film look on the GPU inside any frei0r host (ffmpeg's
// frei0r filter, MLT's frei0r.vesko). The entry points only translate to Instance.
// The header declares the entry points without C linkage of its own.
extern "C" {
#include <frei0r.h>
}

#include "frei0r/host.h"
#include "frei0r/instance.h"
#include "frei0r/parameters.h"

using vesko::frei0r::host_at;
using vesko::frei0r::Instance;
using vesko::frei0r::parameters;
using vesko::frei0r::ParamKind;

namespace {

Instance* instance_of(f0r_instance_t instance) { return static_cast<Instance*>(instance); }

bool valid_index(int index) { return index >= 0 && static_cast<size_t>(index) < parameters().size(); }

}  // namespace

extern "C" {

int f0r_init() { return 1; }

void f0r_deinit() {}

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
  info->name = "vesko";
  info->author = "vesko-gpu";
  info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
  info->color_model = F0R_COLOR_MODEL_RGBA8888;
  info->frei0r_version = FREI0R_MAJOR_VERSION;
  info->major_version = 0;
  info->minor_version = 1;
  info->num_params = static_cast<int>(parameters().size());
  info->explanation = "Photographic film look (grade, halation, bloom, grain, shake) on the GPU";
}

void f0r_get_param_info(f0r_param_info_t* info, int index) {
  if (!valid_index(index)) return;
  const auto& p = parameters()[index];
  info->name = p.name.c_str();
  info->explanation = p.explanation.c_str();
  switch (p.kind) {
    case ParamKind::Number: info->type = F0R_PARAM_DOUBLE; break;
    case ParamKind::Switch: info->type = F0R_PARAM_BOOL; break;
    case ParamKind::Text: info->type = F0R_PARAM_STRING; break;
  }
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
  try {
    return new Instance(width, height);
  } catch (...) {
    return nullptr;
  }
}

void f0r_destruct(f0r_instance_t instance) { delete instance_of(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
  if (!instance || !param || !valid_index(index)) return;
  try {
    if (parameters()[index].kind == ParamKind::Text) {
      instance_of(instance)->set_text(index, *static_cast<f0r_param_string*>(param));
    } else {
      instance_of(instance)->set_number(index, *static_cast<f0r_param_double*>(param));
    }
  } catch (...) {
    // Out of memory: the value stays as it was.
  }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
  if (!instance || !param || !valid_index(index)) return;
  if (parameters()[index].kind == ParamKind::Text) {
    // Valid until the value is next set, as frei0r allows.
    *static_cast<f0r_param_string*>(param) = const_cast<char*>(instance_of(instance)->text(index));
  } else {
    *static_cast<f0r_param_double*>(param) = instance_of(instance)->number(index);
  }
}

void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe) {
  if (!instance) return;
  try {
    // Which host calls: the code this call returns to.
    instance_of(instance)->update(host_at(__builtin_return_address(0)), time, inframe, outframe);
  } catch (...) {
    // Nothing may escape into the host.
  }
}

}  // extern "C"
