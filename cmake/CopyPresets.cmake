# Puts the shipped preset files into the program's preset folder of the build tree.
# The program only reads that folder (the user's lists live in the user's configuration),
# so a file changed in the sources replaces the copy built before.
file(GLOB _files "${SRC}/*")
file(MAKE_DIRECTORY "${DST}")
foreach(f IN LISTS _files)
  get_filename_component(n "${f}" NAME)
  if(NOT n MATCHES "\\.(md|txt)$")
    file(COPY_FILE "${f}" "${DST}/${n}" ONLY_IF_DIFFERENT)
  endif()
endforeach()
