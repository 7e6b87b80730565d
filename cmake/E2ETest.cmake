# Tests that start the client or the stand-in site. The site's port is compiled into the client,
# so two such suites on one network would fight over it: each runs in a network namespace of its
# own (tests/netns/in_own_network.sh, loopback up), and CTest runs them side by side. Where no
# namespace can be made (not root, no unshare or ip), they hold the resource lock
# playnook_site_port instead and run one at a time.
#
#   playnook_add_site_test(NAME name COMMAND command... [WORKING_DIRECTORY dir] [LABELS label...])
include_guard(GLOBAL)

set(PLAYNOOK_IN_OWN_NETWORK ${PROJECT_SOURCE_DIR}/tests/netns/in_own_network.sh)
# Tried on every configure: whether it works depends on who configures, not on the cache.
execute_process(COMMAND sh ${PLAYNOOK_IN_OWN_NETWORK} true
  RESULT_VARIABLE _playnook_own_network_status OUTPUT_QUIET ERROR_VARIABLE _playnook_own_network_error)
if(_playnook_own_network_status EQUAL 0)
  set(PLAYNOOK_OWN_NETWORK ON)
  message(STATUS "Suites that start the client or the site: each in a network namespace of its own, side by side")
else()
  set(PLAYNOOK_OWN_NETWORK OFF)
  string(STRIP "${_playnook_own_network_error}" _playnook_own_network_error)
  message(STATUS "Suites that start the client or the site: no network namespace can be made here "
                 "(${_playnook_own_network_error}); they hold the lock playnook_site_port and run one at a time")
endif()

function(playnook_add_site_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;WORKING_DIRECTORY" "COMMAND;LABELS")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(PLAYNOOK_OWN_NETWORK)
    add_test(NAME ${arg_NAME} COMMAND sh ${PLAYNOOK_IN_OWN_NETWORK} ${arg_COMMAND}
      WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  else()
    add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
    set_tests_properties(${arg_NAME} PROPERTIES RESOURCE_LOCK playnook_site_port)
  endif()
  if(arg_LABELS)
    set_tests_properties(${arg_NAME} PROPERTIES LABELS "${arg_LABELS}")
  endif()
endfunction()
