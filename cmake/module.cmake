# bv_module(<target> SOURCES <files...> [PUBLIC <libs...>] [PRIVATE <libs...>])
# A static library over the given sources with src/ on its include path; while a module has no
# sources yet it is an interface library, so dependants still configure and build.
#
# Under BRAMBLEVIEW_UNITY a library's files are compiled together in unity batches, so the
# headers and template instances its files share (Qt, nlohmann::json, the element tree, the
# service's records) are compiled once per batch rather than once per file. Names private to a
# file (anonymous namespaces, static functions, macros) must therefore be distinct within its
# library. A library whose files are often changed and rebuilt one at a time turns UNITY_BUILD
# off again; a file that must stay alone is marked SKIP_UNITY_BUILD_INCLUSION.
#
# The whole library as one batch cost the least, in CPU time and in time to build, of the sizes
# tried (whole, 8, 4): no library's batch takes as long as the live channel's transport.cpp,
# which is compiled alone beside it.
set(BRAMBLEVIEW_UNITY_LIBS_BATCH 0 CACHE STRING
    "Source files of a library compiled together in one unity batch (0: the whole library)")
function(bv_module target)
  cmake_parse_arguments(M "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(M_SOURCES)
    add_library(${target} STATIC ${M_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${M_PUBLIC} PRIVATE ${M_PRIVATE})
    if(BRAMBLEVIEW_UNITY)
      set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${BRAMBLEVIEW_UNITY_LIBS_BATCH})
    endif()
    # g++ takes a batch's files for headers, and warns where a class of one of them holds a type
    # from its anonymous namespace, as it would in a header included by several files. Each batch
    # is one translation unit, so the warning does not apply.
    target_compile_options(${target} PRIVATE
      $<$<AND:$<CXX_COMPILER_ID:GNU>,$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>>:-Wno-subobject-linkage>)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${M_PUBLIC})
  endif()
endfunction()

# bv_embed_if_present(<target> <symbol> <file>): bv_embed once the file exists.
function(bv_embed_if_present target symbol file)
  if(EXISTS ${file})
    bv_embed(${target} ${symbol} ${file})
  endif()
endfunction()

# bv_targets_in(<out> <dir>): the build targets defined in <dir> and below.
function(bv_targets_in out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    bv_targets_in(sub_targets ${sub})
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
