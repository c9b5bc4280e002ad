# Two runs of the generator must write identical files: the shipped examples are
# only reproducible if nothing in the generator depends on time, threads or chance.
# A fresh folder of its own, so runs of the suite at the same moment never share one.
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE WORK_DIR OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a temporary folder: ${made}")
endif()
# A failure leaves nothing behind.
macro(fail text)
  file(REMOVE_RECURSE "${WORK_DIR}")
  message(FATAL_ERROR "${text}")
endmacro()
foreach(run a b)
  execute_process(COMMAND "${GENERATOR}" "${WORK_DIR}/${run}" RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    fail("generator run ${run} failed: ${rc}")
  endif()
endforeach()
foreach(name brick_colour brick_heightmap noise_heightmap fabric_colour fabric_heightmap)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
    "${WORK_DIR}/a/${name}.png" "${WORK_DIR}/b/${name}.png" RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    fail("${name}.png differs between two runs")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
