tc_bench(chorus_session SOURCES ${PROJECT_SOURCE_DIR}/bench/chorus_session.cpp DEPS tarvinchorus)
