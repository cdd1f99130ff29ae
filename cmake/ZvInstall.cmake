# The install as a Linux desktop expects it: the programs in bin, the shared libraries in
# lib (found by the programs through a run path relative to themselves), and the
# read-only data under share/zelvane, which the program finds from its own folder
# (../share/zelvane), so an unpacked install runs from wherever it is put; the desktop
# entry, the icon and the file kinds where the desktop looks for them.
include(GNUInstallDirs)
file(RELATIVE_PATH _zv_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(zelvane zelvane-desktop PROPERTIES INSTALL_RPATH "$ORIGIN/${_zv_bin_to_lib}")
install(TARGETS zelvane zelvane-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(ZV_LIB_TYPE STREQUAL "SHARED")
  set_target_properties(zv_gui PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS zv_engine zv_gui LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
set(_zv_data ${CMAKE_INSTALL_DATADIR}/zelvane)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/presets/ DESTINATION ${_zv_data}/preset FILES_MATCHING PATTERN "default.*")
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/zelvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/zelvane-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME zelvane.xml)
file(GLOB _zv_icon_sizes LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/data/desktop/icons/*)
foreach(_dir IN LISTS _zv_icon_sizes)
  get_filename_component(_size ${_dir} NAME)
  install(FILES ${_dir}/zelvane.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}/apps)
endforeach()
