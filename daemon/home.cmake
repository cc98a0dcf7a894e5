# The daemon's side towards the home: MQTT inputs and outputs, Home Assistant discovery and
# Prometheus metrics. daemon_home holds the pure parts (payloads, state and discovery texts,
# the override), tested without any I/O; the MQTT backend and the HTTP server are thin
# libraries of their own, the only ones that see libmosquitto and cpp-httplib.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# OpenSSL's own state of the TLS handshake, which the MQTT backend drives itself.
pkg_check_modules(LIBSSL REQUIRED IMPORTED_TARGET libssl)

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
    room_lock.cpp
    broker_list.cpp
    mqtt_inputs.cpp
    listen_address.cpp)
target_include_directories(daemon_home PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# Linked into the program and into the home module alike.
set_target_properties(daemon_home PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(daemon_mqtt STATIC mqtt_mosquitto.cpp)
target_link_libraries(daemon_mqtt PUBLIC daemon_home PRIVATE PkgConfig::MOSQUITTO PkgConfig::LIBSSL)

add_library(daemon_metrics_http STATIC metrics_http.cpp)
target_link_libraries(daemon_metrics_http PUBLIC daemon_home PRIVATE PkgConfig::HTTPLIB
    Threads::Threads)
set_target_properties(daemon_mqtt daemon_metrics_http PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The home module: the MQTT link, /metrics and their thread, loaded by fuzzyfand only where the
# configuration asks for them, so that a daemon without them never maps OpenSSL and the rest.
include(GNUInstallDirs)
add_library(fuzzyfand-home MODULE home_module.cpp log.cpp)
set_target_properties(fuzzyfand-home PROPERTIES PREFIX "")
target_link_libraries(fuzzyfand-home PRIVATE daemon_mqtt daemon_metrics_http daemon_home)
# The engine's header only, for the rule strengths each cycle hands over.
target_include_directories(fuzzyfand-home PRIVATE
    $<TARGET_PROPERTY:engine,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_options(fuzzyfand-home PRIVATE -Wl,--no-undefined)
target_compile_definitions(fuzzyfand-home PRIVATE FUZZYFAN_VERSION="${PROJECT_VERSION}")
