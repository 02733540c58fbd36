# Turns text files into a generated C++ source that holds each file's bytes verbatim,
# so the program never reads them at run time.
#   embed_text(OUT_CPP NAMESPACE ns FILES a.wgsl b.json)
# Each file becomes `extern const std::string_view <stem>_<ext>` in namespace ns
# (dots and dashes become underscores).
function(embed_text out_cpp)
  cmake_parse_arguments(E "" "NAMESPACE;HEADER" "FILES" ${ARGN})
  set(body "// Generated from the files named below; edit those instead.\n#include <string_view>\n#include \"${E_HEADER}\"\nnamespace ${E_NAMESPACE} {\n")
  foreach(f ${E_FILES})
    get_filename_component(name "${f}" NAME)
    string(MAKE_C_IDENTIFIER "${name}" id)
    file(READ "${f}" hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR n "${hexlen} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chars "${hex}")
    string(APPEND body "// ${name}\nstatic const char ${id}_bytes[] = {${chars} 0};\nconst std::string_view ${id}{${id}_bytes, ${n}};\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${f}")
  endforeach()
  string(APPEND body "}  // namespace ${E_NAMESPACE}\n")
  file(GENERATE OUTPUT "${out_cpp}" CONTENT "${body}")
endfunction()
