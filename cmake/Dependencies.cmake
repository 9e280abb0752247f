# Everything here comes from Debian packages installed by scripts/setup, except
# the libraries built from source crates (Luau, Dear ImGui) further down.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(GLFW3 REQUIRED IMPORTED_TARGET glfw3)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
find_package(glm REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(XRANDR REQUIRED IMPORTED_TARGET xrandr)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-xlib)
find_package(LibArchive REQUIRED)

find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(zorv_stb INTERFACE)
target_include_directories(zorv_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

# Dear ImGui and its back ends are fetched from their source crate by
# scripts/setup and compiled here; see cmake/ImGui.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/ImGui.cmake)

# Luau (VM + compiler) is fetched from its source crate by scripts/setup and
# compiled here; see cmake/Luau.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/Luau.cmake)

if(ZORV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(ZORV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
