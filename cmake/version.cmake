# Prints the version that project() gives in a CMakeLists.txt, for the shell
# tools that name files after it before anything is configured:
#   cmake -DARCHIVO=CMakeLists.txt -P cmake/version.cmake
include(${CMAKE_CURRENT_LIST_DIR}/version_proyecto.cmake)
gravane_version_de(${ARCHIVO} version)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${version})
