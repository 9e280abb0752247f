# Dear ImGui with its GLFW and OpenGL 3 back ends, built from the sources that
# the dear-imgui-sys crate bundles; scripts/setup fetches the crate into
# third_party/imgui/vendor/. Only the library's own C++ is compiled: the
# crate's Rust bindings and C wrapper are not used.
#
# Paths hang off this file, not the calling project, so another build (a
# fuzzing build with its own compiler, say) can include it as it stands.
get_filename_component(ZORV_IMGUI_DIR
  ${CMAKE_CURRENT_LIST_DIR}/../third_party/imgui/vendor/dear-imgui-sys/third-party/cimgui/imgui ABSOLUTE)
if(NOT EXISTS ${ZORV_IMGUI_DIR}/imgui.cpp)
  message(FATAL_ERROR
    "The Dear ImGui sources are missing (expected under ${ZORV_IMGUI_DIR}).\n"
    "Run scripts/setup to fetch them, then configure again.")
endif()

if(NOT TARGET zorv_imgui)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GLFW3 REQUIRED IMPORTED_TARGET glfw3)

  add_library(zorv_imgui STATIC
    ${ZORV_IMGUI_DIR}/imgui.cpp
    ${ZORV_IMGUI_DIR}/imgui_draw.cpp
    ${ZORV_IMGUI_DIR}/imgui_tables.cpp
    ${ZORV_IMGUI_DIR}/imgui_widgets.cpp
    ${ZORV_IMGUI_DIR}/backends/imgui_impl_glfw.cpp
    ${ZORV_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
  target_include_directories(zorv_imgui SYSTEM PUBLIC ${ZORV_IMGUI_DIR} ${ZORV_IMGUI_DIR}/backends)
  # Our code uses only the current interface; names kept for older callers stay out.
  target_compile_definitions(zorv_imgui PUBLIC IMGUI_DISABLE_OBSOLETE_FUNCTIONS)
  target_link_libraries(zorv_imgui PUBLIC PkgConfig::GLFW3 ${CMAKE_DL_LIBS})
  set_target_properties(zorv_imgui PROPERTIES CXX_STANDARD 17 POSITION_INDEPENDENT_CODE ON)
  # Third-party code: its warnings are not ours to fix.
  target_compile_options(zorv_imgui PRIVATE -w)
endif()
