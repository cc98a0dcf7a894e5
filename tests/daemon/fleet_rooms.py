#!/usr/bin/env python3
"""fuzzyfand as one room of many on a real mosquitto on 127.0.0.1: two rooms with one device_id
on two hosts, a room retired while its daemon runs, and twenty rooms coming back after the
broker restarts.

    fleet_rooms.py <fuzzyfand> <work-dir> <case>

Uses the broker and daemon fixtures of home_mqtt.py; exits with 77 (a skip for CTest) when
mosquitto or its clients are missing.
"""
import os
import re
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import home_mqtt as hm  # noqa: E402

READING = '{"temperature":72,"humidity":45}'


def room_config(broker, device_id):
    """A room with an MQTT fan, the default client_id, and topics of its own device_id."""
    text = hm.config_text(broker).replace('client_id = "fuzzyfand-bathroom"\n', "")
    return text.replace('device_id = "bathroom"', f'device_id = "{device_id}"')


class HostDaemon(hm.Daemon):
    """A daemon under a host name of its own (a UTS namespace), as on another machine."""

    def __init__(self, program, folder, config, host):
        super().__init__(program, folder, config)
        self.host = host

    def start(self):
        self.log_file = open(self.log_path, "a")
        self.process = subprocess.Popen(
            ["unshare", "--uts", "sh", "-c", 'hostname "$0" && exec "$@"', self.host,
             self.program, "--config", self.config],
            stdout=self.log_file, stderr=subprocess.STDOUT)
        hm.STARTED.append(self.process)


def client_connections(broker):
    """The client ids of every connection the broker accepted, in order."""
    with open(broker.log.name, errors="replace") as log:
        return re.findall(r"New client connected from \S+ as (\S+) \(", log.read())


DUPLICATE = "another fuzzyfand (instance"


def case_duplicate_rooms(program, work):
    """Two hosts each run a room named "bathroom": their default client_ids differ, so neither
    takes the other's connection; each says once that another daemon publishes its device's
    state, and both go on driving their fans."""
    if shutil.which("unshare") is None or subprocess.run(
            ["unshare", "--uts", "true"], capture_output=True).returncode != 0:
        print("SKIP: no UTS namespace for a second host name (unshare --uts)")
        sys.exit(hm.SKIP)
    broker = hm.Broker(os.path.join(work, "broker"))
    broker.start()
    broker.publish("zigbee2mqtt/bathroom", READING, retain=True)
    first = HostDaemon(program, os.path.join(work, "first"), room_config(broker, "bathroom"), "pi-upstairs")
    second = HostDaemon(program, os.path.join(work, "second"), room_config(broker, "bathroom"), "pi-downstairs")
    first.start()
    try:
        hm.wait_state(broker, "the first room at 49 %", lambda s: s["percentage"] == 49)
        second.start()
        for daemon in (first, second):
            hm.wait_for("the duplicate said", lambda: DUPLICATE in daemon.log(), timeout=15)
        time.sleep(4)
        ids = client_connections(broker)
        ours = [i for i in ids if i.startswith("fuzzyfand")]
        # One connection each, two ids, every one of them within MQTT 3.1.1's 23 bytes.
        assert len(ours) == 2 and len(set(ours)) == 2, ids
        assert all(len(i) <= 23 for i in ours), ours
        for daemon in (first, second):
            log = daemon.log()
            assert log.count(DUPLICATE) == 1, log
            assert 'device_id "bathroom"' in log and "connection lost" not in log, log
            assert daemon.alive()
        assert hm.state_of(broker)["percentage"] == 49
    finally:
        second.stop()
        first.stop()
        broker.kill()


def case_remove_while_running(program, work):
    """--remove-discovery beside the room's running daemon is refused and names its pid, and
    the daemon stays connected; a second daemon of the room is refused at start; once the
    daemon has stopped, --remove-discovery clears discovery, state and availability, and
    nothing brings them back."""
    broker = hm.Broker(os.path.join(work, "broker"))
    broker.start()
    broker.publish("zigbee2mqtt/bathroom", READING, retain=True)
    daemon = hm.Daemon(program, os.path.join(work, "daemon"), hm.config_text(broker))
    daemon.start()
    try:
        hm.wait_state(broker, "the room at 49 %", lambda s: s["percentage"] == 49)
        assert broker.retained(hm.DISCOVERY)
        remove = [program, "--config", daemon.config, "--remove-discovery"]
        refused = subprocess.run(remove, capture_output=True, text=True, timeout=30)
        assert refused.returncode == 1, refused
        assert f"pid {daemon.process.pid}" in refused.stderr, refused.stderr
        assert "discovery not removed" in refused.stderr, refused.stderr
        second = subprocess.run([program, "--config", daemon.config], capture_output=True,
                                text=True, timeout=30)
        assert second.returncode == 1 and f"pid {daemon.process.pid}" in second.stderr, second
        time.sleep(1.5)
        assert broker.retained(hm.DISCOVERY), "the discovery went while the daemon runs"
        assert daemon.log().count(": connected") == 1, daemon.log()

        assert daemon.stop() == 0
        removed = subprocess.run(remove, capture_output=True, text=True, timeout=30)
        assert removed.returncode == 0, removed.stderr
        assert hm.PASSWORD not in removed.stderr
        time.sleep(1.5)
        for topic in (hm.DISCOVERY, hm.STATE, hm.AVAILABILITY):
            assert broker.retained(topic, timeout=1) is None, f"{topic} is still retained"
        # The daemon's configured id once, and the removal's own, within MQTT 3.1.1's 23 bytes.
        ours = [i for i in client_connections(broker) if not i.startswith("auto-")]
        assert ours[0] == "fuzzyfand-bathroom" and len(ours) == 2, ours
        assert ours[1] != ours[0] and len(ours[1]) <= 23, ours
    finally:
        daemon.stop()
        broker.kill()


class TimedDaemon(hm.Daemon):
    """A daemon whose log lines are each stamped with the time they came."""

    def start(self):
        self.lines = []
        self.process = subprocess.Popen([self.program, "--config", self.config],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        hm.STARTED.append(self.process)
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        with open(self.log_path, "a") as log:
            for line in self.process.stdout:
                self.lines.append((time.monotonic(), line))
                log.write(line)
                log.flush()

    def connected_at(self):
        return [t for t, line in list(self.lines) if ": connected" in line]


ROOMS = 20


def case_reconnect_spread(program, work):
    """Twenty rooms lose their broker at one instant; it is back at once, and their reconnects
    spread over at least 0.3 s, where waits without jitter would bring them back together."""
    broker = hm.Broker(os.path.join(work, "broker"))
    broker.start()
    daemons = [TimedDaemon(program, os.path.join(work, f"room{i}"),
                           room_config(broker, f"room{i}").replace("period = 0.2", "period = 2"))
               for i in range(ROOMS)]
    for daemon in daemons:
        daemon.start()
    try:
        for daemon in daemons:
            hm.wait_for("every room connected", lambda: daemon.connected_at(), timeout=20)
        broker.kill()
        broker.start()
        restarted = time.monotonic()
        for daemon in daemons:
            hm.wait_for("every room back", lambda: len(daemon.connected_at()) >= 2, timeout=20)
        back = sorted(d.connected_at()[1] - restarted for d in daemons)
        spread = back[-1] - back[0]
        print(f"{ROOMS} reconnects from {back[0]:.2f} s to {back[-1]:.2f} s after the restart: "
              f"spread {spread:.2f} s")
        assert spread >= 0.3, back
        assert all(d.alive() for d in daemons)
    finally:
        for daemon in daemons:
            daemon.stop()
        broker.kill()


def case_broker_list(program, work):
    """hosts = [first, second]: with the first down the daemon comes online on the second; when
    the second goes, it moves on to the first, now up, with the same backoff."""
    second = hm.Broker(os.path.join(work, "second"))
    second.start()
    first = hm.Broker(os.path.join(work, "first"))  # its port stays closed for now
    text = hm.config_text(second).replace(
        'host = "127.0.0.1"\nport = %d' % second.port,
        f'hosts = ["127.0.0.1:{first.port}", "127.0.0.1:{second.port}"]')
    daemon = hm.Daemon(program, os.path.join(work, "daemon"), text)
    daemon.start()
    try:
        hm.wait_for("online on the second broker", lambda: second.retained(hm.AVAILABILITY) == "online",
                    timeout=15)
        assert f"127.0.0.1:{first.port}: cannot connect" in daemon.log(), daemon.log()
        first.start()
        second.kill()
        hm.wait_for("online on the first broker", lambda: first.retained(hm.AVAILABILITY) == "online",
                    timeout=20)
        assert first.retained(hm.DISCOVERY)
        assert daemon.alive()
    finally:
        daemon.stop()
        first.kill()
        second.kill()


def case_react_input(program, work):
    """react = "input" at a 4 s period: a change beyond the dead band brings the cycle forward
    at once, at most once a period (a second change within it waits for the period's cycle), and
    a change within the dead band waits too."""
    broker = hm.Broker(os.path.join(work, "broker"))
    broker.start()
    text = hm.config_text(broker, extra_mqtt='react = "input"\ndead_band = 0.5\n')
    daemon = hm.Daemon(program, os.path.join(work, "daemon"), text.replace("period = 0.2", "period = 4"))
    watch = broker.watch(hm.STATE)
    daemon.start()

    def state_with(temperature, since):
        want = '"temperature_f":%.2f' % temperature
        return next((at for at, topic, payload in list(watch.messages)
                     if at >= since and want in payload), None)

    def send(temperature):
        at = time.monotonic()
        broker.publish("zigbee2mqtt/bathroom", '{"temperature":%s,"humidity":45}' % temperature)
        return at

    try:
        hm.wait_for("a connection", lambda: broker.retained(hm.AVAILABILITY) == "online")
        sent = send(72)
        hm.wait_for("the first state", lambda: state_with(72, sent))
        # Three changes a period apart: each state within 1 s, where the period's cycle would
        # come up to 4 s later.
        for temperature in (76, 80, 84):
            time.sleep(4.2)
            sent = send(temperature)
            seen = hm.wait_for(f"the state at {temperature}", lambda: state_with(temperature, sent), timeout=6)
            assert seen - sent <= 1.0, f"{temperature}: the state came {seen - sent:.2f} s after the change"
        brought_forward = seen
        sent = send(90)
        later = hm.wait_for("the state at 90", lambda: state_with(90, sent), timeout=8)
        assert later - brought_forward >= 3.5, f"a second cycle {later - brought_forward:.2f} s after one brought forward"
        time.sleep(0.3)
        # Within the dead band: no cycle brought forward.
        sent = send(90.3)
        time.sleep(1.5)
        assert state_with(90.3, sent) is None, "a change within the dead band brought a cycle forward"
        sent = send(95)
        seen = hm.wait_for("the state at 95", lambda: state_with(95, sent), timeout=6)
        assert seen - sent <= 1.0, seen - sent
        assert daemon.alive()
    finally:
        watch.stop()
        daemon.stop()
        broker.kill()


def case_stop_outputs(program, work):
    """On SIGTERM the MQTT fan gets 100 % and its full rpm, and the broker reads every last
    publish and a clean DISCONNECT: the daemon waits for the acknowledgements, because a socket
    closed with them unread resets, and the broker then drops what it had not read yet."""
    broker = hm.Broker(os.path.join(work, "broker"))
    broker.start()
    broker.publish("zigbee2mqtt/bathroom", READING, retain=True)
    try:
        for run in range(3):
            watch = broker.watch("plug/fan/#")
            daemon = hm.Daemon(program, os.path.join(work, f"daemon{run}"), hm.config_text(broker))
            daemon.start()
            hm.wait_for("the fan at 49 %", lambda: "49" in watch.on("plug/fan/percentage"))
            assert daemon.stop() == 0
            hm.wait_for("the full rpm", lambda: watch.on("plug/fan/rpm")[-1:] == ["1250.00"], timeout=5)
            assert watch.on("plug/fan/percentage")[-1] == "100", watch.on("plug/fan/percentage")
            watch.stop()
        with open(broker.log.name, errors="replace") as log:
            ends = re.findall(r"Client fuzzyfand-bathroom (disconnected[^\n]*)", log.read())
        assert ends == ["disconnected."] * 3, ends
        assert broker.retained(hm.AVAILABILITY) == "offline"
    finally:
        broker.kill()


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(f"usage: {sys.argv[0]} <fuzzyfand> <work-dir> <{'|'.join(CASES)}>", file=sys.stderr)
        return 2
    hm.need("mosquitto", "mosquitto_pub", "mosquitto_sub", "mosquitto_passwd")
    return hm.run_case(CASES, os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    sys.exit(main())
