#!/usr/bin/env python3
"""fuzzyfand's CPU and memory while a sensor topic floods it: a real mosquitto on a free port,
the daemon with both inputs on one zigbee2mqtt topic and a fan on MQTT, and RATE messages a
second for SECONDS seconds through one publishing connection.

    bench/run-fuzzyfand-mqtt-load.py build/daemon/fuzzyfand [SECONDS [RATE]]

Prints the messages sent, the daemon's CPU time as a share of one core over the flood, and its
resident memory (now and peak, from /proc). Run by hand; not a test.
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "daemon"))
import home_mqtt  # noqa: E402  (the tests' broker and daemon fixtures)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime, stime


def memory_kb(pid):
    values = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values


def main():
    program = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    rate = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    with tempfile.TemporaryDirectory() as work:
        broker = home_mqtt.Broker(os.path.join(work, "broker"))
        broker.start()
        config = home_mqtt.config_text(broker).replace("period = 0.2", "period = 2.0")
        daemon = home_mqtt.Daemon(program, os.path.join(work, "daemon"), config)
        daemon.start()
        try:
            home_mqtt.wait_for("a connection", lambda: broker.retained(home_mqtt.AVAILABILITY) == "online")
            publisher = subprocess.Popen(
                ["mosquitto_pub", "-h", "127.0.0.1", "-p", str(broker.port), "-u", "tester", "-P",
                 home_mqtt.TESTER_PASSWORD, "-t", "zigbee2mqtt/bathroom", "-l"],
                stdin=subprocess.PIPE, text=True)
            pid = daemon.process.pid
            cpu_before, started = cpu_seconds(pid), time.monotonic()
            sent, batch = 0, max(1, rate // 100)
            while time.monotonic() - started < seconds:
                due = int((time.monotonic() - started) * rate)
                while sent < due:
                    lines = "".join('{"temperature":%d,"humidity":45}\n' % (70 + (sent + i) % 5)
                                    for i in range(batch))
                    publisher.stdin.write(lines)
                    sent += batch
                publisher.stdin.flush()
                time.sleep(0.01)
            elapsed = time.monotonic() - started
            cpu = cpu_seconds(pid) - cpu_before
            memory = memory_kb(pid)
            publisher.stdin.close()
            publisher.wait(30)
            print(f"{sent} messages in {elapsed:.1f} s ({sent / elapsed:.0f} a second)")
            print(f"fuzzyfand CPU: {cpu:.2f} s over {elapsed:.1f} s = {100 * cpu / elapsed:.1f} % of one core")
            print(f"fuzzyfand RSS: {memory['VmRSS']} kB now, {memory['VmHWM']} kB peak")
            assert daemon.alive(), "fuzzyfand died under the flood"
        finally:
            daemon.stop()
            broker.kill()


if __name__ == "__main__":
    main()
