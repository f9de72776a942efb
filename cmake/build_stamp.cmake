# Writes the command's version header at every build: the date and the commit it was
# built from. configure_file leaves the header alone when its text is the same, so
# nothing is compiled again for an unchanged stamp.
#   cmake -DSOURCE_DIR=... -DINPUT=version.h.in -DOUTPUT=version.h -DPROJECT_VERSION=... -P build_stamp.cmake
string(TIMESTAMP TARVO_BUILD_DATE "%Y-%m-%d")
execute_process(COMMAND git rev-parse --short HEAD WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE TARVO_BUILD_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT TARVO_BUILD_COMMIT)
  set(TARVO_BUILD_COMMIT "unknown")
endif()
configure_file(${INPUT} ${OUTPUT} @ONLY)
