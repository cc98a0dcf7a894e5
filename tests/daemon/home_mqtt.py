#!/usr/bin/env python3
"""fuzzyfand against a real mosquitto broker on a free 127.0.0.1 port, with a password file, an
ACL, and TLS with a CA and certificates made here with openssl.

    home_mqtt.py <fuzzyfand> <work-dir> <case>

Each case starts its own broker and daemon in a folder of its own under work-dir. Exits with 77
(a skip for CTest) when mosquitto, its clients or openssl are missing.
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import traceback

SKIP = 77
# Every process a case starts, ended when the case ends, however it ends.
STARTED = []
PASSWORD = "s3cret-Pa55"  # the daemon's; must never show in a log
TESTER_PASSWORD = "tester-pw"


def need(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed (scripts/packages.sh lists it)")
            sys.exit(SKIP)


def fail(message):
    raise AssertionError(message)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for(what, check, timeout=15.0, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    fail(f"timed out after {timeout} s waiting for {what}")


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, timeout=60, **kwargs)


class Pki:
    """A CA, a server certificate for 127.0.0.1 and one for another host name, all by openssl."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        p = lambda name: os.path.join(folder, name)
        self.ca, self.ca_key = p("ca.crt"), p("ca.key")
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
            "-subj", "/CN=fuzzyfan test CA", "-keyout", self.ca_key, "-out", self.ca)
        self.good = self.server("good", "subjectAltName=IP:127.0.0.1,DNS:localhost")
        self.wrong = self.server("wrong", "subjectAltName=DNS:broker.example.org")

    def server(self, name, san):
        p = lambda suffix: os.path.join(self.folder, f"{name}.{suffix}")
        run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={name}",
            "-keyout", p("key"), "-out", p("csr"))
        with open(p("ext"), "w") as ext:
            ext.write(san + "\n")
        run("openssl", "x509", "-req", "-in", p("csr"), "-CA", self.ca, "-CAkey", self.ca_key,
            "-CAcreateserial", "-days", "2", "-extfile", p("ext"), "-out", p("crt"))
        return p("crt"), p("key")


class Broker:
    """mosquitto with a password file and an ACL, a plain listener and a TLS one."""

    def __init__(self, folder, pki=None, tls_cert="good"):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.port, self.tls_port = free_port(), free_port()
        passwords = os.path.join(folder, "passwd")
        run("mosquitto_passwd", "-b", "-c", passwords, "fuzzyfan", PASSWORD)
        run("mosquitto_passwd", "-b", passwords, "tester", TESTER_PASSWORD)
        acl = os.path.join(folder, "acl")
        with open(acl, "w") as out:
            out.write("user fuzzyfan\n"
                      "topic readwrite fuzzyfan/#\n"
                      "topic read zigbee2mqtt/#\n"
                      "topic read sensors/#\n"
                      "topic readwrite homeassistant/#\n"
                      "topic write plug/#\n"
                      "user tester\n"
                      "topic readwrite #\n")
        lines = ["per_listener_settings false", "allow_anonymous false", "persistence false",
                 f"password_file {passwords}", f"acl_file {acl}", "user root",
                 f"listener {self.port} 127.0.0.1"]
        if pki:
            cert, key = pki.good if tls_cert == "good" else pki.wrong
            lines += [f"listener {self.tls_port} 127.0.0.1", f"cafile {pki.ca}",
                      f"certfile {cert}", f"keyfile {key}"]
        self.conf = os.path.join(folder, "mosquitto.conf")
        with open(self.conf, "w") as out:
            out.write("\n".join(lines) + "\n")
        for path in (passwords, acl, self.conf):
            os.chmod(path, 0o600)
        self.process = None

    def start(self):
        self.log = open(os.path.join(self.folder, "mosquitto.log"), "a")
        self.process = subprocess.Popen(["mosquitto", "-c", self.conf], stdout=self.log,
                                        stderr=subprocess.STDOUT)
        STARTED.append(self.process)
        wait_for("the broker's port", self.accepting, timeout=10)

    def accepting(self):
        with socket.socket() as probe:
            return probe.connect_ex(("127.0.0.1", self.port)) == 0

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)

    def publish(self, topic, payload, retain=False):
        args = ["mosquitto_pub", "-h", "127.0.0.1", "-p", str(self.port), "-u", "tester",
                "-P", TESTER_PASSWORD, "-t", topic, "-q", "1"]
        if retain:
            args.append("-r")
        if isinstance(payload, bytes):
            subprocess.run(args + ["-s"], input=payload, check=True, timeout=20)
        else:
            subprocess.run(args + ["-m", payload], check=True, timeout=20)

    def retained(self, topic, timeout=2):
        """The retained payload of topic, or None."""
        result = subprocess.run(
            ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(self.port), "-u", "tester", "-P",
             TESTER_PASSWORD, "-t", topic, "-C", "1", "-W", str(timeout), "--retained-only"],
            capture_output=True, timeout=timeout + 10)
        if result.returncode != 0 or not result.stdout:
            return None
        return result.stdout.decode(errors="replace").rstrip("\n")

    def watch(self, topic):
        return Watch(self, topic)


class Watch:
    """A subscription kept open in the background; every message is kept with its time."""

    def __init__(self, broker, topic):
        self.messages = []
        self.lock = threading.Lock()
        self.process = subprocess.Popen(
            ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-u", "tester", "-P",
             TESTER_PASSWORD, "-t", topic, "-v", "-q", "1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        STARTED.append(self.process)
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()
        time.sleep(0.3)

    def read(self):
        for line in self.process.stdout:
            topic, _, payload = line.rstrip("\n").partition(" ")
            with self.lock:
                self.messages.append((time.monotonic(), topic, payload))

    def on(self, topic):
        with self.lock:
            return [payload for _, t, payload in self.messages if t == topic]

    def stop(self):
        self.process.terminate()
        self.process.wait(5)


class Daemon:
    def __init__(self, program, folder, config, password=PASSWORD, password_mode=0o600):
        self.program, self.folder = program, folder
        os.makedirs(folder, exist_ok=True)
        self.password_file = os.path.join(folder, "mqtt-password")
        with open(self.password_file, "w") as out:
            out.write(password + "\n")
        os.chmod(self.password_file, password_mode)
        config = config.replace("@PASSWORD_FILE@", self.password_file)
        config = config.replace("@STATE_DIR@", os.path.join(folder, "state"))
        self.config = os.path.join(folder, "fuzzyfand.toml")
        with open(self.config, "w") as out:
            out.write(config)
        os.chmod(self.config, 0o600)
        self.log_path = os.path.join(folder, "fuzzyfand.log")
        self.process = None
        self.args = []  # options before --config, such as --instance NAME

    def start(self):
        self.log_file = open(self.log_path, "a")
        self.process = subprocess.Popen([self.program, *self.args, "--config", self.config],
                                        stdout=self.log_file, stderr=subprocess.STDOUT)
        STARTED.append(self.process)

    def log(self):
        with open(self.log_path, errors="replace") as log:
            return log.read()

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                return self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                fail("fuzzyfand did not stop within 10 s of SIGTERM")
        return self.process.returncode if self.process else None

    def alive(self):
        return self.process.poll() is None


def config_text(broker, extra_mqtt="", temperature=None, humidity=None, fan=None, top=""):
    temperature = temperature or 'mqtt_topic = "zigbee2mqtt/bathroom"\njson_key = "temperature"\nunit = "F"\n'
    humidity = humidity or 'mqtt_topic = "zigbee2mqtt/bathroom"\njson_key = "humidity"\n'
    fan = fan or ('mqtt_percentage_topic = "plug/fan/percentage"\nmqtt_rpm_topic = "plug/fan/rpm"\n'
                  'rpm_at_0 = 0\nrpm_at_100 = 1250\n')
    return (f'period = 0.2\nstate_dir = "@STATE_DIR@"\n{top}\n'
            f'[temperature]\n{temperature}\n[humidity]\n{humidity}\n[fan]\n{fan}\n'
            f'[mqtt]\nhost = "127.0.0.1"\nport = {broker.port}\nusername = "fuzzyfan"\n'
            f'password_file = "@PASSWORD_FILE@"\nclient_id = "fuzzyfand-bathroom"\n'
            f'topic_prefix = "fuzzyfan"\ndevice_id = "bathroom"\n'
            f'discovery_prefix = "homeassistant"\n{extra_mqtt}\n')


STATE = "fuzzyfan/bathroom/state"
AVAILABILITY = "fuzzyfan/bathroom/availability"
DISCOVERY = "homeassistant/device/bathroom/config"


def state_of(broker):
    text = broker.retained(STATE)
    return json.loads(text) if text else None


def wait_state(broker, what, predicate, timeout=15):
    def check():
        state = state_of(broker)
        return state if state and predicate(state) else None
    return wait_for(what, check, timeout)


def setup(work, program, **kwargs):
    broker = Broker(os.path.join(work, "broker"))
    broker.start()
    daemon = Daemon(program, os.path.join(work, "daemon"), config_text(broker, **kwargs))
    return broker, daemon


def metrics_of(port):
    return run("curl", "-sf", f"http://127.0.0.1:{port}/metrics").stdout


def metric(text, name):
    for line in text.splitlines():
        if line.startswith(name + " "):
            return float(line.split()[-1])
    return None


# --- cases ---------------------------------------------------------------------------------

def case_inputs(program, work):
    """Plain numbers on two topics and zigbee2mqtt's JSON on one: 72 F and 45 % give 613.89."""
    # zigbee2mqtt's JSON, both inputs on one topic.
    broker, daemon = setup(work, program)
    outputs = broker.watch("plug/fan/#")
    daemon.start()
    try:
        wait_for("a connection", lambda: broker.retained(AVAILABILITY) == "online")
        broker.publish("zigbee2mqtt/bathroom",
                       '{"battery":100,"humidity":45,"linkquality":87,"temperature":72,"voltage":3000}')
        state = wait_state(broker, "the state at 72 F, 45 %", lambda s: s["fault"] is None)
        assert state["target_rpm"] == 613.89, state
        assert state["temperature_f"] == 72.0 and state["humidity"] == 45.0, state
        assert state["mode"] == "auto" and "pwm" not in state and "rpm" not in state, state
        # The rules behind it: LOW 0.45 (rule 4), MED 0.3 (rule 2), HIGH 0.1 (rule 3).
        assert state["strengths"] == {"low": 0.45, "med": 0.3, "high": 0.1}, state
        assert state["rules"] == [0, 0.3, 0.1, 0.45, 0.15, 0, 0], state
        # 613.89 of 0..1250 rpm is 49.1 %.
        assert state["percentage"] == 49, state
        wait_for("the fan's percentage 49", lambda: "49" in outputs.on("plug/fan/percentage"))
        wait_for("the fan's rpm 613.89", lambda: "613.89" in outputs.on("plug/fan/rpm"))
        # --once beside the running daemon: it reads the retained readings under a client id of
        # its own and publishes nothing, so the daemon stays connected and online.
        broker.publish("zigbee2mqtt/bathroom", '{"temperature":72,"humidity":45}', retain=True)
        once = subprocess.run([program, "--config", daemon.config, "--once"], capture_output=True,
                              text=True, timeout=30)
        assert once.returncode == 0 and once.stdout == "72.00 F 45.00 % 613.89 rpm\n", once
        time.sleep(0.5)
        assert broker.retained(AVAILABILITY) == "online"
        assert daemon.log().count(": connected") == 1 and "connection lost" not in daemon.log()
        assert outputs.on("plug/fan/percentage")[-1] == "49"
    finally:
        daemon.stop()
        broker.kill()
    # Plain numbers on a topic each, the temperature in Celsius: 25 C is 77 F.
    shutil.rmtree(work)
    broker, daemon = setup(work, program,
                           temperature='mqtt_topic = "sensors/bath/temperature"\nunit = "C"\n',
                           humidity='mqtt_topic = "sensors/bath/humidity"\n')
    daemon.start()
    try:
        wait_for("a connection", lambda: broker.retained(AVAILABILITY) == "online")
        broker.publish("sensors/bath/temperature", "25")
        broker.publish("sensors/bath/humidity", "45.0")
        state = wait_state(broker, "the state at 25 C", lambda s: s["fault"] is None)
        assert state["temperature_f"] == 77.0 and state["humidity"] == 45.0, state
        # COOL 0.15, WARM 0.85, DRY 0.75, MOIST 0.25: LOW 0.6375, MED 0.2125, HIGH 0.0375,
        # a centroid of 656.25 / 1.225 = 535.71 rpm.
        assert state["target_rpm"] == 535.71, state
    finally:
        daemon.stop()
        broker.kill()


def case_discovery(program, work):
    """The device-form discovery payload field by field, its republish on Home Assistant's
    birth message, availability and its last will, and --remove-discovery."""
    broker, daemon = setup(work, program)
    daemon.start()
    try:
        text = wait_for("the discovery payload", lambda: broker.retained(DISCOVERY))
        payload = json.loads(text)
        assert payload["dev"]["ids"] == ["fuzzyfan_bathroom"], payload["dev"]
        assert payload["dev"]["name"] and payload["o"]["name"] == "fuzzyfand", payload
        components = payload["cmps"]
        assert set(components) == {"temperature", "humidity", "target_rpm", "fan"}, components.keys()
        unique_ids = set()
        for object_id, component in components.items():
            assert component["availability_topic"] == AVAILABILITY, component
            assert component["payload_available"] == "online"
            assert component["payload_not_available"] == "offline"
            unique_ids.add(component["unique_id"])
        assert len(unique_ids) == 4, unique_ids
        temperature = components["temperature"]
        assert temperature["p"] == "sensor" and temperature["unit_of_measurement"] == "\u00b0F"
        assert temperature["device_class"] == "temperature" and temperature["state_topic"] == STATE
        assert "value_json.temperature_f" in temperature["value_template"]
        humidity = components["humidity"]
        assert humidity["unit_of_measurement"] == "%" and humidity["device_class"] == "humidity"
        assert components["target_rpm"]["unit_of_measurement"] == "rpm"
        fan = components["fan"]
        assert fan["p"] == "fan" and fan["preset_modes"] == ["auto"], fan
        assert fan["command_topic"] == "fuzzyfan/bathroom/fan/set"
        assert fan["percentage_command_topic"] == "fuzzyfan/bathroom/fan/percentage/set"
        assert fan["preset_mode_command_topic"] == "fuzzyfan/bathroom/fan/preset/set"
        assert fan["percentage_state_topic"] == STATE
        assert broker.retained(AVAILABILITY) == "online"

        # Home Assistant restarts: its birth message brings the discovery again.
        watch = broker.watch(DISCOVERY)
        wait_for("the retained discovery on subscribing", lambda: len(watch.on(DISCOVERY)) == 1)
        broker.publish("homeassistant/status", "online")
        wait_for("the discovery again after the birth message", lambda: len(watch.on(DISCOVERY)) == 2)
        assert json.loads(watch.on(DISCOVERY)[1]) == payload
        watch.stop()
        assert daemon.stop() == 0
        assert broker.retained(AVAILABILITY) == "offline"

        # SIGKILL: the broker publishes the last will.
        daemon.start()
        wait_for("online again", lambda: broker.retained(AVAILABILITY) == "online")
        daemon.process.kill()
        daemon.process.wait(5)
        wait_for("the last will", lambda: broker.retained(AVAILABILITY) == "offline", timeout=10)

        result = subprocess.run([program, "--config", daemon.config, "--remove-discovery"],
                                capture_output=True, text=True, timeout=30)
        assert result.returncode == 0, result.stderr
        assert broker.retained(DISCOVERY, timeout=1) is None, "the discovery is still retained"
        assert PASSWORD not in result.stderr
    finally:
        daemon.stop()
        broker.kill()


def case_override(program, work):
    """A percentage from Home Assistant holds the fan; it times out, the auto preset ends it,
    OFF holds 0 %, and a sensor fault takes the fan to full speed whatever the override."""
    broker, daemon = setup(work, program, extra_mqtt="stale_after = 1\n",
                           fan='mqtt_percentage_topic = "plug/fan/percentage"\n'
                               'rpm_at_0 = 0\nrpm_at_100 = 1250\nmanual_timeout = 3\n')
    daemon.start()
    stop = threading.Event()

    def feed():
        while not stop.is_set():
            broker.publish("zigbee2mqtt/bathroom", '{"temperature":72,"humidity":45}')
            stop.wait(0.25)

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    try:
        wait_state(broker, "auto at 49 %", lambda s: s["percentage"] == 49 and s["mode"] == "auto")
        broker.publish("fuzzyfan/bathroom/fan/percentage/set", "80")
        held_at = time.monotonic()
        state = wait_state(broker, "manual at 80 %", lambda s: s["mode"] == "manual")
        assert state["percentage"] == 80 and state["target_rpm"] == 1000.0, state
        wait_state(broker, "auto again after manual_timeout", lambda s: s["mode"] == "auto", timeout=10)
        held = time.monotonic() - held_at
        assert 2.5 <= held <= 6, f"the override held {held:.1f} s, manual_timeout is 3 s"
        assert state_of(broker)["percentage"] == 49

        broker.publish("fuzzyfan/bathroom/fan/percentage/set", "30")
        wait_state(broker, "manual at 30 %", lambda s: s["mode"] == "manual" and s["percentage"] == 30)
        broker.publish("fuzzyfan/bathroom/fan/preset/set", "auto")
        wait_state(broker, "auto on the preset", lambda s: s["mode"] == "auto" and s["percentage"] == 49,
                   timeout=2)

        broker.publish("fuzzyfan/bathroom/fan/set", "OFF")
        wait_state(broker, "off by hand", lambda s: s["mode"] == "manual" and s["percentage"] == 0)
        # The sensor goes quiet while the fan is held off: full speed all the same.
        stop.set()
        feeder.join()
        state = wait_state(broker, "full speed on the stale sensor", lambda s: s["fault"] is not None)
        assert state["percentage"] == 100 and state["mode"] == "manual", state
        assert "strengths" not in state, state
        assert "stale_after" in daemon.log()
        # Nonsense commands are ignored, logged once.
        for _ in range(5):
            broker.publish("fuzzyfan/bathroom/fan/percentage/set", "loud")
        time.sleep(0.5)
        assert daemon.log().count("command not understood") == 1, daemon.log()
        assert daemon.alive()
    finally:
        stop.set()
        daemon.stop()
        broker.kill()


def hwmon_tree(folder):
    """A fake hwmon fan without tach: pwm1 and pwm1_enable under hwmon_root."""
    device = os.path.join(folder, "hwmon", "hwmon3")
    os.makedirs(device)
    for name, value in (("name", "nct6775"), ("pwm1", "77"), ("pwm1_enable", "2")):
        with open(os.path.join(device, name), "w") as out:
            out.write(value + "\n")
    return os.path.join(folder, "hwmon"), device


def read_int(path):
    """The number in a sysfs-like file, or None while the daemon is rewriting it."""
    try:
        with open(path) as f:
            return int(f.read().strip())
    except ValueError:
        return None


def case_broker_restart(program, work):
    """The broker down at start and killed mid-run: control goes on from what the daemon has,
    stale inputs take the hwmon fan to max_pwm, and it reconnects, resubscribes and publishes
    discovery and availability again within the 30 s cap."""
    root, device = hwmon_tree(work)
    broker = Broker(os.path.join(work, "broker"))
    fan = ('hwmon = "nct6775"\npwm = "pwm1"\nmap = [[0, 0], [255, 1250]]\nmax_pwm = 250\n'
           'rpm_at_0 = 0\nrpm_at_100 = 1250\n')
    daemon = Daemon(program, os.path.join(work, "daemon"),
                    config_text(broker, extra_mqtt="stale_after = 4\n", fan=fan,
                                top=f'hwmon_root = "{root}"\n'))
    # Down at start: the daemon runs, the fan at max_pwm for want of readings.
    daemon.start()
    try:
        wait_for("max_pwm with no broker", lambda: read_int(os.path.join(device, "pwm1")) == 250)
        assert read_int(os.path.join(device, "pwm1_enable")) == 1
        time.sleep(1.5)
        broker.start()
        wait_for("a connection once the broker is up", lambda: broker.retained(AVAILABILITY) == "online",
                 timeout=35)
        broker.publish("zigbee2mqtt/bathroom", '{"temperature":72,"humidity":45}')
        # 613.89 rpm on the map's straight line from 0 to 1250 rpm is pwm 125.
        wait_for("the fan on the controller's speed",
                 lambda: read_int(os.path.join(device, "pwm1")) in (125, 126))

        # Killed mid-run and back after 3 s.
        broker.kill()
        killed_at = time.monotonic()
        time.sleep(3)
        assert daemon.alive()
        broker.start()
        restarted_at = time.monotonic()
        # Retained messages died with the broker: these come from the daemon again.
        wait_for("availability again", lambda: broker.retained(AVAILABILITY) == "online", timeout=35)
        reconnect = time.monotonic() - restarted_at
        assert broker.retained(DISCOVERY), "no discovery after the reconnect"
        broker.publish("zigbee2mqtt/bathroom", '{"temperature":80,"humidity":20}')
        # Resubscribed: 80 F, 20 % gives 458.33 rpm.
        wait_state(broker, "the new reading", lambda s: s["target_rpm"] == 458.33)
        print(f"reconnect after the broker's restart: {reconnect:.2f} s "
              f"(broker down {restarted_at - killed_at:.1f} s)")
        assert reconnect <= 31, reconnect

        # Down for good: the readings go stale and the fan goes to max_pwm.
        broker.kill()
        wait_for("max_pwm on stale inputs", lambda: read_int(os.path.join(device, "pwm1")) == 250,
                 timeout=10)
        assert "stale_after" in daemon.log()
        log = daemon.log()
        assert log.count("cannot connect") + log.count("connection lost") <= 6, log
        assert daemon.stop() == 0
        assert read_int(os.path.join(device, "pwm1")) == 77
        assert read_int(os.path.join(device, "pwm1_enable")) == 2
    finally:
        daemon.stop()
        broker.kill()


TEMPERATURE_TOPIC = "sensors/bathroom/temperature"
HUMIDITY_TOPIC = "zigbee2mqtt/bathroom"
# (topic, the reason it is counted under, payload): the temperature is a plain number, the
# humidity a key of zigbee2mqtt's JSON.
BAD_PAYLOADS = [
    (TEMPERATURE_TOPIC, "not_a_number", b"warm"),
    (TEMPERATURE_TOPIC, "not_finite", b"NaN"),
    (TEMPERATURE_TOPIC, "not_finite", b"-inf"),
    (TEMPERATURE_TOPIC, "not_finite", b"1e999"),
    (TEMPERATURE_TOPIC, "out_of_range", b"300"),
    (TEMPERATURE_TOPIC, "too_large", b"7" * (65 * 1024)),
    (HUMIDITY_TOPIC, "out_of_range", b'{"humidity":-5}'),
    (HUMIDITY_TOPIC, "not_a_number", b'{"humidity":"damp"}'),
    (HUMIDITY_TOPIC, "not_finite", b'{"humidity":1e999}'),
    (HUMIDITY_TOPIC, "broken_json", b'{"humidity":'),
    (HUMIDITY_TOPIC, "missing_key", b'{"temperature":22.2,"linkquality":80}'),
    (HUMIDITY_TOPIC, "too_large", b'{"humidity":45,"pad":"' + b"x" * (65 * 1024) + b'"}'),
]


def case_bad_payloads(program, work):
    """Every bad payload is ignored, counted by reason and logged once per topic per
    episode; a thousand messages a second are cut by the flood limit; nothing crashes."""
    metrics_port = free_port()
    broker = Broker(os.path.join(work, "broker"))
    broker.start()
    text = config_text(broker, temperature=f'mqtt_topic = "{TEMPERATURE_TOPIC}"\nunit = "F"\n')
    daemon = Daemon(program, os.path.join(work, "daemon"),
                    text.replace("[mqtt]", f'[metrics]\nlisten = "127.0.0.1:{metrics_port}"\n\n[mqtt]'))
    daemon.start()
    try:
        wait_for("a connection", lambda: broker.retained(AVAILABILITY) == "online")
        broker.publish(TEMPERATURE_TOPIC, "72")
        broker.publish(HUMIDITY_TOPIC, '{"humidity":45}')
        wait_state(broker, "613.89", lambda s: s["target_rpm"] == 613.89)
        for topic, reason, payload in BAD_PAYLOADS:
            broker.publish(topic, payload)
            time.sleep(0.15)  # within the flood limit
        time.sleep(0.5)
        state = state_of(broker)
        assert state["target_rpm"] == 613.89 and state["fault"] is None, state
        text = metrics_of(metrics_port)
        expected = {}
        for _, reason, _ in BAD_PAYLOADS:
            expected[reason] = expected.get(reason, 0) + 1
        for reason, count in expected.items():
            got = metric(text, f'fuzzyfan_mqtt_bad_payloads_total{{reason="{reason}"}}')
            assert got == count, f"{reason}: counted {got}, sent {count}\n{text}"
        for topic in (TEMPERATURE_TOPIC, HUMIDITY_TOPIC):
            lines = [l for l in daemon.log().splitlines() if "bad payload" in l and topic in l]
            # One line opens the episode; the rest of it is only counted.
            assert len(lines) == 1, lines
        # Ten more within the episode: no line at all.
        before = daemon.log().count("bad payload")
        for _ in range(10):
            broker.publish(TEMPERATURE_TOPIC, "warm")
            time.sleep(0.15)
        assert daemon.log().count("bad payload") == before, daemon.log()

        # A thousand messages in about a second, through one connection.
        flood = "\n".join('{"humidity":%d}' % (40 + i % 20) for i in range(1000))
        subprocess.run(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(broker.port), "-u", "tester",
                        "-P", TESTER_PASSWORD, "-t", HUMIDITY_TOPIC, "-l"],
                       input=flood, text=True, check=True, timeout=30)
        time.sleep(1)
        text = metrics_of(metrics_port)
        dropped = metric(text, 'fuzzyfan_mqtt_bad_payloads_total{reason="flood"}')
        assert dropped and dropped >= 900, text
        assert daemon.log().count("messages a second") == 1, daemon.log()
        assert daemon.alive()
        time.sleep(1)
        broker.publish(HUMIDITY_TOPIC, '{"humidity":45}')
        wait_state(broker, "613.89 again", lambda s: s["target_rpm"] == 613.89, timeout=10)
    finally:
        daemon.stop()
        broker.kill()


def case_password(program, work):
    """A wrong password is an error that says so, then retries; a password file that others
    can read stops the start; the password shows nowhere."""
    broker, daemon = setup(work, program)
    wrong = Daemon(program, os.path.join(work, "wrong"), config_text(broker), password="not-" + PASSWORD)
    wrong.start()
    try:
        wait_for("the refusal in the log", lambda: "refused" in wrong.log())
        assert "not authori" in wrong.log().lower(), wrong.log()
        assert wrong.alive()
        assert broker.retained(AVAILABILITY) is None
        assert PASSWORD not in wrong.log()
        # It retries: the broker's log shows more than one attempt of the client.
        wait_for("a second attempt",
                 lambda: open(broker.log.name).read().count("disconnected, not authorised") >= 2, timeout=10)
    finally:
        wrong.stop()
    shared = Daemon(program, os.path.join(work, "shared"), config_text(broker), password_mode=0o640)
    shared.start()
    assert shared.process.wait(10) == 1
    log = shared.log()
    assert "readable by" in log and "mqtt-password" in log, log
    assert PASSWORD not in log
    broker.kill()


def case_tls(program, work):
    """TLS with the broker's certificate checked against the CA and the host name."""
    pki = Pki(os.path.join(work, "pki"))
    for which in ("good", "wrong"):
        broker = Broker(os.path.join(work, f"broker-{which}"), pki=pki, tls_cert=which)
        broker.start()
        text = config_text(broker).replace(f"port = {broker.port}",
                                           f'port = {broker.tls_port}\ntls_ca_file = "{pki.ca}"')
        daemon = Daemon(program, os.path.join(work, f"daemon-{which}"), text)
        daemon.start()
        try:
            if which == "good":
                wait_for("online over TLS", lambda: broker.retained(AVAILABILITY) == "online")
                broker.publish("zigbee2mqtt/bathroom", '{"temperature":72,"humidity":45}')
                wait_state(broker, "613.89 over TLS", lambda s: s["target_rpm"] == 613.89)
            else:
                wait_for("the refusal", lambda: "MQTT broker" in daemon.log(), timeout=15)
                time.sleep(2)
                assert broker.retained(AVAILABILITY) is None, "connected to a broker of another name"
                assert "connected" not in daemon.log().replace("not connected", ""), daemon.log()
                assert daemon.alive()
        finally:
            daemon.stop()
            broker.kill()


def case_metrics(program, work):
    """/metrics read by curl and accepted by promtool, with the values of the cycle."""
    need("promtool")
    metrics_port = free_port()
    broker = Broker(os.path.join(work, "broker"))
    broker.start()
    daemon = Daemon(program, os.path.join(work, "daemon"),
                    config_text(broker).replace("[mqtt]", f'[metrics]\nlisten = "127.0.0.1:{metrics_port}"\n\n[mqtt]'))
    daemon.start()
    try:
        broker.publish("zigbee2mqtt/bathroom", '{"temperature":72,"humidity":45}', retain=True)
        wait_state(broker, "613.89", lambda s: s["target_rpm"] == 613.89)
        text = metrics_of(metrics_port)
        check = subprocess.run(["promtool", "check", "metrics"], input=text, capture_output=True,
                               text=True, timeout=30)
        assert check.returncode == 0, check.stdout + check.stderr
        assert abs(metric(text, "fuzzyfan_target_rpm") - 613.89) < 0.01, text
        assert abs(metric(text, "fuzzyfan_temperature_celsius") - 22.2222) < 1e-3, text
        assert metric(text, "fuzzyfan_humidity_percent") == 45
        assert metric(text, 'fuzzyfan_mode{mode="auto"}') == 1
        assert metric(text, 'fuzzyfan_fault{fault="temperature"}') == 0
        assert metric(text, "fuzzyfan_cycles_total") > 0
        assert metric(text, "fuzzyfan_mqtt_reconnects_total") == 0
        # Loopback only.
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
        listening = run("ss", "-Hltn", f"sport = :{metrics_port}").stdout if shutil.which("ss") else ""
        if listening:
            local = listening.split()[3]
            assert local == f"127.0.0.1:{metrics_port}", listening
    finally:
        daemon.stop()
        broker.kill()


def case_reload(program, work):
    """SIGHUP: the same MQTT settings keep the link; changed ones connect again and go on."""
    broker, daemon = setup(work, program)
    daemon.start()
    try:
        wait_for("a connection", lambda: broker.retained(AVAILABILITY) == "online")
        broker.publish("zigbee2mqtt/bathroom", '{"temperature":72,"humidity":45}')
        wait_state(broker, "613.89", lambda s: s["target_rpm"] == 613.89)
        daemon.process.send_signal(signal.SIGHUP)
        wait_for("the reload", lambda: "configuration reloaded" in daemon.log())
        time.sleep(0.5)
        assert daemon.log().count(": connected") == 1, daemon.log()
        with open(daemon.config) as f:
            text = f.read()
        with open(daemon.config, "w") as f:
            f.write(text.replace('device_id = "bathroom"', 'device_id = "bathroom"\nstale_after = 200'))
        daemon.process.send_signal(signal.SIGHUP)
        wait_for("a second connection", lambda: daemon.log().count(": connected") == 2)
        wait_for("online after the reload", lambda: broker.retained(AVAILABILITY) == "online")
        broker.publish("zigbee2mqtt/bathroom", '{"temperature":80,"humidity":20}')
        wait_state(broker, "458.33 after the reload", lambda s: s["target_rpm"] == 458.33)
        assert daemon.alive()
    finally:
        daemon.stop()
        broker.kill()


def case_restore(program, work):
    """SIGKILL of a daemon on a hwmon fan, then --restore under a configuration whose fan is on
    MQTT only: the hwmon fan's own settings still come back from state_dir."""
    root, device = hwmon_tree(work)
    broker = Broker(os.path.join(work, "broker"))
    broker.start()
    fan = 'hwmon = "nct6775"\npwm = "pwm1"\nmap = [[0, 0], [255, 1250]]\nrpm_at_0 = 0\nrpm_at_100 = 1250\n'
    daemon = Daemon(program, os.path.join(work, "daemon"),
                    config_text(broker, fan=fan, top=f'hwmon_root = "{root}"\n'))
    daemon.start()
    try:
        wait_for("manual mode", lambda: read_int(os.path.join(device, "pwm1_enable")) == 1)
        daemon.process.kill()
        daemon.process.wait(5)
        # The same hwmon_root, under which alone --restore writes pwm attributes.
        mqtt_only = Daemon(program, os.path.join(work, "daemon"),
                           config_text(broker, top=f'hwmon_root = "{root}"\n'))
        result = subprocess.run([program, "--config", mqtt_only.config, "--restore"],
                                capture_output=True, text=True, timeout=30)
        assert result.returncode == 0, result.stderr
        assert read_int(os.path.join(device, "pwm1_enable")) == 2, result.stderr
        assert read_int(os.path.join(device, "pwm1")) == 77, result.stderr
    finally:
        daemon.stop()
        broker.kill()


def case_rooms(program, work):
    """Two rooms on one broker, fuzzyfand --instance bathroom and --instance cellar with no
    device_id or client_id in their files: each is its own device on its own topics, neither
    takes the other's connection over, and one killed leaves the other online."""
    broker = Broker(os.path.join(work, "broker"))
    broker.start()
    rooms = {}
    for name, humidity in (("bathroom", 45), ("cellar", 80)):
        topic = f'mqtt_topic = "zigbee2mqtt/{name}"\n'
        text = config_text(broker, temperature=topic + 'json_key = "temperature"\nunit = "F"\n',
                           humidity=topic + 'json_key = "humidity"\n',
                           fan=f'mqtt_percentage_topic = "plug/{name}/percentage"\n'
                               'rpm_at_0 = 0\nrpm_at_100 = 1250\n')
        for line in ('client_id = "fuzzyfand-bathroom"\n', 'device_id = "bathroom"\n'):
            text = text.replace(line, "")
        rooms[name] = Daemon(program, os.path.join(work, name), text)
        rooms[name].args = ["--instance", name]
        rooms[name].start()
        broker.publish(f"zigbee2mqtt/{name}", f'{{"temperature":72,"humidity":{humidity}}}', retain=True)
    try:
        # 72 F gives 613.89 rpm at 45 % and 1041.67 rpm at 80 %.
        for name, target in (("bathroom", 613.89), ("cellar", 1041.67)):
            online = f"fuzzyfan/{name}/availability"
            wait_for(f"{name} online", lambda t=online: broker.retained(t) == "online")
            def reading(n=name):
                text = broker.retained(f"fuzzyfan/{n}/state")
                return text if text and json.loads(text)["fault"] is None else None
            state = wait_for(f"{name}'s state", reading)
            assert json.loads(state)["target_rpm"] == target, (name, state)
            discovery = f"homeassistant/device/{name}/config"
            payload = json.loads(wait_for(f"{name}'s discovery", lambda d=discovery: broker.retained(d)))
            assert payload["dev"]["ids"] == [f"fuzzyfan_{name}"], payload["dev"]
        time.sleep(3)
        for name, daemon in rooms.items():
            assert daemon.alive() and daemon.log().count(": connected") == 1, (name, daemon.log())
            assert "another client" not in daemon.log(), (name, daemon.log())
        rooms["bathroom"].process.kill()
        rooms["bathroom"].process.wait(5)
        wait_for("the bathroom's last will",
                 lambda: broker.retained("fuzzyfan/bathroom/availability") == "offline", timeout=10)
        assert broker.retained("fuzzyfan/cellar/availability") == "online"
        assert rooms["cellar"].alive() and rooms["cellar"].log().count(": connected") == 1
        assert rooms["cellar"].stop() == 0
    finally:
        for daemon in rooms.values():
            daemon.stop()
        broker.kill()


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def run_case(cases, program, work, name):
    """Runs one case in a fresh folder; shows the logs when it fails and ends every process it
    started, however it ends."""
    work = os.path.join(work, name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        cases[name](program, work)
    except AssertionError as error:
        traceback.print_exc()
        print(f"FAIL: {name}: {error}")
        for root, _, files in os.walk(work):
            for file in files:
                if file.endswith(".log"):
                    path = os.path.join(root, file)
                    print(f"--- {path}")
                    print(open(path, errors="replace").read()[-3000:])
        return 1
    finally:
        for process in STARTED:
            if process.poll() is None:
                process.kill()
                process.wait(5)
    print(f"PASS: {name}")
    return 0


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(f"usage: {sys.argv[0]} <fuzzyfand> <work-dir> <{'|'.join(CASES)}>", file=sys.stderr)
        return 2
    need("mosquitto", "mosquitto_pub", "mosquitto_sub", "mosquitto_passwd", "openssl", "curl")
    return run_case(CASES, os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    sys.exit(main())
