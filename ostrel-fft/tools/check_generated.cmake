# Regenerates every generated source of the kernels directory into OUT and compares each with
# the committed file byte for byte; fails naming every file that differs or is missing.
#
#   cmake -DGENERATOR=<fft_codegen> -DKERNELS=<kernels dir> -DOUT=<dir> -P check_generated.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
set(bad "")

file(GLOB twins RELATIVE "${KERNELS}" "${KERNELS}/*_c128.gen.cpp")
if(NOT twins)
  message(FATAL_ERROR "no *_c128.gen.cpp files in ${KERNELS}")
endif()
foreach(twin IN LISTS twins)
  string(REPLACE "_c128.gen.cpp" ".cpp" single "${twin}")
  execute_process(COMMAND "${GENERATOR}" twin "${KERNELS}/${single}" "${OUT}/${twin}"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(APPEND bad "${twin} (generator failed: ${rc})")
  endif()
endforeach()

execute_process(COMMAND "${GENERATOR}" rows "${KERNELS}/codelet_rows.txt" "${OUT}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  list(APPEND bad "codelet_rows.txt (generator failed: ${rc})")
endif()

# Every committed generated file must come out of the generator, and every file it writes must
# be committed.
file(GLOB committed RELATIVE "${KERNELS}" "${KERNELS}/*.gen.cpp")
file(GLOB written RELATIVE "${OUT}" "${OUT}/*.gen.cpp")
foreach(f IN LISTS committed written)
  if(NOT EXISTS "${OUT}/${f}")
    list(APPEND bad "${f} (committed, not generated)")
  elseif(NOT EXISTS "${KERNELS}/${f}")
    list(APPEND bad "${f} (generated, not committed)")
  else()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${KERNELS}/${f}" "${OUT}/${f}"
      RESULT_VARIABLE differs)
    if(differs)
      list(APPEND bad "${f} (differs from ${OUT}/${f})")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES bad)
if(bad)
  string(REPLACE ";" "\n  " bad "${bad}")
  message(FATAL_ERROR "generated sources out of date:\n  ${bad}")
endif()
list(LENGTH committed count)
message(STATUS "${count} generated sources match")
