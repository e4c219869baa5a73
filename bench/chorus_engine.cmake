tc_bench(chorus_engine SOURCES ${PROJECT_SOURCE_DIR}/bench/chorus_engine.cpp DEPS tarvinchorus)
