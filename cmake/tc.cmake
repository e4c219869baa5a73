# Common compile settings and the helpers every package directory uses.

add_library(tc_common INTERFACE)
target_include_directories(tc_common INTERFACE "${PROJECT_SOURCE_DIR}")
# Results are fixed bit for bit: never let the compiler fuse a*b+c or relax IEEE rules.
target_compile_options(tc_common INTERFACE
  -Wall -Wextra -Wpedantic -ffp-contract=off -fno-fast-math
  $<$<BOOL:${TC_WERROR}>:-Werror>)
if(TC_SANITIZE)
  target_compile_options(tc_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tc_common INTERFACE -fsanitize=address,undefined)
endif()
if(TC_TSAN)
  target_compile_options(tc_common INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tc_common INTERFACE -fsanitize=thread)
endif()

# Every package builds with hidden visibility: the module exports only its three entry points.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# tc_library(<name> SOURCES ... DEPS ...): one static, position-independent library per package.
function(tc_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC tc_common ${A_DEPS})
  if(A_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_DEPS})
  endif()
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# tc_test(<name> SOURCES ... DEPS ...): one GoogleTest executable registered with CTest.
function(tc_test name)
  if(NOT TC_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE tc_common ${A_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${A_ENV}")
endfunction()

# tc_bench(<name> SOURCES ... DEPS ...): a Google Benchmark program, never part of the test run.
function(tc_bench name)
  if(NOT TC_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE tc_common ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Adds every directory below <dir> that has a CMakeLists.txt, so packages can be added without
# touching a shared list.
function(tc_add_package_dirs dir)
  file(GLOB_RECURSE lists RELATIVE "${dir}" CONFIGURE_DEPENDS "${dir}/*/CMakeLists.txt")
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(sub "${l}" DIRECTORY)
    add_subdirectory("${dir}/${sub}")
  endforeach()
endfunction()

# tc_vst3_module(<target> NAME <bundle name> SOURCES ... DEPS ... [OUTPUT_DIR dir]): a loadable
# module laid out as the bundle hosts scan for: <dir>/<NAME>.vst3/Contents/x86_64-linux/<NAME>.so.
# It exports exactly the three entry points; the entry-point package is linked whole because
# nothing inside the module references its exports.
function(tc_vst3_module target)
  cmake_parse_arguments(A "" "NAME;OUTPUT_DIR" "SOURCES;DEPS" ${ARGN})
  if(NOT A_OUTPUT_DIR)
    set(A_OUTPUT_DIR "${CMAKE_BINARY_DIR}")
  endif()
  add_library(${target} MODULE ${A_SOURCES})
  target_link_libraries(${target} PRIVATE tc_common
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,harmel_plugin_cbridge>" ${A_DEPS})
  set(bundle "${A_OUTPUT_DIR}/${A_NAME}.vst3")
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${A_NAME}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${bundle}/Contents/x86_64-linux")
  set(vscript "${PROJECT_SOURCE_DIR}/harmel/pkg/plugin/cbridge/exports.map")
  # The version script alone decides what is exported (--exclude-libs would also hide the entry
  # points, which live in a static library).
  target_link_options(${target} PRIVATE
    "-Wl,--version-script=${vscript}" -Wl,--no-undefined -Wl,-z,defs)
  if(NOT TC_SANITIZE AND NOT TC_TSAN)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${vscript}")
  set_property(TARGET ${target} PROPERTY TC_BUNDLE_DIR "${bundle}")
endfunction()

# tc_package(<name> [DEPS ...] [TEST_DEPS ...] [TEST_ENV ...]): the usual package directory.
# Every *.cpp here except *_test.cpp and *_fuzz.cpp goes into the static library <name>; every
# *_test.cpp into the test executable <name>_test. Files can be added without editing this file.
#
# Sources named sse3_*.cpp, avx2_*.cpp or avx512_*.cpp are instruction-set units: each family
# becomes an OBJECT library compiled with exactly its flags and linked into the package. Nothing
# else of the package is built with them, so baseline code never contains their instructions.
set(TC_ISA_FLAGS_sse3 -msse3)
set(TC_ISA_FLAGS_avx2 -mavx2 -mfma)
set(TC_ISA_FLAGS_avx512 -mavx512f -mfma)
function(tc_package name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_ENV" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER srcs EXCLUDE REGEX "(_test|_fuzz)\\.cpp$")
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  set(isa_objects "")
  foreach(isa sse3 avx2 avx512)
    set(isa_srcs ${srcs})
    list(FILTER isa_srcs INCLUDE REGEX "/${isa}_[^/]*\\.cpp$")
    if(isa_srcs)
      list(REMOVE_ITEM srcs ${isa_srcs})
      add_library(${name}_${isa} OBJECT ${isa_srcs})
      target_link_libraries(${name}_${isa} PRIVATE tc_common)
      target_compile_options(${name}_${isa} PRIVATE ${TC_ISA_FLAGS_${isa}})
      set_target_properties(${name}_${isa} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      list(APPEND isa_objects "$<TARGET_OBJECTS:${name}_${isa}>")
      # The hygiene checks inspect every instruction-set object of the tree.
      set_property(GLOBAL APPEND PROPERTY TC_ISA_OBJECT_LIBRARIES ${name}_${isa})
    endif()
  endforeach()
  if(srcs OR isa_objects)
    tc_library(${name} SOURCES ${srcs} ${isa_objects} DEPS ${A_DEPS} PRIVATE_DEPS ${A_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE tc_common ${A_DEPS})
  endif()
  if(tests)
    tc_test(${name}_test SOURCES ${tests} DEPS ${name} ${A_TEST_DEPS} ENV ${A_TEST_ENV})
  endif()
endfunction()
