# The lists that several builds and scripts read, each written once:
#   src/rooms.txt      the rooms of src/, lowest first, and what each stands on
#   fuzz/targets.txt   the libFuzzer targets and the room each one drives
# Included by cmake/gs.cmake, so the project and the fuzz build alike have
#   GS_ROOMS                 the rooms, lowest first
#   GS_ROOM_USES_<room>      the rooms that <room> may include
# and the fuzz targets below.
set(GS_ROOMS_FILE ${CMAKE_CURRENT_LIST_DIR}/../src/rooms.txt)
set(GS_FUZZ_TARGETS_FILE ${CMAKE_CURRENT_LIST_DIR}/../fuzz/targets.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GS_ROOMS_FILE})

set(GS_ROOMS "")
file(STRINGS ${GS_ROOMS_FILE} gs_room_lines REGEX "^[a-z0-9_]+:")
foreach(line ${gs_room_lines})
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(REGEX MATCH "^([a-z0-9_]+):(.*)$" line "${line}")
  set(room ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" uses)
  string(REGEX REPLACE "[ \t]+" ";" uses "${uses}")
  list(APPEND GS_ROOMS ${room})
  set(GS_ROOM_USES_${room} ${uses})
endforeach()
unset(gs_room_lines)
unset(line)
unset(room)
unset(uses)

# The fuzz targets (fuzz/targets.txt, "NAME ROOM SHARE" a line):
#   GS_FUZZ_TARGETS          their names
#   GS_FUZZ_ROOM_<name>      the room whose library the harness drives
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GS_FUZZ_TARGETS_FILE})
set(GS_FUZZ_TARGETS "")
file(STRINGS ${GS_FUZZ_TARGETS_FILE} gs_fuzz_lines REGEX "^[a-z0-9_]+[ \t]")
foreach(line ${gs_fuzz_lines})
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(REGEX MATCH "^([a-z0-9_]+)[ \t]+([a-z0-9_]+)" line "${line}")
  list(APPEND GS_FUZZ_TARGETS ${CMAKE_MATCH_1})
  set(GS_FUZZ_ROOM_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
unset(gs_fuzz_lines)
unset(line)

# gs_fuzz_suite_name(VAR NAME): the test suite name of fuzz target NAME's
# corpus replayed as a regression case: processor_state gives
# ProcessorStateCorpus.
function(gs_fuzz_suite_name var name)
  string(REPLACE "_" ";" words ${name})
  set(suite "")
  foreach(word ${words})
    string(SUBSTRING ${word} 0 1 first)
    string(SUBSTRING ${word} 1 -1 rest)
    string(TOUPPER ${first} first)
    string(APPEND suite ${first}${rest})
  endforeach()
  set(${var} ${suite}Corpus PARENT_SCOPE)
endfunction()
