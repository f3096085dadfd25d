# Generates one shape twice with the same seed and once with another, checks the first
# with sbweigh-gen-check and compares the outputs.
# Variables: GEN CHECK SHAPE SIZE POSITIONS ATTRIBUTES EXTRA WORK
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(_pos "")
if(POSITIONS)
  set(_pos --positions)
endif()

function(generate name seed)
  execute_process(
    COMMAND "${GEN}" ${SHAPE} ${SIZE} --seed ${seed} ${_pos}
      --graph "${WORK}/${name}.graph" --coverage "${WORK}/${name}.cov" --ids "${WORK}/${name}.ids"
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sbweigh-gen ${SHAPE} ${SIZE} --seed ${seed} failed (${rc}): ${err}")
  endif()
endfunction()

generate(a 7)
generate(b 7)
generate(c 8)

set(_expect ${EXTRA})
if(NOT ATTRIBUTES STREQUAL "-")
  list(APPEND _expect --attributes ${ATTRIBUTES})
endif()
if(SHAPE STREQUAL "functions")
  list(APPEND _expect --functions ${SIZE})
endif()
foreach(_seed a c)
  execute_process(
    COMMAND "${CHECK}" "${WORK}/${_seed}.graph" "${WORK}/${_seed}.cov" --ids "${WORK}/${_seed}.ids" ${_expect}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "check of ${SHAPE} ${SIZE} failed: ${err}")
  endif()
  message(STATUS "${_seed}: ${out}")
endforeach()

foreach(_ext graph cov ids)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/a.${_ext}" "${WORK}/b.${_ext}"
    RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "the same seed gave a different .${_ext} file")
  endif()
endforeach()

# A larger structured input must change with the seed (the fixed shapes do not).
if(SHAPE MATCHES "structured|functions" AND SIZE GREATER 100)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/a.graph" "${WORK}/c.graph"
    RESULT_VARIABLE same)
  if(same EQUAL 0)
    message(FATAL_ERROR "another seed gave the same graph")
  endif()
endif()
file(REMOVE_RECURSE "${WORK}")
