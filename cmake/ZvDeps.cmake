find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(Freetype REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

# The desktop program; the engine never sees it.
if(NOT ZV_ENGINE_ONLY)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Network PrintSupport Test)
  # Scanning is optional: without SANE the scanner import says it is not available.
  pkg_check_modules(SANE IMPORTED_TARGET sane-backends)
endif()
# The X server's pointer history gives back the samples it merged while a window manager
# held the pointer at a press; without xcb the canvas goes without it.
pkg_check_modules(XCB IMPORTED_TARGET xcb)
