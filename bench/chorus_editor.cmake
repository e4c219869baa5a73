# The idle tick drives a real X server: it needs the Xvfb fixture, which is built with the tests.
if(TARGET harmel_ui_native_xvfbtest)
  tc_bench(chorus_editor SOURCES ${PROJECT_SOURCE_DIR}/bench/chorus_editor.cpp
    DEPS tarvinchorus harmel_ui_native_xvfbtest)
endif()
