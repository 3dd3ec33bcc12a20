# cmake -DBINARY=<file> -DFORBIDDEN=<text> -P refuse_string.cmake: fails when the file holds the text.
file(STRINGS "${BINARY}" found REGEX "${FORBIDDEN}" LIMIT_COUNT 1)
if(found)
  message(FATAL_ERROR "${BINARY} contains \"${FORBIDDEN}\"")
endif()
message(STATUS "${BINARY} does not contain \"${FORBIDDEN}\"")
