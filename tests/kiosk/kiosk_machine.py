#!/usr/bin/env python3
"""Boots the kiosk image in qemu and looks at it as a parent would: the screen through
QMP's screendump, the keyboard through QMP's sendkey, the sound card's output through
qemu's WAV audio back end.

  kiosk_machine.py boot --firmware uefi|bios --disk DISK --start START.png --work DIR
                   [--accel auto|kvm|tcg] [--key-test] [--end quit|hard-stop]
                   [--record sound.wav]

START.png is the headless run's snapshot of the toy's first picture. With --accel auto
(the default) the machine runs on KVM where /dev/kvm opens, and starts again on software
emulation if KVM stops it. Exit status 0
when every check held, 1 with one line on what did not.
"""

import argparse
import json
import os
import select
import socket
import struct
import subprocess
import sys
import time
import zlib

PICTURE_WIDTH = 320
PICTURE_HEIGHT = 200
SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800
# The toy's picture must be on the screen this long after qemu starts.
PICTURE_DEADLINE_S = 120
# After a key the scene must start drawing, and after Ctrl+Alt+Q the machine must be
# off, within these (a loaded machine with no KVM is slow).
KEY_DEADLINE_S = 30
POWER_OFF_DEADLINE_S = 90


class Failure(Exception):
    pass


class KvmStopped(Exception):
    """KVM stopped the guest with an internal error, as it does on some machines whose
    /dev/kvm opens (seen under nested virtualisation)."""


def read_png(path):
    """The RGB pixels of an 8-bit RGB PNG, as the headless snapshots are written."""
    data = open(path, "rb").read()
    offset = 8
    chunks = b""
    width = height = 0
    while offset < len(data):
        (length,) = struct.unpack(">I", data[offset : offset + 4])
        kind = data[offset + 4 : offset + 8]
        body = data[offset + 8 : offset + 8 + length]
        offset += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                raise Failure(f"{path}: not an 8-bit RGB picture")
        elif kind == b"IDAT":
            chunks += body
    raw = zlib.decompress(chunks)
    stride = width * 3
    rows = []
    previous = bytearray(stride)
    position = 0
    for _ in range(height):
        kind = raw[position]
        line = bytearray(raw[position + 1 : position + 1 + stride])
        position += 1 + stride
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up = previous[i]
            corner = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def read_ppm(path):
    data = open(path, "rb").read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position : position + 1].isspace():
            position += 1
        if data[position : position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        start = position
        while not data[position : position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    position += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Failure(f"{path}: not a binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position : position + width * height * 3]
    return width, height, [pixels[y * width * 3 : (y + 1) * width * 3] for y in range(height)]


def write_png(path, screen):
    """Writes a screen as an RGB PNG, for a person to look at after a failure."""
    width, height, rows = screen

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def picture_on_screen(screen, picture):
    """How much of the screen shows the toy's picture: sampled at each picture pixel's
    centre in the 4:3 rectangle the toy fits its picture to (the whole height of a wide
    screen), the share of picture pixels whose screen colour is the one the picture's
    colour has there. The colours themselves may differ from the headless run's, as the
    toy picks them by the time of day; where the picture has one colour the screen must
    show one colour, and each of the picture's colours another."""
    width, height, rows = screen
    _, _, picture_rows = picture
    fit_height = height
    fit_width = min(width, round(height * 4 / 3))
    if fit_width == width:
        fit_height = round(width * 3 / 4)
    left = (width - fit_width) // 2
    top = (height - fit_height) // 2
    counts = {}
    for y in range(PICTURE_HEIGHT):
        screen_row = rows[top + (2 * y + 1) * fit_height // (2 * PICTURE_HEIGHT)]
        picture_row = picture_rows[y]
        for x in range(PICTURE_WIDTH):
            sx = left + (2 * x + 1) * fit_width // (2 * PICTURE_WIDTH)
            pair = (picture_row[x * 3 : x * 3 + 3], screen_row[sx * 3 : sx * 3 + 3])
            counts[pair] = counts.get(pair, 0) + 1
    # Each picture colour's most frequent screen colour, taken once only.
    best = {}
    for (colour, shown), count in counts.items():
        if count > best.get(colour, (None, 0))[1]:
            best[colour] = (shown, count)
    shown_colours = [shown for shown, _ in best.values()]
    if len(set(shown_colours)) != len(shown_colours):
        return 0.0
    return sum(count for _, count in best.values()) / (PICTURE_WIDTH * PICTURE_HEIGHT)


# The 16 colours the toy draws with.
TOY_COLOURS = {bytes.fromhex(c) for c in (
    "000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa "
    "555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff").split()}


def shows_a_toy_picture(screen):
    """Whether the screen shows one of the toy's pictures, whichever scene: in the 4:3
    rectangle the toy fits its picture to, every screen pixel has the colour of the
    picture pixel it belongs to (nearest sampling: blocks of 3 or 4 screen pixels), all
    of them of the toy's colours and more than one. The console's text, a compositor's
    empty screen or a picture at another size or place fail it."""
    width, height, rows = screen
    fit_width = min(width, round(height * 4 / 3))
    fit_height = height if fit_width < width else round(width * 3 / 4)
    left = (width - fit_width) // 2
    top = (height - fit_height) // 2
    columns = [left + (2 * x + 1) * fit_width // (2 * PICTURE_WIDTH) for x in range(PICTURE_WIDTH)]
    column_of = [(2 * offset + 1) * PICTURE_WIDTH // (2 * fit_width) for offset in range(fit_width)]
    colours = set()
    for sy in range(top, top + fit_height):
        y = (2 * (sy - top) + 1) * PICTURE_HEIGHT // (2 * fit_height)
        centre_row = rows[top + (2 * y + 1) * fit_height // (2 * PICTURE_HEIGHT)]
        row = rows[sy]
        for offset, x in enumerate(column_of):
            sx = left + offset
            pixel = row[sx * 3 : sx * 3 + 3]
            centre = centre_row[columns[x] * 3 : columns[x] * 3 + 3]
            if pixel != centre:
                return False
            colours.add(pixel)
    return len(colours) > 1 and colours <= TOY_COLOURS


def screen_difference(first, second):
    """The share of screen pixels, on a grid of every fourth, that differ."""
    _, height, rows_a = first
    _, _, rows_b = second
    differ = total = 0
    for y in range(0, height, 4):
        a, b = rows_a[y], rows_b[y]
        for x in range(0, len(a), 12):
            total += 1
            if a[x : x + 3] != b[x : x + 3]:
                differ += 1
    return differ / total


class Machine:
    def __init__(self, args, accel):
        self.args = args
        self.accel = accel
        self.work = args.work
        os.makedirs(self.work, exist_ok=True)
        self.socket_path = os.path.join(self.work, "qmp.sock")
        self.events = []
        self.started = time.monotonic()
        command = [
            "qemu-system-x86_64",
            "-machine", "q35" if args.firmware == "uefi" else "pc",
            "-accel", accel,
            "-m", "1536",
            "-smp", "2",
            "-nodefaults",
            "-no-reboot",
            "-display", "none",
            "-device", f"virtio-gpu-pci,xres={SCREEN_WIDTH},yres={SCREEN_HEIGHT}",
            "-drive", f"file={args.disk},format=raw,if=virtio",
            "-qmp", f"unix:{self.socket_path},server=on,wait=off",
            "-serial", "file:" + os.path.join(self.work, "serial.log"),
            "-nic", "none",
        ]
        if accel == "kvm":
            command += ["-cpu", "host"]
        if args.firmware == "uefi":
            variables = os.path.join(self.work, "OVMF_VARS.fd")
            with open(args.ovmf_vars, "rb") as source, open(variables, "wb") as target:
                target.write(source.read())
            command += [
                "-drive", f"if=pflash,format=raw,readonly=on,file={args.ovmf_code}",
                "-drive", f"if=pflash,format=raw,file={variables}",
            ]
        if args.record:
            command += [
                "-audiodev", f"wav,id=sound,path={args.record},out.frequency=48000,"
                "out.channels=1,out.format=s16",
                "-device", "intel-hda", "-device", "hda-output,audiodev=sound",
            ]
        self.log = open(os.path.join(self.work, "qemu.log"), "wb")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.connection = None
        self.last_screen = None
        self.first_picture = False
        deadline = time.monotonic() + 30
        while True:
            try:
                connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                connection.connect(self.socket_path)
                self.connection = connection
                break
            except OSError:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise Failure("qemu did not start: " + self.qemu_log())
                time.sleep(0.1)
        self.buffer = b""
        self.read_reply()  # the greeting
        self.command("qmp_capabilities")

    def qemu_log(self):
        self.log.flush()
        text = open(os.path.join(self.work, "qemu.log"), "rb").read().decode(errors="replace")
        return " | ".join(text.strip().splitlines()[-5:])

    def read_line(self, timeout_s=None):
        """One line from the monitor; None when TIMEOUT_S passed first, b"" at its end."""
        while b"\n" not in self.buffer:
            ready, _, _ = select.select([self.connection], [], [], timeout_s)
            if not ready:
                return None
            try:
                data = self.connection.recv(65536)
            except OSError:
                data = b""
            if not data:
                line, self.buffer = self.buffer, b""
                return line
            self.buffer += data
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line + b"\n"

    def read_reply(self):
        while True:
            line = self.read_line()
            if not line:
                raise Failure("qemu closed its monitor: " + self.qemu_log())
            message = json.loads(line)
            if "event" in message:
                self.events.append(message)
                continue
            return message

    def command(self, name, **arguments):
        request = {"execute": name}
        if arguments:
            request["arguments"] = arguments
        self.connection.sendall(json.dumps(request).encode() + b"\n")
        reply = self.read_reply()
        if "error" in reply:
            raise Failure(f"qemu refused {name}: {reply['error'].get('desc')}")
        return reply.get("return")

    def elapsed(self):
        return time.monotonic() - self.started

    def screen(self):
        path = os.path.join(self.work, "screen.ppm")
        self.command("screendump", filename=path)
        self.last_screen = read_ppm(path)
        return self.last_screen

    def wait_for_picture(self, picture, deadline_s, what):
        """Waits until the screen shows PICTURE filling it; returns the screen."""
        best = 0.0
        while self.elapsed() < deadline_s:
            if self.process.poll() is not None:
                raise Failure(f"qemu ended while waiting for {what}: " + self.qemu_log())
            try:
                screen = self.screen()
            except Failure:
                time.sleep(1)
                continue
            if self.accel == "kvm" and self.command("query-status")["status"] == "internal-error":
                raise KvmStopped()
            if (screen[0], screen[1]) == (SCREEN_WIDTH, SCREEN_HEIGHT):
                same = picture_on_screen(screen, picture)
                best = max(best, same)
                if same >= 0.99 or shows_a_toy_picture(screen):
                    self.first_picture = same >= 0.99
                    return screen
            time.sleep(1)
        raise Failure(f"no {what} on the screen {deadline_s} s after qemu started "
                      f"(at best {best:.0%} of its pixels)")

    def wait_for_still_screen(self, deadline_s):
        """Waits until two screens a second apart are the same; returns the screen."""
        last = self.screen()
        while self.elapsed() < deadline_s:
            time.sleep(1)
            screen = self.screen()
            if screen_difference(last, screen) == 0:
                return screen
            last = screen
        raise Failure("the screen never kept still")

    def send_keys(self, *keys):
        self.command("send-key", keys=[{"type": "qcode", "data": key} for key in keys])

    def wait_for_power_off(self, deadline_s):
        """Waits for qemu to end, and for its word that the guest powered off."""
        end = time.monotonic() + deadline_s
        while True:
            line = self.read_line(timeout_s=1)
            if line:
                message = json.loads(line)
                if "event" in message:
                    self.events.append(message)
                continue
            if line == b"":
                break
            if time.monotonic() > end:
                raise Failure(f"the machine was still on {deadline_s} s after Ctrl+Alt+Q")
        self.process.wait(timeout=30)
        shutdowns = [e for e in self.events if e["event"] == "SHUTDOWN"]
        if not shutdowns or shutdowns[-1]["data"].get("reason") != "guest-shutdown":
            raise Failure("qemu ended without the guest powering off: "
                          f"{[e['event'] for e in self.events]}")

    def hard_stop(self):
        """Pulls the plug: qemu ends at once, with no word to the guest."""
        self.process.kill()
        self.process.wait()

    def close(self):
        if self.process.poll() is None:
            self.hard_stop()


def boot(args):
    picture = read_png(args.start)
    accel = args.accel
    if accel == "auto":
        accel = "kvm" if os.access("/dev/kvm", os.W_OK) else "tcg"
    machine = Machine(args, accel)
    try:
        try:
            machine.wait_for_picture(picture, PICTURE_DEADLINE_S, "toy's first picture")
        except KvmStopped:
            machine.close()
            print(f"{args.firmware}: KVM stopped the guest with an internal error: "
                  "software emulation instead")
            accel = "tcg"
            machine = Machine(args, accel)
            machine.wait_for_picture(picture, PICTURE_DEADLINE_S, "toy's first picture")
        shown = machine.elapsed()
        which = "its first picture" if machine.first_picture else "a scene's picture"
        report = [f"the toy's picture ({which}) after {shown:.0f} s"]
        if args.key_test:
            before = machine.wait_for_still_screen(shown + KEY_DEADLINE_S)
            # A scene that pauses throws keys away, as it does a child's: the key is
            # pressed again every few seconds until the picture changes.
            key_sent = machine.elapsed()
            presses = 0
            while True:
                if presses * 5 <= machine.elapsed() - key_sent:
                    machine.send_keys("spc")
                    presses += 1
                time.sleep(0.5)
                screen = machine.screen()
                if screen_difference(before, screen) > 0.002:
                    break
                if machine.elapsed() > key_sent + KEY_DEADLINE_S:
                    raise Failure(f"no key changed the picture in {KEY_DEADLINE_S} s")
            if not shows_a_toy_picture(machine.wait_for_still_screen(machine.elapsed() + KEY_DEADLINE_S)):
                raise Failure("after a key the screen shows no picture of the toy's")
            report.append(f"a key changed it ({presses} pressed)")
        if args.end == "quit":
            # The scene may be in a pause, which takes no key: wait for the screen to keep
            # still, as a parent would look before pressing it.
            machine.wait_for_still_screen(machine.elapsed() + KEY_DEADLINE_S)
            asked = machine.elapsed()
            machine.send_keys("ctrl", "alt", "q")
            machine.wait_for_power_off(POWER_OFF_DEADLINE_S)
            report.append(f"off {machine.elapsed() - asked:.0f} s after Ctrl+Alt+Q")
        else:
            machine.hard_stop()
            report.append("plug pulled")
        print(f"{args.firmware} ({accel}): " + ", ".join(report))
    except Failure:
        if machine.last_screen is not None:
            write_png(os.path.join(args.work, "last-screen.png"), machine.last_screen)
        raise
    finally:
        machine.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("action", choices=["boot"])
    parser.add_argument("--firmware", choices=["uefi", "bios"], required=True)
    parser.add_argument("--disk", required=True)
    parser.add_argument("--start", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--accel", choices=["auto", "kvm", "tcg"], default="auto")
    parser.add_argument("--key-test", action="store_true")
    parser.add_argument("--end", choices=["quit", "hard-stop"], default="quit")
    parser.add_argument("--record")
    parser.add_argument("--ovmf-code", default="/usr/share/OVMF/OVMF_CODE_4M.fd")
    parser.add_argument("--ovmf-vars", default="/usr/share/OVMF/OVMF_VARS_4M.fd")
    args = parser.parse_args()
    try:
        boot(args)
    except Failure as failure:
        print(f"{args.firmware}: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
