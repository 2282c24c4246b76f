# gs_json: nlohmann/json (Debian's nlohmann-json3-dev, header-only) for the
# programs that write or read JSON.  A cross build searches the target's
# root only, where Debian puts no copy; the host's headers are the same for
# every target, so both builds take them from the host through a folder that
# holds the nlohmann folder alone (never the whole of /usr/include, whose C
# library headers would shadow the target's).
find_path(GS_JSON_INCLUDE_DIR nlohmann/json.hpp NO_CMAKE_FIND_ROOT_PATH)
if(NOT GS_JSON_INCLUDE_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found (Debian: nlohmann-json3-dev)")
endif()
set(gs_json_dir ${PROJECT_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${gs_json_dir})
file(CREATE_LINK ${GS_JSON_INCLUDE_DIR}/nlohmann ${gs_json_dir}/nlohmann SYMBOLIC)
add_library(gs_json INTERFACE)
target_include_directories(gs_json SYSTEM INTERFACE ${gs_json_dir})
