"""Home Assistant's rules for a device-form MQTT discovery payload, written for this project
from Home Assistant core's MQTT integration (homeassistant/components/mqtt/) and its sensor
constants (homeassistant/components/sensor/const.py); each rule names the file it comes from.

check(topic, payload_text, discovery_prefix, states) returns the list of problems, empty when
the payload passes: the topic, the abbreviations, the device-level schema, each component's
platform schema, and every value template rendered against each state JSON text the daemon
publishes, as Home Assistant renders it (value and value_json). Home Assistant itself drops
keys it does not know (extra=REMOVE_EXTRA in each platform's DISCOVERY_SCHEMA); this check
refuses them, since a key Home Assistant ignores is a mistake in the payload.
"""
import json
import math
import re

import jinja2
import voluptuous as vol

# --- mqtt/discovery.py ----------------------------------------------------------------------
# TOPIC_MATCHER, matched against the topic after "<discovery_prefix>/"; the component "device"
# is the device form.
TOPIC_MATCHER = re.compile(
    r"(?P<component>\w+)/(?:(?P<node_id>[a-zA-Z0-9_-]+)/)?(?P<object_id>[a-zA-Z0-9_-]+)/config")
# _replace_all_abbreviations's order: the payload, its availability entries, origin, device,
# then each component (component_only).

# --- mqtt/abbreviations.py ------------------------------------------------------------------
# The abbreviations of the keys this project's payload may use (the file has many more, for
# other platforms; a key not listed here is left as it is and then refused by the schemas).
ABBREVIATIONS = {
    "avty": "availability", "avty_mode": "availability_mode", "avty_t": "availability_topic",
    "avty_tpl": "availability_template", "cmd_t": "command_topic", "cmd_tpl": "command_template",
    "cmps": "components", "dev": "device", "dev_cla": "device_class", "e": "encoding",
    "en": "enabled_by_default", "ent_cat": "entity_category", "exp_aft": "expire_after",
    "frc_upd": "force_update", "ic": "icon", "json_attr_t": "json_attributes_topic",
    "json_attr_tpl": "json_attributes_template", "name": "name", "o": "origin",
    "obj_id": "object_id", "def_ent_id": "default_entity_id", "opt": "optimistic",
    "p": "platform", "pct_cmd_t": "percentage_command_topic",
    "pct_cmd_tpl": "percentage_command_template", "pct_stat_t": "percentage_state_topic",
    "pct_val_tpl": "percentage_value_template", "pl_avail": "payload_available",
    "pl_not_avail": "payload_not_available", "pl_off": "payload_off", "pl_on": "payload_on",
    "pl_rst_pct": "payload_reset_percentage", "pl_rst_pr_mode": "payload_reset_preset_mode",
    "pr_mode_cmd_t": "preset_mode_command_topic", "pr_mode_cmd_tpl": "preset_mode_command_template",
    "pr_mode_stat_t": "preset_mode_state_topic", "pr_mode_val_tpl": "preset_mode_value_template",
    "pr_modes": "preset_modes", "qos": "qos", "ret": "retain", "spd_rng_max": "speed_range_max",
    "spd_rng_min": "speed_range_min", "stat_cla": "state_class", "stat_t": "state_topic",
    "stat_val_tpl": "state_value_template", "sug_dsp_prc": "suggested_display_precision",
    "t": "topic", "uniq_id": "unique_id", "unit_of_meas": "unit_of_measurement",
    "val_tpl": "value_template",
}
DEVICE_ABBREVIATIONS = {
    "cns": "connections", "cu": "configuration_url", "ids": "identifiers", "name": "name",
    "mf": "manufacturer", "mdl": "model", "mdl_id": "model_id", "hw": "hw_version",
    "sw": "sw_version", "sa": "suggested_area", "sn": "serial_number",
}
ORIGIN_ABBREVIATIONS = {"name": "name", "sw": "sw_version", "url": "support_url"}


def _expand(mapping, abbreviations):
    if isinstance(mapping, dict):
        for key in [key for key in mapping if key in abbreviations]:
            mapping[abbreviations[key]] = mapping.pop(key)


def expand_all(payload, component_only=False):
    _expand(payload, ABBREVIATIONS)
    availability = payload.get("availability")
    for entry in availability if isinstance(availability, list) else []:
        _expand(entry, ABBREVIATIONS)
    if component_only:
        return
    _expand(payload.get("origin"), ORIGIN_ABBREVIATIONS)
    _expand(payload.get("device"), DEVICE_ABBREVIATIONS)
    components = payload.get("components")
    for component in components.values() if isinstance(components, dict) else []:
        if isinstance(component, dict):
            expand_all(component, component_only=True)


# --- helpers/config_validation.py (cv) ------------------------------------------------------
def string(value):
    if isinstance(value, (dict, list)) or value is None:
        raise vol.Invalid("expected a string")
    return str(value)


def boolean(value):
    if isinstance(value, bool):
        return value
    raise vol.Invalid("expected a boolean")


def positive_int(value):
    if isinstance(value, bool) or not isinstance(value, int) or value < 0:
        raise vol.Invalid("expected a positive integer")
    return value


def icon(value):
    if isinstance(value, str) and ":" in value:
        return value
    raise vol.Invalid('icons are "prefix:name"')


def ensure_list(value):
    return value if isinstance(value, list) else [value]


TEMPLATES = jinja2.Environment(undefined=jinja2.StrictUndefined)


def template(value):
    try:
        TEMPLATES.from_string(string(value))
    except jinja2.TemplateSyntaxError as error:
        raise vol.Invalid(f"invalid template: {error}")
    return value


# --- mqtt/util.py ---------------------------------------------------------------------------
def valid_topic(value):
    value = string(value)
    raw = value.encode("utf-8")
    if not raw or len(raw) > 65535 or "\0" in value:
        raise vol.Invalid("a topic is 1 to 65535 bytes of UTF-8 without NUL")
    return value


def valid_subscribe_topic(value):
    value = valid_topic(value)
    for i, level in enumerate(value.split("/")):
        if ("+" in level or "#" in level) and level not in ("+", "#"):
            raise vol.Invalid("a wildcard must be a whole level")
        if level == "#" and i != len(value.split("/")) - 1:
            raise vol.Invalid("# must be the last level")
    return value


def valid_publish_topic(value):
    value = valid_topic(value)
    if "+" in value or "#" in value:
        raise vol.Invalid("a publish topic has no wildcards")
    return value


valid_qos = vol.All(vol.Coerce(int), vol.In([0, 1, 2]))

# --- mqtt/schemas.py ------------------------------------------------------------------------
AVAILABILITY_SCHEMA = {
    vol.Exclusive("availability_topic", "availability"): valid_subscribe_topic,
    vol.Optional("availability_template"): template,
    vol.Optional("payload_available"): string,
    vol.Optional("payload_not_available"): string,
    vol.Optional("availability_mode"): vol.In(["all", "any", "latest"]),
    vol.Exclusive("availability", "availability"): vol.All(ensure_list, [vol.Schema({
        vol.Required("topic"): valid_subscribe_topic,
        vol.Optional("payload_available"): string,
        vol.Optional("payload_not_available"): string,
        vol.Optional("value_template"): template,
    })]),
}


def has_identifier(device):
    if device.get("identifiers") or device.get("connections"):
        return device
    raise vol.Invalid("the device needs identifiers or connections")


DEVICE_SCHEMA = vol.All(vol.Schema({
    vol.Optional("identifiers"): vol.All(ensure_list, [string]),
    vol.Optional("connections"): vol.All(ensure_list, [vol.All(vol.Length(2), [string])]),
    vol.Optional("manufacturer"): string, vol.Optional("model"): string,
    vol.Optional("model_id"): string, vol.Optional("name"): string,
    vol.Optional("hw_version"): string, vol.Optional("serial_number"): string,
    vol.Optional("sw_version"): string, vol.Optional("via_device"): string,
    vol.Optional("suggested_area"): string, vol.Optional("configuration_url"): string,
}), has_identifier)
ORIGIN_SCHEMA = vol.Schema({
    vol.Required("name"): string, vol.Optional("sw_version"): string,
    vol.Optional("support_url"): string,
})
# The options a device payload shares with its components (SHARED_OPTIONS).
SHARED_OPTIONS = ["availability", "availability_mode", "availability_template",
                  "availability_topic", "command_topic", "payload_available",
                  "payload_not_available", "state_topic"]
# mqtt/const.py SUPPORTED_COMPONENTS, the platforms this check knows the schema of.
PLATFORMS = ("fan", "sensor")
DEVICE_DISCOVERY_SCHEMA = vol.Schema({
    **AVAILABILITY_SCHEMA,
    vol.Required("device"): DEVICE_SCHEMA,
    vol.Required("components"): vol.Schema({str: vol.Schema(
        {vol.Required("platform"): vol.In(PLATFORMS)}, extra=vol.ALLOW_EXTRA)}),
    vol.Required("origin"): ORIGIN_SCHEMA,
    vol.Optional("state_topic"): valid_subscribe_topic,
    vol.Optional("command_topic"): valid_publish_topic,
    vol.Optional("qos"): valid_qos,
    vol.Optional("encoding"): string,
})
# MQTT_ENTITY_COMMON_SCHEMA, with unique_id required: a device-form component needs one.
ENTITY_COMMON = {
    **AVAILABILITY_SCHEMA,
    vol.Optional("device"): DEVICE_SCHEMA,
    vol.Optional("origin"): ORIGIN_SCHEMA,
    vol.Optional("enabled_by_default"): boolean,
    vol.Optional("entity_category"): vol.In(["config", "diagnostic"]),
    vol.Optional("icon"): icon,
    vol.Optional("json_attributes_topic"): valid_subscribe_topic,
    vol.Optional("json_attributes_template"): template,
    vol.Optional("object_id"): string,
    vol.Optional("default_entity_id"): string,
    vol.Required("unique_id"): string,
    vol.Required("platform"): vol.In(PLATFORMS),
}
# --- mqtt/config.py -------------------------------------------------------------------------
BASE = {vol.Optional("qos"): valid_qos, vol.Optional("encoding"): string}
RO = {**BASE, vol.Required("state_topic"): valid_subscribe_topic,
      vol.Optional("value_template"): template}
RW = {**BASE, vol.Required("command_topic"): valid_publish_topic,
      vol.Optional("optimistic"): boolean, vol.Optional("retain"): boolean,
      vol.Optional("state_topic"): valid_subscribe_topic}

# --- sensor/const.py ------------------------------------------------------------------------
# SensorDeviceClass values, and DEVICE_CLASS_UNITS for the classes this project uses; a
# device class without a unit table here is refused rather than waved through.
DEVICE_CLASSES = [
    "apparent_power", "aqi", "area", "atmospheric_pressure", "battery", "carbon_dioxide",
    "carbon_monoxide", "current", "data_rate", "data_size", "date", "distance", "duration",
    "energy", "energy_storage", "enum", "frequency", "gas", "humidity", "illuminance",
    "irradiance", "moisture", "monetary", "nitrogen_dioxide", "nitrogen_monoxide",
    "nitrous_oxide", "ozone", "ph", "pm1", "pm10", "pm25", "power", "power_factor",
    "precipitation", "precipitation_intensity", "pressure", "reactive_power",
    "signal_strength", "sound_pressure", "speed", "sulphur_dioxide", "temperature",
    "timestamp", "volatile_organic_compounds", "volatile_organic_compounds_parts", "voltage",
    "volume", "volume_flow_rate", "volume_storage", "water", "weight", "wind_direction",
    "wind_speed"]
DEVICE_CLASS_UNITS = {
    "temperature": {"\u00b0C", "\u00b0F", "K"},  # set(UnitOfTemperature)
    "humidity": {"%"},  # {PERCENTAGE}
}
STATE_CLASSES = ["measurement", "measurement_angle", "total", "total_increasing"]

# --- mqtt/sensor.py -------------------------------------------------------------------------
SENSOR = vol.Schema({
    **RO, **ENTITY_COMMON,
    vol.Optional("device_class"): vol.Any(vol.In(DEVICE_CLASSES), None),
    vol.Optional("expire_after"): positive_int,
    vol.Optional("force_update"): boolean,
    vol.Optional("last_reset_value_template"): template,
    vol.Optional("name"): vol.Any(string, None),
    vol.Optional("options"): ensure_list,
    vol.Optional("suggested_display_precision"): positive_int,
    vol.Optional("state_class"): vol.Any(vol.In(STATE_CLASSES), None),
    vol.Optional("unit_of_measurement"): vol.Any(string, None),
})


def sensor_unit_fits_class(config):
    """sensor/__init__.py with sensor/const.py: a unit the device class does not have."""
    device_class = config.get("device_class")
    unit = config.get("unit_of_measurement")
    if device_class is None:
        return config
    if device_class not in DEVICE_CLASS_UNITS:
        raise vol.Invalid(f"no unit table for device class {device_class} in this check")
    if unit not in DEVICE_CLASS_UNITS[device_class]:
        raise vol.Invalid(f"unit {unit!r} is not one of device class {device_class}'s")
    return config


# --- mqtt/fan.py ----------------------------------------------------------------------------
FAN = vol.Schema({
    **RW, **ENTITY_COMMON,
    vol.Optional("name"): vol.Any(string, None),
    vol.Optional("command_template"): template,
    vol.Optional("percentage_command_topic"): valid_publish_topic,
    vol.Optional("percentage_command_template"): template,
    vol.Optional("percentage_state_topic"): valid_subscribe_topic,
    vol.Optional("percentage_value_template"): template,
    # CONF_PRESET_MODE_COMMAND_TOPIC and CONF_PRESET_MODES_LIST must be used together.
    vol.Inclusive("preset_mode_command_topic", "preset_modes"): valid_publish_topic,
    vol.Inclusive("preset_modes", "preset_modes"): ensure_list,
    vol.Optional("preset_mode_command_template"): template,
    vol.Optional("preset_mode_state_topic"): valid_subscribe_topic,
    vol.Optional("preset_mode_value_template"): template,
    vol.Optional("speed_range_min"): positive_int,
    vol.Optional("speed_range_max"): positive_int,
    vol.Optional("payload_reset_percentage"): string,
    vol.Optional("payload_reset_preset_mode"): string,
    vol.Optional("payload_off"): string,
    vol.Optional("payload_on"): string,
    vol.Optional("state_value_template"): template,
})
FAN_DEFAULTS = {"payload_on": "ON", "payload_off": "OFF", "payload_reset_percentage": "None",
                "payload_reset_preset_mode": "None", "speed_range_min": 1, "speed_range_max": 100}


def fan_ranges(config):
    """valid_speed_range_configuration and valid_preset_mode_configuration."""
    low, high = config["speed_range_min"], config["speed_range_max"]
    if low == 0 or low >= high:
        raise vol.Invalid("speed_range_min must be > 0 and < speed_range_max")
    if config["payload_reset_preset_mode"] in config.get("preset_modes", []):
        raise vol.Invalid("preset_modes must not contain payload_reset_preset_mode")
    return config


# --- rendering, as MqttValueTemplate.async_render_with_possible_json_value -------------------
PAYLOAD_NONE = "None"  # mqtt/const.py: a rendered "None" clears the value


def render(text, payload):
    try:
        value_json = json.loads(payload)
    except ValueError:
        value_json = None
    return TEMPLATES.from_string(text).render(value=payload, value_json=value_json).strip()


def check_sensor_state(config, rendered):
    """mqtt/sensor.py _update_state: a numeric sensor takes a number or "None"."""
    numeric = any(config.get(k) for k in ("device_class", "state_class", "unit_of_measurement"))
    if numeric and rendered != PAYLOAD_NONE:
        try:
            if not math.isfinite(float(rendered)):
                raise ValueError
        except ValueError:
            raise vol.Invalid(f"value_template gave {rendered!r}, not a number")


def check_fan_state(config, key, rendered):
    """mqtt/fan.py's state, percentage and preset_mode callbacks."""
    if key == "state_value_template":
        if rendered not in (config["payload_on"], config["payload_off"], PAYLOAD_NONE):
            raise vol.Invalid(f"{key} gave {rendered!r}, neither payload_on nor payload_off")
    elif key == "percentage_value_template":
        if rendered == config["payload_reset_percentage"]:
            return
        try:
            speed = int(rendered)
        except ValueError:
            raise vol.Invalid(f"{key} gave {rendered!r}, not a whole number")
        if not config["speed_range_min"] - 1 <= speed <= config["speed_range_max"]:
            raise vol.Invalid(f"{key} gave {speed}, outside the speed range")
    elif key == "preset_mode_value_template":
        if rendered != config["payload_reset_preset_mode"] and rendered not in config["preset_modes"]:
            raise vol.Invalid(f"{key} gave {rendered!r}, not a preset mode")


VALUE_TEMPLATES = {
    "sensor": {"value_template": "state_topic"},
    "fan": {"state_value_template": "state_topic",
            "percentage_value_template": "percentage_state_topic",
            "preset_mode_value_template": "preset_mode_state_topic"},
}


def check(topic, payload_text, discovery_prefix, states):
    """The problems of one discovery message; states maps a state topic to the payload texts
    published on it."""
    problems = []
    prefix = discovery_prefix + "/"
    match = TOPIC_MATCHER.fullmatch(topic[len(prefix):]) if topic.startswith(prefix) else None
    if not match or match.group("component") != "device":
        return [f"topic {topic}: not {prefix}device/[<node_id>/]<object_id>/config"]
    try:
        payload = json.loads(payload_text)
    except ValueError as error:
        return [f"payload: not JSON: {error}"]
    if not isinstance(payload, dict):
        return ["payload: not a JSON object"]
    expand_all(payload)
    try:
        device_level = DEVICE_DISCOVERY_SCHEMA(payload)
    except vol.Invalid as error:
        return [f"device payload: {error}"]
    unique_ids = {}
    for object_id, component in device_level["components"].items():
        where = f"component {object_id}"
        if not re.fullmatch(r"[a-zA-Z0-9_-]+", object_id):
            problems.append(f"{where}: the object id must match [a-zA-Z0-9_-]+")
        # mqtt/discovery.py: the shared options, device and origin reach each component.
        merged = {k: payload[k] for k in SHARED_OPTIONS if k in payload}
        merged.update(component)
        merged["device"] = payload["device"]
        merged["origin"] = payload["origin"]
        platform = merged["platform"]
        try:
            config = SENSOR(merged) if platform == "sensor" else FAN(merged)
            if platform == "sensor":
                sensor_unit_fits_class(config)
            else:
                config = fan_ranges({**FAN_DEFAULTS, **config})
        except vol.Invalid as error:
            problems.append(f"{where}: {error}")
            continue
        if config["unique_id"] in unique_ids:
            problems.append(f"{where}: unique_id {config['unique_id']} also in {unique_ids[config['unique_id']]}")
        unique_ids[config["unique_id"]] = object_id
        for key, topic_key in VALUE_TEMPLATES[platform].items():
            if key not in config:
                continue
            texts = states.get(config.get(topic_key), [])
            if not texts:
                problems.append(f"{where}: no published state on {config.get(topic_key)} to render {key} against")
            for text in texts:
                try:
                    rendered = render(config[key], text)
                    if platform == "sensor":
                        check_sensor_state(config, rendered)
                    else:
                        check_fan_state(config, key, rendered)
                except (jinja2.TemplateError, vol.Invalid) as error:
                    problems.append(f"{where}: {key} against {text}: {error}")
    return problems
