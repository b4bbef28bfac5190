# Precompiled headers. The large headers that the libraries include (the standard library,
# nlohmann/json, Qt, Asio and Beast) are compiled once per build, each set in a small target of
# its own, and every library reuses one of them (REUSE_FROM). The tests' own code (executables and
# helper libraries under tests/) reuses two more sets that add GoogleTest, one of them with Qt.
#
# g++ uses a precompiled header only where every macro defined when it was made is defined alike
# and the code-generation flags agree (-fPIC, given to every owner and user; the tests' own
# optimisation option, given to the tests' owners), so each set is made with the
# least its users share: the plain set with no define, the Qt set with the defines of Qt6::Core
# alone. CMake adds -Winvalid-pch: a set that cannot be used is a warning, an error under
# BRAMBLEVIEW_WERROR. The program's own main.cpp compiles without them.

option(BRAMBLEVIEW_PCH "Compile with precompiled headers" ON)

set(BV_PCH_STD
    <algorithm> <array> <atomic> <chrono> <condition_variable> <cstddef> <cstdint> <cstring>
    <deque> <expected> <filesystem> <functional> <map> <memory> <mutex> <optional> <set> <span>
    <string> <string_view> <thread> <unordered_map> <utility> <variant> <vector>)
# nlohmann/json, in the sets of the targets that read or write JSON. Each file that includes it
# pays more than a second for the templates its inline functions use, precompiled or not, so the
# other libraries' set leaves it out (api/json_value.hpp keeps it out of the records).
set(BV_PCH_JSON <nlohmann/json.hpp>)
# The Qt classes that many files use; each pulls in most of its module's common headers.
set(BV_PCH_QT
    <QApplication> <QWidget> <QLabel> <QLineEdit> <QTextEdit> <QAbstractButton> <QCheckBox>
    <QScrollArea> <QScrollBar> <QBoxLayout> <QImage> <QPixmap> <QPainter> <QKeyEvent> <QBuffer>
    <QProcess> <QDBusConnection> <QDBusMessage>)
# Asio and Beast, for the live channel's connection.
set(BV_PCH_BOOST
    <boost/asio/as_tuple.hpp> <boost/asio/awaitable.hpp> <boost/asio/co_spawn.hpp>
    <boost/asio/experimental/awaitable_operators.hpp> <boost/asio/experimental/channel.hpp>
    <boost/asio/io_context.hpp> <boost/asio/ip/tcp.hpp> <boost/asio/ssl.hpp>
    <boost/asio/steady_timer.hpp> <boost/asio/use_awaitable.hpp> <boost/beast/core.hpp>
    <boost/beast/ssl.hpp> <boost/beast/websocket.hpp> <boost/beast/websocket/ssl.hpp>)
# GoogleTest and the standard headers the tests use beyond the plain set.
set(BV_PCH_TEST <gtest/gtest.h> <fstream> <sstream> <future> <cstdlib> <stdexcept>)

set(BV_PCH_ANCHOR ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)
# The owners' one source is empty. It must not skip the set: an owner none of whose sources uses
# its set gets no rule to make it, and a fresh build tree then cannot be configured.

# bv_pch_owner(<name> [JSON] [QT] [BOOST] [TEST]): the target that makes one set. The Asio and
# the tests' sets always hold nlohmann/json.
function(bv_pch_owner name)
  cmake_parse_arguments(P "JSON;QT;BOOST;TEST" "" "" ${ARGN})
  add_library(${name} STATIC ${BV_PCH_ANCHOR})
  target_compile_options(${name} PRIVATE -fPIC)
  set(headers ${BV_PCH_STD})
  if(P_JSON OR P_BOOST OR P_TEST)
    target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json)
    list(APPEND headers ${BV_PCH_JSON})
  endif()
  if(P_QT)
    # Qt6::Core's defines only: the other modules' headers come by their include paths.
    target_link_libraries(${name} PRIVATE Qt6::Core)
    foreach(module Gui Widgets DBus)
      target_include_directories(${name} SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    list(APPEND headers ${BV_PCH_QT})
  endif()
  if(P_BOOST)
    # The defines of bv_realtime, the one user, which compiles Asio and Beast separately.
    target_link_libraries(${name} PRIVATE Boost::headers OpenSSL::SSL)
    target_compile_definitions(${name} PRIVATE BOOST_ASIO_SEPARATE_COMPILATION
                                               BOOST_BEAST_SEPARATE_COMPILATION)
    list(APPEND headers ${BV_PCH_BOOST})
  endif()
  if(P_TEST)
    target_link_libraries(${name} PRIVATE GTest::gtest)
    target_compile_options(${name} PRIVATE ${BV_TEST_CODE_OPTIONS})
    list(APPEND headers ${BV_PCH_TEST})
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# bv_compile_usage(<out> <target>): every target whose compile usage reaches <target> through
# its own and its dependencies' public links (link-only dependencies excluded).
function(bv_compile_usage out target)
  set(seen "")
  get_target_property(pending ${target} LINK_LIBRARIES)
  while(pending)
    list(POP_FRONT pending item)
    if(NOT item OR item MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND pending ${more})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# bv_uses_qt(<out> <target>): whether the target's compile usage reaches a Qt module.
function(bv_uses_qt out target)
  bv_compile_usage(usage ${target})
  set(${out} FALSE PARENT_SCOPE)
  foreach(module Core Gui Widgets DBus)
    if(Qt6::${module} IN_LIST usage)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# bv_use_precompiled_headers(): gives every library under src/ the set that suits it, the one
# its BV_PCH property names, or a set of its own of the standard headers and the project headers
# its BV_PCH_HEADERS property lists, and every executable and library under tests/ one of the tests'
# sets. Called once, after every target is defined.
function(bv_use_precompiled_headers)
  if(NOT BRAMBLEVIEW_PCH)
    return()
  endif()
  bv_pch_owner(bv_pch)
  bv_pch_owner(bv_pch_json JSON)
  bv_pch_owner(bv_pch_qt QT)
  bv_pch_owner(bv_pch_boost BOOST)
  if(BRAMBLEVIEW_TESTS)
    bv_pch_owner(bv_pch_test TEST)
    bv_pch_owner(bv_pch_test_qt TEST QT)
  endif()
  bv_targets_in(targets ${PROJECT_SOURCE_DIR})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR target MATCHES "^bv_pch")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    if(dir MATCHES "^${PROJECT_SOURCE_DIR}/src/" AND type STREQUAL "STATIC_LIBRARY")
      set(owner bv_pch)
    elseif(dir MATCHES "^${PROJECT_SOURCE_DIR}/bench(/|$)")
      # The benchmarks are compiled like the libraries they measure, so they share their sets.
      set(owner bv_pch)
    elseif(dir MATCHES "^${PROJECT_SOURCE_DIR}/tests(/|$)" AND BRAMBLEVIEW_TESTS)
      # The tests' sets are made with GoogleTest's defines; a helper program of one file that
      # does not use GoogleTest compiles without a set.
      bv_compile_usage(usage ${target})
      if(NOT GTest::gtest IN_LIST usage)
        continue()
      endif()
      set(owner bv_pch_test)
    else()
      continue()
    endif()
    target_compile_options(${target} PRIVATE -fPIC)
    get_target_property(own ${target} BV_PCH_HEADERS)
    if(own)
      target_precompile_headers(${target} PRIVATE ${BV_PCH_STD} ${own})
      continue()
    endif()
    get_target_property(named ${target} BV_PCH)
    if(named)
      target_precompile_headers(${target} REUSE_FROM ${named})
      continue()
    endif()
    bv_uses_qt(qt ${target})
    if(qt)
      set(owner ${owner}_qt)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endforeach()
endfunction()
