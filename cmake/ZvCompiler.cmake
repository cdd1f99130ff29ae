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
option(ZV_PCH "Precompile the headers shared by the engine, the desktop library and the tests" ON)
set(ZV_PCH_STD <algorithm> <cstdint> <cstring> <functional> <map> <memory> <string> <vector>)
# An engine file reads few headers of its own but a long tail of standard ones (most
# files reach <cmath>, <array>, <unordered_map> or <atomic> through the pixel and
# document headers): parsing them once cuts about a quarter of the engine's compile.
# Our own headers stay out, they are quick to parse and precompiling them gained
# nothing; so do the standard headers fewer than a dozen files read.
set(ZV_PCH_ENGINE ${ZV_PCH_STD} <array> <atomic> <cmath> <cstdio> <cstdlib> <deque> <limits>
    <mutex> <numbers> <span> <string_view> <unordered_map> <utility>)
set(ZV_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QCursor> <QDialog> <QEvent> <QFile>
    <QFileInfo> <QGroupBox> <QGuiApplication> <QHBoxLayout> <QImage> <QKeyEvent> <QLabel>
    <QLineEdit> <QMenu> <QMouseEvent> <QPainter> <QPointer> <QPushButton> <QString> <QTimer>
    <QVBoxLayout> <QWidget>)

add_library(zv_flags INTERFACE)
# Pixel and recording arithmetic must round the same way on every build, so
# the compiler may not fuse multiplies and adds behind our back.
target_compile_options(zv_flags INTERFACE -Wall -Wextra -ffp-contract=off -msse2)
# Backtraces, sanitizer reports and profiles of an optimised build need only the line
# tables, and full debug information makes our code compile a fifth slower; a debugging
# session builds Debug. Coming after CMAKE_CXX_FLAGS_RELWITHDEBINFO, this -g1 wins.
target_compile_options(zv_flags INTERFACE $<$<CONFIG:RelWithDebInfo>:-g1>)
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
if(ZV_BUILD_FUZZ AND ZV_FUZZ_SANITIZERS)
  # The engine itself carries coverage and sanitizers so the fuzzers see into it.
  target_compile_options(zv_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(zv_flags INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(zv_flags INTERFACE ZV_SANITIZED=1 ZV_FUZZING=1)
elseif(ZV_BUILD_FUZZ)
  # The release pass: coverage only, optimised as shipped. An undefined step the
  # sanitizers would stop at runs on here as the optimiser made it, and may crash.
  target_compile_options(zv_flags INTERFACE -fsanitize=fuzzer-no-link)
  target_compile_definitions(zv_flags INTERFACE ZV_FUZZING=1)
endif()
