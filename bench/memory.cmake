# The whole program's resident memory against the service stand-in (run through bench/memory).
if(TARGET bv_e2e_program)
  target_link_libraries(bench_memory PRIVATE bv_e2e_program)
else()
  # Without the end-to-end harness (no node, or no Qt renderer) there is nothing to drive.
  set_target_properties(bench_memory PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
