# The catalogues of the program's texts: every data/translations/zelvane_<language>.ts is
# compiled by lrelease into share/zelvane/translations of the build tree, the place an
# installed program finds them at (<prefix>/share/zelvane/translations beside
# <prefix>/bin), so the build tree runs as installed. A language is one more .ts file.
# The engine reads the compiled files itself, so it is built after them.
include(GNUInstallDirs)
# Cached, so that the tests (another folder of the build) know where the catalogues are
# and what compiles them.
set(ZV_TEXTS_DIR ${PROJECT_BINARY_DIR}/share/zelvane/translations CACHE INTERNAL "")
file(GLOB ZV_TS_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/translations/zelvane_*.ts)
find_package(Qt6 QUIET COMPONENTS LinguistTools)
if(TARGET Qt6::lrelease)
  set_source_files_properties(${ZV_TS_FILES} PROPERTIES OUTPUT_LOCATION ${ZV_TEXTS_DIR})
  # The versioned form: an engine-only configure finds no Qt default version to pick by.
  qt6_add_lrelease(zv_engine TS_FILES ${ZV_TS_FILES} NO_GLOBAL_TARGET QM_FILES_OUTPUT_VARIABLE ZV_QM_FILES)
  install(FILES ${ZV_QM_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/zelvane/translations)
  get_target_property(_zv_lrelease Qt6::lrelease LOCATION)
  set(ZV_LRELEASE ${_zv_lrelease} CACHE INTERNAL "")
else()
  message(WARNING "Qt's lrelease was not found (Debian: qt6-tools-dev, qt6-l10n-tools): "
                  "the program is built with its English texts only")
  set(ZV_LRELEASE "" CACHE INTERNAL "")
endif()
