/*
 * The last pass reuses the grade's function with the neutral record, writing into the Output image
 * instead of Next.
 */
#include "effects/output.h"

#include "effects/grade.h"

namespace vesko::output {
namespace {

constexpr PassRow kPasses[] = {
    function_pass("output", grade::kFunction, record_of<grade::neutral_color_params>())
        .into(ImageRole::Output)};

}  // namespace

const Effect kEffect = [] {
  Effect e;
  e.name = "output";
  e.passes = kPasses;
  return e;
}();

}  // namespace vesko::output
