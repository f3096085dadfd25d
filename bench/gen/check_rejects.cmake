# sbweigh-gen-check must reject each of these broken inputs (and accept the good one), so
# the generator tests cannot pass on a checker that checks nothing.
# Variables: CHECK WORK
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# name | graph info | coverage info | expected result (ok or a piece of the message)
set(_cases
  "good|1 1 0  3 2 1  0 1 0  0 2 0  1 2  0|1 1 3 2 1 0 0 1 0|ok"
  "two_exits|1 1 0  3 2 0  0 1 0  0 2 0  0|1 1 3 2 0 0 0 0 0|has no successor but is not the exit"
  "exit_not_highest|1 1 0  3 2 1  0 2 0  0 1 0  2 1  0|1 1 3 2 0 0 0 0 0|node 1 has no successor"
  "entry_has_predecessor|1 1 0  3 1 2  0 1 0  1 0  1 2  0|1 1 3 1 0 0 0 0|block 0 has a predecessor"
  "second_entry|1 1 0  3 0 2  0 2  1 2  0|1 1 3 0 0 0 0|node 1 has no predecessor"
  "repeated_edge|1 1 0  2 0 2  0 1  0 1  0|1 1 2 0 0 0|repeated plain edge"
  "cannot_reach_exit|1 1 0  4 0 4  0 1  1 2  2 1  0 3  0|1 1 4 0 0 0 0 0|not every node reaches the exit"
  "unreachable_cycle|1 1 0  4 0 4  0 3  1 2  2 1  2 3  0|1 1 4 0 0 0 0 0|not every node is reachable"
  "ignored_twice|1 1 0  2 0 1  0 1  2 1 1|1 1 2 0 0 0|ignored twice"
  "target_out_of_range|1 1 0  2 1 0  0 2 0  0|1 1 2 1 0 0 0|is not a block"
  "coverage_counts|1 1 0  2 0 1  0 1  0|1 1 3 0 0 0 0|coverage counts differ"
  "coverage_module|1 1 0  2 0 1  0 1  0|2 1 2 0 0 0|another module"
  "trailing_values|1 1 0  2 0 1  0 1  0 7|1 1 2 0 0 0|values after the last function"
  "short_input|1 2 0  2 0 1  0 1  0|1 2 2 0 0 0|input ends before")
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _f "${_case}")
  list(GET _f 0 _name)
  list(GET _f 1 _graph)
  list(GET _f 2 _coverage)
  list(GET _f 3 _expect)
  file(WRITE "${WORK}/${_name}.graph" "${_graph}\n")
  file(WRITE "${WORK}/${_name}.cov" "${_coverage}\n")
  execute_process(COMMAND "${CHECK}" "${WORK}/${_name}.graph" "${WORK}/${_name}.cov"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(_expect STREQUAL "ok")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${_name}: rejected: ${err}")
    endif()
  else()
    if(rc EQUAL 0)
      message(FATAL_ERROR "${_name}: accepted: ${out}")
    endif()
    string(FIND "${err}" "${_expect}" _at)
    if(_at EQUAL -1)
      message(FATAL_ERROR "${_name}: expected `${_expect}', got: ${err}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
