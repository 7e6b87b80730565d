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

# https for any host; http only for a loopback host (development and tests).
if(NOT PLAYNOOK_SITE_URL MATCHES "^(https://[^/?#]+|http://(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])(:[0-9]+)?)/arcade$")
  message(FATAL_ERROR
    "PLAYNOOK_SITE_URL must be https://HOST/arcade, or http://LOOPBACK[:PORT]/arcade; got '${PLAYNOOK_SITE_URL}'")
endif()
if(NOT IS_ABSOLUTE "${PLAYNOOK_OPENER}")
  message(FATAL_ERROR "PLAYNOOK_OPENER must be an absolute path; got '${PLAYNOOK_OPENER}'")
endif()
