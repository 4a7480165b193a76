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
quiet there is quiet in the recording. A record may start whole periods late, on the
player's grid, where a device stopped for a moment before it (an emulated machine on a
loaded host starves its sound card), and the rest counts from there. A hole or a cut
inside a record, a record early, another tone or a missing one each fail. Prints one
line; status 1 on a fault.
"""

import struct
import sys

RATE = 48000
PERIOD_SAMPLES = 2048 / 1193182 * RATE
HOLE_SAMPLES = 20
ONSET_SLACK_SAMPLES = 3
MAX_LATE_PERIODS = 64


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
    number of periods compared, how many records came late by whole periods, and the
    first fault, or None.

    A device that stops for a moment (a machine too busy to feed it, as an emulated one
    on a loaded host is) has the toy put its sound back on the player's clock whole
    periods later: a record that is due while the recording is still quiet may start
    up to MAX_LATE_PERIODS later, on the grid, and everything after it counts from
    there. Within a record nothing may move: a hole, a cut or a record early fail."""
    period = round(PERIOD_SAMPLES)
    margin = 8  # samples at a period's edges, where the device's filter rings
    compared = 0
    late = 0
    was_quiet = True
    quiet = [0] * period

    def recorded_at(index):
        # Each window starts on the player's own grid: a window a whole number of
        # samples long would drift against it by 0.4 samples a period.
        start = rec_start + round(index * PERIOD_SAMPLES)
        return recorded[start : start + period]

    def is_quiet(window, threshold):
        return max(abs(x) for x in window) < threshold

    for index in range(0, int((head_end - head_start - period) / PERIOD_SAMPLES) + 1):
        offset = round(index * PERIOD_SAMPLES)
        h = headless[head_start + offset : head_start + offset + period]
        h = h if len(h) == period else quiet
        head_quiet = is_quiet(h, head_threshold / 16)
        head_whole = min(max(abs(x) for x in h[i : i + HOLE_SAMPLES])
                         for i in range(0, period - HOLE_SAMPLES + 1, HOLE_SAMPLES)) >= \
            head_threshold / 16
        r = recorded_at(index + late)
        if len(r) < period:
            break
        if head_whole and was_quiet and is_quiet(r[margin:-margin], rec_threshold / 4):
            for wait in range(1, MAX_LATE_PERIODS + 1):
                later = recorded_at(index + late + wait)
                if len(later) == period and not is_quiet(later[margin:-margin], rec_threshold / 4):
                    late += wait
                    r = later
                    break
        was_quiet = not head_whole
        inner_h, inner_r = h[margin:-margin], r[margin:-margin]
        at = offset / PERIOD_SAMPLES
        if head_quiet:
            compared += 1
            if not is_quiet(inner_r, rec_threshold / 4):
                return compared, late, f"sound {at:.0f} periods in, where the headless run is quiet"
        elif head_whole:
            compared += 1
            value = correlation(inner_h, inner_r)
            if value < 0.9:
                return compared, late, (f"period {at:.0f} does not sound as the headless run's "
                                        f"(correlation {value:.3f})")
    return compared, late, None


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
        compared, late, fault = compare_periods(headless, head_start, head_end, recorded,
                                                rec_start + shift, head_threshold,
                                                rec_threshold)
        if fault is None and compared >= 30:
            print(f"first_tune: the first scene of {path} heard period for period: {compared} "
                  f"periods, offset {shift} samples, {late} periods late in all")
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
