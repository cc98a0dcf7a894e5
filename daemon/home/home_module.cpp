// The home side as a module of its own, loaded only where the configuration has [mqtt] or
// [metrics], so that a daemon without them never maps libmosquitto, OpenSSL or cpp-httplib:
// the MQTT thread with its poll loop, the values it shares with the control loop under one
// lock, and what each cycle hands it to publish.
#include "home_module.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "daemon_report.h"
#include "fan_override.h"
#include "ha_discovery.h"
#include "log.h"
#include "metrics_http.h"
#include "monotonic_clock.h"
#include "mqtt_inputs.h"
#include "mqtt_link.h"
#include "mqtt_state.h"
#include "mqtt_topics.h"
#include "room_lock.h"
#include "secret_file.h"
#include "sysfs_io.h"

#ifndef FUZZYFAN_VERSION
#define FUZZYFAN_VERSION "1.0.0"
#endif

namespace
{

constexpr int kKeepalive = 30;
// The fault gauge's labels and the kinds of fault episodes counted.
const char *const kFaultNames[] = {"temperature", "humidity", "tach", "stall"};
constexpr int kFaultKinds = 4;
constexpr std::size_t kOutputBytes = 32;

struct Home {
    std::mutex lock;
    bool running = false;
    bool mqtt = false;
    bool metrics = false;
    bool fan_has_pwm = false;
    bool fan_has_tach = false;
    bool has_scale = false;
    bool listen_only = false; // --once: inputs only, nothing published
    FanScale scale{};
    double manual_timeout = kDefaultManualTimeout;
    std::string device_id;
    std::string percentage_topic, rpm_topic;
    MqttTopics topics{};

    // Shared between the two threads, under lock.
    MqttInputs inputs{};
    FanOverride override_state{FanMode::kAuto, 0, 0};
    // Per command topic (FanCommandTopic): the flood limit and the bad-command episodes.
    PayloadGuard command_guards[kFanCommandTopics]{};
    LogEpisode override_lines{}; // the override's changes, logged once per episode
    std::uint64_t unlogged_changes = 0;
    std::uint64_t command_drops = 0;
    // Per command topic: a retained command was ignored and said so (once per process).
    bool retained_logged[kFanCommandTopics] = {};
    char state[kStateJsonBytes] = {};
    std::size_t state_length = 0;
    bool state_dirty = false;
    char percentage[kOutputBytes] = {}, rpm[kOutputBytes] = {};
    bool outputs_dirty = false;
    bool stop = false;
    std::uint64_t reconnects = 0;

    // The control loop's own.
    DaemonCounters counters{};
    bool failing[kFaultKinds] = {};
    // Temperature and humidity: whether each comes over MQTT and has read since the start,
    // which until stale_after has passed is a wait for the first reading, not a fault.
    bool from_mqtt[2] = {}, has_read[2] = {};
    double started_at = 0, stale_after = 0;

    int wake_fd = -1;
    std::thread thread;

    int changed_fd = -1; // an eventfd for react = "input", made once per process
    bool react = false;
    double dead_band = 0.5;
    bool cycle_has[kMqttQuantities] = {}; // what the latest cycle read of each input
    float cycle_value[kMqttQuantities] = {};

    int room_lock = -1;            // held while this process runs the room
    char instance[17] = {};        // this process's random id, carried in the state
    bool duplicate_logged = false; // another publisher of the room's state was said
};

Home home;

void Wake()
{
    uint64_t one = 1;
    if (home.wake_fd >= 0 && write(home.wake_fd, &one, sizeof one) < 0) {
        // A full counter already wakes the thread.
    }
}

// What the MQTT thread publishes: everything, or only what changed since the last time.
void PublishOutbox(bool everything)
{
    char state[kStateJsonBytes], percentage[kOutputBytes], rpm[kOutputBytes];
    std::size_t state_length;
    bool state_due, outputs_due;
    {
        std::lock_guard<std::mutex> hold(home.lock);
        state_length = home.state_length;
        std::memcpy(state, home.state, state_length);
        std::memcpy(percentage, home.percentage, kOutputBytes);
        std::memcpy(rpm, home.rpm, kOutputBytes);
        state_due = (everything || home.state_dirty) && state_length > 0;
        outputs_due = everything || home.outputs_dirty;
        home.state_dirty = home.outputs_dirty = false;
    }
    if (!MqttLinkConnected())
        return;
    if (state_due)
        MqttLinkPublish(home.topics.state, state, state_length, true);
    if (outputs_due && percentage[0] && !home.percentage_topic.empty())
        MqttLinkPublish(home.percentage_topic.c_str(), percentage, std::strlen(percentage), false);
    if (outputs_due && rpm[0] && !home.rpm_topic.empty())
        MqttLinkPublish(home.rpm_topic.c_str(), rpm, std::strlen(rpm), false);
}

void PublishPresence()
{
    MqttLinkPublish(home.topics.availability, "online", 6, true);
    if (home.topics.discovery) {
        char payload[kDiscoveryJsonBytes];
        std::size_t length = BuildDiscoveryJson(home.topics, home.device_id.c_str(),
                                                home.fan_has_tach, FUZZYFAN_VERSION, payload);
        if (length > 0)
            MqttLinkPublish(home.topics.discovery_config, payload, length, true);
    }
    PublishOutbox(true);
}

// The state topic as the broker delivers it: a live message with another instance id than
// this daemon's comes from a second daemon of the same device_id, which is said once; this
// daemon then publishes its state again, so that the other one learns of it too.
void CheckStateInstance(const char *payload, std::size_t size, bool retained)
{
    char other[sizeof home.instance];
    if (retained || !StateInstance(payload, size, other, sizeof other) ||
        std::strcmp(other, home.instance) == 0 || home.duplicate_logged)
        return;
    home.duplicate_logged = true;
    LogLine(LogLevel::kError,
            "MQTT topic %s: another fuzzyfand (instance %s; this one is %s) publishes the state "
            "of device_id \"%s\": two rooms share a device_id, and Home Assistant sees them as "
            "one device; give each room a device_id of its own. This fan stays under this "
            "daemon's control",
            home.topics.state, other, home.instance, home.device_id.c_str());
    PublishOutbox(true);
}

void OnConnected(void *)
{
    {
        std::lock_guard<std::mutex> hold(home.lock);
        home.reconnects = MqttLinkReconnects();
    }
    for (int i = 0; i < home.inputs.topic_count; i++)
        MqttLinkSubscribe(home.inputs.topics[i].topic, 0);
    if (home.listen_only)
        return;
    MqttLinkSubscribe(home.topics.state, 0);
    MqttLinkSubscribe(home.topics.fan_switch, 1);
    MqttLinkSubscribe(home.topics.fan_percentage, 1);
    MqttLinkSubscribe(home.topics.fan_preset, 1);
    if (home.topics.discovery)
        MqttLinkSubscribe(home.topics.discovery_status, 1);
    PublishPresence();
}

// A command to the fan entity: past its topic's flood limit, a bad one and the changes it makes
// are each logged once per episode and the rest counted; a retained one is a leftover (Home
// Assistant never retains commands) and is ignored.
void TakeCommand(FanCommandTopic which, const char *topic, const char *payload, std::size_t size,
                 bool retained, double now)
{
    std::lock_guard<std::mutex> hold(home.lock);
    int index = int(which);
    if (retained) {
        if (!home.retained_logged[index])
            LogLine(LogLevel::kWarning,
                    "MQTT topic %s: retained command ignored; Home Assistant never retains "
                    "commands (clear it with mosquitto_pub -r -n -t '%s')",
                    topic, topic);
        home.retained_logged[index] = true;
        return;
    }
    PayloadGuard &guard = home.command_guards[index];
    bool log_flood = false;
    if (AdmitMessage(&guard, now, &log_flood) == GuardOutcome::kDropped) {
        home.command_drops++;
        if (log_flood)
            LogLine(LogLevel::kWarning,
                    "MQTT topic %s: more than %.0f commands a second; the rest are ignored", topic,
                    kFloodRate);
        return;
    }
    FanCommand command = ParseFanCommand(which, payload, size);
    if (command.kind == FanCommandKind::kInvalid) {
        if (NoteVerdict(&guard, PayloadVerdict::kNotANumber, now))
            LogLine(LogLevel::kWarning,
                    "MQTT topic %s: command not understood (%zu bytes), ignored", topic, size);
        return;
    }
    NoteVerdict(&guard, PayloadVerdict::kGood, now);
    if (!home.has_scale)
        return;
    if (!ApplyFanCommand(&home.override_state, command, now, home.manual_timeout))
        return;
    if (!OpensEpisode(&home.override_lines, now)) {
        home.unlogged_changes++;
        return;
    }
    char earlier[64] = "";
    if (home.unlogged_changes > 0)
        std::snprintf(earlier, sizeof earlier, " (%llu earlier changes not logged)",
                      static_cast<unsigned long long>(home.unlogged_changes));
    home.unlogged_changes = 0;
    if (home.override_state.mode == FanMode::kManual)
        LogLine(LogLevel::kInfo, "manual override from %s: fan held at %.0f %% for %.0f s%s", topic,
                home.override_state.percentage, home.manual_timeout, earlier);
    else
        LogLine(LogLevel::kInfo, "back to auto from %s%s", topic, earlier);
}

void OnMessage(void *, const char *topic, const char *payload, std::size_t size, bool retained)
{
    double now = MonotonicSeconds();
    if (home.topics.discovery && std::strcmp(topic, home.topics.discovery_status) == 0) {
        if (size == 6 && std::memcmp(payload, "online", 6) == 0)
            PublishPresence();
        return;
    }
    if (std::strcmp(topic, home.topics.state) == 0)
        return CheckStateInstance(payload, size, retained);
    if (std::strcmp(topic, home.topics.fan_switch) == 0)
        return TakeCommand(FanCommandTopic::kSwitch, topic, payload, size, retained, now);
    if (std::strcmp(topic, home.topics.fan_percentage) == 0)
        return TakeCommand(FanCommandTopic::kPercentage, topic, payload, size, retained, now);
    if (std::strcmp(topic, home.topics.fan_preset) == 0)
        return TakeCommand(FanCommandTopic::kPreset, topic, payload, size, retained, now);
    MqttInputNote note;
    bool changed = false;
    {
        std::lock_guard<std::mutex> hold(home.lock);
        TakeMqttInputMessage(&home.inputs, topic, payload, size, now, &note);
        for (int i = 0; i < kMqttQuantities; i++) {
            const MqttInput &input = home.inputs.inputs[i];
            changed = changed || (home.react && input.used && input.has_value &&
                                  BeyondDeadBand(home.cycle_has[i], home.cycle_value[i],
                                                 input.value, home.dead_band));
        }
    }
    uint64_t one = 1;
    if (changed && write(home.changed_fd, &one, sizeof one) < 0) {
        // A full counter already says that an input changed.
    }
    if (note.log)
        LogLine(LogLevel::kWarning, "%s", note.line);
}

void OnLinkLog(void *, int priority, const char *line)
{
    LogLine(priority == 3   ? LogLevel::kError
            : priority == 4 ? LogLevel::kWarning
                            : LogLevel::kInfo,
            "%s", line);
}

// The MQTT thread: one poll over the wake descriptor and the broker's socket.
void RunMqtt()
{
    for (;;) {
        short events = 0;
        int fd = MqttLinkPollFd(&events);
        pollfd fds[2] = {{home.wake_fd, POLLIN, 0}, {fd, events, 0}};
        double now = MonotonicSeconds();
        double wait = MqttLinkNextTick(now) - now;
        wait = wait < 0.005 ? 0.005 : wait > 5 ? 5 : wait;
        poll(fds, fd >= 0 ? 2 : 1, int(wait * 1000));
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            if (read(home.wake_fd, &count, sizeof count) < 0) {
                // Nothing was pending after all.
            }
        }
        bool stop;
        {
            std::lock_guard<std::mutex> hold(home.lock);
            stop = home.stop;
        }
        PublishOutbox(false);
        if (stop)
            break;
        if (fd >= 0 && fds[1].revents)
            MqttLinkHandle(fds[1].revents, MonotonicSeconds());
        MqttLinkTick(MonotonicSeconds());
    }
    MqttLinkStop();
}

bool ReadMqttSource(const SensorSource &source, double *raw, char *why)
{
    MqttQuantity quantity =
        source.unit == Unit::kPercent ? MqttQuantity::kHumidity : MqttQuantity::kTemperature;
    std::lock_guard<std::mutex> hold(home.lock);
    if (!home.running || !home.mqtt) {
        std::snprintf(why, kWhySize, "MQTT topic %s: the MQTT link is not running",
                      source.path.c_str());
        return false;
    }
    float value;
    if (!ReadMqttInput(home.inputs, quantity, MonotonicSeconds(), &value, why, kWhySize))
        return false;
    home.cycle_has[int(quantity)] = true;
    home.cycle_value[int(quantity)] = value;
    *raw = value;
    return true;
}

PayloadUnit PayloadUnitOf(const SensorConfig &sensor, bool humidity)
{
    if (humidity)
        return PayloadUnit::kPercent;
    return sensor.file_unit == Unit::kFahrenheit ? PayloadUnit::kFahrenheit : PayloadUnit::kCelsius;
}

// A client id for a one-shot client (--once, --remove-discovery): "fuzzyfand" and 14 random hex
// digits, 23 bytes as every MQTT 3.1.1 broker accepts, so that it never takes the daemon's.
void OneShotClientId(char *out)
{
    std::uint64_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value)
        value = std::uint64_t(MonotonicSeconds() * 1e9) ^ std::uint64_t(getpid()) << 40;
    std::snprintf(out, kDefaultClientIdBytes, "fuzzyfand%014llx",
                  static_cast<unsigned long long>(value >> 8));
}

// The configuration's brokers as the link takes them, kept while the link starts.
struct LinkBrokers {
    const char *hosts[kMaxLinkBrokers];
    int ports[kMaxLinkBrokers];
};

// The link's settings from [mqtt] under client_id, with the brokers listed in brokers and the
// password read from its file into password (which the caller wipes); false with the reason
// when the file is refused.
bool MqttSettingsOf(const MqttConfig &mqtt, const char *client_id, const char *will_topic,
                    LinkBrokers *brokers, char (&password)[kMaxSecretBytes],
                    MqttLinkSettings *settings, std::string *error)
{
    char why[512];
    if (!mqtt.password_file.empty() &&
        !ReadSecretFile(mqtt.password_file.c_str(), password, why, sizeof why)) {
        *error = std::string("mqtt: password_file ") + why;
        return false;
    }
    int count = 0;
    for (const MqttBroker &broker : mqtt.brokers) {
        if (count == kMaxLinkBrokers)
            break;
        brokers->hosts[count] = broker.host.c_str();
        brokers->ports[count++] = broker.port;
    }
    settings->hosts = brokers->hosts;
    settings->ports = brokers->ports;
    settings->broker_count = count;
    settings->client_id = client_id;
    settings->username = mqtt.username.empty() ? nullptr : mqtt.username.c_str();
    settings->password = mqtt.password_file.empty() ? nullptr : password;
    settings->tls_ca_file = mqtt.tls_ca_file.empty() ? nullptr : mqtt.tls_ca_file.c_str();
    settings->will_topic = will_topic;
    settings->keepalive = kKeepalive;
    return true;
}

bool StartMqtt(const Config &config, std::string *error)
{
    const MqttConfig &mqtt = config.mqtt;
    char password[kMaxSecretBytes] = {};
    char one_shot[kDefaultClientIdBytes];
    OneShotClientId(one_shot);
    LinkBrokers brokers;
    MqttLinkSettings settings{};
    if (!MqttSettingsOf(mqtt, mqtt.listen_only ? one_shot : mqtt.client_id.c_str(),
                        mqtt.listen_only ? nullptr : home.topics.availability, &brokers, password,
                        &settings, error))
        return false;
    MqttLinkHandlers handlers{nullptr, OnConnected, OnMessage, OnLinkLog};
    char why[512];
    bool ok = MqttLinkStart(settings, handlers, why, sizeof why);
    ForgetSecret(password, sizeof password);
    if (!ok) {
        *error = why;
        return false;
    }
    home.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    home.thread = std::thread(RunMqtt);
    return true;
}

// The report of the latest cycle, as the state and the metrics show it.
DaemonReport MakeReport(const CycleState &state, FanMode mode)
{
    DaemonReport report{};
    report.has_temperature = state.temperature_ok;
    report.temperature_f = state.temperature_f;
    report.has_humidity = state.humidity_ok;
    report.humidity = state.humidity_percent;
    report.fault = nullptr;
    if (state.fault == Fault::kSensor)
        report.fault = !state.temperature_ok ? kFaultNames[0]
                       : !state.humidity_ok  ? kFaultNames[1]
                                             : kFaultNames[2];
    else if (state.fault == Fault::kStall)
        report.fault = kFaultNames[3];
    bool full = report.fault != nullptr;
    report.has_target = true;
    report.target_rpm = full && home.has_scale ? float(home.scale.rpm_at_100) : state.target_rpm;
    report.has_percentage = home.has_scale;
    report.percentage =
        full ? 100 : int(std::lround(PercentageForRpm(home.scale, state.target_rpm)));
    report.has_pwm = home.fan_has_pwm && state.pwm >= 0;
    report.pwm = state.pwm;
    report.has_rpm = home.fan_has_tach && state.tach_ok;
    report.rpm = float(state.measured_rpm);
    report.mode = mode;
    report.instance = home.instance;
    return report;
}

// The faults in force, each episode counted once when it begins; an MQTT input that has not read
// since the start is waiting for its first reading, until stale_after, and no fault.
std::uint32_t CountFaults(const CycleState &state, double now)
{
    bool reads[2] = {state.temperature_ok, state.humidity_ok};
    bool failing[kFaultKinds] = {false, false, !state.tach_ok, state.stalled};
    for (int i = 0; i < 2; i++) {
        home.has_read[i] = home.has_read[i] || reads[i];
        bool waiting =
            home.from_mqtt[i] && !home.has_read[i] && now - home.started_at < home.stale_after;
        failing[i] = !reads[i] && !waiting;
    }
    std::uint32_t faults = 0;
    for (int i = 0; i < kFaultKinds; i++) {
        if (failing[i] && !home.failing[i])
            home.counters.sensor_faults[i]++;
        home.failing[i] = failing[i];
        faults |= failing[i] ? 1u << i : 0u;
    }
    return faults;
}

bool StartHomeThreads(const Config &config, std::string *error);
void StopHome();

// 16 hex digits from getrandom, the clock where it has none to give.
void MakeInstanceId(char *out)
{
    std::uint64_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value)
        value = std::uint64_t(MonotonicSeconds() * 1e9) ^ std::uint64_t(getpid()) << 40;
    std::snprintf(out, sizeof home.instance, "%016llx", static_cast<unsigned long long>(value));
}

// /metrics with its bearer token, if any; an address beyond loopback is said in the log.
bool StartMetrics(const Config &config, char *why, std::size_t why_size)
{
    char token[kMaxSecretBytes] = {};
    const std::string &token_file = config.metrics_token_file;
    char reason[512];
    if (!token_file.empty() && !ReadSecretFile(token_file.c_str(), token, reason, sizeof reason)) {
        std::snprintf(why, why_size, "metrics: token_file %.400s", reason);
        return false;
    }
    const char *listen = config.metrics_listen.c_str();
    bool ok = MetricsHttpStart(listen, token_file.empty() ? nullptr : token, kFaultNames,
                               kFaultKinds, why, why_size);
    ForgetSecret(token, sizeof token);
    char host[64];
    int port;
    if (ok && ParseListenAddress(listen, host, sizeof host, &port) && !IsLoopbackHost(host))
        LogLine(LogLevel::kWarning,
                "metrics: listening on %s, beyond loopback: other machines can reach /metrics%s",
                listen, token_file.empty() ? " and read it without a token (see token_file)" : "");
    return ok;
}

bool StartHome(const Config &config, bool fan_has_pwm, bool fan_has_tach, std::string *error)
{
    if (home.running)
        StopHome();
    home.fan_has_pwm = fan_has_pwm;
    home.fan_has_tach = fan_has_tach;
    const FanConfig &fan = config.fan;
    home.has_scale = fan.has_rpm_at_0 && fan.has_rpm_at_100;
    home.scale = {fan.rpm_at_0, fan.rpm_at_100};
    home.manual_timeout = fan.manual_timeout;
    home.percentage_topic = fan.mqtt_percentage_topic;
    home.rpm_topic = fan.mqtt_rpm_topic;
    home.device_id = config.mqtt.device_id;
    home.override_state = FanOverride{FanMode::kAuto, 0, 0};
    for (PayloadGuard &guard : home.command_guards)
        ResetPayloadGuard(&guard);
    home.override_lines = LogEpisode{};
    home.unlogged_changes = 0;
    home.state_length = 0;
    home.percentage[0] = home.rpm[0] = 0;
    home.stop = false;
    home.mqtt = config.mqtt.enabled;
    home.listen_only = config.mqtt.listen_only;
    home.metrics = !config.metrics_listen.empty();
    if (home.mqtt) {
        const MqttConfig &mqtt = config.mqtt;
        MakeMqttTopics(mqtt.topic_prefix.c_str(), mqtt.device_id.c_str(),
                       mqtt.discovery_prefix.c_str(), &home.topics);
        ResetMqttInputs(&home.inputs, mqtt.stale_after, MonotonicSeconds());
        if (config.temperature.kind == SourceKind::kMqtt)
            AddMqttInput(&home.inputs, MqttQuantity::kTemperature,
                         config.temperature.mqtt_topic.c_str(), config.temperature.json_key.c_str(),
                         PayloadUnitOf(config.temperature, false));
        if (config.humidity.kind == SourceKind::kMqtt)
            AddMqttInput(&home.inputs, MqttQuantity::kHumidity, config.humidity.mqtt_topic.c_str(),
                         config.humidity.json_key.c_str(), PayloadUnitOf(config.humidity, true));
    }
    home.counters = DaemonCounters{};
    home.counters.sensor_fault_kinds = kFaultKinds;
    home.counters.sensor_fault_names = kFaultNames;
    for (bool &failing : home.failing)
        failing = false;
    home.from_mqtt[0] = config.temperature.kind == SourceKind::kMqtt;
    home.from_mqtt[1] = config.humidity.kind == SourceKind::kMqtt;
    home.has_read[0] = home.has_read[1] = false;
    home.started_at = MonotonicSeconds();
    home.stale_after = config.mqtt.stale_after;
    home.react = config.mqtt.react_to_input && !config.mqtt.listen_only;
    home.dead_band = config.mqtt.dead_band;
    for (bool &has : home.cycle_has)
        has = false;
    if (home.changed_fd < 0)
        home.changed_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // One daemon per room on this host; --once only listens and takes no lock.
    if (home.mqtt && !home.listen_only &&
        !TakeRoomLock(config.state_dir, config.mqtt.device_id, &home.room_lock, error))
        return false;
    if (!home.instance[0])
        MakeInstanceId(home.instance);
    home.duplicate_logged = false;
    // The threads started here take no signals: SIGTERM, SIGINT and SIGHUP reach the control
    // loop's signal descriptor, whose handling gives the fan back.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    bool started = StartHomeThreads(config, error);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!started) {
        ReleaseRoomLock(&home.room_lock);
        return false;
    }
    std::lock_guard<std::mutex> hold(home.lock);
    home.running = true;
    return true;
}

bool StartHomeThreads(const Config &config, std::string *error)
{
    char why[512];
    if (home.metrics && !StartMetrics(config, why, sizeof why)) {
        *error = why;
        home.metrics = false;
        return false;
    }
    if (home.mqtt && !StartMqtt(config, error)) {
        MetricsHttpStop();
        home.mqtt = home.metrics = false;
        return false;
    }
    return true;
}

void StopHome()
{
    if (!home.running)
        return;
    if (home.mqtt) {
        {
            std::lock_guard<std::mutex> hold(home.lock);
            // A fan on MQTT keeps its last command, so the daemon leaves it at full speed.
            if (home.has_scale) {
                std::snprintf(home.percentage, kOutputBytes, "100");
                std::snprintf(home.rpm, kOutputBytes, "%.2f", home.scale.rpm_at_100);
                home.outputs_dirty = true;
            }
            home.stop = true;
        }
        Wake();
        if (home.thread.joinable())
            home.thread.join();
        close(home.wake_fd);
        home.wake_fd = -1;
    }
    if (home.metrics)
        MetricsHttpStop();
    ReleaseRoomLock(&home.room_lock);
    std::lock_guard<std::mutex> hold(home.lock);
    home.running = false;
}

float HomeTargetRpm(float controller_rpm, double now)
{
    if (!home.running || !home.mqtt)
        return controller_rpm;
    std::lock_guard<std::mutex> hold(home.lock);
    if (ExpireFanOverride(&home.override_state, now))
        LogLine(LogLevel::kInfo, "manual override timed out after %.0f s; back to auto",
                home.manual_timeout);
    return float(OverriddenTargetRpm(home.override_state, home.scale, controller_rpm));
}

void PublishCycle(const CycleState &cycle, const CycleExplanation *rules)
{
    if (!home.running)
        return;
    home.counters.cycles++;
    std::uint32_t faults = CountFaults(cycle, MonotonicSeconds());
    FanMode mode;
    {
        std::lock_guard<std::mutex> hold(home.lock);
        mode = home.override_state.mode;
        std::memcpy(home.counters.bad_payloads, home.inputs.bad_payloads,
                    sizeof home.counters.bad_payloads);
        home.counters.flood_drops = home.inputs.flood_drops + home.command_drops;
        home.counters.mqtt_reconnects = home.reconnects;
    }
    DaemonReport report = MakeReport(cycle, mode);
    report.faults = faults;
    report.has_tach = home.fan_has_tach;
    if (rules) {
        static_assert(kReportRules == kRuleCount && kReportFanSpeedSets == kSetsPerVariable,
                      "the report carries every rule and fan-speed set");
        report.has_rules = true;
        report.strengths[0] = rules->FS_LOW;
        report.strengths[1] = rules->FS_MED;
        report.strengths[2] = rules->FS_HIGH;
        for (int i = 0; i < kRuleCount; i++)
            report.antecedents[i] = rules->antecedent[i];
    }
    if (home.metrics)
        MetricsHttpUpdate(report, home.counters);
    if (!home.mqtt)
        return;
    char state[kStateJsonBytes], percentage[kOutputBytes] = {}, rpm[kOutputBytes] = {};
    std::size_t length = BuildStateJson(report, home.fan_has_pwm, home.fan_has_tach, state);
    if (home.has_scale) {
        std::snprintf(percentage, kOutputBytes, "%d", report.percentage);
        std::snprintf(rpm, kOutputBytes, "%.2f", double(report.target_rpm));
    }
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(home.lock);
        if (length > 0 &&
            (length != home.state_length || std::memcmp(state, home.state, length) != 0)) {
            std::memcpy(home.state, state, length);
            home.state_length = length;
            home.state_dirty = wake = true;
        }
        if (std::strcmp(percentage, home.percentage) != 0 || std::strcmp(rpm, home.rpm) != 0) {
            std::memcpy(home.percentage, percentage, kOutputBytes);
            std::memcpy(home.rpm, rpm, kOutputBytes);
            home.outputs_dirty = wake = true;
        }
    }
    if (wake)
        Wake();
}

// The room's retained topics cleared over one connection; the exit status.
int RemoveRetained(const Config &config)
{
    const MqttConfig &mqtt = config.mqtt;
    MakeMqttTopics(mqtt.topic_prefix.c_str(), mqtt.device_id.c_str(), mqtt.discovery_prefix.c_str(),
                   &home.topics);
    static bool removed;
    removed = false;
    char password[kMaxSecretBytes] = {};
    char client_id[kDefaultClientIdBytes];
    OneShotClientId(client_id);
    LinkBrokers brokers;
    MqttLinkSettings settings{};
    std::string error;
    if (!MqttSettingsOf(mqtt, client_id, nullptr, &brokers, password, &settings, &error)) {
        LogLine(LogLevel::kError, "%s", error.c_str());
        return 1;
    }
    char why[512];
    MqttLinkHandlers handlers{nullptr,
                              [](void *) {
                                  const char *topics[] = {home.topics.discovery_config,
                                                          home.topics.state,
                                                          home.topics.availability};
                                  bool all = true;
                                  for (const char *topic : topics)
                                      all = MqttLinkPublish(topic, "", 0, true) && all;
                                  removed = all;
                              },
                              nullptr, OnLinkLog};
    bool ok = MqttLinkStart(settings, handlers, why, sizeof why);
    ForgetSecret(password, sizeof password);
    if (!ok) {
        LogLine(LogLevel::kError, "%s", why);
        return 1;
    }
    // One connection attempt and its answer, then the empty payloads written out.
    double deadline = MonotonicSeconds() + 15;
    while (MonotonicSeconds() < deadline) {
        short events = 0;
        int fd = MqttLinkPollFd(&events);
        if (removed && !(events & POLLOUT))
            break;
        pollfd poller = {fd, events, 0};
        if (fd >= 0 && poll(&poller, 1, 100) > 0)
            MqttLinkHandle(poller.revents, MonotonicSeconds());
        else if (fd < 0)
            poll(nullptr, 0, 100);
        MqttLinkTick(MonotonicSeconds());
    }
    MqttLinkStop();
    if (!removed) {
        LogLine(LogLevel::kError, "discovery not removed: no connection to %s:%d within 15 s",
                mqtt.host.c_str(), mqtt.port);
        return 1;
    }
    LogLine(LogLevel::kInfo, "discovery removed: empty retained payloads on %s, %s and %s",
            home.topics.discovery_config, home.topics.state, home.topics.availability);
    return 0;
}

// --remove-discovery retires the room: while no daemon of it runs on this host (its lock is
// held meanwhile, so none can start), the empty retained payload on the discovery, state and
// availability topics, under a client id of its own and without a last will, so that nothing
// of the room is left on the broker.
int RemoveDiscovery(const Config &config)
{
    // The caller has checked that [mqtt] has a discovery_prefix.
    const MqttConfig &mqtt = config.mqtt;
    std::string error;
    int room_lock = -1;
    if (!TakeRoomLock(config.state_dir, mqtt.device_id, &room_lock, &error)) {
        LogLine(LogLevel::kError, "discovery not removed: %s; stop that daemon first",
                error.c_str());
        return 1;
    }
    int status = RemoveRetained(config);
    ReleaseRoomLock(&room_lock);
    return status;
}

int InputChangedFd()
{
    return home.changed_fd;
}

const HomeModule kModule = {kHomeModuleVersion, StartHome,       StopHome,       HomeTargetRpm,
                            PublishCycle,       RemoveDiscovery, ReadMqttSource, InputChangedFd};

} // namespace

extern "C" const HomeModule *FuzzyfandHomeModule()
{
    return &kModule;
}
