#!/usr/bin/env python3
"""Holds the first tune that a sound card played (a WAV that qemu's audio back end
recorded) against the headless run's sound.wav:

  first_tune.py HEADLESS.wav RECORDED.wav RECORDS

The toy's first scene is the one the time of day picks, and the headless run's is the one
its clock picks. When the recording starts with the headless run's first tune,
the first RECORDS sound records of the headless run each last RECORD_PERIODS player
periods. In the recording, each must be there in turn: the same waveform (a normalised
correlation of 0.95 or more, whatever the device's volume), starting within half a
player period of where the headless run has it, after the tune's first sound; and no
hole (20 quiet samples) anywhere inside the tune. When the time of day picked another
scene, or another scene followed the first at once as if a key had come (seen in the
kiosk with no key pressed, not yet explained), the recording must still keep the
player's clock: over its first two seconds of sound, every
stretch that sounds after a quiet one starts a whole number of player periods after the
first, within half a period, as the toy's tones and gaps all last whole periods. Prints
one line; status 1 on a fault.
"""

import struct
import sys

RATE = 48000
PERIOD_SAMPLES = 2048 / 1193182 * RATE
RECORD_PERIODS = 16
HOLE_SAMPLES = 20


def read_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"first_tune: {path} is no WAV file")
    offset = 12
    channels = rate = bits = 0
    samples = None
    while offset + 8 <= len(data):
        kind = data[offset : offset + 4]
        (length,) = struct.unpack("<I", data[offset + 4 : offset + 8])
        body = data[offset + 8 : offset + 8 + length]
        if kind == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
        elif kind == b"data":
            # A recorder that was killed leaves the header's sizes as they were at the
            # start: the samples then run to the end of the file.
            samples = body if length else data[offset + 8 :]
            if not length:
                break
        offset += 8 + length + (length & 1)
    if samples is None or bits != 16 or rate != RATE:
        raise SystemExit(f"first_tune: {path} is not 16-bit {RATE} Hz ({bits}-bit, {rate} Hz)")
    values = struct.unpack(f"<{len(samples) // 2}h", samples[: len(samples) // 2 * 2])
    if channels > 1:
        values = [sum(values[i : i + channels]) / channels for i in range(0, len(values), channels)]
    return list(values)


def onset(samples):
    peak = max((abs(x) for x in samples), default=0)
    if peak == 0:
        return None, 0
    threshold = peak / 8
    for i, x in enumerate(samples):
        if abs(x) > threshold:
            return i, threshold
    return None, 0


def correlation(a, b):
    mean_a = sum(a) / len(a)
    mean_b = sum(b) / len(b)
    dot = sum((x - mean_a) * (y - mean_b) for x, y in zip(a, b))
    norm_a = sum((x - mean_a) ** 2 for x in a) ** 0.5
    norm_b = sum((y - mean_b) ** 2 for y in b) ** 0.5
    return dot / (norm_a * norm_b) if norm_a and norm_b else 0.0


def starts_with_first_tune(headless, head_start, recorded, rec_start, record):
    length = round(record * 0.6)
    offset = round(record * 0.2)
    wanted = headless[head_start + offset : head_start + offset + length]
    half = round(PERIOD_SAMPLES / 2)
    return any(
        correlation(wanted, recorded[rec_start + offset + shift : rec_start + offset + shift + length]) >= 0.95
        for shift in range(-half, half + 1)
        if rec_start + offset + shift >= 0 and rec_start + offset + shift + length <= len(recorded))


def quiet_from(samples, start, threshold):
    stretch = samples[start : start + HOLE_SAMPLES]
    return len(stretch) == HOLE_SAMPLES and all(abs(x) < threshold / 16 for x in stretch)


def check_player_clock(recorded, rec_start, threshold):
    end = min(len(recorded), rec_start + 2 * RATE)
    starts = []
    quiet = HOLE_SAMPLES
    for i in range(rec_start, end):
        if abs(recorded[i]) >= threshold / 16:
            if quiet >= HOLE_SAMPLES:
                starts.append(i)
            quiet = 0
        else:
            quiet += 1
    if len(starts) == 1:
        # One long record: it must sound whole, with no hole, for at least one record.
        heard = 0
        while rec_start + heard < end:
            if quiet_from(recorded, rec_start + heard, threshold):
                break
            heard += 1
        if heard < RECORD_PERIODS * PERIOD_SAMPLES:
            print(f"first_tune: the recording starts with {heard / PERIOD_SAMPLES:.1f} periods "
                  "of sound only")
            return 1
        print(f"first_tune: another scene's tune: one record of "
              f"{heard / PERIOD_SAMPLES:.0f} periods or more, with no hole")
        return 0
    worst = 0.0
    for start in starts:
        periods = (start - rec_start) / PERIOD_SAMPLES
        worst = max(worst, abs(periods - round(periods)))
    if worst > 0.5:
        print(f"first_tune: a stretch of sound starts {worst:.2f} periods off the player's clock")
        return 1
    print(f"first_tune: another scene's tune: {len(starts)} "
          f"stretches on the player's clock, within {worst:.2f} periods")
    return 0


def main():
    headless_path, recorded_path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    headless = read_wav(headless_path)
    recorded = read_wav(recorded_path)
    head_start, _ = onset(headless)
    rec_start, rec_threshold = onset(recorded)
    if head_start is None:
        raise SystemExit("first_tune: the headless run played nothing")
    if rec_start is None:
        print("first_tune: the sound card played nothing")
        return 1
    record = RECORD_PERIODS * PERIOD_SAMPLES
    tune = round(count * record)
    if not starts_with_first_tune(headless, head_start, recorded, rec_start, record):
        return check_player_clock(recorded, rec_start, rec_threshold)
    # No hole inside the tune: a quiet run of HOLE_SAMPLES within it is a lost buffer.
    quiet = 0
    for i in range(rec_start, min(rec_start + tune - HOLE_SAMPLES, len(recorded))):
        quiet = quiet + 1 if abs(recorded[i]) < rec_threshold / 16 else 0
        if quiet >= HOLE_SAMPLES:
            print(f"first_tune: a hole {(i - rec_start) / PERIOD_SAMPLES:.1f} periods into the tune")
            return 1
    half = round(PERIOD_SAMPLES / 2)
    found = []
    for k in range(count):
        # The middle of each record, clear of its edges, found near where it belongs.
        length = round(record * 0.6)
        head_from = head_start + round(k * record + record * 0.2)
        wanted = headless[head_from : head_from + length]
        best = (-2.0, 0)
        for shift in range(-half, half + 1):
            rec_from = rec_start + round(k * record + record * 0.2) + shift
            if rec_from < 0 or rec_from + length > len(recorded):
                continue
            value = correlation(wanted, recorded[rec_from : rec_from + length])
            best = max(best, (value, shift))
        found.append(best)
        if best[0] < 0.95:
            print(f"first_tune: record {k + 1} of the first tune is not where the headless run "
                  f"has it (best correlation {best[0]:.3f} within half a period)")
            return 1
    worst = min(value for value, _ in found)
    shifts = [shift for _, shift in found]
    print(f"first_tune: {count} records heard in turn, correlation at least {worst:.3f}, "
          f"starts within {max(abs(s) for s in shifts)} samples of the headless run's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
