# The documents installed beside the program (copyright with the licences of what the page
# bundles, changelog, manual page; compressed as Debian expects) and CPack's Debian package of
# the whole install. scripts/package.sh builds the package.
find_program(NODE_EXECUTABLE node REQUIRED)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
include(GNUInstallDirs)

set(TONVELA_PACKAGE_MAINTAINER "merobin <packages@merobin.invalid>" CACHE STRING
    "Maintainer of the Debian package (name <address>)")

set(DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
set(COPYRIGHT_FILE ${DOCS_DIR}/copyright)
add_custom_command(
  OUTPUT ${COPYRIGHT_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DOCS_DIR}
  COMMAND ${NODE_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/copyright.mjs ${COPYRIGHT_FILE}
  DEPENDS ${UI_STAMP_DEPS} ${UI_DIR}/package-lock.json ${PROJECT_SOURCE_DIR}/scripts/copyright.mjs
          ${UI_DIR}/theme/icons.LICENSE.txt
  COMMENT "Listing the licences of what the page bundles"
  VERBATIM)

# The manual page names the version the build has.
configure_file(${PROJECT_SOURCE_DIR}/src/data/tonvela.1.in ${CMAKE_BINARY_DIR}/tonvela.1 @ONLY)

# gzip -9n: the best compression and no name or time stamp, so that the file is reproducible.
set(DOCS_GZ)
foreach(doc ${PROJECT_SOURCE_DIR}/src/data/changelog ${CMAKE_BINARY_DIR}/tonvela.1)
  get_filename_component(name ${doc} NAME)
  set(gz ${DOCS_DIR}/${name}.gz)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOCS_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${doc} ${DOCS_DIR}/${name}
    COMMAND ${GZIP_EXECUTABLE} -9nf ${DOCS_DIR}/${name}
    DEPENDS ${doc}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND DOCS_GZ ${gz})
endforeach()
add_custom_target(tonvela_docs ALL DEPENDS ${COPYRIGHT_FILE} ${DOCS_GZ})

install(FILES ${COPYRIGHT_FILE} ${DOCS_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${DOCS_DIR}/tonvela.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR merobin)
set(CPACK_PACKAGE_CONTACT ${TONVELA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/dist)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The dependencies are those of the libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Real-time microphone loudness monitor for gamers
Tonvela watches the loudness of your voice through the microphone in real
time and helps you stay under a personal limit, for example while talking in
online games. It shows the live level in five colour zones, alerts you when
you stay too loud, rewards calm streaks, offers paced breathing, scores each
session and keeps a history that can be exported as CSV. An always-on-top
mini bar can stay above a game.
.
All audio is analysed on the computer; nothing is recorded or sent.")
include(CPack)
