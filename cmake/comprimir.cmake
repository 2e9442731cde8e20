# Compresses a file as gzip -9n does: best compression, and neither the file's
# name nor its time in the header. Run with -DENTRADA=file -DSALIDA=file.gz
execute_process(COMMAND gzip -9n -c ${ENTRADA} OUTPUT_FILE ${SALIDA} RESULT_VARIABLE resultado)
if(NOT resultado EQUAL 0)
  file(REMOVE ${SALIDA})
  message(FATAL_ERROR "gzip failed on ${ENTRADA}: ${resultado}")
endif()
