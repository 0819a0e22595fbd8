# From the Linux build: `cmake --build build --target windows-release` cross-builds the
# Windows release into build/windows (see tools/windows/build-release.sh). The tests under
# wine (tests/windows) build it the same way when MinGW-w64 and wine are installed.
find_program(ZUNO_MINGW_CXX x86_64-w64-mingw32-g++)
set(ZUNO_WINDOWS_DIR ${PROJECT_BINARY_DIR}/windows)
if(ZUNO_MINGW_CXX)
  # The .exe's icon comes from this build's icons.
  add_custom_target(windows-release
    COMMAND bash ${PROJECT_SOURCE_DIR}/tools/windows/build-release.sh ${ZUNO_WINDOWS_DIR} ${ZUNO_CORES}
            ${PROJECT_BINARY_DIR}
    USES_TERMINAL
    COMMENT "Cross-building the Windows release")
  add_dependencies(windows-release zuno-icons)
endif()
