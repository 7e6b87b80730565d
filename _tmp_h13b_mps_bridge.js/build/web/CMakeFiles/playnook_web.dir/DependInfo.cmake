
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/h13b/_tmp_h13b_mps_bridge.js/build/web/embedded/api_core_js.cpp" "web/CMakeFiles/playnook_web.dir/embedded/api_core_js.cpp.o" "gcc" "web/CMakeFiles/playnook_web.dir/embedded/api_core_js.cpp.o.d"
  "/work/wt/h13b/_tmp_h13b_mps_bridge.js/build/web/embedded/api_shell_js.cpp" "web/CMakeFiles/playnook_web.dir/embedded/api_shell_js.cpp.o" "gcc" "web/CMakeFiles/playnook_web.dir/embedded/api_shell_js.cpp.o.d"
  "/work/wt/h13b/_tmp_h13b_mps_bridge.js/build/web/embedded/bridge_js.cpp" "web/CMakeFiles/playnook_web.dir/embedded/bridge_js.cpp.o" "gcc" "web/CMakeFiles/playnook_web.dir/embedded/bridge_js.cpp.o.d"
  "/work/wt/h13b/_tmp_h13b_mps_bridge.js/build/web/embedded/host_core_js.cpp" "web/CMakeFiles/playnook_web.dir/embedded/host_core_js.cpp.o" "gcc" "web/CMakeFiles/playnook_web.dir/embedded/host_core_js.cpp.o.d"
  "/work/wt/h13b/_tmp_h13b_mps_bridge.js/build/web/embedded/host_init_js.cpp" "web/CMakeFiles/playnook_web.dir/embedded/host_init_js.cpp.o" "gcc" "web/CMakeFiles/playnook_web.dir/embedded/host_init_js.cpp.o.d"
  "/work/wt/h13b/_tmp_h13b_mps_bridge.js/build/web/embedded/host_metadata_js.cpp" "web/CMakeFiles/playnook_web.dir/embedded/host_metadata_js.cpp.o" "gcc" "web/CMakeFiles/playnook_web.dir/embedded/host_metadata_js.cpp.o.d"
  "/work/wt/h13b/_tmp_h13b_mps_bridge.js/build/web/embedded/host_transport_js.cpp" "web/CMakeFiles/playnook_web.dir/embedded/host_transport_js.cpp.o" "gcc" "web/CMakeFiles/playnook_web.dir/embedded/host_transport_js.cpp.o.d"
  "/work/wt/h13b/_tmp_h13b_mps_bridge.js/build/web/embedded/plugin_drag_region_js.cpp" "web/CMakeFiles/playnook_web.dir/embedded/plugin_drag_region_js.cpp.o" "gcc" "web/CMakeFiles/playnook_web.dir/embedded/plugin_drag_region_js.cpp.o.d"
  "/work/wt/h13b/_tmp_h13b_mps_bridge.js/build/web/embedded/plugin_event_js.cpp" "web/CMakeFiles/playnook_web.dir/embedded/plugin_event_js.cpp.o" "gcc" "web/CMakeFiles/playnook_web.dir/embedded/plugin_event_js.cpp.o.d"
  "/work/wt/h13b/_tmp_h13b_mps_bridge.js/build/web/embedded/plugin_path_js.cpp" "web/CMakeFiles/playnook_web.dir/embedded/plugin_path_js.cpp.o" "gcc" "web/CMakeFiles/playnook_web.dir/embedded/plugin_path_js.cpp.o.d"
  "/work/wt/h13b/_tmp_h13b_mps_bridge.js/build/web/embedded/plugin_print_js.cpp" "web/CMakeFiles/playnook_web.dir/embedded/plugin_print_js.cpp.o" "gcc" "web/CMakeFiles/playnook_web.dir/embedded/plugin_print_js.cpp.o.d"
  "/work/wt/h13b/_tmp_h13b_mps_bridge.js/build/web/embedded/plugin_shell_links_js.cpp" "web/CMakeFiles/playnook_web.dir/embedded/plugin_shell_links_js.cpp.o" "gcc" "web/CMakeFiles/playnook_web.dir/embedded/plugin_shell_links_js.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
