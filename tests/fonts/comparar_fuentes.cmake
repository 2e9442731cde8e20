# Rebuilds the font images into a fresh folder and compares them byte for byte with the
# committed ones. Run with -DGENERADOR=... -DCOMPROMETIDAS=... -DTEMPORAL=...
file(REMOVE_RECURSE ${TEMPORAL})
file(MAKE_DIRECTORY ${TEMPORAL})
execute_process(COMMAND ${GENERADOR} ${TEMPORAL} RESULT_VARIABLE resultado)
if(NOT resultado EQUAL 0)
  message(FATAL_ERROR "generar_fuentes failed: ${resultado}")
endif()
foreach(nombre fuente.pcx fuente2.pcx)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
    ${TEMPORAL}/${nombre} ${COMPROMETIDAS}/${nombre} RESULT_VARIABLE distintos)
  if(NOT distintos EQUAL 0)
    message(FATAL_ERROR "${COMPROMETIDAS}/${nombre} differs from the generator's output; "
                        "run generar_fuentes ${COMPROMETIDAS} and commit the result")
  endif()
endforeach()
message(STATUS "fuente.pcx and fuente2.pcx match the generator")
