#!/usr/bin/env python3
"""fuzzyfand at the edges of MQTT and Home Assistant, against a real mosquitto on 127.0.0.1:
retained commands, a flood of commands, a second client with the same client_id, a broker that
refuses subscriptions and publishes, and percentage commands that are not whole numbers.

    home_boundaries.py <fuzzyfand> <work-dir> <case>

Uses the broker, daemon and hwmon fixtures of home_mqtt.py; exits with 77 (a skip for CTest)
when mosquitto or its clients are missing.
"""
import glob
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import home_mqtt as hm  # noqa: E402

PERCENTAGE_SET = "fuzzyfan/bathroom/fan/percentage/set"
SWITCH_SET = "fuzzyfan/bathroom/fan/set"
PRESET_SET = "fuzzyfan/bathroom/fan/preset/set"
MQTT_FAN = ('mqtt_percentage_topic = "plug/fan/percentage"\nrpm_at_0 = 0\nrpm_at_100 = 1250\n')
READING = '{"temperature":72,"humidity":45}'
HWMON_FAN = ('hwmon = "nct6775"\npwm = "pwm1"\nmap = [[0, 0], [255, 1250]]\nmax_pwm = 250\n'
             'rpm_at_0 = 0\nrpm_at_100 = 1250\n')


def auto_at_49(state):
    return state["mode"] == "auto" and state["percentage"] == 49


def case_retained_commands(program, work):
    """A retained OFF and a retained percentage left on the command topics are ignored at the
    start and at every reconnect, each logged once; live commands still hold the fan, and a
    percentage that is not a whole number 0..100 is refused."""
    broker = hm.Broker(os.path.join(work, "broker"))
    broker.start()
    broker.publish(SWITCH_SET, "OFF", retain=True)
    broker.publish(PERCENTAGE_SET, "30", retain=True)
    broker.publish("zigbee2mqtt/bathroom", READING, retain=True)
    daemon = hm.Daemon(program, os.path.join(work, "daemon"), hm.config_text(broker, fan=MQTT_FAN))
    daemon.start()
    try:
        hm.wait_state(broker, "auto at 49 %", auto_at_49)
        time.sleep(1.5)
        assert auto_at_49(hm.state_of(broker)), hm.state_of(broker)
        for topic in (SWITCH_SET, PERCENTAGE_SET):
            lines = [l for l in daemon.log().splitlines() if "retained command ignored" in l
                     and topic + ":" in l]
            assert len(lines) == 1, daemon.log()
        # A reload with other MQTT settings connects again: the retained commands come again.
        with open(daemon.config) as f:
            text = f.read()
        with open(daemon.config, "w") as f:
            f.write(text.replace('device_id = "bathroom"', 'device_id = "bathroom"\nstale_after = 200'))
        daemon.process.send_signal(signal.SIGHUP)
        hm.wait_for("the second connection", lambda: daemon.log().count(": connected") == 2)
        time.sleep(1.5)
        assert auto_at_49(hm.state_of(broker)), hm.state_of(broker)
        assert daemon.log().count("retained command ignored") == 2, daemon.log()

        # Live commands are obeyed; a percentage must be a whole number from 0 to 100.
        broker.publish(PERCENTAGE_SET, "30")
        hm.wait_state(broker, "manual at 30 %", lambda s: s["mode"] == "manual" and s["percentage"] == 30)
        for payload in ("1e2", "37.5", "+40", "-0", "0x20", "100.0", "101"):
            broker.publish(PERCENTAGE_SET, payload)
        time.sleep(1)
        state = hm.state_of(broker)
        assert state["mode"] == "manual" and state["percentage"] == 30, state
        assert daemon.log().count("command not understood") == 1, daemon.log()
        broker.publish(PRESET_SET, "auto")
        hm.wait_state(broker, "auto on the preset", auto_at_49)
    finally:
        daemon.stop()
        broker.kill()


def case_command_flood(program, work):
    """10,000 percentage commands in a burst: one line for the flood, one for the override,
    the rest counted as flood drops, and the fan entity still obeys afterwards."""
    metrics_port = hm.free_port()
    broker = hm.Broker(os.path.join(work, "broker"))
    broker.start()
    broker.publish("zigbee2mqtt/bathroom", READING, retain=True)
    text = hm.config_text(broker, fan=MQTT_FAN)
    daemon = hm.Daemon(program, os.path.join(work, "daemon"),
                       text.replace("[mqtt]", f'[metrics]\nlisten = "127.0.0.1:{metrics_port}"\n\n[mqtt]'))
    daemon.start()
    try:
        hm.wait_state(broker, "auto at 49 %", auto_at_49)
        flood = "\n".join(str(i % 100) for i in range(10000))
        subprocess.run(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(broker.port), "-u", "tester",
                        "-P", hm.TESTER_PASSWORD, "-t", PERCENTAGE_SET, "-l"],
                       input=flood, text=True, check=True, timeout=60)
        hm.wait_for("the flood counted", lambda: (hm.metric(hm.metrics_of(metrics_port),
                    'fuzzyfan_mqtt_bad_payloads_total{reason="flood"}') or 0) >= 9000, timeout=30)
        time.sleep(0.5)
        lines = [l for l in daemon.log().splitlines() if PERCENTAGE_SET in l]
        assert len(lines) <= 3, "\n".join(lines[:20])
        assert sum("commands a second" in l for l in lines) == 1, lines
        assert sum("manual override" in l for l in lines) == 1, lines
        assert daemon.alive()
        # After the episode, a command holds the fan again and its line tells of the rest.
        time.sleep(hm_quiet())
        broker.publish(PERCENTAGE_SET, "64")
        hm.wait_state(broker, "manual at 64 %", lambda s: s["mode"] == "manual" and s["percentage"] == 64)
        last = [l for l in daemon.log().splitlines() if "manual override" in l][-1]
        assert "64 %" in last and "earlier changes not logged" in last, last
    finally:
        daemon.stop()
        broker.kill()


def hm_quiet():
    """A little more than the 5 s of quiet that ends an episode."""
    return 5.5


CLIENT_ID = "fuzzyfand-shared"


def connections(broker):
    """The times (broker's clock, seconds) at which a client with CLIENT_ID connected."""
    with open(broker.log.name, errors="replace") as log:
        return [int(m.group(1)) for m in
                re.finditer(r"^(\d+): New client connected from \S+ as " + CLIENT_ID + r" \(",
                            log.read(), re.M)]


def case_duplicate_client_id(program, work):
    """Two daemons with one client_id take the connection from each other: the backoff grows
    instead of resetting at each CONNACK, each says once that another client uses its
    client_id, and the hwmon fan stays on the controller's speed meanwhile."""
    root, device = hm.hwmon_tree(work)
    broker = hm.Broker(os.path.join(work, "broker"))
    broker.start()
    broker.publish("zigbee2mqtt/bathroom", READING, retain=True)
    fan = HWMON_FAN
    first = hm.Daemon(program, os.path.join(work, "first"),
                      hm.config_text(broker, fan=fan, top=f'hwmon_root = "{root}"\n')
                      .replace('"fuzzyfand-bathroom"', f'"{CLIENT_ID}"'))
    second = hm.Daemon(program, os.path.join(work, "second"),
                       hm.config_text(broker, fan=MQTT_FAN).replace('"fuzzyfand-bathroom"', f'"{CLIENT_ID}"')
                       .replace('device_id = "bathroom"', 'device_id = "cellar"'))
    pwm_seen = set()
    stop = threading.Event()

    def sample():
        while not stop.is_set():
            value = hm.read_int(os.path.join(device, "pwm1"))
            if value is not None:
                pwm_seen.add(value)
            stop.wait(0.1)

    first.start()
    try:
        hm.wait_for("the fan on the controller's speed",
                    lambda: hm.read_int(os.path.join(device, "pwm1")) in (125, 126))
        sampler = threading.Thread(target=sample, daemon=True)
        sampler.start()
        second.start()
        window = 40
        time.sleep(window)
        times = connections(broker)
        stop.set()
        sampler.join()
        print(f"connections with one client_id in {window} s: {len(times)}, at {times}")
        # Resetting at each CONNACK gives about one a second; doubling gives about ten.
        assert len(times) <= 16, times
        gaps = [b - a for a, b in zip(times, times[1:])]
        assert gaps and max(gaps[-2:]) >= 6, gaps
        said = [len(re.findall("another client (?:may )?uses? client_id", d.log())) for d in (first, second)]
        assert max(said) == 1 and min(said) <= 1, said
        assert f'client_id "{CLIENT_ID}"' in first.log() + second.log()
        # The fan never left the controller's speed (max_pwm would be the fault's).
        assert pwm_seen <= {125, 126}, pwm_seen
        assert first.alive() and second.alive()
    finally:
        stop.set()
        second.stop()
        first.stop()
        broker.kill()
    assert hm.read_int(os.path.join(device, "pwm1_enable")) == 2


def case_refusals(program, work):
    """A broker whose ACL denies the daemon its humidity topic and its state topic: the refused
    publish is logged once with MQTT 5's reason, and the missing humidity takes the fan to
    max_pwm. (mosquitto's acl_file grants every subscription and filters at delivery, so the
    humidity is missed without a refused SUBACK.)"""
    root, device = hm.hwmon_tree(work)
    broker = hm.Broker(os.path.join(work, "broker"))
    with open(os.path.join(broker.folder, "acl"), "w") as out:
        out.write("user fuzzyfan\n"
                  "topic readwrite fuzzyfan/bathroom/availability\n"
                  "topic readwrite fuzzyfan/bathroom/fan/#\n"
                  "topic read sensors/allowed/#\n"
                  "topic readwrite homeassistant/#\n"
                  "user tester\n"
                  "topic readwrite #\n")
    broker.start()
    try:
        log = run_without_humidity(program, work, broker, root, device)
    finally:
        broker.kill()
    publish = [l for l in log.splitlines() if "refused the publish on fuzzyfan/bathroom/state" in l]
    assert len(publish) == 1, log
    # MQTT 5's reason code 0x87, as mosquitto's ACL gives it in the PUBACK.
    assert "Not authorized (0x87)" in publish[0], log
    assert "refused the publish on fuzzyfan/bathroom/availability" not in log


def run_without_humidity(program, work, broker, root, device):
    """A daemon on a hwmon fan whose humidity topic the broker denies it: its log once the fan
    has gone to max_pwm for want of humidity and the daemon has stopped, its fan given back."""
    daemon = hm.Daemon(program, os.path.join(work, "daemon"),
                       hm.config_text(broker, fan=HWMON_FAN, top=f'hwmon_root = "{root}"\n',
                                      temperature='mqtt_topic = "sensors/allowed/temperature"\nunit = "F"\n',
                                      humidity='mqtt_topic = "sensors/denied/humidity"\n'))
    daemon.start()
    try:
        hm.wait_for("a connection", lambda: broker.retained(hm.AVAILABILITY) == "online")
        for value in ("72", "73", "74"):
            broker.publish("sensors/allowed/temperature", value)
            broker.publish("sensors/denied/humidity", "45")
            time.sleep(0.7)
        hm.wait_for("the temperature read", lambda: "temperature sensor reads again" in daemon.log())
        hm.wait_for("max_pwm without humidity", lambda: hm.read_int(os.path.join(device, "pwm1")) == 250)
        assert "(MQTT 3.1.1)" not in daemon.log()
        assert hm.state_of(broker) is None, "the denied state topic holds a state"
        assert daemon.alive()
        assert daemon.stop() == 0
        assert hm.read_int(os.path.join(device, "pwm1")) == 77
        return daemon.log()
    finally:
        daemon.stop()


def dynamic_security_plugin():
    """mosquitto's dynamic security plugin, which can refuse subscriptions, or None."""
    found = glob.glob("/usr/lib/*/mosquitto_dynamic_security.so") + \
        glob.glob("/usr/lib/mosquitto_dynamic_security.so")
    return found[0] if found else None


def case_subscription_refused(program, work):
    """A broker whose dynamic security refuses the daemon its humidity subscription (SUBACK
    0x87) and its state topic (PUBACK 0x87): each refusal is logged once, the fan goes to
    max_pwm for want of humidity, and the allowed input still arrives."""
    plugin = dynamic_security_plugin()
    if not plugin or not shutil.which("mosquitto_ctrl"):
        print("SKIP: mosquitto's dynamic security plugin or mosquitto_ctrl is missing")
        sys.exit(hm.SKIP)
    root, device = hm.hwmon_tree(work)
    broker = hm.Broker(os.path.join(work, "broker"))
    config = os.path.join(broker.folder, "dynsec.json")
    hm.run("mosquitto_ctrl", "dynsec", "init", config, "admin", "admin-pw")
    with open(broker.conf, "w") as out:
        out.write(f"per_listener_settings false\nallow_anonymous false\npersistence false\n"
                  f"user root\nplugin {plugin}\nplugin_opt_config_file {config}\n"
                  f"listener {broker.port} 127.0.0.1\n")
    broker.start()

    def ctrl(*args):
        hm.run("mosquitto_ctrl", "-h", "127.0.0.1", "-p", str(broker.port), "-u", "admin",
               "-P", "admin-pw", "dynsec", *args)

    ctrl("createClient", "tester", "-p", hm.TESTER_PASSWORD)
    ctrl("createRole", "everything")
    for acl in ("publishClientSend", "subscribePattern"):
        ctrl("addRoleACL", "everything", acl, "#", "allow")
    ctrl("addClientRole", "tester", "everything")
    ctrl("createClient", "fuzzyfan", "-p", hm.PASSWORD)
    ctrl("createRole", "daemon")
    # The higher priority is checked first.
    ctrl("addRoleACL", "daemon", "subscribePattern", "sensors/denied/#", "deny", "10")
    ctrl("addRoleACL", "daemon", "publishClientSend", "fuzzyfan/bathroom/state", "deny", "10")
    for acl in ("publishClientSend", "subscribePattern"):
        ctrl("addRoleACL", "daemon", acl, "#", "allow", "0")
    ctrl("addClientRole", "fuzzyfan", "daemon")
    try:
        log = run_without_humidity(program, work, broker, root, device)
    finally:
        broker.kill()
    for kind in ("subscription to sensors/denied/humidity", "publish on fuzzyfan/bathroom/state"):
        lines = [l for l in log.splitlines() if f"refused the {kind}" in l]
        assert len(lines) == 1 and "Not authorized (0x87)" in lines[0], (kind, log)
    assert log.count("refused the") == 2, log


class Mqtt311Broker:
    """A broker that speaks MQTT 3.1.1 only, as its standard says one must: a CONNECT of another
    protocol level gets CONNACK return code 0x01 (unacceptable protocol level) and the
    connection is closed (3.1.1 section 3.1.2.2); a level-4 CONNECT is accepted, SUBSCRIBE gets
    its SUBACK, a QoS 1 PUBLISH its PUBACK, PINGREQ its PINGRESP. Debian 12 has no such broker."""

    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(8)
        self.port = self.server.getsockname()[1]
        self.levels = []  # the protocol level of each CONNECT, in order
        self.retained = {}  # topic: payload of each retained PUBLISH
        self.lock = threading.Lock()
        self.closed = False
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while not self.closed:
            try:
                client, _ = self.server.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(client,), daemon=True).start()

    @staticmethod
    def read_exactly(client, count):
        data = b""
        while len(data) < count:
            chunk = client.recv(count - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def packet(self, client):
        first = self.read_exactly(client, 1)[0]
        length, shift = 0, 0
        while True:
            byte = self.read_exactly(client, 1)[0]
            length |= (byte & 0x7F) << shift
            shift += 7
            if not byte & 0x80:
                break
        return first, self.read_exactly(client, length)

    @staticmethod
    def answer(client, data):
        # A client that has gone still has its last packets to read, as a broker reads them.
        try:
            client.sendall(data)
        except OSError:
            pass

    def serve(self, client):
        with client:
            try:
                first, body = self.packet(client)
                name_length = int.from_bytes(body[0:2], "big")
                level = body[2 + name_length]
                with self.lock:
                    self.levels.append(level)
                if first >> 4 != 1 or level != 4:
                    self.answer(client, bytes([0x20, 0x02, 0x00, 0x01]))
                    return
                self.answer(client, bytes([0x20, 0x02, 0x00, 0x00]))
                while True:
                    first, body = self.packet(client)
                    kind, flags = first >> 4, first & 0x0F
                    if kind == 8:  # SUBSCRIBE: one granted QoS per filter
                        codes, at = [], 2
                        while at < len(body):
                            at += 2 + int.from_bytes(body[at:at + 2], "big")
                            codes.append(min(body[at], 1))
                            at += 1
                        self.answer(client, bytes([0x90, 2 + len(codes)]) + body[0:2] + bytes(codes))
                    elif kind == 3:  # PUBLISH
                        topic_length = int.from_bytes(body[0:2], "big")
                        topic = body[2:2 + topic_length].decode()
                        at = 2 + topic_length
                        qos = (flags >> 1) & 3
                        if flags & 1:
                            with self.lock:
                                self.retained[topic] = body[at + (2 if qos else 0):].decode(errors="replace")
                        if qos:
                            self.answer(client, bytes([0x40, 0x02]) + body[at:at + 2])
                    elif kind == 12:  # PINGREQ
                        self.answer(client, bytes([0xD0, 0x00]))
                    elif kind == 14:  # DISCONNECT
                        return
            except (EOFError, OSError):
                return

    def close(self):
        self.closed = True
        self.server.close()


def case_mqtt311_broker(program, work):
    """A broker that answers MQTT 5's CONNECT with "unacceptable protocol level" gets a 3.1.1
    CONNECT at once, without waiting out a backoff, and the daemon then works over 3.1.1."""
    broker = Mqtt311Broker()
    text = hm.config_text(broker, fan=MQTT_FAN)
    daemon = hm.Daemon(program, os.path.join(work, "daemon"), text)
    daemon.start()
    try:
        hm.wait_for("online over 3.1.1", lambda: broker.retained.get(hm.AVAILABILITY) == "online")
        assert broker.levels[:2] == [5, 4], broker.levels
        assert hm.DISCOVERY in broker.retained
        log = daemon.log()
        assert log.count("does not speak MQTT 5; using MQTT 3.1.1") == 1, log
        assert ": connected (MQTT 3.1.1)" in log and "refused the" not in log, log
        # The fallback is no failure: no retry line, and no wait before the 3.1.1 attempt.
        assert "retrying" not in log, log
        assert daemon.stop() == 0
        hm.wait_for("offline on stopping", lambda: broker.retained.get(hm.AVAILABILITY) == "offline",
                    timeout=5)
    finally:
        daemon.stop()
        broker.close()


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(f"usage: {sys.argv[0]} <fuzzyfand> <work-dir> <{'|'.join(CASES)}>", file=sys.stderr)
        return 2
    hm.need("mosquitto", "mosquitto_pub", "mosquitto_sub", "mosquitto_passwd", "curl")
    return hm.run_case(CASES, os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    sys.exit(main())
