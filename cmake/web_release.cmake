# The browser release, built with Debian's emscripten (tools/web/build-release.sh): the page
# (tools/web/index.html), zuno-vesk-12.js, zuno-vesk-12.wasm and zuno-vesk-12.data (data/,
# packed for the page's file system at /data), the credits and the licences of the program, its
# fonts and the libraries inside the .wasm. `cmake --build <dir> --target package` makes
# zuno-vesk-12-web.zip, one folder holding all.

# The libraries' headers with -I rather than -isystem: emscripten puts its own SDL 1.2 headers
# on the system path, ahead of any -isystem directory.
set_target_properties(zuno zuno-vesk-12 PROPERTIES NO_SYSTEM_FROM_IMPORTED ON)
# Bad options are reported as on the desktop: CLI11 throws, so exceptions are on.
target_compile_options(zuno PUBLIC -fexceptions)
file(WRITE ${PROJECT_BINARY_DIR}/sdl-javascript-helpers.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
file(GLOB ZUNO_DATA_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
target_link_options(zuno-vesk-12 PRIVATE
  -fexceptions
  # WebGL 2 only: WebGL 1 has no framebuffer objects of the kind the offscreen picture needs.
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  # The page learns how the run ended (onExit) and starts it itself (callMain) on a click.
  -sEXIT_RUNTIME=1 -sEXPORTED_RUNTIME_METHODS=callMain -sENVIRONMENT=web
  # SDL's browser audio calls two of emscripten's JavaScript helpers, which emscripten's own
  # build of SDL would ask for (named in a file: make and the shell would take their '$' apart).
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_BINARY_DIR}/sdl-javascript-helpers.json"
  "--preload-file" "${PROJECT_SOURCE_DIR}/data@/data")
set_target_properties(zuno-vesk-12 PROPERTIES LINK_DEPENDS "${ZUNO_DATA_FILES}")

set(zuno_web_out $<TARGET_FILE_DIR:zuno-vesk-12>)
install(FILES ${PROJECT_SOURCE_DIR}/tools/web/index.html DESTINATION .)
install(FILES ${zuno_web_out}/zuno-vesk-12.js ${zuno_web_out}/zuno-vesk-12.wasm ${zuno_web_out}/zuno-vesk-12.data
  DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/docs/credits.txt DESTINATION .)
# The tab's icon (tools/logo/make-ico.sh, from the logo) and the picture a shared link shows.
if(NOT ZUNO_ICON OR NOT EXISTS ${ZUNO_ICON})
  message(FATAL_ERROR "ZUNO_ICON must name the .ico made by tools/logo/make-ico.sh (see tools/web/build-release.sh)")
endif()
install(FILES ${ZUNO_ICON} DESTINATION . RENAME favicon.ico)
install(FILES ${PROJECT_SOURCE_DIR}/docs/gallery/3-landscape-arrives.jpg DESTINATION . RENAME preview.jpg)
file(GLOB ZUNO_FONT_LICENSES ${PROJECT_SOURCE_DIR}/data/LICENSE-*.txt)
install(FILES ${ZUNO_FONT_LICENSES} DESTINATION licenses)
# Written by tools/web/build-deps.sh next to the libraries it built.
if(ZUNO_WEB_PREFIX AND IS_DIRECTORY ${ZUNO_WEB_PREFIX}/licenses)
  install(DIRECTORY ${ZUNO_WEB_PREFIX}/licenses/ DESTINATION licenses)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zuno-vesk-12)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zuno-vesk-12-web)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
