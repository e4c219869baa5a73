tc_bench(chorus_processor SOURCES ${PROJECT_SOURCE_DIR}/bench/chorus_processor.cpp DEPS tarvinchorus)
