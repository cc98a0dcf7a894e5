# Unit tests of the daemon's home side: payloads, flood and episodes, the override, the texts
# it publishes, the password file, and who may read the metrics.
add_executable(daemon_home_tests
    ${CMAKE_CURRENT_LIST_DIR}/test_mqtt_payload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_payload_guard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_fan_override.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_home_texts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_secret_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_metrics_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_metrics_access.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_home_boundaries.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_fleet.cpp)
target_link_libraries(daemon_home_tests PRIVATE test_main test_support daemon_home)
gtest_discover_tests(daemon_home_tests)

# fuzzyfand_python_cases(PYTHON WORKDIR TIMEOUT SCRIPT CASE TEST ...): a CTest test for each
# triple, the script of this folder run on fuzzyfand with its case and a work folder of its own;
# status 77 is a skip.
function(fuzzyfand_python_cases python workdir timeout)
    set(cases ${ARGN})
    while(cases)
        list(POP_FRONT cases script case test)
        add_test(NAME ${test}
            COMMAND ${python} ${CMAKE_CURRENT_LIST_DIR}/${script}.py
                $<TARGET_FILE:fuzzyfand> ${CMAKE_CURRENT_BINARY_DIR}/${workdir} ${case})
        set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout} SKIP_RETURN_CODE 77)
    endwhile()
endfunction()

# fuzzyfand against a real mosquitto broker with a password file, an ACL and TLS; each case
# starts its own broker on free ports, and skips (77) without mosquitto or openssl.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND AND TARGET fuzzyfand)
    set(home_mqtt_cases
        home_mqtt inputs FuzzyfandReadsMqttNumbersAndZigbeeJsonAndDrivesTheMqttFan
        home_mqtt discovery FuzzyfandPublishesHomeAssistantDiscoveryAvailabilityAndRemovesIt
        home_mqtt override FuzzyfandHoldsAManualOverrideUntilItsTimeoutOrAutoButNotThroughAFault
        home_mqtt broker_restart FuzzyfandOutlivesTheBrokerAndReconnectsWithBackoff
        home_mqtt bad_payloads FuzzyfandIgnoresCountsAndLogsOnceEveryBadMqttPayload
        home_mqtt password FuzzyfandReportsAWrongPasswordAndRefusesAPasswordFileOthersCanRead
        home_mqtt tls FuzzyfandChecksTheBrokersCertificateAndHostName
        home_mqtt metrics FuzzyfandServesMetricsThatPromtoolAccepts
        home_mqtt reload FuzzyfandKeepsOrRenewsItsMqttLinkOnSighup
        home_mqtt restore FuzzyfandRestoresAHwmonFanUnderAConfigurationWithAnMqttFan
        home_mqtt rooms FuzzyfandRoomsAreEachTheirOwnMqttDeviceOnOneBroker)
    fuzzyfand_python_cases(${Python3_EXECUTABLE} home-mqtt 150 ${home_mqtt_cases})
endif()

# The /metrics server against real clients: curl, slow and idle clients, Prometheus with a
# bearer token, and the sensors' gauges with a real broker; 77 where a tool is missing.
if(Python3_FOUND AND TARGET fuzzyfand)
    set(metrics_server_cases
        metrics_server slow_clients MetricsAnswersWithinADeadlineWhileSlowClientsTrickleAndCutsThemOff
        metrics_server connection_cap MetricsCutsTheOldestWaitingConnectionPastTheCapAndStillAnswers
        metrics_server listen_warning MetricsWarnsOfAnAddressBeyondLoopbackAndNamesItsAddressAtStart
        metrics_server token MetricsAsksForItsBearerTokenFromAnOwnerOnlyTokenFile
        metrics_server prometheus MetricsServesPrometheusScrapingWithCredentialsFile
        metrics_server sensor_faults MetricsShowFailedSensorsEveryFaultInForceAndNoEpisodeBeforeTheFirstReading)
    fuzzyfand_python_cases(${Python3_EXECUTABLE} metrics-server 120 ${metrics_server_cases})
endif()

# The configuration's MQTT and metrics keys, through the daemon's own parser.
if(TARGET fuzzyfand_core)
    add_executable(fuzzyfand_home_config_tests ${CMAKE_CURRENT_LIST_DIR}/test_home_config.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_fleet_config.cpp)
    target_link_libraries(fuzzyfand_home_config_tests PRIVATE test_main fuzzyfand_core)
    gtest_discover_tests(fuzzyfand_home_config_tests)
endif()

# fuzzyfand at the edges of MQTT and Home Assistant on a real mosquitto: retained commands, a
# flood of commands, a second client with the same client_id, a broker that refuses; and the
# discovery payload against Home Assistant's own rules, with Debian's python3 (its voluptuous
# and jinja2), the check itself shown to fail on broken payloads.
if(Python3_FOUND AND TARGET fuzzyfand)
    set(home_boundary_cases
        home_boundaries retained_commands FuzzyfandIgnoresRetainedCommandsAndTakesWholePercentagesOnly
        home_boundaries command_flood FuzzyfandLogsACommandFloodOnceAndCountsTheRest
        home_boundaries duplicate_client_id FuzzyfandBacksOffAndNamesASecondClientWithItsClientId
        home_boundaries refusals FuzzyfandLogsARefusedPublishOnceAndKeepsTheFanSafe
        home_boundaries subscription_refused FuzzyfandLogsARefusedSubscriptionOnceWithItsReason
        home_boundaries mqtt311_broker FuzzyfandSpeaksMqtt311ToABrokerThatRefusesMqtt5
        ha_schema_check daemon FuzzyfandDiscoveryPassesHomeAssistantsRulesInEveryState
        ha_schema_check broken HomeAssistantRulesCheckRefusesBrokenDiscoveryPayloads)
    if(EXISTS /usr/bin/python3)
        set(home_boundary_python /usr/bin/python3)
    else()
        set(home_boundary_python ${Python3_EXECUTABLE})
    endif()
    fuzzyfand_python_cases(${home_boundary_python} home-boundaries 150 ${home_boundary_cases})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/fleet.cmake)
