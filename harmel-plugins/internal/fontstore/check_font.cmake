# Stops with an error unless FONT_FILE exists and has the SHA-256 FONT_SHA256.
if(NOT EXISTS "${FONT_FILE}")
  message(FATAL_ERROR "font ${FONT_FILE} not found: install the Debian package fonts-liberation2")
endif()
file(SHA256 "${FONT_FILE}" font_sha256)
if(NOT font_sha256 STREQUAL FONT_SHA256)
  message(FATAL_ERROR "font ${FONT_FILE} has SHA-256 ${font_sha256}, want ${FONT_SHA256}")
endif()
