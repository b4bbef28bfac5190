# The whole program under a flood of live events against the service stand-in (run through
# bench/flood).
if(TARGET bv_e2e_program)
  target_link_libraries(bench_flood PRIVATE bv_e2e_program)
else()
  # Without the end-to-end harness (no node, or no Qt renderer) there is nothing to drive.
  set_target_properties(bench_flood PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
