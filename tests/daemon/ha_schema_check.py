#!/usr/bin/env python3
"""The discovery payload of a real fuzzyfand on a real mosquitto, checked against Home
Assistant's rules (ha_rules.py) with every value template rendered against the states it
publishes (auto, manual, OFF, fault); and the check itself, shown to fail on broken payloads.

    ha_schema_check.py <fuzzyfand> <work-dir> <daemon|broken>

Exits with 77 (a skip for CTest) without mosquitto, python3-voluptuous or python3-jinja2.
"""
import copy
import json
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import home_mqtt as hm  # noqa: E402

try:
    import ha_rules
except ImportError as error:
    print(f"SKIP: {error.name} is not installed (scripts/packages.sh lists python3-voluptuous "
          "and python3-jinja2)")
    sys.exit(hm.SKIP)

PREFIX = "homeassistant"


def published(program, work):
    """The discovery topic and payload of a daemon with a hwmon fan with a tach, and the state
    texts it publishes in auto, manual, OFF and fault."""
    root, device = hm.hwmon_tree(work)
    with open(os.path.join(device, "fan1_input"), "w") as out:
        out.write("600\n")
    broker = hm.Broker(os.path.join(work, "broker"))
    broker.start()
    fan = ('hwmon = "nct6775"\npwm = "pwm1"\ntach = "fan1"\nmap = [[0, 0], [255, 1250]]\n'
           'rpm_at_0 = 0\nrpm_at_100 = 1250\nmanual_timeout = 60\n')
    daemon = hm.Daemon(program, os.path.join(work, "daemon"),
                       hm.config_text(broker, fan=fan, extra_mqtt="stale_after = 2\n",
                                      top=f'hwmon_root = "{root}"\n'))
    stop = threading.Event()

    def feed():
        while not stop.is_set():
            broker.publish("zigbee2mqtt/bathroom", '{"temperature":72,"humidity":45}')
            stop.wait(0.3)

    feeder = threading.Thread(target=feed, daemon=True)
    daemon.start()
    feeder.start()
    states = {}
    try:
        payload = hm.wait_for("the discovery payload", lambda: broker.retained(hm.DISCOVERY))
        waits = [("auto", lambda s: s["mode"] == "auto" and s["fault"] is None, None),
                 ("manual", lambda s: s["mode"] == "manual" and s["percentage"] == 80,
                  ("fuzzyfan/bathroom/fan/percentage/set", "80")),
                 ("OFF", lambda s: s["mode"] == "manual" and s["percentage"] == 0,
                  ("fuzzyfan/bathroom/fan/set", "OFF"))]
        for name, predicate, command in waits:
            if command:
                broker.publish(*command)
            hm.wait_state(broker, name, predicate)
            states[name] = broker.retained(hm.STATE)
        stop.set()
        feeder.join()
        hm.wait_state(broker, "fault", lambda s: s["fault"] is not None)
        states["fault"] = broker.retained(hm.STATE)
    finally:
        stop.set()
        daemon.stop()
        broker.kill()
    return hm.DISCOVERY, payload, states


def case_daemon(program, work):
    """The real payload passes, with its sensors' units and every template against every state."""
    topic, payload, states = published(program, work)
    for name, text in states.items():
        print(f"state {name}: {text}")
    problems = ha_rules.check(topic, payload, PREFIX, {hm.STATE: list(states.values())})
    assert not problems, "\n".join(problems)
    components = json.loads(payload)["cmps"]
    assert {"temperature", "humidity", "target_rpm", "fan_rpm", "fan"} == set(components), components
    # What Home Assistant shows in each state, by the fan entity's own templates.
    fan = components["fan"]
    shown = {name: (ha_rules.render(fan["state_value_template"], text),
                    ha_rules.render(fan["preset_mode_value_template"], text))
             for name, text in states.items()}
    assert shown["auto"] == ("ON", "auto") and shown["manual"] == ("ON", "None"), shown
    assert shown["OFF"] == ("OFF", "None") and shown["fault"][0] == "ON", shown


def broken_payloads(payload):
    """(what is broken, the topic, the payload) for each way the check must refuse."""
    def change(edit):
        broken = copy.deepcopy(payload)
        edit(broken)
        return json.dumps(broken)
    fan = lambda p: p["cmps"]["fan"]
    return [
        ("a key no platform knows", hm.DISCOVERY,
         change(lambda p: fan(p).update(percentage_comand_topic="x/y"))),
        ("a key of another platform", hm.DISCOVERY,
         change(lambda p: p["cmps"]["temperature"].update(preset_modes=["auto"]))),
        ("no state_topic on a sensor", hm.DISCOVERY,
         change(lambda p: p["cmps"]["humidity"].pop("state_topic"))),
        ("no command_topic on the fan", hm.DISCOVERY, change(lambda p: fan(p).pop("command_topic"))),
        ("no device", hm.DISCOVERY, change(lambda p: p.pop("dev"))),
        ("no origin", hm.DISCOVERY, change(lambda p: p.pop("o"))),
        ("a device without identifiers", hm.DISCOVERY, change(lambda p: p["dev"].pop("ids"))),
        ("no unique_id", hm.DISCOVERY, change(lambda p: p["cmps"]["temperature"].pop("unique_id"))),
        ("two components with one unique_id", hm.DISCOVERY,
         change(lambda p: p["cmps"]["humidity"].update(unique_id=p["cmps"]["temperature"]["unique_id"]))),
        ("a made-up abbreviation", hm.DISCOVERY,
         change(lambda p: p["cmps"]["temperature"].update(uniq=p["cmps"]["temperature"].pop("unique_id")))),
        ("a device abbreviation in a component", hm.DISCOVERY,
         change(lambda p: p["cmps"]["temperature"].update(mf="fuzzyfan"))),
        ("an unknown platform", hm.DISCOVERY, change(lambda p: fan(p).update(p="fann"))),
        ("preset_modes without preset_mode_command_topic", hm.DISCOVERY,
         change(lambda p: fan(p).pop("preset_mode_command_topic"))),
        ("the reset payload among the preset modes", hm.DISCOVERY,
         change(lambda p: fan(p).update(preset_modes=["auto", "None"]))),
        ("a unit that does not fit the device class", hm.DISCOVERY,
         change(lambda p: p["cmps"]["temperature"].update(unit_of_measurement="%"))),
        ("a unit for humidity in degrees", hm.DISCOVERY,
         change(lambda p: p["cmps"]["humidity"].update(unit_of_measurement="\u00b0C"))),
        ("an unknown device class", hm.DISCOVERY,
         change(lambda p: p["cmps"]["target_rpm"].update(device_class="fan_speed"))),
        ("a template of a key the state lacks", hm.DISCOVERY,
         change(lambda p: p["cmps"]["temperature"].update(value_template="{{ value_json.temperature_c }}"))),
        ("a template that does not parse", hm.DISCOVERY,
         change(lambda p: p["cmps"]["temperature"].update(value_template="{{ value_json.temperature_f "))),
        ("a percentage template that gives no whole number", hm.DISCOVERY,
         change(lambda p: fan(p).update(percentage_value_template="{{ value_json.target_rpm }}"))),
        ("a preset template that gives no preset mode", hm.DISCOVERY,
         change(lambda p: fan(p).update(preset_mode_value_template="{{ value_json.mode }}"))),
        ("a state template that gives neither ON nor OFF", hm.DISCOVERY,
         change(lambda p: fan(p).update(state_value_template="{{ value_json.percentage }}"))),
        ("a wildcard in a command topic", hm.DISCOVERY, change(lambda p: fan(p).update(command_topic="a/+/set"))),
        ("an icon without a prefix", hm.DISCOVERY, change(lambda p: p["cmps"]["target_rpm"].update(icon="fan"))),
        ("a space in the object id", "homeassistant/device/bath room/config", json.dumps(payload)),
        ("another discovery prefix", "hass/device/bathroom/config", json.dumps(payload)),
        ("not JSON", hm.DISCOVERY, json.dumps(payload)[:-1]),
    ]


def case_broken(program, work):
    """Each broken payload fails the check, and the unbroken one passes."""
    topic, payload, states = published(program, work)
    given = {hm.STATE: list(states.values())}
    assert not ha_rules.check(topic, payload, PREFIX, given)
    passed = []
    for what, broken_topic, text in broken_payloads(json.loads(payload)):
        problems = ha_rules.check(broken_topic, text, PREFIX, given)
        print(f"{what}: {problems[:1]}")
        if not problems:
            passed.append(what)
    assert not passed, f"the check let these through: {passed}"


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(f"usage: {sys.argv[0]} <fuzzyfand> <work-dir> <{'|'.join(CASES)}>", file=sys.stderr)
        return 2
    hm.need("mosquitto", "mosquitto_pub", "mosquitto_sub", "mosquitto_passwd")
    return hm.run_case(CASES, os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    sys.exit(main())
