# Puts the shipped preset files into the program's preset folder of the build tree,
# never over a file that is already there (the program saves the user's lists there).
file(GLOB _files "${SRC}/*")
file(MAKE_DIRECTORY "${DST}")
foreach(f IN LISTS _files)
  get_filename_component(n "${f}" NAME)
  if(NOT EXISTS "${DST}/${n}" AND NOT n MATCHES "\\.(md|txt)$")
    file(COPY "${f}" DESTINATION "${DST}")
  endif()
endforeach()
