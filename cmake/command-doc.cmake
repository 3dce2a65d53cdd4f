# cmake -DDOCGEN=quenrix-docgen -DKIND=man|completion -DPROGRAM=NAME
#       -DOUT=FILE [-DGZIP=gzip] -P command-doc.cmake
# Writes what quenrix-docgen makes for PROGRAM to OUT, compressed with
# gzip -9n (no name, no time: the same bytes on every build) when GZIP is
# given, as Debian keeps manual pages.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${DOCGEN}" "${KIND}" "${PROGRAM}"
                OUTPUT_FILE "${OUT}.tmp" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "quenrix-docgen ${KIND} ${PROGRAM}: ${status}")
endif()
if(DEFINED GZIP)
  execute_process(COMMAND "${GZIP}" -9n -c "${OUT}.tmp" OUTPUT_FILE "${OUT}"
                  RESULT_VARIABLE status)
  file(REMOVE "${OUT}.tmp")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${OUT}: ${status}")
  endif()
else()
  file(RENAME "${OUT}.tmp" "${OUT}")
endif()
