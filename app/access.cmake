# The access table and permission catalog, resolved from the catalog's capabilities when the
# program is built. The site origin enters the one grant the site's own pages receive.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(PLAYNOOK_ACCESS_CATALOG ${PROJECT_SOURCE_DIR}/tools/access/catalog.json)
set(PLAYNOOK_ACCESS_GENERATOR ${PROJECT_SOURCE_DIR}/tools/gen_access_table.py)
set(PLAYNOOK_ACCESS_TABLE_SOURCE ${PLAYNOOK_GENERATED_DIR}/access_table_data.cpp)
add_custom_command(
  OUTPUT ${PLAYNOOK_ACCESS_TABLE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PLAYNOOK_GENERATED_DIR}
  COMMAND Python3::Interpreter ${PLAYNOOK_ACCESS_GENERATOR} --catalog ${PLAYNOOK_ACCESS_CATALOG}
          --site-url ${PLAYNOOK_SITE_URL} --output ${PLAYNOOK_ACCESS_TABLE_SOURCE}
  DEPENDS ${PLAYNOOK_ACCESS_GENERATOR} ${PLAYNOOK_ACCESS_CATALOG}
  COMMENT "Resolving the access table"
  VERBATIM)
target_sources(playnook_app PRIVATE ${PLAYNOOK_ACCESS_TABLE_SOURCE})
