# gravane_version_de(ARCHIVO VARIABLE): the version that project() gives in a
# CMakeLists.txt, read before anything is configured (for cmake -P scripts).
function(gravane_version_de archivo variable)
  file(READ ${archivo} texto)
  string(REGEX MATCH "project\\([^)]*VERSION[ \t\r\n]+([0-9][0-9.]*)" hallado "${texto}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no project() VERSION in ${archivo}")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
