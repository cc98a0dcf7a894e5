# fuzzyfand in a fleet and over a real network: a path with 25 ms each way between network
# namespaces (vde_switch and wirefilter), many rooms on one broker, two rooms with one
# device_id, a room retired while its daemon runs; 77 where namespaces or a tool are missing.
if(Python3_FOUND AND TARGET fuzzyfand)
    set(fleet_cases
        delayed_path connects FuzzyfandConnectsPlainAndTlsAtOnceAcrossADelayedPath
        delayed_path peer_checks FuzzyfandRefusesAWrongPasswordAndCertificateAcrossADelayedPath)
    while(fleet_cases)
        list(POP_FRONT fleet_cases script case test)
        add_test(NAME ${test}
            COMMAND ${home_boundary_python} ${CMAKE_CURRENT_LIST_DIR}/${script}.py
                $<TARGET_FILE:fuzzyfand> ${CMAKE_CURRENT_BINARY_DIR}/fleet ${case})
        set_tests_properties(${test} PROPERTIES TIMEOUT 150 SKIP_RETURN_CODE 77)
    endwhile()
endif()

if(Python3_FOUND AND TARGET fuzzyfand)
    set(fleet_room_cases
        duplicate_rooms FuzzyfandSaysOnceThatAnotherRoomPublishesItsDeviceAndNeitherFlaps
        remove_while_running FuzzyfandRemoveDiscoveryRefusesARunningRoomAndLeavesNothingOnceStopped
        reconnect_spread FuzzyfandSpreadsTheReconnectsOfTwentyRoomsAfterABrokerRestart
        broker_list FuzzyfandTriesTheBrokersOfItsListInTurn
        react_input FuzzyfandReactsToAnInputChangeBeyondItsDeadBandAtMostOnceAPeriod
        stop_outputs FuzzyfandDeliversEveryLastPublishAndACleanDisconnectOnStop)
    while(fleet_room_cases)
        list(POP_FRONT fleet_room_cases case test)
        add_test(NAME ${test}
            COMMAND ${home_boundary_python} ${CMAKE_CURRENT_LIST_DIR}/fleet_rooms.py
                $<TARGET_FILE:fuzzyfand> ${CMAKE_CURRENT_BINARY_DIR}/fleet-rooms ${case})
        set_tests_properties(${test} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
    endwhile()
endif()
