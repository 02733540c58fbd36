# Turns text files into a generated C++ source that holds each file's bytes verbatim,
# so the program never reads them at run time, and the header that declares them.
#   embed_text(OUT_CPP NAMESPACE ns HEADER dir/name.h FILES a.wgsl b.json)
# Each file becomes `extern const std::string_view <stem>_<ext>` in namespace ns
# (dots and dashes become underscores). The header is written beside OUT_CPP under
# the path HEADER, so it always lists exactly the files given.
function(embed_text out_cpp)
  cmake_parse_arguments(E "" "NAMESPACE;HEADER" "FILES" ${ARGN})
  get_filename_component(out_dir "${out_cpp}" DIRECTORY)
  set(note "// Generated from the files named below; edit those instead.\n")
  set(header "#pragma once\n${note}#include <string_view>\n\nnamespace ${E_NAMESPACE} {\n")
  set(body "${note}#include <string_view>\n#include \"${E_HEADER}\"\nnamespace ${E_NAMESPACE} {\n")
  foreach(f ${E_FILES})
    get_filename_component(name "${f}" NAME)
    string(MAKE_C_IDENTIFIER "${name}" id)
    file(READ "${f}" hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR n "${hexlen} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chars "${hex}")
    string(APPEND header "extern const std::string_view ${id};  // ${name}\n")
    string(APPEND body "// ${name}\nstatic const char ${id}_bytes[] = {${chars} 0};\nconst std::string_view ${id}{${id}_bytes, ${n}};\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${f}")
  endforeach()
  string(APPEND header "}  // namespace ${E_NAMESPACE}\n")
  string(APPEND body "}  // namespace ${E_NAMESPACE}\n")
  file(GENERATE OUTPUT "${out_dir}/${E_HEADER}" CONTENT "${header}")
  file(GENERATE OUTPUT "${out_cpp}" CONTENT "${body}")
endfunction()
