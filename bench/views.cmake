# The inbox's views from the service's answers to the window (offscreen).
target_link_libraries(bench_views PRIVATE bv_ui bv_core bv_api bv_toolkit_qt)
