# fuzzyfand in a fleet and over a real network: a path with 25 ms each way between network
# namespaces (vde_switch and wirefilter), many rooms on one broker, two rooms with one
# device_id, a room retired while its daemon runs; 77 where namespaces or a tool are missing.
if(Python3_FOUND AND TARGET fuzzyfand)
    set(fleet_cases
        delayed_path connects FuzzyfandConnectsPlainAndTlsAtOnceAcrossADelayedPath
        delayed_path peer_checks FuzzyfandRefusesAWrongPasswordAndCertificateAcrossADelayedPath)
    fuzzyfand_python_cases(${home_boundary_python} fleet 150 ${fleet_cases})
endif()

if(Python3_FOUND AND TARGET fuzzyfand)
    set(fleet_room_cases
        fleet_rooms duplicate_rooms FuzzyfandSaysOnceThatAnotherRoomPublishesItsDeviceAndNeitherFlaps
        fleet_rooms remove_while_running FuzzyfandRemoveDiscoveryRefusesARunningRoomAndLeavesNothingOnceStopped
        fleet_rooms reconnect_spread FuzzyfandSpreadsTheReconnectsOfTwentyRoomsAfterABrokerRestart
        fleet_rooms broker_list FuzzyfandTriesTheBrokersOfItsListInTurn
        fleet_rooms react_input FuzzyfandReactsToAnInputChangeBeyondItsDeadBandAtMostOnceAPeriod
        fleet_rooms stop_outputs FuzzyfandDeliversEveryLastPublishAndACleanDisconnectOnStop)
    fuzzyfand_python_cases(${home_boundary_python} fleet-rooms 120 ${fleet_room_cases})
endif()
