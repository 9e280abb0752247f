# The layers, bottom up: a folder may include, and its library link, only the
# layers below it. graphics and audio stand side by side and use neither the
# other. Each folder under src/ is one layer and one library, zorv_<folder>.
#
# Included by the build, which checks the libraries' links when it is
# configured, and run as a script (cmake -DZORV_SOURCE_DIR=... -P
# Layers.cmake) by the test that checks the includes of src/ and tests/.

# Run as a script, it sets the policies a build would (IN_LIST and the like).
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
endif()

set(ZORV_LAYER_LEVELS
  platform=0
  world=1
  graphics=2
  audio=2
  script=3
  web=4
  localisation=5
  session=6
  ui=7
  app=8)

# The level of a folder under src/ or tests/ ("world"), or
# "" for folders that are no layer (test support, fuzz targets).
function(zorv_layer_level folder out)
  set(level "")
  foreach(entry IN LISTS ZORV_LAYER_LEVELS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 value)
    if(folder STREQUAL name)
      set(level ${value})
    endif()
  endforeach()
  set(${out} "${level}" PARENT_SCOPE)
endfunction()

# Whether code in folder `from` may use folder `to`.
function(zorv_layer_allows from to out)
  zorv_layer_level("${from}" fromLevel)
  zorv_layer_level("${to}" toLevel)
  set(allowed TRUE)
  if(NOT fromLevel STREQUAL "" AND NOT toLevel STREQUAL "" AND NOT from STREQUAL to)
    if(NOT toLevel LESS fromLevel)
      set(allowed FALSE)
    endif()
  endif()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# The folder a path under src/ or tests/ belongs to: its first component; ""
# for a file at the top.
function(zorv_layer_folder path out)
  if(path MATCHES "^([a-z_]+)/")
    set(folder ${CMAKE_MATCH_1})
  else()
    set(folder "")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# Fails the configure when a layer's library links one that is not below it.
function(zorv_check_layer_links)
  foreach(entry IN LISTS ZORV_LAYER_LEVELS)
    string(REGEX REPLACE "=.*" "" from "${entry}")
    set(library zorv_${from})
    get_target_property(links ${library} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link MATCHES "^zorv_([a-z]+)$")
        set(to ${CMAKE_MATCH_1})
        zorv_layer_allows(${from} ${to} allowed)
        if(NOT allowed)
          message(FATAL_ERROR "${library} links ${link}, which is not a layer below it (see ARCHITECTURE.md)")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# Lists every #include "folder/..." in src/ and tests/ that points at a layer
# not below the including file's own, and fails when there is one.
function(zorv_check_layer_includes sourceDir)
  set(wrong "")
  foreach(top src tests)
    file(GLOB_RECURSE files "${sourceDir}/${top}/*.cpp" "${sourceDir}/${top}/*.h")
    foreach(file IN LISTS files)
      file(RELATIVE_PATH path "${sourceDir}/${top}" "${file}")
      zorv_layer_folder("${path}" from)
      if(from STREQUAL "")
        continue()
      endif()
      file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
        zorv_layer_folder("${included}" to)
        zorv_layer_allows("${from}" "${to}" allowed)
        if(NOT allowed)
          string(APPEND wrong "  ${top}/${path} includes ${included}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(NOT wrong STREQUAL "")
    message(FATAL_ERROR "Includes that point up a layer (see ARCHITECTURE.md):\n${wrong}")
  endif()
endfunction()

# Fails when files of src/ include each other, directly or through others,
# a file's .h and .cpp counting as one. The script runtime's object model is
# left out: its kinds, references and runtime core are one piece by design,
# and the layer rules keep any circle through it inside its own folder.
function(zorv_check_include_circles sourceDir)
  file(GLOB_RECURSE files RELATIVE "${sourceDir}/src" "${sourceDir}/src/*.cpp" "${sourceDir}/src/*.h")
  list(FILTER files EXCLUDE REGEX "^script/")
  set(modules "")
  foreach(path IN LISTS files)
    string(REGEX REPLACE "\\.(cpp|h)$" "" module "${path}")
    list(APPEND modules "${module}")
  endforeach()
  list(REMOVE_DUPLICATES modules)
  foreach(path IN LISTS files)
    string(REGEX REPLACE "\\.(cpp|h)$" "" module "${path}")
    string(MAKE_C_IDENTIFIER "${module}" key)
    file(STRINGS "${sourceDir}/src/${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\\.(h|cpp)\".*" "\\1" included "${line}")
      if(NOT included STREQUAL module AND included IN_LIST modules)
        list(APPEND uses_${key} "${included}")
      endif()
    endforeach()
  endforeach()
  # Takes away, pass by pass, the modules that use only modules already taken
  # away; what is left is on a circle or leads into one.
  set(remaining ${modules})
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    set(next "")
    foreach(module IN LISTS remaining)
      string(MAKE_C_IDENTIFIER "${module}" key)
      set(blocked FALSE)
      foreach(used IN LISTS uses_${key})
        if(used IN_LIST remaining)
          set(blocked TRUE)
          break()
        endif()
      endforeach()
      if(blocked)
        list(APPEND next "${module}")
      else()
        set(changed TRUE)
      endif()
    endforeach()
    set(remaining ${next})
  endwhile()
  # Then those that no module left uses: what stays is on a circle or
  # between two.
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    set(usedByRemaining "")
    foreach(module IN LISTS remaining)
      string(MAKE_C_IDENTIFIER "${module}" key)
      list(APPEND usedByRemaining ${uses_${key}})
    endforeach()
    set(next "")
    foreach(module IN LISTS remaining)
      if(module IN_LIST usedByRemaining)
        list(APPEND next "${module}")
      else()
        set(changed TRUE)
      endif()
    endforeach()
    set(remaining ${next})
  endwhile()
  if(NOT "${remaining}" STREQUAL "")
    list(JOIN remaining "\n  " listed)
    message(FATAL_ERROR "Files on a circle of includes, or between two (see ARCHITECTURE.md):\n  ${listed}\n")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(ZORV_CHECK STREQUAL "circles")
    zorv_check_include_circles("${ZORV_SOURCE_DIR}")
  else()
    zorv_check_layer_includes("${ZORV_SOURCE_DIR}")
  endif()
endif()
