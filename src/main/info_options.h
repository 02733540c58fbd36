#pragma once
#include <optional>
#include <string_view>

namespace vesko {

// The usage line, also printed when the argument is missing.
inline constexpr std::string_view kUsage = "Usage: vesko-gpu <init-json|init-json-file>";

// `--settings`, `--help` and `--version` are read as options, not as init file paths
// (an init file of such a name is given as ./--settings). For one of them: prints its
// text to standard output and gives the exit status; otherwise nothing.
std::optional<int> run_info_option(std::string_view argument);

}  // namespace vesko
