# Configures and builds the intro and zuno-capture with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer in a build directory of its own, for the hostile-input tests that run
# on them; only the executables and the preloaded helper that keeps libraries mapped for leak
# reports.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... [-DLAUNCHER=ccache] -P sanitized_build.cmake
set(flags "-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined")
set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DBUILD_TESTING=OFF "-DCMAKE_CXX_FLAGS=${flags}" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined")
if(LAUNCHER)
  list(APPEND configure -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(COMMAND ${configure} OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the sanitized build failed")
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} -j${cores} --target zuno-vesk-12 zuno-capture zuno-keep-libraries
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the sanitized intro and capture failed")
endif()
