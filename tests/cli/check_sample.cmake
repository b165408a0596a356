# Regenerates the sample archive and fails unless it matches the committed file byte for byte.
execute_process(COMMAND ${GENERATOR} ${SCRATCH} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the sample generator failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH} ${COMMITTED}
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "samples/sample.hv3 is not what the generator writes; regenerate it with "
                      "orvane_make_sample samples/sample.hv3 and commit the result")
endif()
