# The floors of the source tree. Each folder of src is built on its own and lets its
# users include only its own headers ("NAME/..."): they are found through a folder of
# the build that holds a link to src/NAME alone, so an include of a floor that is not
# linked, such as one above, does not build.

# The folder through which the headers of src/NAME are included, in `out`.
function(vesko_headers name out)
  set(headers "${CMAKE_BINARY_DIR}/floors/${name}")
  file(MAKE_DIRECTORY "${headers}")
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${name}" "${headers}/${name}" SYMBOLIC)
  set(${out} "${headers}" PARENT_SCOPE)
endfunction()

# src/NAME as the static library vesko_NAME, linking the floors below it (LINKS).
#   vesko_floor(NAME [SOURCES extra.cpp ...] [EXCLUDE file.cpp ...] [LINKS vesko_lower ...])
function(vesko_floor name)
  cmake_parse_arguments(F "" "" "SOURCES;EXCLUDE;LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${name}/*.cpp")
  foreach(excluded ${F_EXCLUDE})
    list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/src/${name}/${excluded}")
  endforeach()
  add_library(vesko_${name} STATIC ${sources} ${F_SOURCES})
  vesko_headers(${name} headers)
  target_include_directories(vesko_${name} PUBLIC "${headers}")
  target_link_libraries(vesko_${name} PUBLIC ${F_LINKS})
  # libvesko and the frei0r plugin are shared objects made of them.
  set_target_properties(vesko_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
