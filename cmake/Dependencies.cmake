# Everything here comes from Debian packages installed by scripts/setup.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(GLFW3 REQUIRED IMPORTED_TARGET glfw3)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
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

# Debian ships Dear ImGui's platform back ends as sources only; build the two
# we use (GLFW input, OpenGL 3 drawing) against the packaged library.
find_path(IMGUI_BACKEND_DIR imgui_impl_glfw.cpp
  PATHS /usr/share/doc/libimgui-dev/examples/backends NO_DEFAULT_PATH REQUIRED)
add_library(zorv_imgui_backends STATIC
  ${IMGUI_BACKEND_DIR}/imgui_impl_glfw.cpp
  ${IMGUI_BACKEND_DIR}/imgui_impl_opengl3.cpp)
target_include_directories(zorv_imgui_backends SYSTEM PUBLIC
  ${IMGUI_INCLUDE_DIRS} ${IMGUI_INCLUDE_DIRS}/backends /usr/include/imgui /usr/include/imgui/backends)
target_link_libraries(zorv_imgui_backends PUBLIC PkgConfig::IMGUI PkgConfig::GLFW3 ${CMAKE_DL_LIBS})

# Luau (VM + compiler) is fetched from its source crate by scripts/setup and
# compiled here; see cmake/Luau.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/Luau.cmake OPTIONAL)

if(ZORV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(ZORV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
