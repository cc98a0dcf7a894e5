# Unit tests of the daemon's home side: payloads, flood and episodes, the override, the texts
# it publishes, the password file.
add_executable(daemon_home_tests
    ${CMAKE_CURRENT_LIST_DIR}/test_mqtt_payload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_payload_guard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_fan_override.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_home_texts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_secret_file.cpp)
target_link_libraries(daemon_home_tests PRIVATE test_main test_support daemon_home)
gtest_discover_tests(daemon_home_tests)
