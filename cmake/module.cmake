# bv_module(<target> SOURCES <files...> [PUBLIC <libs...>] [PRIVATE <libs...>])
# A static library over the given sources with src/ on its include path; while a module has no
# sources yet it is an interface library, so dependants still configure and build.
function(bv_module target)
  cmake_parse_arguments(M "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(M_SOURCES)
    add_library(${target} STATIC ${M_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${M_PUBLIC} PRIVATE ${M_PRIVATE})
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
