# The program in bin/, its desktop entry named after the application
# identifier, and its icons in the hicolor theme under the same name. The
# entry names the installed program by its full path, which is known only
# when installing (`cmake --install --prefix` may choose another).
include(GNUInstallDirs)

install(TARGETS vesmire RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

foreach(_icon IN ITEMS "32x32.png:32" "48x48.png:48" "128x128.png:128" "128x128@2x.png:256")
  string(REPLACE ":" ";" _icon "${_icon}")
  list(GET _icon 0 _file)
  list(GET _icon 1 _size)
  install(FILES "${PROJECT_SOURCE_DIR}/icons/${_file}"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps"
    RENAME "${VESMIRE_APP_ID}.png")
endforeach()

set(_entry_template "${CMAKE_CURRENT_BINARY_DIR}/install/${VESMIRE_APP_ID}.desktop.in")
set(_entry "${CMAKE_CURRENT_BINARY_DIR}/install/${VESMIRE_APP_ID}.desktop")
set(EXEC "@EXEC@")
configure_file("${PROJECT_SOURCE_DIR}/packaging/desktop-entry.in" "${_entry_template}" @ONLY)
unset(EXEC)
install(CODE "set(VESMIRE_ENTRY_TEMPLATE \"${_entry_template}\")
set(VESMIRE_ENTRY \"${_entry}\")
set(VESMIRE_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(VESMIRE_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT "${PROJECT_SOURCE_DIR}/packaging/install-desktop-entry.cmake")
