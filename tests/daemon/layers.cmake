# The daemon's layers as its targets' include folders enforce them: a probe file compiled against
# one layer's target may include a header of a layer below it, and one of a layer above fails
# to compile because that folder is not on its include path. Each case: the layer's target, the
# header, and whether it is allowed.
set(daemon_layer_cases
    daemon_decide units.h allowed
    daemon_decide sysfs_io.h refused
    daemon_decide config.h refused
    daemon_system log.h allowed
    daemon_system units.h refused
    daemon_system config.h refused
    daemon_config units.h allowed
    daemon_config sensor_source.h refused
    daemon_config daemon.h refused
    daemon_sources config.h allowed
    daemon_sources fan_sink.h refused
    daemon_sources home_module.h refused
    daemon_sinks fan_state_store.h allowed
    daemon_sinks sensor_source.h refused
    daemon_sinks daemon.h refused
    daemon_home mqtt_payload.h allowed
    daemon_home config.h refused
    daemon_home_api sensor_source.h allowed
    daemon_home_api daemon.h refused
    daemon_home_api home_side.h refused
    daemon_loop home_module.h allowed
    daemon_loop driver.h refused)
set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/layer-probes)
while(daemon_layer_cases)
    list(POP_FRONT daemon_layer_cases layer header verdict)
    string(REGEX REPLACE "[^A-Za-z0-9]" "_" probe "${layer}_includes_${header}")
    file(GENERATE OUTPUT ${probe_dir}/${probe}.cpp CONTENT "#include \"${header}\"\n")
    add_library(layer_probe_${probe} OBJECT EXCLUDE_FROM_ALL ${probe_dir}/${probe}.cpp)
    target_link_libraries(layer_probe_${probe} PRIVATE ${layer})
    if(verdict STREQUAL "allowed")
        set(test DaemonLayer_${layer}_Includes_${header})
    else()
        set(test DaemonLayer_${layer}_CannotInclude_${header})
    endif()
    add_test(NAME ${test}
        COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target layer_probe_${probe})
    # The probes build in the one build tree, so they take turns.
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK daemon_layer_probes LABELS layers)
    if(verdict STREQUAL "refused")
        # Refused for the one reason that counts: the header is not on this layer's path.
        string(REPLACE "." "[.]" header_pattern "${header}")
        set_tests_properties(${test} PROPERTIES
            PASS_REGULAR_EXPRESSION "${header_pattern}: No such file or directory")
    endif()
endwhile()

# The libraries the home module links are included by one backend file each.
add_test(NAME DaemonLibrariesAreIncludedOnlyByTheirBackendFiles
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_library_headers.sh ${PROJECT_SOURCE_DIR}/daemon)
set_tests_properties(DaemonLibrariesAreIncludedOnlyByTheirBackendFiles PROPERTIES LABELS layers)
