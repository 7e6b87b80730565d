# Installation and packages. Every value comes from packaging/manifest.cmake; the generated files
# go to <build>/packaging/ on every platform, so the tests can check them anywhere.
#   Linux: `cmake --install` (bin/, desktop entry, hicolor icons, AppStream metainfo) and a
#          Debian package from `cpack -G DEB` whose dependencies dpkg-shlibdeps computes.
#   macOS: the `macos_bundle` target makes the signed application bundle, `macos_package` the bundle
#          and the disk image.
include(${PROJECT_SOURCE_DIR}/packaging/manifest.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PackageText.cmake)

if(NOT PROJECT_VERSION VERSION_EQUAL PLAYNOOK_VERSION)
  message(FATAL_ERROR "project version ${PROJECT_VERSION} differs from the packaging version "
                      "${PLAYNOOK_VERSION} (packaging/manifest.cmake)")
endif()

set(PLAYNOOK_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
get_filename_component(PLAYNOOK_MACOS_ICON_NAME ${PLAYNOOK_MACOS_ICON_FILE} NAME)
set(PLAYNOOK_DMG_FILE "Playnook-Arcade-${PLAYNOOK_VERSION}.dmg")
set(PLAYNOOK_DESKTOP_FILE ${PLAYNOOK_PACKAGING_OUT}/linux/${PLAYNOOK_IDENTIFIER}.desktop)
set(PLAYNOOK_METAINFO_FILE ${PLAYNOOK_PACKAGING_OUT}/linux/${PLAYNOOK_IDENTIFIER}.metainfo.xml)

# The AppStream description (one <p> per paragraph) and content rating, as XML lines; built as
# text, not as lists, because escaped text holds ";".
set(PLAYNOOK_METAINFO_DESCRIPTION "")
foreach(paragraph IN LISTS PLAYNOOK_LONG_DESCRIPTION)
  playnook_xml_escape("${paragraph}" paragraph)
  string(APPEND PLAYNOOK_METAINFO_DESCRIPTION "    <p>${paragraph}</p>\n")
endforeach()
set(PLAYNOOK_METAINFO_CONTENT_RATING "")
foreach(entry IN LISTS PLAYNOOK_CONTENT_RATING)
  if(NOT entry MATCHES "^([a-z-]+)=(none|mild|moderate|intense)$")
    message(FATAL_ERROR "content rating entry \"${entry}\" is not attribute=none|mild|moderate|intense")
  endif()
  string(APPEND PLAYNOOK_METAINFO_CONTENT_RATING
    "    <content_attribute id=\"${CMAKE_MATCH_1}\">${CMAKE_MATCH_2}</content_attribute>\n")
endforeach()
string(STRIP "${PLAYNOOK_METAINFO_DESCRIPTION}" PLAYNOOK_METAINFO_DESCRIPTION)
string(STRIP "${PLAYNOOK_METAINFO_CONTENT_RATING}" PLAYNOOK_METAINFO_CONTENT_RATING)

set(_src ${PROJECT_SOURCE_DIR}/packaging)
configure_file(${_src}/linux/desktop-entry.desktop.in ${PLAYNOOK_DESKTOP_FILE} @ONLY)
configure_file(${_src}/linux/metainfo.xml.in ${PLAYNOOK_METAINFO_FILE} @ONLY)
configure_file(${_src}/macos/Info.plist.in ${PLAYNOOK_PACKAGING_OUT}/macos/Info.plist @ONLY)
configure_file(${_src}/macos/dmg.json.in ${PLAYNOOK_PACKAGING_OUT}/macos/dmg.json @ONLY)
configure_file(${_src}/macos/dmg-layout.applescript.in ${PLAYNOOK_PACKAGING_OUT}/macos/dmg-layout.applescript
  @ONLY)
configure_file(${_src}/macos/make-package.sh.in ${PLAYNOOK_PACKAGING_OUT}/macos/make-package.sh @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(APPLE)
  # The bundle states LSMinimumSystemVersion; the compiler must target the same system, or the
  # bundle is offered to a system the program does not start on (or held from one it would).
  if(NOT CMAKE_OSX_DEPLOYMENT_TARGET VERSION_EQUAL PLAYNOOK_MACOS_MINIMUM_SYSTEM)
    message(FATAL_ERROR "CMAKE_OSX_DEPLOYMENT_TARGET is '${CMAKE_OSX_DEPLOYMENT_TARGET}', the bundle's minimum "
                        "system ${PLAYNOOK_MACOS_MINIMUM_SYSTEM}: leave it unset or give that system")
  endif()
  add_custom_target(macos_bundle
    COMMAND ${PLAYNOOK_PACKAGING_OUT}/macos/make-package.sh --bundle-only $<TARGET_FILE:playnook-desktop>
            ${CMAKE_BINARY_DIR}/package
    DEPENDS playnook-desktop
    COMMENT "Making the application bundle"
    VERBATIM)
  add_custom_target(macos_package
    COMMAND ${PLAYNOOK_PACKAGING_OUT}/macos/make-package.sh $<TARGET_FILE:playnook-desktop>
            ${CMAKE_BINARY_DIR}/package
    DEPENDS playnook-desktop
    COMMENT "Making the application bundle and the disk image"
    VERBATIM)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS playnook-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PLAYNOOK_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PLAYNOOK_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# What Debian asks of every package: a copyright file, a changelog (a native package's:
# changelog.gz) and a manual page for the program; gzip -9n keeps them byte-for-byte reproducible.
set(PLAYNOOK_MAINTAINER "${PLAYNOOK_AUTHORS} <${PLAYNOOK_MAINTAINER_EMAIL}>")
string(SUBSTRING "${PLAYNOOK_RELEASE_DATE}" 0 4 PLAYNOOK_RELEASE_YEAR)
playnook_rfc2822_date("${PLAYNOOK_RELEASE_DATE}" PLAYNOOK_RELEASE_DATE_RFC2822)
playnook_wrap_text("${PLAYNOOK_LICENSE_TEXT}" 79 " " PLAYNOOK_LICENSE_BODY)
string(TOUPPER "${PLAYNOOK_EXECUTABLE}" PLAYNOOK_MAN_TITLE)
# The manual page's paragraphs: one line each (the formatter fills them), so no line can start
# with a character the formatter reads as a request.
list(JOIN PLAYNOOK_LONG_DESCRIPTION "\n.PP\n" PLAYNOOK_MAN_DESCRIPTION)
set(_linux_out ${PLAYNOOK_PACKAGING_OUT}/linux)
configure_file(${_src}/linux/copyright.in ${_linux_out}/copyright @ONLY)
configure_file(${_src}/linux/changelog.in ${_linux_out}/changelog @ONLY)
configure_file(${_src}/linux/manual-page.1.in ${_linux_out}/${PLAYNOOK_EXECUTABLE}.1 @ONLY)
find_program(PLAYNOOK_GZIP gzip REQUIRED)
foreach(file changelog ${PLAYNOOK_EXECUTABLE}.1)
  execute_process(COMMAND ${PLAYNOOK_GZIP} -9nc ${file} WORKING_DIRECTORY ${_linux_out}
    OUTPUT_FILE ${_linux_out}/${file}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PLAYNOOK_PACKAGE_NAME})
install(FILES ${_linux_out}/copyright ${_linux_out}/changelog.gz DESTINATION ${_doc_dir})
install(FILES ${_linux_out}/${PLAYNOOK_EXECUTABLE}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

foreach(entry IN LISTS PLAYNOOK_HICOLOR_ICONS)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 icon)
  list(GET entry 1 size)
  install(FILES ${PROJECT_SOURCE_DIR}/${icon}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
    RENAME ${PLAYNOOK_IDENTIFIER}.png)
endforeach()

# Debian package. Library dependencies are computed from the binary by dpkg-shlibdeps (dpkg-dev);
# only programs the binary runs, which no library scan finds, are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PLAYNOOK_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PLAYNOOK_VERSION})
set(CPACK_PACKAGE_VENDOR "${PLAYNOOK_AUTHORS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PLAYNOOK_DESCRIPTION}")
# The extended description: the long description's paragraphs wrapped to 80 columns, an empty
# line between them (CPack writes it as Debian's " ." line).
set(_paragraphs "")
foreach(paragraph IN LISTS PLAYNOOK_LONG_DESCRIPTION)
  playnook_wrap_text("${paragraph}" 79 "" paragraph)
  list(APPEND _paragraphs "${paragraph}")
endforeach()
list(JOIN _paragraphs "\n\n" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLAYNOOK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION ${PLAYNOOK_DEBIAN_SECTION})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The engine plays sound and video through GStreamer plug-ins, which no library scan finds. The
# engine's package only recommends some, and installs without recommendations leave them out.
# Needed: without plugins-base and plugins-good there is no sound at all; without libav, AAC
# (.m4a, most .mp4 sound) and H.264 fail to load. Recommended: without plugins-bad and gl the
# engine warns (no fakevideosink, WebVTT encoder, GL video sink) but sound and video still play.
set(_depends gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav)
if(PLAYNOOK_OPENER STREQUAL "/usr/bin/xdg-open")
  list(APPEND _depends xdg-utils)
endif()
list(JOIN _depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-bad, gstreamer1.0-gl")
include(CPack)
