#!/usr/bin/env python3
"""fuzzyfand and its broker on either end of a path with real delay, as a test host sees one: the
daemon in a network namespace of its own, mosquitto in another, joined by two tap devices that
vde_switch and wirefilter link with 25 ms each way. Every connect there starts with EINPROGRESS.

    delayed_path.py <fuzzyfand> <work-dir> <case>

Uses the broker, daemon and certificate fixtures of home_mqtt.py. Exits with 77 (a skip for
CTest) where namespaces cannot be made or mosquitto, openssl or vde2 are missing. Every process
and namespace it makes is removed when it ends, also on failure.
"""
import os
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import home_mqtt as hm  # noqa: E402

CLIENT_ADDRESS, BROKER_ADDRESS = "10.213.7.1", "10.213.7.2"
DELAY = "25+2"  # ms each way, and its jitter


class Skip(Exception):
    pass


class DelayedPath:
    """Two namespaces, each with a tap device, the taps linked through vde_switch and wirefilter."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        base = f"ffdp{os.getpid()}"
        self.client, self.broker = base + "c", base + "b"
        self.made = []

    def sh(self, *args):
        result = subprocess.run(args, capture_output=True, text=True, timeout=20)
        if result.returncode != 0:
            raise Skip(f"{' '.join(args)}: {result.stderr.strip()}")

    def up(self):
        for tool in ("ip", "vde_switch", "wirefilter"):
            if not hm.shutil.which(tool):
                raise Skip(f"{tool} is not installed (scripts/packages.sh lists vde2 and iproute2)")
        if not os.path.exists("/dev/net/tun"):
            raise Skip("/dev/net/tun is missing")
        for ns, tap, address in ((self.client, "tapc", CLIENT_ADDRESS),
                                 (self.broker, "tapb", BROKER_ADDRESS)):
            self.sh("ip", "netns", "add", ns)
            self.made.append(ns)
            self.sh("ip", "-n", ns, "link", "set", "lo", "up")
            self.sh("ip", "-n", ns, "tuntap", "add", "dev", tap, "mode", "tap")
            self.sh("ip", "-n", ns, "addr", "add", address + "/24", "dev", tap)
            self.sh("ip", "-n", ns, "link", "set", tap, "up")
        switch = os.path.join(self.folder, "switch")
        with open(os.path.join(self.folder, "vde.log"), "w") as log:
            subprocess.run(["ip", "netns", "exec", self.client, "vde_switch", "--daemon", "--hub",
                            "--tap", "tapc", "--sock", switch], stdin=subprocess.DEVNULL,
                           stdout=log, stderr=subprocess.STDOUT, timeout=20, check=True)
            hm.wait_for("the switch's socket", lambda: os.path.exists(os.path.join(switch, "ctl")),
                        timeout=5)
            # wirefilter reads commands on its standard input, so it gets one that stays open.
            subprocess.run(["ip", "netns", "exec", self.broker, "setsid", "-f", "sh", "-c",
                            f"sleep infinity | wirefilter -v {switch}:tap://tapb -d {DELAY}"],
                           stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                           timeout=20, check=True)

    def run_in(self, ns, args):
        return ["ip", "netns", "exec", ns] + list(args)

    def round_trip(self, port):
        """The median time of a TCP connect from the daemon's side to port: one round trip."""
        probe = ("import socket,time,sys\nt=[]\nfor i in range(7):\n"
                 " s=time.monotonic()\n"
                 f" c=socket.create_connection(('{BROKER_ADDRESS}',{port}),timeout=5)\n"
                 " t.append(time.monotonic()-s);c.close()\n"
                 "print(sorted(t)[3])\n")
        result = subprocess.run(self.run_in(self.client, ["python3", "-c", probe]),
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            hm.fail(f"no TCP connect across the delayed path: {result.stderr}")
        return float(result.stdout)

    def down(self):
        # Only the processes inside the namespaces made here: the switch, wirefilter and its sh.
        for ns in self.made:
            pids = subprocess.run(["ip", "netns", "pids", ns], capture_output=True, text=True).stdout
            for pid in pids.split():
                try:
                    os.kill(int(pid), 9)
                except ProcessLookupError:
                    pass
        time.sleep(0.2)
        for ns in self.made:
            subprocess.run(["ip", "netns", "del", ns], capture_output=True)
        self.made = []


class PathBroker(hm.Broker):
    """The fixture's mosquitto, inside the broker's namespace, listening on every address there."""

    def __init__(self, folder, path, pki=None, cert=None):
        super().__init__(folder, pki=pki)
        self.path = path
        with open(self.conf) as f:
            lines = [l for l in f.read().splitlines() if not l.startswith(("listener", "cafile",
                                                                             "certfile", "keyfile"))]
        lines.append(f"listener {self.port}")
        if pki:
            lines += [f"listener {self.tls_port}", f"cafile {pki.ca}", f"certfile {cert[0]}",
                      f"keyfile {cert[1]}"]
        with open(self.conf, "w") as out:
            out.write("\n".join(lines) + "\n")

    def start(self):
        self.log = open(os.path.join(self.folder, "mosquitto.log"), "a")
        self.process = subprocess.Popen(self.path.run_in(self.path.broker, ["mosquitto", "-c", self.conf]),
                                        stdout=self.log, stderr=subprocess.STDOUT)
        hm.STARTED.append(self.process)
        hm.wait_for("the broker's port", self.accepting, timeout=10, step=0.02)

    def accepting(self):
        with open(self.log.name, errors="replace") as log:
            return f"Opening ipv4 listen socket on port {self.port}" in log.read()

    def client(self, tool, *args):
        return self.path.run_in(self.path.broker, [tool, "-h", "127.0.0.1", "-p", str(self.port),
                                                   "-u", "tester", "-P", hm.TESTER_PASSWORD] + list(args))

    def retained(self, topic, timeout=2):
        result = subprocess.run(self.client("mosquitto_sub", "-t", topic, "-C", "1", "-W", str(timeout),
                                            "--retained-only"), capture_output=True, timeout=timeout + 10)
        return result.stdout.decode(errors="replace").rstrip("\n") if result.stdout else None


class PathWatch:
    """Every message on one topic with the time it came, read on the broker's own side."""

    def __init__(self, broker, topic):
        self.messages = []
        self.process = subprocess.Popen(broker.client("mosquitto_sub", "-t", topic, "-q", "1"),
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        hm.STARTED.append(self.process)
        threading.Thread(target=self.read, daemon=True).start()
        time.sleep(0.3)

    def read(self):
        for line in self.process.stdout:
            self.messages.append((time.monotonic(), line.rstrip("\n")))

    def first_after(self, payload, since):
        return next((t for t, p in list(self.messages) if p == payload and t >= since), None)


class PathDaemon(hm.Daemon):
    def __init__(self, program, folder, config, path, **kwargs):
        super().__init__(program, folder, config.replace('host = "127.0.0.1"',
                                                         f'host = "{BROKER_ADDRESS}"'), **kwargs)
        self.path = path

    def start(self):
        self.log_file = open(self.log_path, "a")
        self.process = subprocess.Popen(self.path.run_in(self.path.client,
                                                         [self.program, "--config", self.config]),
                                        stdout=self.log_file, stderr=subprocess.STDOUT)
        hm.STARTED.append(self.process)

    def cpu(self):
        """Seconds of CPU the daemon has used, user and system."""
        with open(f"/proc/{self.process.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def tls_config(broker, pki):
    return hm.config_text(broker).replace(f"port = {broker.port}",
                                          f'port = {broker.tls_port}\ntls_ca_file = "{pki.ca}"')


def with_path(work, body):
    path = DelayedPath(os.path.join(work, "path"))
    try:
        path.up()
        body(path)
    except Skip as why:
        print(f"SKIP: the delayed path cannot be made here: {why}")
        sys.exit(hm.SKIP)
    finally:
        for process in hm.STARTED:
            if process.poll() is None:
                process.kill()
                process.wait(5)
        path.down()


def case_connects(program, work):
    """Plain and TLS connects across 25 ms each way come online within 1 s plus a few round
    trips and use little CPU; after a broker restart the TLS daemon is back as soon."""
    def body(path):
        pki = hm.Pki(os.path.join(work, "pki"))
        cert = pki.server("path", f"subjectAltName=IP:{BROKER_ADDRESS}")
        broker = PathBroker(os.path.join(work, "broker"), path, pki=pki, cert=cert)
        broker.start()
        rtt = path.round_trip(broker.port)
        print(f"round trip across the path: {rtt * 1000:.0f} ms")
        assert 0.04 <= rtt <= 0.5, f"the path's round trip is {rtt * 1000:.0f} ms, not 50"
        watch = PathWatch(broker, hm.AVAILABILITY)
        # TCP, TLS 1.3, CONNECT and CONNACK, the publish: five round trips at most.
        bar = 1 + 5 * rtt
        for mode in ("plain", "tls"):
            text = hm.config_text(broker) if mode == "plain" else tls_config(broker, pki)
            daemon = PathDaemon(program, os.path.join(work, mode), text, path)
            started = time.monotonic()
            daemon.start()
            online = hm.wait_for(f"{mode} online", lambda: watch.first_after("online", started), timeout=30)
            cpu = daemon.cpu()
            print(f"{mode}: online after {online - started:.2f} s, {cpu:.2f} s of CPU from the start")
            assert online - started <= bar, f"{mode}: online after {online - started:.2f} s, bar {bar:.2f} s"
            # The whole start (configuration, the module, OpenSSL) and the connect.
            assert cpu < 0.3, f"{mode}: {cpu:.2f} s of CPU to come online"
            if mode == "plain":
                assert daemon.stop() == 0
                continue
            before = daemon.cpu()
            broker.kill()
            broker.start()
            restarted = time.monotonic()
            online = hm.wait_for("online after the restart", lambda: watch.first_after("online", restarted),
                                 timeout=30)
            spent = daemon.cpu() - before
            print(f"tls: online {online - restarted:.2f} s after the broker's restart, {spent:.2f} s of CPU")
            # The first retry comes within 1.5 s; if it came before the broker listened, the
            # second within 3 s more.
            assert online - restarted <= 4.5 + bar, online - restarted
            assert spent < 0.1, f"{spent:.2f} s of CPU for the reconnect"
            assert "no answer within" not in daemon.log(), daemon.log()
            assert daemon.stop() == 0
    with_path(work, body)


def case_peer_checks(program, work):
    """Across the path a wrong password is refused and said so, and a broker whose certificate
    names another host is refused; neither daemon ever comes online."""
    def body(path):
        pki = hm.Pki(os.path.join(work, "pki"))
        broker = PathBroker(os.path.join(work, "broker"), path, pki=pki, cert=pki.wrong)
        broker.start()
        watch = PathWatch(broker, hm.AVAILABILITY)
        wrong = PathDaemon(program, os.path.join(work, "wrong"), hm.config_text(broker), path,
                           password="not-" + hm.PASSWORD)
        other = PathDaemon(program, os.path.join(work, "other"), tls_config(broker, pki), path)
        wrong.start()
        other.start()
        hm.wait_for("the refused password", lambda: "not authori" in wrong.log().lower(), timeout=10)
        hm.wait_for("the refused certificate", lambda: re.search("certificate|TLS", other.log()), timeout=15)
        time.sleep(1)
        assert watch.first_after("online", 0) is None, "a daemon came online"
        assert hm.PASSWORD not in wrong.log() + other.log()
        assert wrong.alive() and other.alive()
        assert wrong.stop() == 0 and other.stop() == 0
    with_path(work, body)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(f"usage: {sys.argv[0]} <fuzzyfand> <work-dir> <{'|'.join(CASES)}>", file=sys.stderr)
        return 2
    hm.need("mosquitto", "mosquitto_pub", "mosquitto_sub", "mosquitto_passwd", "openssl")
    if os.geteuid() != 0:
        print("SKIP: network namespaces need root")
        return hm.SKIP
    return hm.run_case(CASES, os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    sys.exit(main())
