# Prints the version that project() gives in a CMakeLists.txt, for the shell
# tools that name files after it before anything is configured:
#   cmake -DARCHIVO=CMakeLists.txt -P cmake/version.cmake
file(READ ${ARCHIVO} texto)
string(REGEX MATCH "project\\([^)]*VERSION[ \t\r\n]+([0-9][0-9.]*)" hallado "${texto}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "no project() VERSION in ${ARCHIVO}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${CMAKE_MATCH_1})
