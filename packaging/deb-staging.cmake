# Run by CPack on the staged package tree before the .deb is made: Debian wants
# the manual page and the changelog compressed (gzip -9n, so the bytes do not
# change from one build to the next) and its copyright file beside the README.
set(doc "${CPACK_TEMPORARY_DIRECTORY}/usr/share/doc/kestron")
file(MAKE_DIRECTORY "${doc}")
configure_file("${KESTRON_PACKAGING_DIR}/copyright" "${doc}/copyright" COPYONLY)
configure_file("${KESTRON_BINARY_DIR}/changelog" "${doc}/changelog" COPYONLY)
foreach(file "${doc}/changelog" "${CPACK_TEMPORARY_DIRECTORY}/usr/share/man/man1/kestron.1")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
