# bv_embed(<target> <symbol> <file>): compiles <file> into <target> as
#   extern const unsigned char <symbol>[]; extern const std::size_t <symbol>_size;
# declared in "embedded/<symbol>.hpp" under the build tree.
function(bv_embed target symbol file)
  set(out_dir ${CMAKE_BINARY_DIR}/embedded/embedded)
  set(cpp ${out_dir}/${symbol}.cpp)
  set(hpp ${out_dir}/${symbol}.hpp)
  add_custom_command(
    OUTPUT ${cpp} ${hpp}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT_CPP=${cpp} -DOUT_HPP=${hpp} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    VERBATIM)
  target_sources(${target} PRIVATE ${cpp} ${hpp})
  # A byte array needs none of the precompiled headers, and no place in a unity batch.
  set_source_files_properties(${cpp} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
                                                SKIP_UNITY_BUILD_INCLUSION ON)
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/embedded)
endfunction()
