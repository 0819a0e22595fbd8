# The Windows release, built with tools/windows/mingw-w64-x86_64.cmake: zuno-vesk-12.exe, a GUI
# program linked statically (see CMakeLists.txt), data/ beside it, where start-up looks for it, an
# info file in the demo-release way (what it is, requirements, how to run, keys, credits), a
# double-click launcher for a window, a few screenshots (the README's gallery) and the licences
# of the program, its fonts and the libraries inside the .exe.
# `cmake --build <dir> --target package` makes zuno-vesk-12-windows.zip, one folder holding all.

# The icon (tools/logo/make-ico.sh, from the logo) and the version information, compiled into
# the .exe's resources by windres.
if(NOT ZUNO_ICON OR NOT EXISTS ${ZUNO_ICON})
  message(FATAL_ERROR "ZUNO_ICON must name the .ico made by tools/logo/make-ico.sh (see tools/windows/build-release.sh)")
endif()
enable_language(RC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/zuno-vesk-12.rc.in ${PROJECT_BINARY_DIR}/release/zuno-vesk-12.rc @ONLY)
target_sources(zuno-vesk-12 PRIVATE ${PROJECT_BINARY_DIR}/release/zuno-vesk-12.rc)
set_property(SOURCE ${PROJECT_BINARY_DIR}/release/zuno-vesk-12.rc APPEND PROPERTY OBJECT_DEPENDS ${ZUNO_ICON})

install(TARGETS zuno-vesk-12 RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION data)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
# Text for Windows' own tools: CR LF line ends.
set(ZUNO_VERSION ${PROJECT_VERSION})
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${PROJECT_BINARY_DIR}/release/README.txt
  @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/zuno-vesk-12-window.bat
  ${PROJECT_BINARY_DIR}/release/zuno-vesk-12-window.bat @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/release/README.txt ${PROJECT_BINARY_DIR}/release/zuno-vesk-12-window.bat
  DESTINATION .)
file(GLOB zuno_screenshots ${PROJECT_SOURCE_DIR}/docs/gallery/*.jpg)
install(FILES ${zuno_screenshots} DESTINATION screenshots)
# Written by tools/windows/build-deps.sh next to the libraries it built.
if(ZUNO_WINDOWS_PREFIX AND IS_DIRECTORY ${ZUNO_WINDOWS_PREFIX}/licenses)
  install(DIRECTORY ${ZUNO_WINDOWS_PREFIX}/licenses/ DESTINATION licenses)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zuno-vesk-12)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zuno-vesk-12-windows)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
