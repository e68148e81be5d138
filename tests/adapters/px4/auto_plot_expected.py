#!/usr/bin/env python3
"""Expected auto-plot results for a ULog file, read with nothing but the struct module.

It shares no code with the C++ reader: it walks the records itself, lays out the formats
(nested types and padding included) and reads the preset fields of instance 0. For every
preset line that has samples it prints the label, the sample count, the first and last
time (seconds since the log's start, in double), the first and last value (as logged, in
double; attitude set-points in degrees, converted in double) and the sum of all values
(summed in double, in file order). The numbers go into auto_plot_real_logs_test.cpp.

    python3 auto_plot_expected.py FILE.ulg
"""
import math
import struct
import sys

PRESETS = [
    ("Attitude (deg)", True, [
        ("vehicle_attitude_setpoint", "roll_body", -1, "roll sp"),
        ("vehicle_attitude_setpoint", "pitch_body", -1, "pitch sp"),
        ("vehicle_attitude_setpoint", "yaw_body", -1, "yaw sp")]),
    ("Angular Velocity (rad/s)", False, [
        ("vehicle_angular_velocity", "xyz", 0, "roll rate"),
        ("vehicle_angular_velocity", "xyz", 1, "pitch rate"),
        ("vehicle_angular_velocity", "xyz", 2, "yaw rate"),
        ("vehicle_rates_setpoint", "roll", -1, "roll rate sp"),
        ("vehicle_rates_setpoint", "pitch", -1, "pitch rate sp"),
        ("vehicle_rates_setpoint", "yaw", -1, "yaw rate sp")]),
    ("Altitude (m)", False, [
        ("vehicle_local_position", "z", -1, "altitude (NED z)"),
        ("vehicle_local_position_setpoint", "z", -1, "altitude sp")]),
    ("Velocity (m/s)", False, [
        ("vehicle_local_position", "vx", -1, "vx"),
        ("vehicle_local_position", "vy", -1, "vy"),
        ("vehicle_local_position", "vz", -1, "vz")]),
    ("Acceleration (m/s\u00b2)", False, [
        ("sensor_combined", "accelerometer_m_s2", 0, "ax"),
        ("sensor_combined", "accelerometer_m_s2", 1, "ay"),
        ("sensor_combined", "accelerometer_m_s2", 2, "az")]),
    ("Battery", False, [
        ("battery_status", "voltage_v", -1, "voltage (V)"),
        ("battery_status", "current_a", -1, "current (A)")]),
    ("Actuator Outputs", False, [
        ("actuator_outputs", "output", 0, "motor 1"),
        ("actuator_outputs", "output", 1, "motor 2"),
        ("actuator_outputs", "output", 2, "motor 3"),
        ("actuator_outputs", "output", 3, "motor 4")]),
    ("Airspeed (m/s)", False, [
        ("airspeed", "indicated_airspeed_m_s", -1, "IAS"),
        ("airspeed", "true_airspeed_m_s", -1, "TAS")]),
]

PRIMITIVES = {
    "int8_t": "b", "uint8_t": "B", "int16_t": "h", "uint16_t": "H", "int32_t": "i",
    "uint32_t": "I", "int64_t": "q", "uint64_t": "Q", "float": "f", "double": "d",
    "bool": "?", "char": "c",
}


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def read(path):
    data = open(path, "rb").read()
    assert data[:7] == b"ULog\x01\x12\x35", "not a ULog file"
    header_ts = struct.unpack_from("<Q", data, 8)[0]
    formats = {}   # name -> [(type, array size, field name)]
    subs = {}      # msg id -> (name, multi id)
    samples = {}   # (name, multi id) -> [bytes]
    pos = 16
    while pos + 3 <= len(data):
        size, kind = struct.unpack_from("<HB", data, pos)
        body = data[pos + 3:pos + 3 + size]
        pos += 3 + size
        if len(body) < size:
            break
        kind = chr(kind)
        if kind == "B":
            assert body[8] & 1 == 0, "appended data are not handled here"
        elif kind == "F":
            name, fields = body.decode().split(":", 1)
            parsed = []
            for item in fields.split(";"):
                if not item:
                    continue
                type_text, field_name = item.split(" ")
                count = 1
                if "[" in type_text:
                    type_text, rest = type_text.split("[")
                    count = int(rest.rstrip("]"))
                parsed.append((type_text, count, field_name))
            formats[name] = parsed
        elif kind == "A":
            multi_id, msg_id = struct.unpack_from("<BH", body, 0)
            subs[msg_id] = (body[3:].decode(), multi_id)
            samples.setdefault(subs[msg_id], [])
        elif kind == "D":
            msg_id = struct.unpack_from("<H", body, 0)[0]
            if msg_id in subs:
                samples[subs[msg_id]].append(body[2:])
    return header_ts, formats, samples


def type_size(formats, type_text):
    if type_text in PRIMITIVES:
        return struct.calcsize("<" + PRIMITIVES[type_text])
    return sum(type_size(formats, t) * n for t, n, _ in formats[type_text])


def field_layout(formats, format_name, field_name):
    """(primitive code, offset of element 0, element size, array size) of a field."""
    offset = 0
    for type_text, count, name in formats[format_name]:
        size = type_size(formats, type_text)
        if name == field_name:
            return PRIMITIVES.get(type_text), offset, size, count
        offset += size * count
    return None


def main(path):
    header_ts, formats, samples = read(path)
    # The log starts at the header's timestamp, as PX4's tools count it; the earliest
    # sample stands in when the header has none (or one past every sample).
    first_ts = [struct.unpack_from("<Q", s[0], 0)[0] for s in samples.values() if s]
    last_ts = [struct.unpack_from("<Q", s[-1], 0)[0] for s in samples.values() if s]
    start = header_ts if header_ts != 0 and header_ts <= max(last_ts) else min(first_ts)
    print(f"# {path}: start {start} us")
    for title, to_degrees, rows in PRESETS:
        kept = []
        for topic, field, index, label in rows:
            topic_samples = samples.get((topic, 0), [])
            if not topic_samples or topic not in formats:
                continue
            layout = field_layout(formats, topic, field)
            if layout is None:
                continue
            code, offset, size, count = layout
            if (index < 0 and count >= 2) or (index >= 0 and not (count >= 2 and index < count)):
                continue
            ts_layout = field_layout(formats, topic, "timestamp")
            times, values = [], []
            for sample in topic_samples:
                ts = struct.unpack_from("<Q", sample, ts_layout[1])[0]
                times.append((ts - start) * 1e-6)
                at = offset + max(index, 0) * size
                value = 0.0
                if code is not None and at + size <= len(sample):
                    value = float(struct.unpack_from("<" + code, sample, at)[0])
                if to_degrees:
                    value = value * (180.0 / math.pi)
                values.append(value)
            total = 0.0
            for value in values:  # plain left-to-right sum, as the test adds them
                total += value
            kept.append((label, len(times), times[0], times[-1], values[0], values[-1], total))
        if kept:
            print(f'{{"{title}", {{')
            for label, n, t0, t1, v0, v1, total in kept:
                print(f'    {{"{label}", {n}, {t0!r}, {t1!r}, {v0!r}, {v1!r}, {total!r}}},')
            print("}},")


if __name__ == "__main__":
    main(sys.argv[1])
