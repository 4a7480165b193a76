// The page in a real headless browser, Debian's Chromium or Firefox, held against the
// headless back end of the same program: the same first pictures, the same trace of reads
// and sound records, the sound's start on the first key, the quit key's rule, what
// Escape does with and without the Keyboard Lock, the break end, the end screen and a
// start with no network. puppeteer-core drives both browsers: Chromium over the DevTools
// protocol, Firefox over WebDriver BiDi.
//
// Time in the page is the test's own clock (installClock): it stands still unless the
// test moves it, so a key reaches the page at the same instant of the run as the
// headless back end's script gives it, and every wait ends exactly when it is due.
// Nothing here waits on the wall clock for an assertion; real time passes only where the
// browser's own machinery must run (loading, the audio thread), with a bound. A frozen
// clock hides what a late timer does to the sound, so the sound's timing is heard on the
// page's own clock: a tap between the toy's worklet and the audio destination copies
// every sample out, and the stretches that sound and the records' starts are held
// against the headless run's sound.wav, aligned on each scene's first sample.
//
//   node page_test.mjs KEYTOY_BINARY chromium|firefox   (web_test.sh runs it)
// KEYTOY_NO_SOUND_SERVER, when set, says why this browser cannot play sound here; the
// tests of the sound are then skipped with that reason, and the page must say that its
// sound is off.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test, { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const keytoyBinary = process.argv[2];
const browserName = process.argv[3];
const noSoundServer = process.env.KEYTOY_NO_SOUND_SERVER || '';
const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;

// What each browser does with the keyboard, as the README tells a parent. Firefox's
// WebDriver has no key for the lock keys, so there a script's event stands for them.
const kBrowsers = {
  chromium: {
    keyboardLock: true, escapeLeavesFullScreen: false, untrustedCodes: [],
    options: {
      browser: 'chrome', executablePath: '/usr/bin/chromium',
      args: ['--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        // Chromium's sandbox needs a user other than root.
        ...(asRoot ? ['--no-sandbox'] : [])],
    },
  },
  firefox: {
    keyboardLock: false, escapeLeavesFullScreen: true, untrustedCodes: ['CapsLock', 'NumLock'],
    options: {
      browser: 'firefox', executablePath: '/usr/bin/firefox-esr',
      // Only through the sound server the test gives it, never a device of the machine's.
      extraPrefsFirefox: { 'media.cubeb.backend': 'pulse' },
    },
  },
};
const kBrowser = kBrowsers[browserName];
if (!kBrowser) throw new Error('page_test.mjs knows no browser ' + browserName);
const kWidth = 320;
const kHeight = 200;
const kPageLimitBytes = 100 * 1024;

// ---- The headless back end ---------------------------------------------------------

// The snaps decoded by the browser itself, as any viewer decodes them, on a page of its
// own: a reader of the tests' own could share a fault with the writer and hide it.
let decoder;

async function readPng(file) {
  const image = await decoder.evaluate(async (base64) => {
    const element = new Image();
    element.src = 'data:image/png;base64,' + base64;
    await element.decode();
    const width = element.naturalWidth;
    const height = element.naturalHeight;
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    context.drawImage(element, 0, 0);
    const data = context.getImageData(0, 0, width, height).data;
    const pixels = new Array(width * height);
    let opaque = true;
    for (let i = 0; i < width * height; i++) {
      pixels[i] = (data[4 * i] << 16) | (data[4 * i + 1] << 8) | data[4 * i + 2];
      if (data[4 * i + 3] !== 255) opaque = false;
    }
    return { width, height, pixels, opaque };
  }, fs.readFileSync(file).toString('base64'));
  assert.ok(image.opaque, `${file} is opaque`);
  assert.deepEqual([image.width, image.height], [kWidth, kHeight], `${file} is the picture's size`);
  return { width: image.width, height: image.height, pixels: image.pixels };
}

// The samples of sound.wav (mono, 16 bits, as wav_writer.cpp writes it) as numbers
// from -1 to 1.
function readWav(file) {
  const data = fs.readFileSync(file);
  for (let at = 12; at + 8 <= data.length;) {
    const length = data.readUInt32LE(at + 4);
    if (data.toString('latin1', at, at + 4) === 'data') {
      const samples = new Float32Array(length / 2);
      for (let i = 0; i < samples.length; i++) samples[i] = data.readInt16LE(at + 8 + 2 * i) / 32768;
      return samples;
    }
    at += 8 + length;
  }
  throw new Error(file + ' has no samples');
}

// A run of the headless binary: script lines are "SECONDS ACTION [ARG]".
function headlessRun(clock, lines, args = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'keytoy-web-headless-'));
  fs.writeFileSync(path.join(dir, 'keys'), lines.join('\n') + '\n');
  execFileSync(keytoyBinary, ['--headless', '--clock', clock, '--keys', path.join(dir, 'keys'),
    '--out', path.join(dir, 'out'), ...args], { timeout: 60000 });
  const trace = fs.readFileSync(path.join(dir, 'out', 'trace.log'), 'utf8').trim().split('\n');
  return {
    trace,
    snap: (name) => readPng(path.join(dir, 'out', name + '.png')),
    sound: () => readWav(path.join(dir, 'out', 'sound.wav')),
  };
}

// ---- The page ----------------------------------------------------------------------

let server;
let address;
let browser;

async function startServer() {
  server = spawn(path.join(root, 'web.sh'), ['serve'], { stdio: ['ignore', 'pipe', 'inherit'] });
  address = await new Promise((resolve, reject) => {
    server.once('exit', (code) => reject(new Error('web.sh serve ended with ' + code)));
    server.stdout.once('data', (line) => resolve(line.toString().trim()));
  });
  assert.match(address, /^http:\/\/127\.0\.0\.1:\d+\/$/);
}

function stopServer() {
  if (server && server.exitCode === null) server.kill();
}

// One browser for every test, with a fresh profile of its own; each toy gets a context
// of its own, so that no page's clock, storage or service worker reaches another.
async function startBrowser() {
  browser = await puppeteer.launch({ ...kBrowser.options, headless: true, defaultViewport: null });
  decoder = await browser.newPage();
}

// A context with one page of the given size.
async function launch(viewport = { width: 1024, height: 768 }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  return { context, page, close: () => context.close() };
}

// The page's clock, put in before any of the page's own scripts: performance.now() and
// setTimeout(), which are all the page and its program tell time with, stand still until
// keytoyClock.runTo() moves them. Each due timer fires at its exact instant, and the page
// gets a real task after each, so that the program's wake-up (promises, and the wasm
// stack wound up again) is over before the next timer is looked at.
function installClock(startMilliseconds) {
  const channel = new MessageChannel();
  const turns = [];
  channel.port1.onmessage = () => turns.shift()();
  const nextTask = () => new Promise((resolve) => {
    turns.push(resolve);
    channel.port2.postMessage(0);
  });
  let now = startMilliseconds;
  let lastId = 0;
  const timers = new Map();
  Object.defineProperty(performance, 'now', { value: () => now, configurable: true });
  window.setTimeout = (callback, delay, ...args) => {
    timers.set(++lastId, { at: now + Math.max(0, Number(delay) || 0), callback, args });
    return lastId;
  };
  window.clearTimeout = (id) => timers.delete(id);
  window.keytoyClock = {
    async runTo(end) {
      for (;;) {
        let next = null;
        for (const [id, timer] of timers) {
          if (timer.at <= end && (!next || timer.at < next[1].at)) next = [id, timer];
        }
        if (!next) break;
        timers.delete(next[0]);
        now = next[1].at;
        next[1].callback(...next[1].args);
        await nextTask();
      }
      now = end;
      await nextTask();
    },
  };
}

async function until(page, what, predicate, argument, seconds = 20) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await page.evaluate(predicate, argument);
    if (value) return value;
    if (Date.now() > end) assert.fail('the page never came to this: ' + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Opens the toy on the test's clock, standing still, and waits until the run has
// started. The run's time 0 is then a whole millisecond of the page's clock. With
// realClock the page keeps the browser's own clock instead.
async function openToy(context, query, { realClock = false } = {}) {
  const page = context.page;
  const logged = [];
  page.on('console', (message) => {
    if (message.type() === 'log') logged.push(message.text());
  });
  page.on('pageerror', (error) => logged.push('page error: ' + error));
  if (!realClock) await page.evaluateOnNewDocument(installClock, 1000);
  await page.goto(address + query);
  await until(page, 'the run started', () => window.keytoy && keytoy.state() === 'running');
  const start = await page.evaluate(() => keytoy.runStartMilliseconds());
  if (!realClock)
    assert.ok(Number.isInteger(start), 'the run starts on a whole millisecond: ' + start);
  // Every key event the page sees, and whether the toy kept it from the browser.
  await page.evaluate(() => {
    window.seenKeys = [];
    for (const type of ['keydown', 'keyup']) {
      document.addEventListener(type, (event) => {
        seenKeys.push({
          trusted: event.isTrusted, prevented: event.defaultPrevented,
          running: keytoy.state() === 'running',
        });
      });
    }
  });
  return { page, start, logged };
}

// Lets the page's clock run to the given second of the run.
async function runTo(toy, seconds) {
  const target = toy.start + Math.round(seconds * 1000);
  const now = await toy.page.evaluate(() => performance.now());
  assert.ok(target >= now, `the script runs forward (${target} < ${now})`);
  await toy.page.evaluate((end) => keytoyClock.runTo(end), target);
}

// The picture on the canvas, read back at the middle of each picture pixel.
async function canvasPicture(page) {
  const pixels = await page.evaluate(({ width, height }) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const out = new Array(width * height);
    for (let y = 0; y < height; y++) {
      const sy = Math.floor((y + 0.5) * canvas.height / height);
      for (let x = 0; x < width; x++) {
        const at = 4 * (sy * canvas.width + Math.floor((x + 0.5) * canvas.width / width));
        out[y * width + x] = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
      }
    }
    return out;
  }, { width: kWidth, height: kHeight });
  return { width: kWidth, height: kHeight, pixels };
}

function differingPixels(a, b) {
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let count = 0;
  for (let i = 0; i < a.pixels.length; i++) if (a.pixels[i] !== b.pixels[i]) count++;
  return count;
}

// ---- Keys --------------------------------------------------------------------------

const kCodes = {
  space: 'Space', enter: 'Enter', right: 'ArrowRight', left: 'ArrowLeft', home: 'Home',
  lshift: 'ShiftLeft', lctrl: 'ControlLeft', lalt: 'AltLeft', capslock: 'CapsLock',
  numlock: 'NumLock', pause: 'Pause',
};
const kModifiers = { ctrl: 'lctrl', alt: 'lalt', shift: 'lshift' };

function codeOf(name) {
  if (kCodes[name]) return kCodes[name];
  if (/^[a-z]$/.test(name)) return 'Key' + name.toUpperCase();
  if (/^[0-9]$/.test(name)) return 'Digit' + name;
  throw new Error('no code for the key ' + name);
}

// puppeteer names keys by their codes, but the space bar by its character.
const driverKey = (code) => (code === 'Space' ? ' ' : code);

// The keyboard of the test. The driver's keys are the browser's own, trusted events, but
// they cannot carry the lock lights; so while a light is on, a key goes in as a script's
// KeyboardEvent that carries them, as a real keyboard's would, and so does a key that
// the driver has none for.
class Keyboard {
  constructor(page) {
    this.page = page;
    this.numLock = false;
    this.capsLock = false;
    this.held = new Set();
    this.trusted = 0;
  }

  async send(type, name) {
    const code = codeOf(name);
    if (type === 'keydown' && code === 'NumLock') this.numLock = !this.numLock;
    if (type === 'keydown' && code === 'CapsLock') this.capsLock = !this.capsLock;
    if (type === 'keydown') this.held.add(code);
    else this.held.delete(code);
    if (!this.numLock && !this.capsLock && !kBrowser.untrustedCodes.includes(code)) {
      this.trusted++;
      if (type === 'keydown') await this.page.keyboard.down(driverKey(code));
      else await this.page.keyboard.up(driverKey(code));
      return;
    }
    await this.page.evaluate(({ type, code, numLock, capsLock, held }) => {
      const target = document.activeElement || document.body;
      target.dispatchEvent(new KeyboardEvent(type, {
        code, key: code, bubbles: true, cancelable: true,
        ctrlKey: held.includes('ControlLeft'), altKey: held.includes('AltLeft'),
        shiftKey: held.includes('ShiftLeft'),
        modifierNumLock: numLock, modifierCapsLock: capsLock,
      }));
    }, { type, code, numLock: this.numLock, capsLock: this.capsLock, held: [...this.held] });
  }

  // A chord as the headless script writes it: modifiers down in order, the key down and
  // up, the modifiers up in reverse.
  async press(chord) {
    const parts = chord.split('+');
    const key = parts.pop();
    const modifiers = parts.map((m) => kModifiers[m]);
    for (const m of modifiers) await this.send('keydown', m);
    await this.send('keydown', key);
    await this.send('keyup', key);
    for (const m of modifiers.reverse()) await this.send('keyup', m);
  }
}

// Plays a headless script's presses on the page at the same instants of the run.
async function playScript(toy, keyboard, lines) {
  for (const line of lines) {
    const [seconds, action, argument] = line.trim().split(/\s+/);
    await runTo(toy, Number(seconds));
    if (action === 'press') await keyboard.press(argument);
    else if (action === 'down') await keyboard.send('keydown', argument);
    else if (action === 'up') await keyboard.send('keyup', argument);
    else if (action !== 'snap') throw new Error('the page plays no ' + action);
  }
}

// ---- The tests ---------------------------------------------------------------------

before(async () => {
  await startServer();
  await startBrowser();
});

after(async () => {
  stopServer();
  if (browser) await browser.close();
});

test('the whole page stays under 100 KB gzipped', () => {
  const dist = path.join(root, 'web', 'dist');
  let bytes = 0;
  for (const name of fs.readdirSync(dist)) {
    bytes += zlib.gzipSync(fs.readFileSync(path.join(dist, name)), { level: 9 }).length;
  }
  assert.ok(bytes < kPageLimitBytes, `the page is ${bytes} bytes gzipped`);
});

test('the first scenes look as the headless back end snaps them', async () => {
  // Four clocks that start four different scenes, one of them still moving between the
  // two moments.
  const clocks = ['12:00:00.00', '12:00:04.00', '12:00:07.00', '12:00:41.00'];
  const moments = [0.5, 1.5];
  const seen = new Set();
  for (const clock of clocks) {
    const headless = headlessRun(clock, moments.map((m, i) => `${m} snap at${i}`));
    const context = await launch();
    try {
      const toy = await openToy(context, `?clock=${clock}`);
      for (const [i, moment] of moments.entries()) {
        await runTo(toy, moment);
        const expected = await headless.snap('at' + i);
        const shown = await canvasPicture(toy.page);
        assert.equal(differingPixels(shown, expected), 0, `${clock} at ${moment} s`);
        seen.add(expected.pixels.join(','));
      }
    } finally {
      await context.close();
    }
  }
  assert.ok(seen.size >= clocks.length, 'the clocks start different scenes');
});

// The address may hold anything: the page names a bad clock in its one line as the
// desktop names a bad --clock, quoted short with every byte that is not printable ASCII
// escaped, and the whole line comes through.
test('a clock in the address that is no time of day is named quoted short and escaped', async () => {
  const cases = [
    ['%00', "'\\x00'"],
    ['12:00:00.00%00', "'12:00:00.00\\x00'"],
    ['%1B%5B2J%C3%A9%5C', "'\\x1b[2J\\xc3\\xa9\\\\'"],
    ['9'.repeat(300), `'${'9'.repeat(40)}...'`],
    ['25:00:00.00', "'25:00:00.00'"],
  ];
  const context = await launch();
  try {
    for (const [value, shown] of cases) {
      await context.page.goto(address + '?clock=' + value);
      const line = await until(context.page, 'the problem shown', () => window.keytoy &&
        keytoy.state() === 'problem' && document.getElementById('hint').textContent);
      assert.equal(line, `clock=${shown} is not a time of day of the form HH:MM:SS.CC`, value);
    }
  } finally {
    await context.close();
  }
});

test('a window of another shape shows the picture at 4:3 with a border in the background colour', async () => {
  const clock = '12:00:07.00';
  const context = await launch({ width: 1280, height: 720 });
  try {
    const headless = headlessRun(clock, ['1.5 snap late']);
    const toy = await openToy(context, `?clock=${clock}`);
    await runTo(toy, 1.5);
    const expected = await headless.snap('late');
    assert.equal(differingPixels(await canvasPicture(toy.page), expected), 0);
    const box = await toy.page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];
    });
    assert.deepEqual(box, [160, 0, 960, 720]);
    // This scene leaves the picture's corner in the background colour.
    const shot = await toy.page.screenshot({ clip: { x: 40, y: 40, width: 1, height: 1 },
      encoding: 'base64' });
    const decoded = await toy.page.evaluate(async (base64) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + base64;
      await image.decode();
      const c = new OffscreenCanvas(1, 1).getContext('2d');
      c.drawImage(image, 0, 0);
      const d = c.getImageData(0, 0, 1, 1).data;
      return (d[0] << 16) | (d[1] << 8) | d[2];
    }, shot);
    assert.equal(decoded.toString(16), expected.pixels[0].toString(16));
  } finally {
    await context.close();
  }
});

// Keys in key waits and in pauses that throw them away, a shifted key, a grey key, both
// lock keys and the quit key with and without NumLock.
const kScript = [
  '0.503 press space',
  '0.807 press a',
  '2.603 press shift+b',
  '3.101 press x',
  '5.303 press right',
  '7.207 press capslock',
  '7.409 press a',
  '9.311 press capslock',
  '9.517 press numlock',
  '9.713 press ctrl+alt+q',
  '11.019 press numlock',
  '11.201 press q',
  '13.113 press ctrl+alt+q',
];

test('a scripted session traces the same reads and sound records as the headless back end', async () => {
  const clock = '12:00:00.00';
  const headless = headlessRun(clock, kScript);
  const context = await launch();
  try {
    const toy = await openToy(context, `?clock=${clock}&trace`);
    const keyboard = new Keyboard(toy.page);
    await playScript(toy, keyboard, kScript);
    await until(toy.page, 'the run ended', () => keytoy.state() === 'ended');
    const trace = await toy.page.evaluate(() => keytoy.trace);
    assert.deepEqual(trace, headless.trace);
    // The console got the same lines.
    assert.deepEqual(toy.logged.filter((line) => /^\d+ /.test(line)), headless.trace);

    // What the script was written to reach.
    const reads = trace.filter((line) => / read /.test(line)).map((l) => l.replace(/^\d+ /, ''));
    for (const read of ['read 97', 'read 66', 'read 0 77', 'read 65', 'read 0 16', 'read 113'])
      assert.ok(reads.includes(read), read);
    assert.ok(!reads.includes('read 32'), 'the space in the first pause was thrown away');
    assert.equal(trace[trace.length - 1].replace(/^\d+ /, ''), 'end 0 quit');
    const seen = await toy.page.evaluate(() => seenKeys);
    assert.ok(keyboard.trusted >= 20, 'most keys were the browser\'s own');
    // Up to the quit key's press every key was kept from the browser; its three releases
    // come after the end, when the keyboard is the browser's again.
    const releases = seen.length - 3;
    assert.ok(seen.slice(0, releases).every((key) => key.prevented),
      'every key was kept from the browser while the toy ran');
    assert.ok(seen.slice(releases).every((key) => !key.running && !key.prevented));
    assert.equal(seen.filter((key) => key.trusted).length, keyboard.trusted);
  } finally {
    await context.close();
  }
});

test('Ctrl+Break shows its two lines and ends after one more key', async () => {
  const clock = '12:00:00.00';
  const script = ['0.807 press ctrl+pause', '1.5 snap prompt', '2.003 press space'];
  const headless = headlessRun(clock, script);
  const context = await launch();
  try {
    const toy = await openToy(context, `?clock=${clock}&trace`);
    const keyboard = new Keyboard(toy.page);
    await playScript(toy, keyboard, script.slice(0, 1));
    await runTo(toy, 1.5);
    assert.equal(differingPixels(await canvasPicture(toy.page), await headless.snap('prompt')), 0);
    assert.equal(await toy.page.evaluate(() => keytoy.state()), 'running');
    await playScript(toy, keyboard, script.slice(2));
    await until(toy.page, 'the end screen', () => keytoy.state() === 'ended');
    assert.deepEqual(await toy.page.evaluate(() => keytoy.trace), headless.trace);
    assert.equal(headless.trace[headless.trace.length - 1].replace(/^\d+ /, ''), 'end 0 break');
  } finally {
    await context.close();
  }
});

// The page's end screen starts the toy again at the same clock; the picture shows it.
// Opens the toy at the clock and, a second in, presses the first key, which takes the
// page full screen and, where the browser has it, the keyboard with the Keyboard Lock.
async function openInFullScreen(context, clock) {
  const toy = await openToy(context, `?clock=${clock}`);
  await runTo(toy, 1);
  await toy.page.keyboard.press(' ');
  await until(toy.page, 'full screen', () => document.fullscreenElement !== null);
  if (kBrowser.keyboardLock)
    await until(toy.page, 'the keyboard locked', () => keytoy.keyboardLocked());
  return toy;
}

async function startAgain(page, clock) {
  await page.click('#again');
  await until(page, 'a new run', () => keytoy.state() === 'running');
  const restarted = { page, start: await page.evaluate(() => keytoy.runStartMilliseconds()) };
  const headless = headlessRun(clock, ['1.5 snap again']);
  await runTo(restarted, 1.5);
  assert.equal(differingPixels(await canvasPicture(page), await headless.snap('again')), 0);
}

test('the sound starts on the first key, stops at the end and starts with the next run',
  { skip: noSoundServer || false }, async () => {
    const clock = '12:00:41.00';
    const context = await launch();
    try {
      const toy = await openToy(context, `?clock=${clock}`);
      const page = toy.page;
      const keyboard = new Keyboard(page);
      await until(page, 'the worklet is ready', () => keytoy.soundState() !== 'none');
      await runTo(toy, 1);  // the first scene has queued its tune
      assert.equal(await page.evaluate(() => keytoy.soundState()), 'suspended');
      assert.equal(await page.evaluate(() => keytoy.recordsSent()), 0);

      await keyboard.press('space');
      await until(page, 'the sound running', () => keytoy.soundState() === 'running');
      await runTo(toy, 2);
      // The worklet has every record the page sent it, and plays them.
      const sent = await page.evaluate(() => keytoy.recordsSent());
      assert.ok(sent > 0, 'records went to the worklet');
      const report = await until(page, 'the worklet played the records', async (count) => {
        const r = await keytoy.soundReport();
        return r && r.records === count && r.peak > 0.1 ? r : null;
      }, sent);
      assert.equal(report.records, sent);

      await keyboard.press('ctrl+alt+q');
      await until(page, 'the end screen', () => keytoy.state() === 'ended');
      await until(page, 'the sound stopped', () => keytoy.soundState() === 'suspended');
      await startAgain(page, clock);
      await until(page, 'the sound running again', () => keytoy.soundState() === 'running');
    } finally {
      await context.close();
    }
  });

// ---- The sound on the page's real clock ------------------------------------------

const kSampleRateHz = 48000;
const kSamplesPerPeriod = kSampleRateHz * 2048 / 1193182;
// A square tone of the toy's pitches never stays this quiet for this long while it
// sounds; a quiet stretch that long is silence between records.
const kQuietLevel = 1e-3;
const kQuietSamples = 20;
const kTapChunk = 4096;

// Put in before the page's scripts: a worklet of the test's own between the toy's node
// and the audio destination, which passes its input on and sends a copy of every sample
// back to the page, in order, from the first the audio thread renders.
function installTap(chunkFrames, quietLevel) {
  const source = `class KeytoyTestTap extends AudioWorkletProcessor {
    constructor() { super(); this.chunk = new Float32Array(${chunkFrames}); this.filled = 0; }
    process(inputs, outputs) {
      const input = inputs[0].length ? inputs[0][0] : null;
      for (const channel of outputs[0]) if (input) channel.set(input);
      for (let i = 0; i < outputs[0][0].length; i++) {
        this.chunk[this.filled++] = input ? input[i] : 0;
        if (this.filled < this.chunk.length) continue;
        this.port.postMessage(this.chunk, [this.chunk.buffer]);
        this.chunk = new Float32Array(${chunkFrames});
        this.filled = 0;
      }
      return true;
    }
  }
  registerProcessor('keytoy-test-tap', KeytoyTestTap);`;
  const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const addModule = AudioWorklet.prototype.addModule;
  AudioWorklet.prototype.addModule = function (...args) {
    return Promise.all([addModule.apply(this, args), addModule.call(this, url)]).then(() => {});
  };
  const tap = { chunks: [], firstSounding: -1, samples: 0 };
  window.keytoyTap = tap;
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (!(this instanceof AudioWorkletNode && target instanceof AudioDestinationNode))
      return connect.call(this, target, ...rest);
    const node = new AudioWorkletNode(this.context, 'keytoy-test-tap', {
      numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1], channelCount: 1,
      channelCountMode: 'explicit',
    });
    node.port.onmessage = (message) => {
      const chunk = message.data;
      if (tap.firstSounding < 0) {
        const at = chunk.findIndex((sample) => Math.abs(sample) > quietLevel);
        if (at >= 0) tap.firstSounding = tap.samples + at;
      }
      tap.chunks.push(chunk);
      tap.samples += chunk.length;
    };
    connect.call(this, node);
    return connect.call(node, target, ...rest);
  };
}

// What the tap heard, as Float32Array.
async function tappedSamples(page) {
  const base64 = await page.evaluate(() => {
    let text = '';
    for (const chunk of keytoyTap.chunks) {
      const bytes = new Uint8Array(chunk.buffer);
      for (let i = 0; i < bytes.length; i += 8192)
        text += String.fromCharCode(...bytes.subarray(i, i + 8192));
    }
    return btoa(text);
  });
  const bytes = Buffer.from(base64, 'base64');
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
}

// The stretches that sound, as [start, end) in samples, from the sample `from` on.
function soundingStretches(samples, from = 0) {
  const stretches = [];
  let start = -1;
  let last = -1;
  let quiet = 0;
  for (let i = from; i < samples.length; i++) {
    if (Math.abs(samples[i]) > kQuietLevel) {
      if (start < 0) start = i;
      last = i;
      quiet = 0;
    } else if (start >= 0 && ++quiet >= kQuietSamples) {
      stretches.push([start, last + 1]);
      start = -1;
      quiet = 0;
    }
  }
  if (start >= 0) stretches.push([start, last + 1]);
  return stretches;
}

// Where an edge of the reference, at refAt, is in the samples, looked for around
// expectedAt: the shift in samples at which the two correlate best over a window from a
// period before the edge to two after it.
function locateEdge(reference, refAt, samples, expectedAt) {
  const before = Math.round(kSamplesPerPeriod);
  const after = Math.round(2 * kSamplesPerPeriod);
  const search = Math.round(2 * kSamplesPerPeriod);
  const r0 = Math.round(refAt);
  const t0 = Math.round(expectedAt);
  let best = { shift: 0, correlation: -Infinity };
  for (let shift = -search; shift <= search; shift++) {
    let product = 0;
    let refEnergy = 0;
    let energy = 0;
    for (let k = -before; k < after; k++) {
      const a = reference[r0 + k] || 0;
      const b = samples[t0 + shift + k] || 0;
      product += a * b;
      refEnergy += a * a;
      energy += b * b;
    }
    const correlation = product / (Math.sqrt(refEnergy * energy) || 1);
    if (correlation > best.correlation) best = { shift, correlation };
  }
  return best;
}

const periods = (samples) => samples / kSamplesPerPeriod;
const describeStretches = (stretches, first) =>
  stretches.map(([a, b]) => `${periods(a - first).toFixed(2)}-${periods(b - first).toFixed(2)}`)
    .join(' ');

// Scenes played second, each started by one key at 2.52 s, whose tunes do not hang on
// where in a clock step the key came: a foreground tune of six 148-period records, one
// of forty 3-period records (every other one inaudible), and the star's background tune
// of notes and gaps.
const kTunes = [
  { scene: 'BlinkingFaceScene', clock: '12:00:00.00', seconds: 1.6 },
  { scene: 'ZigzagScene', clock: '03:17:00.00', seconds: 0.3 },
  { scene: 'StarScene', clock: '04:51:00.00', seconds: 5.5 },
];
const kKeySeconds = 2.52;

for (const tune of kTunes) {
  test(`on the page's own clock the ${tune.scene}'s records reach the worklet's output back to ` +
    'back, where the headless back end has them', { skip: noSoundServer || false }, async (t) => {
    const headless = headlessRun(tune.clock, [`${kKeySeconds} press space`],
      ['--until', String(kKeySeconds + tune.seconds + 1)]);
    const reference = headless.sound();
    const want = soundingStretches(reference, Math.round(kKeySeconds * kSampleRateHz));
    assert.ok(want.length > 0, 'the headless scene sounds');
    const wantFirst = want[0][0];
    // The audible records the scene queued, in samples of the headless run.
    const read = headless.trace.findIndex((line) => / read /.test(line));
    const records = headless.trace.slice(read).map((line) => line.split(' '))
      .filter((f) => f[1] === 'sound' && f[2] === 'tone' && Number(f[4]) >= 100)
      .map((f) => Number(f[0]) * kSamplesPerPeriod);

    const context = await launch();
    try {
      await context.page.evaluateOnNewDocument(installTap, kTapChunk, kQuietLevel);
      const toy = await openToy(context, `?clock=${tune.clock}`, { realClock: true });
      const page = toy.page;
      await until(page, 'the worklet is ready', () => keytoy.soundState() !== 'none');
      await until(page, `${kKeySeconds} s into the run`,
        (seconds) => performance.now() - keytoy.runStartMilliseconds() >= seconds * 1000,
        kKeySeconds);
      // The key that starts the sound starts the scene too.
      await page.keyboard.press(' ');
      const span = want[want.length - 1][1] - wantFirst + 0.3 * kSampleRateHz;
      await until(page, 'the tap heard the whole scene',
        (samples) => keytoyTap.firstSounding >= 0 &&
          keytoyTap.samples - keytoyTap.firstSounding >= samples, span, 30);
      const report = await page.evaluate(() => keytoy.soundReport());
      const samples = await tappedSamples(page);
      const got = soundingStretches(samples);
      const gotFirst = got[0][0];
      t.diagnostic(`the worklet had each record at least ${report.leastLeadClocks} clocks ` +
        'before it rendered its start');

      assert.equal(report.late, 0, 'no record came after its start had been rendered');
      assert.equal(report.dropped, 0, 'no record came after its end');
      // Every stretch that sounds starts and ends where the headless run's does, within
      // half a period: a hole between records is a stretch too many.
      const message = `headless: ${describeStretches(want, wantFirst)}\n` +
        `page:     ${describeStretches(got, gotFirst)}`;
      assert.equal(got.length, want.length, message);
      for (let i = 0; i < want.length; i++) {
        for (const edge of [0, 1]) {
          const off = periods((got[i][edge] - gotFirst) - (want[i][edge] - wantFirst));
          assert.ok(Math.abs(off) <= 0.5,
            `stretch ${i} is ${off.toFixed(2)} periods off\n${message}`);
        }
      }
      // And inside a stretch each record starts where the headless run's does.
      for (const [i, at] of records.entries()) {
        const edge = locateEdge(reference, at, samples, gotFirst + at - wantFirst);
        assert.ok(edge.correlation > 0.9 && Math.abs(periods(edge.shift)) <= 0.5,
          `record ${i} is ${periods(edge.shift).toFixed(2)} periods off ` +
          `(correlation ${edge.correlation.toFixed(3)})`);
      }
    } finally {
      await context.close();
    }
  });
}

// Where the browser has nowhere to play (Firefox with no sound server takes the first
// key's resume and falls back to suspended), the page says so in one line, as the desktop
// does, and the picture keeps clear of it; where it plays, no such line shows.
test('with no sound server the page says in one line, clear of the picture, that the sound is off',
  async () => {
    const clock = '12:00:41.00';
    const headless = headlessRun(clock, ['3 snap late']);
    const context = await launch();
    try {
      const toy = await openToy(context, `?clock=${clock}`);
      const page = toy.page;
      await until(page, 'the worklet is ready', () => keytoy.soundState() !== 'none');
      await runTo(toy, 1);
      assert.equal(await page.evaluate(() => keytoy.soundOff()), null, 'nothing said before a key');
      await page.keyboard.press(' ');
      // The page waits two seconds for a sound device to start.
      if (!noSoundServer)
        await until(page, 'the sound running', () => keytoy.soundState() === 'running');
      await runTo(toy, 3);
      if (noSoundServer) {
        const line = await until(page, 'the line that the sound is off', () => keytoy.soundOff());
        assert.match(line, /^Sound is off: /);
      }
      const shown = await page.evaluate(() => {
        const box = (id) => {
          const element = document.getElementById(id);
          if (element.hidden) return null;
          const r = element.getBoundingClientRect();
          return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };
        };
        return { line: box('sound-off'), picture: box('screen'), height: innerHeight };
      });
      if (noSoundServer) {
        assert.ok(shown.line && shown.line.bottom > shown.line.top, 'the line is on the page');
        assert.ok(shown.line.top >= 0 && shown.picture.bottom <= shown.height, 'both in view');
        assert.ok(shown.picture.top >= shown.line.bottom, 'the line covers none of the picture');
      } else {
        assert.equal(shown.line, null, 'no word of the sound where it plays');
        assert.equal(await page.evaluate(() => keytoy.soundState()), 'running');
      }
      assert.equal(differingPixels(await canvasPicture(page), await headless.snap('late')), 0);
    } finally {
      await context.close();
    }
  });

test('the first key takes full screen, and only the quit key without NumLock ends the toy',
  async () => {
    const clock = '12:00:41.00';
    const context = await launch();
    try {
      const toy = await openInFullScreen(context, clock);
      const page = toy.page;
      const keyboard = new Keyboard(page);
      await runTo(toy, 2);
      assert.equal(await page.evaluate(() => keytoy.keyboardLocked()), kBrowser.keyboardLock);

      await keyboard.press('numlock');
      await keyboard.press('ctrl+alt+q');
      await runTo(toy, 3);
      assert.equal(await page.evaluate(() => keytoy.state()), 'running', 'NumLock on: not the quit key');
      await keyboard.press('numlock');
      await keyboard.press('ctrl+alt+q');
      await runTo(toy, 3.1);
      await until(page, 'the end screen', () => keytoy.state() === 'ended');
      assert.equal(await page.evaluate(() => document.getElementById('end').hidden), false);
      await until(page, 'out of full screen', () => document.fullscreenElement === null);
      assert.equal(await page.evaluate(() => keytoy.keyboardLocked()), false);
      // The keyboard is the browser's again.
      const before = await page.evaluate(() => seenKeys.length);
      await page.keyboard.press('KeyA');
      const after = await page.evaluate((n) => seenKeys.slice(n), before);
      assert.ok(after.length > 0 && after.every((key) => !key.prevented && !key.running));
      await startAgain(page, clock);
    } finally {
      await context.close();
    }
  });

// With the Keyboard Lock, Escape is a key like any other; without it the browser takes
// Escape to leave full screen, and the toy plays on and offers full screen again.
test('Escape reaches the toy with the Keyboard Lock, and leaves full screen without it',
  async () => {
    const clock = '12:00:41.00';
    const context = await launch();
    try {
      const toy = await openInFullScreen(context, clock);
      const page = toy.page;
      await until(page, 'no hint in full screen', () => document.getElementById('hint').hidden);
      const before = await page.evaluate(() => seenKeys.length);
      await page.keyboard.press('Escape');
      await runTo(toy, 2);
      if (kBrowser.escapeLeavesFullScreen) {
        await until(page, 'out of full screen', () => document.fullscreenElement === null);
        // The browser tells the page a moment after it has left full screen.
        await until(page, 'the hint to play full screen again', () => {
          const shown = document.getElementById('hint');
          return !shown.hidden && /^Press a key to play full screen again/.test(shown.textContent);
        });
        await page.keyboard.press('KeyA');
        await until(page, 'full screen again', () => document.fullscreenElement !== null);
      } else {
        const seen = await page.evaluate((n) => seenKeys.slice(n), before);
        assert.deepEqual(seen.map((key) => key.prevented), [true, true], 'Escape went to the toy');
        assert.equal(await page.evaluate(() => document.fullscreenElement !== null), true);
      }
      await runTo(toy, 3);
      assert.equal(await page.evaluate(() => keytoy.state()), 'running');
    } finally {
      await context.close();
    }
  });

test('once opened, the page starts again with no network', async () => {
  const context = await launch();
  try {
    const page = context.page;
    await page.goto(address + '?clock=12:00:41.00');
    await until(page, 'the service worker in charge', () => navigator.serviceWorker.controller !== null);
    stopServer();
    await new Promise((resolve) => server.exitCode !== null ? resolve() : server.once('exit', resolve));
    await page.setOfflineMode(true);
    await page.reload();
    await until(page, 'the toy running offline',
      () => window.keytoy && keytoy.state() === 'running' && keytoy.firstFrameMilliseconds !== null);
    // The worklet and its speaker came from the service worker too.
    await until(page, 'the worklet ready offline', () => keytoy.soundState() !== 'none');
  } finally {
    await context.close();
  }
});
