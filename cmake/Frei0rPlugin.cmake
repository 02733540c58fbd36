# The frei0r filter plugin vesko.so over libvesko, with frei0r.h from the system
# (Debian: frei0r-plugins-dev). In the build tree it sits in lib/frei0r-1 with the looks
# and the LUT importer linked in where an install puts them, so a host given
# FREI0R_PATH=build/lib/frei0r-1 finds everything as it would in a prefix.
find_path(FREI0R_INCLUDE_DIR frei0r.h)
if(NOT FREI0R_INCLUDE_DIR)
  message(WARNING "frei0r.h not found (Debian: frei0r-plugins-dev): the frei0r plugin is not built")
  return()
endif()

file(GLOB FREI0R_SOURCES CONFIGURE_DEPENDS src/frei0r/*.cpp)
add_library(vesko-frei0r MODULE ${FREI0R_SOURCES})
vesko_headers(frei0r frei0r_headers)
target_include_directories(vesko-frei0r PRIVATE "${frei0r_headers}" "${FREI0R_INCLUDE_DIR}")
target_link_libraries(vesko-frei0r PRIVATE vesko vesko_json ${CMAKE_DL_LIBS})
target_link_options(vesko-frei0r PRIVATE "-Wl,--version-script=${CMAKE_SOURCE_DIR}/src/frei0r/exports.map")
set_target_properties(vesko-frei0r PROPERTIES OUTPUT_NAME vesko PREFIX ""
                      LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib/frei0r-1"
                      LINK_DEPENDS "${CMAKE_SOURCE_DIR}/src/frei0r/exports.map"
                      BUILD_RPATH "$ORIGIN/.." INSTALL_RPATH "$ORIGIN/..")
install(TARGETS vesko-frei0r LIBRARY DESTINATION lib/frei0r-1)

file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/share/vesko-gpu" "${CMAKE_BINARY_DIR}/lib/vesko-gpu/python")
file(CREATE_LINK "${CMAKE_SOURCE_DIR}/looks" "${CMAKE_BINARY_DIR}/share/vesko-gpu/looks" SYMBOLIC)
file(CREATE_LINK "${CMAKE_SOURCE_DIR}/tools/vesko_lut.py" "${CMAKE_BINARY_DIR}/lib/vesko-gpu/python/vesko_lut.py"
     SYMBOLIC)

# The effect's panel in Kdenlive, which reads effect descriptions from kdenlive/effects in
# each of the user's data folders (~/.local/share, the folders of XDG_DATA_DIRS). Its
# category entry is a snippet for one's own category list (Kdenlive reads only the first
# list it finds, so one installed here would hide the others).
install(FILES src/frei0r/kdenlive/frei0r_vesko.xml DESTINATION share/kdenlive/effects)
install(FILES src/frei0r/kdenlive/kdenlive-category.rc DESTINATION share/doc/vesko-gpu)
