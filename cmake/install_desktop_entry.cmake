# Run while installing (cmake --install, CPack), when the prefix is known: the desktop entry with
# Exec= the intro's installed path. zuno_games_dir, zuno_desktop_in and zuno_desktop_out are set
# by install.cmake.
set(zuno_exec "${CMAKE_INSTALL_PREFIX}/${zuno_games_dir}/zuno-vesk-12")
if(NOT zuno_exec MATCHES "^[A-Za-z0-9/._+-]+$")
  # Quoted as the desktop entry format asks: inside the quotes \ " ` $ take a backslash, and the
  # format's string escapes double every backslash; % is written %%.
  string(REPLACE "\\" "\\\\\\\\" zuno_exec "${zuno_exec}")
  foreach(reserved "\"" "`" "$")
    string(REPLACE "${reserved}" "\\\\${reserved}" zuno_exec "${zuno_exec}")
  endforeach()
  string(REPLACE "%" "%%" zuno_exec "${zuno_exec}")
  set(zuno_exec "\"${zuno_exec}\"")
endif()
configure_file("${zuno_desktop_in}" "${zuno_desktop_out}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${zuno_desktop_out}")
