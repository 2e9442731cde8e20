# Turns an icon BMP from tools/icono into a PNG, the library's mask colour
# (bright pink) becoming transparent. Run with -DCONVERT=... -DBMP=... -DPNG=...
execute_process(
  COMMAND ${CONVERT} ${BMP} -transparent "#FF00FF" -strip
          -define png:exclude-chunks=date,time PNG32:${PNG}
  RESULT_VARIABLE resultado)
if(NOT resultado EQUAL 0)
  message(FATAL_ERROR "convert failed on ${BMP}: ${resultado}")
endif()
