# Installed layout: <prefix>/bin/zuno-vesk-12 with its data in <prefix>/share/zuno-vesk-12/data
# (start-up finds it from the executable's own directory), a desktop entry and an icon made
# from the logo. `cpack -G DEB` turns the same layout under /usr into a Debian package.

install(TARGETS zuno-vesk-12 RUNTIME DESTINATION bin)
# The six data files and the licences of the fonts that sit beside them.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share/zuno-vesk-12/data)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zuno-vesk-12.desktop DESTINATION share/applications)

# The icon is made from data/zunologo.png at build time, so that it follows the logo.
add_executable(zuno-make-icon ${PROJECT_SOURCE_DIR}/packaging/make_icon.cpp)
target_link_libraries(zuno-make-icon PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
set(zuno_icons)
foreach(size 48 64 128 256)
  set(icon ${PROJECT_BINARY_DIR}/icons/${size}x${size}/zuno-vesk-12.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
    COMMAND zuno-make-icon ${PROJECT_SOURCE_DIR}/data/zunologo.png ${icon} ${size}
    DEPENDS zuno-make-icon ${PROJECT_SOURCE_DIR}/data/zunologo.png
    COMMENT "Icon ${size}x${size} from the logo"
    VERBATIM)
  list(APPEND zuno_icons ${icon})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(zuno-icons ALL DEPENDS ${zuno_icons})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zuno-vesk-12)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZUNO-VESK-12")
set(CPACK_PACKAGE_CONTACT "ZUNO-VESK-12 maintainers <zuno-vesk-12@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen 1980s neon demo-party intro with music")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A full-screen, real-time audiovisual intro of the kind shown at demo parties.\nIt plays its own soundtrack and, locked to its 100 BPM, renders a fixed\n360-beat sequence with legacy OpenGL: a video-tape boot screen, a logo\nreveal, a 1980s neon landscape with text scrollers and a bouncing ball.\nNeeds OpenGL 2.0, a 1920x1080 full-screen mode and sound.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# SDL loads libGL.so.1 (libgl1) at run time, so no tool can read that one off the executable.
# dpkg-shlibdeps (from dpkg-dev) adds the linked libraries with their exact versions; without
# it they are named by hand.
find_program(ZUNO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZUNO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libgl1, libsdl2-2.0-0, libsdl2-mixer-2.0-0, libsdl2-ttf-2.0-0, libsdl2-image-2.0-0, libglu1-mesa, libopengl0, libstdc++6, libc6")
endif()
include(CPack)
