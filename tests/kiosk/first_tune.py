#!/usr/bin/env python3
"""Holds the first scene's sound that a sound card played (a WAV that qemu's audio back
end recorded) against the headless runs of every first scene:

  first_tune.py [--keys] RECORDED.wav HEADLESS.wav...

The toy's first scene is the one the time of day picks, so the kiosk may play any of
them first; each HEADLESS.wav is a headless run's sound.wav at a clock that picks one
scene first. The recording must be one of them, period for period, from its first sound
to the end of the recording (with --keys, where a key may start the next scene once the
first has ended, to the end of the first scene's sound), at one offset found within a
few samples of the first sound: every period that
sounds whole in the headless run sounds the same in the recording (a normalised
correlation of 0.9 or more, whatever the device's volume), and every period that is
quiet there is quiet in the recording. A scene's pauses end at the steps of the
time-of-day clock, so at the kiosk's time of day a pause may last whole periods more or
less than in the headless run: a record after a quiet stretch may start up to 64
periods earlier or later, on the player's grid, and the rest counts from there. A hole
or a cut inside a run of records, another tone or a missing one each fail. Prints one
line; status 1 on a fault.
"""

import struct
import sys

RATE = 48000
PERIOD_SAMPLES = 2048 / 1193182 * RATE
HOLE_SAMPLES = 20
ONSET_SLACK_SAMPLES = 3
MAX_MOVE_PERIODS = 64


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


def loud_edges(samples, threshold):
    """The first and last sample that sound."""
    first = next((i for i, x in enumerate(samples) if abs(x) > threshold), None)
    last = next((i for i in range(len(samples) - 1, -1, -1) if abs(samples[i]) > threshold), None)
    return first, last


def best_offset(headless, head_start, recorded, rec_start, length):
    """The recording's offset, within a few samples of its onset, that best matches the
    headless run's opening, and how well it matches. Both first sounds are the same
    edge, so only the device's resampling moves it; a wider search would find a whole
    cycle of a steady tone matching as well, and hold the rest a cycle out of step."""
    best = (-2.0, 0)
    for shift in range(-ONSET_SLACK_SAMPLES, ONSET_SLACK_SAMPLES + 1):
        start = rec_start + shift
        if start < 0 or start + length > len(recorded):
            continue
        best = max(best, (correlation(headless[head_start : head_start + length],
                                      recorded[start : start + length]), shift))
    return best


def compare_periods(headless, head_start, head_end, recorded, rec_start, head_threshold,
                    rec_threshold):
    """Period by period from the first sound to head_end (beyond the headless run's own
    end its speaker is quiet), where the recording differs from the headless run: the
    number of periods compared, how many records moved by whole periods, and the first
    fault, or None.

    A scene's pauses end at the steps of the time-of-day clock, so a pause lasts a
    period or two more or less at another time of day than the headless run's: a record
    that follows a quiet stretch may start up to MAX_MOVE_PERIODS earlier or later, on
    the player's grid, and everything after it counts from there. Within a run of
    records nothing may move: a hole or a cut inside one fails."""
    period = round(PERIOD_SAMPLES)
    margin = 8  # samples at a period's edges, where the device's filter rings
    compared = 0
    moved = 0
    lag = 0
    quiet = [0] * period

    def recorded_at(index):
        # Each window starts on the player's own grid: a window a whole number of
        # samples long would drift against it by 0.4 samples a period.
        start = rec_start + round(index * PERIOD_SAMPLES)
        return recorded[start : start + period]

    def headless_at(index):
        start = head_start + round(index * PERIOD_SAMPLES)
        h = headless[start : start + period]
        return h if len(h) == period else quiet

    def is_quiet(window, threshold):
        return max(abs(x) for x in window) < threshold

    def is_whole(h):
        return min(max(abs(x) for x in h[i : i + HOLE_SAMPLES])
                   for i in range(0, period - HOLE_SAMPLES + 1, HOLE_SAMPLES)) >= \
            head_threshold / 16

    def starts_record(index):
        return is_whole(headless_at(index)) and not is_whole(headless_at(index - 1))

    def sounds(window):
        return len(window) == period and not is_quiet(window[margin:-margin], rec_threshold / 4)

    last = int((head_end - head_start - period) / PERIOD_SAMPLES)
    index = 0
    while index <= last:
        h = headless_at(index)
        head_quiet = is_quiet(h, head_threshold / 16)
        r = recorded_at(index + lag)
        if len(r) < period:
            break
        if index > 0 and starts_record(index) and not sounds(r):
            # The pause before this record lasted longer here.
            for wait in range(1, MAX_MOVE_PERIODS + 1):
                if sounds(recorded_at(index + lag + wait)):
                    lag += wait
                    moved += 1
                    r = recorded_at(index + lag)
                    break
        elif head_quiet and sounds(r):
            # The pause before the next record ended sooner here.
            for ahead in range(1, MAX_MOVE_PERIODS + 1):
                if index + ahead <= last and starts_record(index + ahead):
                    index += ahead
                    lag -= ahead
                    moved += 1
                    h = headless_at(index)
                    head_quiet = False
                    break
        inner_h, inner_r = h[margin:-margin], r[margin:-margin]
        at = index
        if head_quiet:
            compared += 1
            if sounds(r):
                return compared, moved, f"sound {at:.0f} periods in, where the headless run is quiet"
        elif is_whole(h):
            compared += 1
            value = correlation(inner_h, inner_r)
            if value < 0.9:
                return compared, moved, (f"period {at:.0f} does not sound as the headless run's "
                                         f"(correlation {value:.3f})")
        index += 1
    return compared, moved, None


def main():
    args = sys.argv[1:]
    # With keys pressed during the boot, a key may start another scene once the first
    # has ended: the recording is held to the first scene's sound only. Without, it is
    # held to the headless run to its end, the quiet after the scene included.
    keys = bool(args) and args[0] == "--keys"
    if keys:
        args = args[1:]
    recorded_path, headless_paths = args[0], args[1:]
    recorded = read_wav(recorded_path)
    rec_start, rec_threshold = onset(recorded)
    if rec_start is None:
        print("first_tune: the sound card played nothing")
        return 1
    opening = RATE // 4
    candidates = []
    for path in headless_paths:
        headless = read_wav(path)
        head_start, head_threshold = onset(headless)
        if head_start is None:
            raise SystemExit(f"first_tune: the headless run {path} played nothing")
        length = min(opening, len(headless) - head_start, len(recorded) - rec_start)
        value, shift = best_offset(headless, head_start, recorded, rec_start, length)
        candidates.append((value, shift, path, headless, head_start, head_threshold))
    # Scenes that open alike are told apart by the rest of their sound.
    faults = []
    for value, shift, path, headless, head_start, head_threshold in sorted(
            candidates, key=lambda c: -c[0]):
        if value < 0.95:
            break
        if keys:
            _, last = loud_edges(headless, head_threshold / 16)
            head_end = last + 1
        else:
            head_end = head_start + len(recorded) - (rec_start + shift)
        compared, moved, fault = compare_periods(headless, head_start, head_end, recorded,
                                                rec_start + shift, head_threshold,
                                                rec_threshold)
        if fault is None and compared >= 30:
            print(f"first_tune: the first scene of {path} heard period for period: {compared} "
                  f"periods, offset {shift} samples, {moved} records moved by whole periods")
            return 0
        faults.append(f"{path}: {fault or f'only {compared} periods to compare'}")
    if not faults:
        print(f"first_tune: the recording's opening is no first scene's (best correlation "
              f"{max(c[0] for c in candidates):.3f})")
    else:
        print("first_tune: " + "; ".join(faults))
    return 1


if __name__ == "__main__":
    sys.exit(main())
