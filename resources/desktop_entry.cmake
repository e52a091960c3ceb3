# Run by `cmake --install`: writes the desktop entry with the installed program's
# absolute path in Exec, so that it starts this program whether or not the
# prefix's bin is on PATH. Only now is the prefix known (--prefix may override
# the configured one); DESTDIR stays out, as the entry names where the program
# will run from.
#   PELMARK_DESKTOP_TEMPLATE, PELMARK_DESKTOP_ENTRY: the template and the entry to write
#   PELMARK_BINDIR: the program's folder, relative to the prefix or absolute
# The install script that includes this one sets no policies.
cmake_policy(VERSION 3.25)
if(IS_ABSOLUTE "${PELMARK_BINDIR}")
  set(pelmark_program "${PELMARK_BINDIR}/pelmark")
else()
  set(pelmark_program "${CMAKE_INSTALL_PREFIX}/${PELMARK_BINDIR}/pelmark")
endif()
cmake_path(ABSOLUTE_PATH pelmark_program NORMALIZE)

# The quoting of Exec arguments, then the escapes of a string value; "%" would
# start a field code anywhere.
set(pelmark_exec "${pelmark_program}")
if(NOT pelmark_program MATCHES "^[-A-Za-z0-9/._+,:=@]+$")
  foreach(c IN ITEMS "\\" "\"" "`" "$")
    string(REPLACE "${c}" "\\${c}" pelmark_exec "${pelmark_exec}")
  endforeach()
  set(pelmark_exec "\"${pelmark_exec}\"")
endif()
string(REPLACE "%" "%%" pelmark_exec "${pelmark_exec}")
string(REPLACE "\\" "\\\\" pelmark_exec "${pelmark_exec}")
string(REPLACE "\n" "\\n" pelmark_exec "${pelmark_exec}")
string(REPLACE "\t" "\\t" pelmark_exec "${pelmark_exec}")
string(REPLACE "\r" "\\r" pelmark_exec "${pelmark_exec}")

set(PELMARK_EXEC "${pelmark_exec}")
configure_file("${PELMARK_DESKTOP_TEMPLATE}" "${PELMARK_DESKTOP_ENTRY}" @ONLY)
