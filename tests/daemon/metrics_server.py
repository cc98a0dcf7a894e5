#!/usr/bin/env python3
"""fuzzyfand's /metrics server against real clients: curl, slow clients written here that trickle
their request a byte at a time, a flood of idle connections, Prometheus itself with a bearer
token, and the sensors' gauges with a real mosquitto.

    metrics_server.py <fuzzyfand> <work-dir> <case>

Every address is on 127.0.0.1. Exits with 77 (a skip for CTest) when a tool is missing.
"""
import os
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import home_mqtt  # noqa: E402  (the broker and daemon fixtures, and the process list)
from home_mqtt import STARTED, fail, free_port, metric, need, wait_for  # noqa: E402

TOKEN = "7Xq-metrics-Token-9f"  # must never show in a log
# Seconds a client has to send its request head, and the connection cap (daemon/metrics_http.h).
HEAD_TIMEOUT = 2.0
MAX_CONNECTIONS = 32
# The bar: every normal GET answered within this, 20 in a row, under hostile clients.
DEADLINE = 0.2


def write(path, text, mode=0o600):
    with open(path, "w") as out:
        out.write(text)
    os.chmod(path, mode)


class Daemon(home_mqtt.Daemon):
    """fuzzyfand on a fake hwmon fan with inputs from plain files, and [metrics]."""

    def __init__(self, program, folder, listen, metrics_extra=""):
        os.makedirs(folder, exist_ok=True)
        root, _ = home_mqtt.hwmon_tree(folder)
        self.temperature = os.path.join(folder, "temperature")
        self.humidity = os.path.join(folder, "humidity")
        write(self.temperature, "22.2\n", 0o644)
        write(self.humidity, "45\n", 0o644)
        config = (f'period = 0.2\nstate_dir = "@STATE_DIR@"\nhwmon_root = "{root}"\n\n'
                  f'[temperature]\nfile = "{self.temperature}"\nunit = "C"\n\n'
                  f'[humidity]\nfile = "{self.humidity}"\n\n'
                  '[fan]\nhwmon = "nct6775"\npwm = "pwm1"\nmap = [[0, 0], [255, 1250]]\n\n'
                  f'[metrics]\nlisten = "{listen}"\n{metrics_extra}\n')
        super().__init__(program, folder, config)


def curl(port, *args, path="/metrics"):
    """curl's status, headers, body and its own time for the transfer (not its start-up)."""
    result = subprocess.run(
        ["curl", "-s", "-D", "-", "--max-time", "10", "-w", "\n%{http_code} %{time_total}",
         *args, f"http://127.0.0.1:{port}{path}"],
        capture_output=True, text=True, timeout=30)
    text, _, tail = result.stdout.rpartition("\n")
    code, seconds = tail.split()
    return int(code), text, float(seconds)


def wait_serving(daemon, port):
    def answered():
        if not daemon.alive():
            fail("fuzzyfand stopped:\n" + daemon.log())
        return curl(port)[0] == 200
    wait_for("/metrics", answered, timeout=15)


def twenty_gets(port):
    """Twenty GETs by curl one after the other; each one's time, as curl measured it."""
    times = []
    for _ in range(20):
        code, text, seconds = curl(port)
        assert code == 200 and "fuzzyfan_cycles_total" in text, (code, text)
        times.append(seconds)
    return times


class SlowClient(threading.Thread):
    """Sends a request head one byte every `gap` seconds, again on a new connection each time the
    server cuts it off, noting how long each connection lasted and what the server said."""

    HEAD = b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: trickle\r\nX: " + b"y" * 200

    def __init__(self, port, gap=0.1):
        super().__init__(daemon=True)
        self.port, self.gap = port, gap
        self.cuts = []  # (seconds the connection lasted, what the server answered)
        self.stopping = threading.Event()

    def run(self):
        while not self.stopping.is_set():
            with socket.create_connection(("127.0.0.1", self.port), timeout=10) as sock:
                self.cuts.append(self.trickle(sock, time.monotonic()))

    def trickle(self, sock, opened):
        answer = b""
        try:
            for byte in self.HEAD:
                if self.stopping.wait(self.gap):
                    break
                sock.sendall(bytes([byte]))
                # Anything to read now is the server's last word before it closes.
                sock.setblocking(False)
                try:
                    data = sock.recv(4096)
                    answer += data
                    if not data:
                        break
                except BlockingIOError:
                    pass
                finally:
                    sock.setblocking(True)
        except OSError as error:
            answer += f"({error.__class__.__name__})".encode()
        return time.monotonic() - opened, answer

    def stop(self):
        self.stopping.set()
        self.join(10)


class Flood(threading.Thread):
    """Opens an idle connection every `gap` seconds, sending nothing, until stopped."""

    def __init__(self, port, gap=0.02):
        super().__init__(daemon=True)
        self.port, self.gap = port, gap
        self.sockets = []
        self.stopping = threading.Event()

    def run(self):
        while not self.stopping.wait(self.gap):
            self.sockets.append(socket.create_connection(("127.0.0.1", self.port), timeout=10))

    def stop(self):
        self.stopping.set()
        self.join(10)

    def close(self):
        for sock in self.sockets:
            sock.close()


def answer_of(sock):
    """What the server sent on an idle connection before closing it, or None while it is open."""
    sock.setblocking(False)
    try:
        data = sock.recv(4096)
        return data if data else b"(closed)"
    except BlockingIOError:
        return None
    except OSError:
        return b"(reset)"


# --- cases ---------------------------------------------------------------------------------

def case_slow_clients(program, work):
    """Eight clients trickling a byte every 0.1 s: twenty GETs in a row are each answered within
    0.2 s, and each slow connection is cut off with 408 once its head has taken 2 s."""
    port = free_port()
    daemon = Daemon(program, os.path.join(work, "daemon"), f"127.0.0.1:{port}")
    daemon.start()
    slow = []
    try:
        wait_serving(daemon, port)
        slow = [SlowClient(port) for _ in range(8)]
        for client in slow:
            client.start()
        time.sleep(0.3)
        times = twenty_gets(port)
        print("GET times under 8 slow clients:", " ".join(f"{t * 1000:.1f}" for t in times), "ms")
        assert max(times) < DEADLINE, times
        wait_for("every slow client cut off once", lambda: all(c.cuts for c in slow), timeout=15)
        for client in slow:
            lasted, answer = client.cuts[0]
            assert HEAD_TIMEOUT - 0.1 <= lasted <= HEAD_TIMEOUT + 2.5, lasted
            assert answer.startswith(b"HTTP/1.1 408"), answer
        print("slow connections cut after", " ".join(f"{c.cuts[0][0]:.2f}" for c in slow), "s")
        # A head that does not end within 4 KB is refused at once.
        with socket.create_connection(("127.0.0.1", port), timeout=5) as sock:
            sock.sendall(b"GET /metrics HTTP/1.1\r\nX: " + b"y" * 5000)
            assert sock.recv(4096).startswith(b"HTTP/1.1 431"), "an endless head was not refused"
        assert daemon.alive()
    finally:
        for client in slow:
            client.stop()
        daemon.stop()


def case_connection_cap(program, work):
    """A flood of idle connections, 50 a second: each one past the cap cuts off the connection
    that has waited longest for its head (503), the server never holds more than the cap, and
    twenty GETs are each still answered within 0.2 s."""
    port = free_port()
    daemon = Daemon(program, os.path.join(work, "daemon"), f"127.0.0.1:{port}")
    daemon.start()
    flood = Flood(port)
    try:
        wait_serving(daemon, port)
        flood.start()
        wait_for("more idle connections than the cap",
                 lambda: len(flood.sockets) > MAX_CONNECTIONS + 10, timeout=15)
        times = twenty_gets(port)
        print("GET times in the flood:", " ".join(f"{t * 1000:.1f}" for t in times), "ms")
        assert max(times) < DEADLINE, times
        flood.stop()
        time.sleep(0.2)  # every connection made is accepted by now
        answers = [answer_of(sock) for sock in flood.sockets]
        held = sum(1 for answer in answers if answer is None)
        print(f"{len(answers)} idle connections, {held} still held")
        assert held <= MAX_CONNECTIONS, f"{held} idle connections held"
        assert answers[0] is not None and answers[0].startswith(b"HTTP/1.1 503"), answers[0]
        assert answers[-1] is None, answers[-1]
        # After the head timeout the last ones are gone too, and the server answers.
        time.sleep(HEAD_TIMEOUT + 0.5)
        assert all(answer_of(sock) is not None for sock in flood.sockets)
        assert curl(port)[0] == 200
        assert daemon.alive()
    finally:
        flood.stop()
        flood.close()
        daemon.stop()


def case_listen_warning(program, work):
    """0.0.0.0 is served (reached here through 127.0.0.1 only) with a warning that names the
    address; loopback gets no warning; the start line names the metrics address either way."""
    for listen, warned in (("0.0.0.0", True), ("127.0.0.1", False)):
        port = free_port()
        address = f"{listen}:{port}"
        daemon = Daemon(program, os.path.join(work, listen), address)
        daemon.start()
        try:
            wait_serving(daemon, port)
            # The server answers before the start line is written, so the line is waited for.
            deadline = time.monotonic() + 10
            while True:
                log = daemon.log()
                start = [line for line in log.splitlines() if "temperature from" in line]
                if start or time.monotonic() > deadline:
                    break
                time.sleep(0.05)
            assert start and f"metrics on http://{address}/metrics" in start[0], log
            warnings = [line for line in log.splitlines() if "beyond loopback" in line]
            if warned:
                assert len(warnings) == 1 and address in warnings[0], log
                assert "token_file" in warnings[0], warnings
            else:
                assert not warnings, log
        finally:
            daemon.stop()


def case_token(program, work):
    """token_file: without the token, or with a wrong one, 401 with WWW-Authenticate: Bearer;
    with it, the metrics; a token file others can read stops the start; the token shows in no
    log."""
    port = free_port()
    folder = os.path.join(work, "daemon")
    os.makedirs(folder)
    token_file = os.path.join(folder, "metrics-token")
    write(token_file, TOKEN + "\n")
    daemon = Daemon(program, folder, f"127.0.0.1:{port}", f'token_file = "{token_file}"')
    daemon.start()
    try:
        def refused():
            if not daemon.alive():
                fail("fuzzyfand stopped:\n" + daemon.log())
            return curl(port)[0] == 401
        wait_for("/metrics", refused)
        for args in ((), ("-H", "Authorization: Bearer wrong"),
                     ("-H", f"Authorization: Bearer {TOKEN}x"),
                     ("-H", f"Authorization: Bearer {TOKEN[:-1]}"),
                     ("-H", f"Authorization: Basic {TOKEN}"),
                     ("-u", f"fuzzyfan:{TOKEN}")):
            code, text, _ = curl(port, *args)
            assert code == 401, (args, code, text)
            assert "\nwww-authenticate: bearer" in text.lower(), text
            assert "fuzzyfan_" not in text, text
        code, text, _ = curl(port, "-H", f"Authorization: Bearer {TOKEN}")
        assert code == 200 and "fuzzyfan_cycles_total" in text, (code, text)
        code, text, _ = curl(port, "--oauth2-bearer", TOKEN)
        assert code == 200, (code, text)
        assert "(bearer token)" in daemon.log(), daemon.log()
    finally:
        daemon.stop()
    assert TOKEN not in daemon.log()

    write(token_file, TOKEN + "\n", 0o644)
    shared = Daemon(program, os.path.join(work, "shared"), f"127.0.0.1:{free_port()}",
                    f'token_file = "{token_file}"')
    shared.start()
    assert shared.process.wait(10) == 1, shared.log()
    log = shared.log()
    assert "token_file" in log and "readable by others" in log and token_file in log, log
    assert TOKEN not in log, log


def case_prometheus(program, work):
    """Prometheus's own scrape with authorization: credentials_file: up is 1 with the token
    and 0 with a wrong one, and the samples arrive."""
    need("prometheus")
    port, web = free_port(), free_port()
    folder = os.path.join(work, "daemon")
    os.makedirs(folder)
    token_file = os.path.join(folder, "metrics-token")
    write(token_file, TOKEN + "\n")
    wrong_file = os.path.join(folder, "wrong-token")
    write(wrong_file, "not-the-token\n")
    daemon = Daemon(program, folder, f"127.0.0.1:{port}", f'token_file = "{token_file}"')
    config = os.path.join(work, "prometheus.yml")
    write(config,
          "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
          "scrape_configs:\n"
          f"  - job_name: fuzzyfan\n    authorization:\n      credentials_file: {token_file}\n"
          f"    static_configs:\n      - targets: ['127.0.0.1:{port}']\n"
          f"  - job_name: wrong\n    authorization:\n      credentials_file: {wrong_file}\n"
          f"    static_configs:\n      - targets: ['127.0.0.1:{port}']\n")
    daemon.start()
    log = open(os.path.join(work, "prometheus.log"), "w")
    prometheus = subprocess.Popen(
        ["prometheus", f"--config.file={config}", f"--storage.tsdb.path={work}/tsdb",
         f"--web.listen-address=127.0.0.1:{web}"], stdout=log, stderr=subprocess.STDOUT)
    STARTED.append(prometheus)

    def query(expression):
        result = subprocess.run(
            ["curl", "-sf", "--max-time", "5", f"http://127.0.0.1:{web}/api/v1/query",
             "--data-urlencode", f"query={expression}"], capture_output=True, text=True,
            timeout=30)
        if result.returncode != 0:
            return None
        import json
        return json.loads(result.stdout)["data"]["result"]

    def value(expression):
        found = query(expression)
        return float(found[0]["value"][1]) if found else None
    try:
        wait_for("the token's scrape", lambda: value('up{job="fuzzyfan"}') == 1, timeout=60)
        wait_for("the wrong token's scrape", lambda: value('up{job="wrong"}') == 0, timeout=30)
        wait_for("the samples", lambda: (value('fuzzyfan_cycles_total{job="fuzzyfan"}') or 0) > 0,
                 timeout=30)
        assert value('fuzzyfan_sensor_up{job="fuzzyfan",sensor="temperature"}') == 1
        assert query('fuzzyfan_cycles_total{job="wrong"}') == []
    finally:
        prometheus.terminate()
        try:
            prometheus.wait(20)
        except subprocess.TimeoutExpired:
            prometheus.kill()
        daemon.stop()
    assert TOKEN not in daemon.log()


def gauges(temperature_up, humidity_up, temperature_fault, humidity_fault, episodes):
    """The sensors' gauges and their episode counters (the same count for both inputs)."""
    return {'fuzzyfan_sensor_up{sensor="temperature"}': temperature_up,
            'fuzzyfan_sensor_up{sensor="humidity"}': humidity_up,
            'fuzzyfan_fault{fault="temperature"}': temperature_fault,
            'fuzzyfan_fault{fault="humidity"}': humidity_fault,
            'fuzzyfan_sensor_faults_total{kind="temperature"}': episodes,
            'fuzzyfan_sensor_faults_total{kind="humidity"}': episodes}


def expect(text, phase, values):
    for line, expected in values.items():
        assert metric(text, line) == expected, f"{phase}: {line} is {metric(text, line)}\n{text}"


def case_sensor_faults(program, work):
    """MQTT inputs: before their first readings they wait (up 0, no fault, no episode) until
    stale_after, after which never having read is a fault; while both are stale both faults show
    and each counts an episode, the values are left out and fuzzyfan_sensor_up says why; when
    they read again the faults clear. promtool accepts the text."""
    need("mosquitto", "mosquitto_pub", "mosquitto_passwd", "promtool")
    port = free_port()
    broker = home_mqtt.Broker(os.path.join(work, "broker"))
    broker.start()
    text = home_mqtt.config_text(broker, extra_mqtt="stale_after = 4\n")
    text = text.replace("[mqtt]", f'[metrics]\nlisten = "127.0.0.1:{port}"\n\n[mqtt]')
    daemon = home_mqtt.Daemon(program, os.path.join(work, "daemon"), text)
    daemon.start()

    def metrics():
        code, text, _ = curl(port)
        assert code == 200, (code, text)
        return text.partition("\n\n")[2]  # curl -D - with universal newlines

    def publish_and_wait_reading():
        broker.publish("zigbee2mqtt/bathroom", '{"temperature":72,"humidity":45}')
        wait_for("both reading",
                 lambda: metric(metrics(), 'fuzzyfan_sensor_up{sensor="temperature"}') == 1 and
                 metric(metrics(), 'fuzzyfan_sensor_up{sensor="humidity"}') == 1)
    try:
        wait_serving(daemon, port)
        expect(metrics(), "waiting for the first readings", gauges(0, 0, 0, 0, 0))
        wait_for("the end of the wait", lambda: metric(metrics(), 'fuzzyfan_fault{fault="humidity"}') == 1,
                 timeout=15)
        expect(metrics(), "no reading within stale_after", gauges(0, 0, 1, 1, 1))

        publish_and_wait_reading()
        reading = metrics()
        expect(reading, "reading", gauges(1, 1, 0, 0, 1))
        assert metric(reading, "fuzzyfan_humidity_percent") == 45, reading

        # Silent for stale_after: both fail at once.
        wait_for("both stale", lambda: metric(metrics(), 'fuzzyfan_fault{fault="humidity"}') == 1,
                 timeout=15)
        stale = metrics()
        expect(stale, "both stale", gauges(0, 0, 1, 1, 2))
        assert metric(stale, "fuzzyfan_temperature_celsius") is None, stale
        assert metric(stale, "fuzzyfan_humidity_percent") is None, stale
        check = subprocess.run(["promtool", "check", "metrics"], input=stale,
                               capture_output=True, text=True, timeout=30)
        assert check.returncode == 0, check.stdout + check.stderr

        publish_and_wait_reading()
        expect(metrics(), "reading again", gauges(1, 1, 0, 0, 2))
    finally:
        daemon.stop()
        broker.kill()


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(f"usage: {sys.argv[0]} <fuzzyfand> <work-dir> <{'|'.join(CASES)}>", file=sys.stderr)
        return 2
    need("curl")
    return home_mqtt.run_case(CASES, os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3])

if __name__ == "__main__":
    sys.exit(main())
