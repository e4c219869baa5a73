# The binding's process call, driven through the recording module's idle class as a host would.
tc_bench(process_road SOURCES ${PROJECT_SOURCE_DIR}/bench/process_road.cpp DEPS harmel_tests_host)
if(TARGET process_road)
  target_compile_definitions(process_road PRIVATE
    HARMEL_RECORDING_TEST_MODULE="$<TARGET_FILE:harmel_recording_test_module>")
  add_dependencies(process_road harmel_recording_test_module)
endif()
