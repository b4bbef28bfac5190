# View plus reconcile of a 1,000-row keyed list (offscreen).
target_link_libraries(bench_toolkit PRIVATE bv_toolkit_qt)
