# The main thread's cost of oversized list answers: core, views and the renderer (offscreen).
target_link_libraries(bench_faults PRIVATE bv_program bv_toolkit_qt)
target_include_directories(bench_faults PRIVATE ${PROJECT_SOURCE_DIR}/tests)
