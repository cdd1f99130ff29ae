# Compiler settings shared by every target of the project.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # The desktop library and the tests compile against precompiled headers, which ccache
  # caches only when told that the compiler's own macros and time may be left out.
  set(_zv_launcher "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER "${_zv_launcher}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${_zv_launcher}")
endif()

# The headers most files of the desktop library and of the tests read: parsing Qt's
# headers is most of such a file's compile time, so they are parsed once per target.
option(ZV_PCH "Precompile the headers shared by the desktop library and the tests" ON)
set(ZV_PCH_STD <algorithm> <cstdint> <cstring> <functional> <map> <memory> <string> <vector>)
set(ZV_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QCursor> <QDialog> <QEvent> <QFile>
    <QFileInfo> <QGroupBox> <QGuiApplication> <QHBoxLayout> <QImage> <QKeyEvent> <QLabel>
    <QLineEdit> <QMenu> <QMouseEvent> <QPainter> <QPointer> <QPushButton> <QString> <QTimer>
    <QVBoxLayout> <QWidget>)

add_library(zv_flags INTERFACE)
# Pixel and recording arithmetic must round the same way on every build, so
# the compiler may not fuse multiplies and adds behind our back.
target_compile_options(zv_flags INTERFACE -Wall -Wextra -ffp-contract=off -msse2)
if(ZV_SANITIZE)
  # GCC leaves float-to-integer overflow out of "undefined"; recorded coordinates reach it.
  target_compile_options(zv_flags INTERFACE -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(zv_flags INTERFACE -fsanitize=address,undefined,float-cast-overflow)
  target_compile_definitions(zv_flags INTERFACE ZV_SANITIZED=1)
endif()
if(ZV_TSAN)
  target_compile_options(zv_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(zv_flags INTERFACE -fsanitize=thread)
  target_compile_definitions(zv_flags INTERFACE ZV_SANITIZED=1)
endif()
if(ZV_BUILD_FUZZ)
  # The engine itself carries coverage and sanitizers so the fuzzers see into it.
  target_compile_options(zv_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(zv_flags INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(zv_flags INTERFACE ZV_SANITIZED=1 ZV_FUZZING=1)
endif()
