# The whole program with a thread of pictures against the service stand-in, and the decoding of
# one large picture (run through bench/pictures).
if(TARGET bv_e2e_program)
  target_link_libraries(bench_pictures PRIVATE bv_e2e_program)
else()
  # Without the end-to-end harness (no node, or no Qt renderer) there is nothing to drive.
  set_target_properties(bench_pictures PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
