# The daemon's side towards the home: MQTT inputs and outputs, Home Assistant discovery and
# Prometheus metrics. daemon_home holds the pure parts (payloads, state and discovery texts,
# the override), tested without any I/O; the MQTT backend and the HTTP server are thin
# libraries of their own, the only ones that see libmosquitto and cpp-httplib.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

add_library(daemon_home STATIC
    mqtt_payload.cpp
    payload_guard.cpp
    fan_override.cpp
    text_buffer.cpp
    mqtt_topics.cpp
    mqtt_state.cpp
    ha_discovery.cpp
    metrics_text.cpp
    secret_file.cpp
    mqtt_inputs.cpp)
target_include_directories(daemon_home PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

add_library(daemon_mqtt STATIC mqtt_mosquitto.cpp)
target_link_libraries(daemon_mqtt PUBLIC daemon_home PRIVATE PkgConfig::MOSQUITTO)

add_library(daemon_metrics_http STATIC metrics_http.cpp)
target_link_libraries(daemon_metrics_http PUBLIC daemon_home PRIVATE PkgConfig::HTTPLIB
    Threads::Threads)
