# Runs in the package's staging tree before CPack builds the .deb: Debian
# keeps man pages and the changelog compressed (gzip -9n, no time stamp, so
# that the same sources give the same package).

file(GLOB_RECURSE staged_pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/*.[1-9]")
foreach(page IN LISTS staged_pages)
    execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(GLOB staged_docs LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/spotlane")
foreach(doc IN LISTS staged_docs)
    configure_file("${CPACK_SPOTLANE_CHANGELOG}" "${doc}/changelog" COPYONLY)
    execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
