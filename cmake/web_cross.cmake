# From the Linux build: `cmake --build build --target web-release` builds the browser release
# into build/web (see tools/web/build-release.sh). The browser tests (tests/web) build it the
# same way when emscripten and chromium are installed.
find_program(ZUNO_EMCC emcc)
set(ZUNO_WEB_DIR ${PROJECT_BINARY_DIR}/web)
if(ZUNO_EMCC)
  # The page's icon comes from this build's icons.
  add_custom_target(web-release
    COMMAND bash ${PROJECT_SOURCE_DIR}/tools/web/build-release.sh ${ZUNO_WEB_DIR} ${ZUNO_CORES} ${PROJECT_BINARY_DIR}
    USES_TERMINAL
    COMMENT "Building the browser release")
  add_dependencies(web-release zuno-icons)
endif()
