# Luau's VM and compiler, built from the luau0-src crate that scripts/setup
# fetches into third_party/luau/vendor/. Only what the client runs is built:
# the VM with its standard libraries, and the compiler with the parser and
# bytecode writer it needs. No native code generation, no type checker.
#
# Luau raises its errors as C++ exceptions here (LUA_USE_LONGJMP stays off),
# so unwinding through our native functions runs their destructors.
set(ZORV_LUAU_DIR ${PROJECT_SOURCE_DIR}/third_party/luau/vendor/luau0-src/luau)
if(NOT EXISTS ${ZORV_LUAU_DIR}/VM/src/lapi.cpp)
  message(FATAL_ERROR
    "The Luau sources are missing (expected under ${ZORV_LUAU_DIR}).\n"
    "Run scripts/setup to fetch them, then configure again.")
endif()

set(ZORV_LUAU_PARTS VM Compiler Bytecode Ast Common)
set(ZORV_LUAU_SOURCES)
set(ZORV_LUAU_INCLUDES)
foreach(part ${ZORV_LUAU_PARTS})
  file(GLOB part_sources CONFIGURE_DEPENDS ${ZORV_LUAU_DIR}/${part}/src/*.cpp)
  list(APPEND ZORV_LUAU_SOURCES ${part_sources})
  list(APPEND ZORV_LUAU_INCLUDES ${ZORV_LUAU_DIR}/${part}/include)
endforeach()

add_library(zorv_luau STATIC ${ZORV_LUAU_SOURCES})
# The VM's own sources include each other by bare name.
target_include_directories(zorv_luau PRIVATE ${ZORV_LUAU_DIR}/VM/src)
target_include_directories(zorv_luau SYSTEM PUBLIC ${ZORV_LUAU_INCLUDES})
set_target_properties(zorv_luau PROPERTIES CXX_STANDARD 17 POSITION_INDEPENDENT_CODE ON)
# Third-party code: its warnings are not ours to fix.
target_compile_options(zorv_luau PRIVATE -w)
