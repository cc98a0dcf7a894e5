# Run at install time: when the install strips, removes the .comment and .note sections from
# the programs and the debugging information from the static libraries, as dh_strip does.
if(NOT CMAKE_INSTALL_DO_STRIP OR NOT FUZZYFAN_STRIP)
    return()
endif()

function(fuzzyfan_strip_files)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "FILES;OPTIONS")
    foreach(file IN LISTS arg_FILES)
        if(NOT IS_ABSOLUTE "${file}")
            set(file "${CMAKE_INSTALL_PREFIX}/${file}")
        endif()
        set(file "$ENV{DESTDIR}${file}")
        execute_process(COMMAND "${FUZZYFAN_STRIP}" ${arg_OPTIONS} "${file}" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "strip failed on ${file}: ${status}")
        endif()
    endforeach()
endfunction()

fuzzyfan_strip_files(FILES ${FUZZYFAN_STRIP_PROGRAMS}
    OPTIONS --remove-section=.comment --remove-section=.note)
fuzzyfan_strip_files(FILES ${FUZZYFAN_STRIP_ARCHIVES}
    OPTIONS --strip-debug --remove-section=.comment --remove-section=.note --enable-deterministic-archives)
