# Compile-time settings. The program reads nothing at run time: these become constants.
set(PLAYNOOK_SITE_URL "https://playnook.example/arcade" CACHE STRING
    "Address of the site's /arcade page (https, or http for a loopback host)")
if(APPLE)
  set(_playnook_default_opener "/usr/bin/open")
else()
  set(_playnook_default_opener "/usr/bin/xdg-open")
endif()
set(PLAYNOOK_OPENER "${_playnook_default_opener}" CACHE FILEPATH
    "Program that opens an external address in the user's default application")
option(PLAYNOOK_WERROR "Treat compiler warnings as errors" OFF)
option(PLAYNOOK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# The main-thread checks (runtime/base/main_thread.h): fatal in Debug, sanitizer and test builds,
# compiled out of Release builds. AUTO: off for Release and MinSizeRel unless sanitized.
set(PLAYNOOK_THREAD_CHECKS AUTO CACHE STRING "Stop on a main-thread-only call from another thread: ON, OFF or AUTO")
if(PLAYNOOK_THREAD_CHECKS STREQUAL "AUTO")
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$" AND NOT PLAYNOOK_SANITIZE)
    set(_playnook_thread_checks 0)
  else()
    set(_playnook_thread_checks 1)
  endif()
elseif(PLAYNOOK_THREAD_CHECKS)
  set(_playnook_thread_checks 1)
else()
  set(_playnook_thread_checks 0)
endif()
add_compile_definitions(PLAYNOOK_THREAD_CHECKS=${_playnook_thread_checks})

# https for any host; http only for a loopback host (development and tests).
if(NOT PLAYNOOK_SITE_URL MATCHES "^(https://[^/?#]+|http://(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])(:[0-9]+)?)/arcade$")
  message(FATAL_ERROR
    "PLAYNOOK_SITE_URL must be https://HOST/arcade, or http://LOOPBACK[:PORT]/arcade; got '${PLAYNOOK_SITE_URL}'")
endif()
if(NOT IS_ABSOLUTE "${PLAYNOOK_OPENER}")
  message(FATAL_ERROR "PLAYNOOK_OPENER must be an absolute path; got '${PLAYNOOK_OPENER}'")
endif()
