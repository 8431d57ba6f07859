# Runs when installing: writes the desktop entry with the installed program's
# full path and puts it in share/applications/.
set(_program "${CMAKE_INSTALL_PREFIX}/${VESMIRE_BINDIR}/vesmire")
# Quoted for the spaces a folder may have; the characters that would need
# escaping inside the quotes are refused rather than escaped.
if(_program MATCHES "[\"`$\\\\]")
  message(FATAL_ERROR "The install folder holds a character a desktop entry cannot name simply: ${_program}")
endif()
file(READ "${VESMIRE_ENTRY_TEMPLATE}" _text)
string(REPLACE "@EXEC@" "\"${_program}\"" _text "${_text}")
file(WRITE "${VESMIRE_ENTRY}" "${_text}")
file(INSTALL "${VESMIRE_ENTRY}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${VESMIRE_DATADIR}/applications")
