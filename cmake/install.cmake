# Installed layout: the intro in <prefix>/games (Debian puts games and demos there), the capture
# tool in <prefix>/bin, their data in <prefix>/share/zuno-vesk-12/data (start-up finds it from the
# executable's own directory: <dir>/../share/zuno-vesk-12), a desktop entry, icons made from the
# logo, manual pages and the documents in <prefix>/share/doc/zuno-vesk-12. `cpack -G DEB` turns
# the same layout under /usr into a Debian package.

set(ZUNO_GAMES_DIR games CACHE STRING "Where below the prefix the intro is installed")
set(zuno_doc_dir share/doc/zuno-vesk-12)
# Directories made by the installation get the usual modes whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS zuno-vesk-12 RUNTIME DESTINATION ${ZUNO_GAMES_DIR})
if(TARGET zuno-capture)
  install(TARGETS zuno-capture RUNTIME DESTINATION bin)
endif()
# The six data files and the licences of the fonts that sit beside them.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share/zuno-vesk-12/data)
# The desktop entry names the intro by the path it is installed at, known only when installing
# (`cmake --install --prefix` chooses it then): by name alone it would not start where the games
# directory is not on the PATH, as with root's PATH and with ~/.local/games.
install(CODE "set(zuno_games_dir \"${ZUNO_GAMES_DIR}\")
set(zuno_desktop_in \"${PROJECT_SOURCE_DIR}/packaging/zuno-vesk-12.desktop.in\")
set(zuno_desktop_out \"${PROJECT_BINARY_DIR}/desktop/zuno-vesk-12.desktop\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_desktop_entry.cmake)

# The icons are made from data/zunologo.png at build time, so that they follow the logo.
add_executable(zuno-make-icon ${PROJECT_SOURCE_DIR}/packaging/make_icon.cpp)
target_link_libraries(zuno-make-icon PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
set(zuno_icons)
foreach(size 16 32 48 64 128 256)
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

# Documents: the copyright file as it is (Debian reads it there uncompressed), the rest
# compressed with gzip -9n as Debian's tools do it for documents of this size.
find_program(ZUNO_GZIP gzip REQUIRED)
set(zuno_docs)
foreach(doc packaging/changelog README.md docs/credits.txt)
  get_filename_component(name ${doc} NAME)
  set(packed ${PROJECT_BINARY_DIR}/doc/${name}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${ZUNO_GZIP} ${PROJECT_SOURCE_DIR}/${doc} ${packed}
    DEPENDS ${PROJECT_SOURCE_DIR}/${doc}
    COMMENT "Compressing ${doc}"
    VERBATIM)
  list(APPEND zuno_docs ${packed})
  install(FILES ${packed} DESTINATION ${zuno_doc_dir})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${zuno_doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION share/lintian/overrides RENAME zuno-vesk-12)
add_custom_target(zuno-docs ALL DEPENDS ${zuno_docs})

# The changelog's newest entry names the version this tree builds.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog zuno_changelog_head LIMIT_COUNT 1)
if(NOT zuno_changelog_head MATCHES "^zuno-vesk-12 \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: newest entry \"${zuno_changelog_head}\" is not version ${PROJECT_VERSION}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)

# Manual pages, made by help2man from each program's --help and --version and a file of the
# sections --help does not hold (keys, exit status, files). The programs run on the build machine.
find_program(ZUNO_HELP2MAN help2man)
if(ZUNO_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
  set(zuno_man_pages)
  # program;section;one-line description
  set(zuno_man_zuno-vesk-12 "6;full-screen 1980s neon demo-party intro with music")
  set(zuno_man_zuno-capture "1;render the ZUNO-VESK-12 intro to an MP4 video, PNG frames or a still")
  set(zuno_man_programs zuno-vesk-12 zuno-capture)
  # The version comes from --version where the program has it.
  set(zuno_man_version_zuno-capture --version-string=${PROJECT_VERSION})
  foreach(program ${zuno_man_programs})
    if(NOT TARGET ${program})
      continue()
    endif()
    list(GET zuno_man_${program} 0 section)
    list(GET zuno_man_${program} 1 description)
    set(include ${PROJECT_SOURCE_DIR}/packaging/${program}.h2m)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.${section})
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${ZUNO_HELP2MAN} --no-info --no-discard-stderr --section=${section} --name=${description}
              --include=${include} ${zuno_man_version_${program}} --output=${page} $<TARGET_FILE:${program}>
      COMMAND sh -c "\"$0\" -9n -f \"$1\"" ${ZUNO_GZIP} ${page}
      DEPENDS ${program} ${include}
      COMMENT "Manual page ${program}(${section})"
      VERBATIM)
    list(APPEND zuno_man_pages ${page}.gz)
    install(FILES ${page}.gz DESTINATION share/man/man${section})
  endforeach()
  add_custom_target(zuno-man-pages ALL DEPENDS ${zuno_man_pages})
else()
  message(STATUS "help2man not found (or cross-compiling): no manual pages")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zuno-vesk-12)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZUNO")
set(CPACK_PACKAGE_CONTACT "The ZUNO-VESK-12 team <team@zuno-vesk-12.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen 1980s neon demo-party intro with music")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A full-screen, real-time audiovisual intro of the kind shown at demo parties.\nIt plays its own soundtrack and, locked to its 100 BPM, renders a fixed\n360-beat sequence with legacy OpenGL: a video-tape boot screen, a logo\nreveal, a 1980s neon landscape with text scrollers and a bouncing ball.\nNeeds OpenGL 2.0 and sound; the picture is scaled to any screen or window.\n.\nThe package also holds zuno-capture, which renders the intro offline to an\nMP4 video (with ffmpeg), PNG frames or a single still.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# zuno-capture hands its frames to ffmpeg for --mp4; the intro itself does without.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
# SDL loads libGL.so.1 (libgl1) at run time, so no tool can read that one off the executable.
# dpkg-shlibdeps (from dpkg-dev) adds the linked libraries with their exact versions; without
# it they are named by hand.
find_program(ZUNO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZUNO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libgl1, libsdl2-2.0-0, libsdl2-mixer-2.0-0, libsdl2-ttf-2.0-0, libsdl2-image-2.0-0, libglu1-mesa, libopengl0, libx11-6, libstdc++6, libc6")
endif()
include(CPack)
