# packaging/desktop_entry.cmake: the desktop entry as installed under a prefix, run by the
# install step (packaging/CMakeLists.txt) and by the tests (cmake -P). For /usr, the package's
# prefix, Exec names the game bare: /usr/games is on every Debian user's PATH. Any other prefix
# (~/.local, /opt/...) has its games folder on no PATH, so Exec names the program by its path.
# In: QV_DESKTOP_SOURCE (the entry with "Exec=qorvane"), QV_DESKTOP_OUTPUT, QV_PREFIX, QV_BINDIR.
file(READ "${QV_DESKTOP_SOURCE}" entry)
if(NOT QV_PREFIX STREQUAL "/usr")
  set(program "${QV_PREFIX}/${QV_BINDIR}/qorvane")
  string(REGEX REPLACE "/+" "/" program "${program}")
  if(program MATCHES "[\r\n]")
    message(FATAL_ERROR "a desktop entry cannot name a program whose path holds a line break: ${program}")
  endif()
  # The entry's quoting: a path with a character the Exec key reserves goes in double quotes,
  # with ", `, $ and \ escaped; then every \ of the value is written twice, and % as %%.
  set(exec "${program}")
  if(exec MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
    string(REPLACE "\\" "\\\\" exec "${exec}")
    string(REPLACE "\"" "\\\"" exec "${exec}")
    string(REPLACE "`" "\\`" exec "${exec}")
    string(REPLACE "$" "\\$" exec "${exec}")
    set(exec "\"${exec}\"")
    string(REPLACE "\\" "\\\\" exec "${exec}")
  endif()
  string(REPLACE "%" "%%" exec "${exec}")
  string(FIND "${entry}" "\nExec=qorvane\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "${QV_DESKTOP_SOURCE} has no line \"Exec=qorvane\"")
  endif()
  string(REPLACE "\nExec=qorvane\n" "\nExec=${exec}\n" entry "${entry}")
endif()
file(WRITE "${QV_DESKTOP_OUTPUT}" "${entry}")
