# Builds the page with Vite and turns its output into a GResource source file that the host
# links, so nothing is read from disk to show the page.
find_program(NPM_EXECUTABLE npm REQUIRED)
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

set(UI_DIR ${PROJECT_SOURCE_DIR}/ui)
# Another page to pack instead of the program's, as a folder under ui/ with its index.html: the
# measuring script's reference page (bench/floor). Empty for the program itself.
set(TONVELA_UI_ROOT "" CACHE STRING "Folder under ui/ of the page to pack (empty: the program's page)")
set(UI_OUT ${CMAKE_BINARY_DIR}/ui-dist)
set(UI_STAMP_DEPS ${CMAKE_BINARY_DIR}/ui-node_modules.stamp)

add_custom_command(
  OUTPUT ${UI_STAMP_DEPS}
  COMMAND ${NPM_EXECUTABLE} ci --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${UI_STAMP_DEPS}
  DEPENDS ${UI_DIR}/package.json ${UI_DIR}/package-lock.json
  WORKING_DIRECTORY ${UI_DIR}
  COMMENT "Installing the page's npm packages"
  VERBATIM)

file(GLOB_RECURSE UI_SOURCES CONFIGURE_DEPENDS
  ${UI_DIR}/*.ts ${UI_DIR}/*.tsx ${UI_DIR}/*.css ${UI_DIR}/*.json ${UI_DIR}/index.html
  ${UI_DIR}/public/*)
list(FILTER UI_SOURCES EXCLUDE REGEX "/(node_modules|dist|e2e|test-results)/")
list(FILTER UI_SOURCES EXCLUDE REGEX "\\.test\\.tsx?$")

set(PAGE_GRESOURCE_XML ${CMAKE_BINARY_DIR}/page.gresource.xml)
set(PAGE_GRESOURCE_C ${CMAKE_BINARY_DIR}/page-resources.c)

add_custom_command(
  OUTPUT ${PAGE_GRESOURCE_XML}
  COMMAND ${CMAKE_COMMAND} -E env TONVELA_UI_OUT=${UI_OUT} TONVELA_UI_ROOT=${TONVELA_UI_ROOT}
          ${NPM_EXECUTABLE} run --silent build
  COMMAND ${CMAKE_COMMAND} -DUI_OUT=${UI_OUT} -DXML=${PAGE_GRESOURCE_XML}
          -P ${PROJECT_SOURCE_DIR}/cmake/write-gresource-xml.cmake
  DEPENDS ${UI_STAMP_DEPS} ${UI_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/write-gresource-xml.cmake
          ${PROJECT_SOURCE_DIR}/VERSION
  WORKING_DIRECTORY ${UI_DIR}
  COMMENT "Building the page"
  VERBATIM)

add_custom_command(
  OUTPUT ${PAGE_GRESOURCE_C}
  COMMAND ${GLIB_COMPILE_RESOURCES} --target=${PAGE_GRESOURCE_C} --generate-source
          --c-name tonvela_page --sourcedir=${UI_OUT} ${PAGE_GRESOURCE_XML}
  DEPENDS ${PAGE_GRESOURCE_XML}
  COMMENT "Packing the page into resources"
  VERBATIM)

add_library(tonvela_page OBJECT ${PAGE_GRESOURCE_C})
find_package(PkgConfig REQUIRED)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_link_libraries(tonvela_page PUBLIC PkgConfig::GIO)
