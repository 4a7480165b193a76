// The page around the toy: what the browser's back end (src/platform/web/web_host.cpp)
// hands over to the page, and what only a page can do. It draws the picture on the
// canvas, queues the keys for the program and wakes it from its waits, plays the sound
// through an AudioWorklet, asks for full screen and the Keyboard Lock on the first key
// or click, and shows the end screen. It is loaded before keytoy.js, which finds it as
// Module.keytoyPage. What the two must read alike, the page takes from the program
// (src/platform/web/page_protocol.h): the numbers of its events and lock states, handed
// over as the program starts, and the program's clock, which the page asks it for.
'use strict';

(function () {
  const kStartHint = 'Press any key or click to play full screen. A grown-up ends the toy with Ctrl+Alt+Q.';
  const kAgainHint = 'Press a key to play full screen again. A grown-up ends the toy with Ctrl+Alt+Q.';
  // As the desktop says in one line that its sound device will not play.
  const kNoOutput = 'Sound is off: the browser has no sound device or sound server to play on.';
  const kNoWorklet = 'Sound is off: this browser cannot play the toy\'s sound.';
  // How long a sound device may take to start before the page says it is off.
  const kSoundStartMilliseconds = 2000;

  const parameters = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const screenContext = canvas.getContext('2d', { alpha: false });
  // The program's picture at its own size, which the canvas shows scaled.
  const picture = document.createElement('canvas');
  const pictureContext = picture.getContext('2d');
  const hint = document.getElementById('hint');
  const soundOff = document.getElementById('sound-off');
  const endScreen = document.getElementById('end');
  const againButton = document.getElementById('again');

  let state = 'loading';  // then 'running', 'ended', or 'problem'
  // The numbers of the program's events and lock states, once it has started.
  let terms = null;
  const events = [];
  let wakeProgram = null;
  let sleepTimer = null;
  let runStartMilliseconds = 0;
  let shownOnce = false;
  let rectangle = null;  // where the picture goes, in device pixels
  let pictureTopCss = 0;  // the room kept above the picture for the sound's line
  let keyboardLocked = false;

  // ---- Waits --------------------------------------------------------------------

  // Ends the program's wait, if it is waiting. The program then takes what is queued.
  function wake() {
    if (sleepTimer !== null) clearTimeout(sleepTimer);
    sleepTimer = null;
    const resume = wakeProgram;
    wakeProgram = null;
    if (resume) resume();
  }

  // Queues the event of that name (a key of terms.events) for the program. Before the
  // program has started there is none to take it.
  function queue(name, fields, code) {
    if (!terms) return;
    events.push({ type: terms.events[name], fields: fields, code: code });
    wake();
  }

  // ---- The picture --------------------------------------------------------------

  function draw() {
    if (!rectangle || !shownOnce) return;
    // Nearest sampling: every picture pixel stays a sharp block of the background's
    // colours, however the window is sized.
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(picture, 0, 0, rectangle.width, rectangle.height);
  }

  // The picture fits what the page leaves below the sound's line, so that the line never
  // covers any of it.
  function reportSize() {
    const ratio = window.devicePixelRatio || 1;
    pictureTopCss = soundOff.hidden ? 0 : soundOff.offsetHeight;
    const width = Math.round(document.documentElement.clientWidth * ratio);
    const height = Math.round((document.documentElement.clientHeight - pictureTopCss) * ratio);
    queue('outputSize', [width, Math.max(height, 1)]);
  }

  function showSoundOff(text) {
    if (soundOff.textContent === text && soundOff.hidden === !text) return;
    soundOff.textContent = text;
    soundOff.hidden = !text;
    reportSize();
  }

  // ---- Sound --------------------------------------------------------------------

  let sound = null;  // { context, node } once the worklet is ready
  let soundWanted = false;  // a gesture has come: the sound may start
  let soundStarted = false;
  // Records that have not ended: when the sound starts they go to the worklet, which
  // plays whatever of them is still ahead.
  let liveRecords = [];
  let recordsSent = 0;
  let reportWaiters = [];
  let resumesPending = 0;

  function programNowClocks() {
    return Module._keytoy_page_clocks(performance.now() - runStartMilliseconds);
  }

  function sendRecord(record, nowClocks) {
    recordsSent++;
    sound.node.port.postMessage({
      type: 'record', start: record.start, tone: record.tone, length: record.length,
      divisor: record.divisor, now: nowClocks,
    });
  }

  // A browser with nowhere to play (Firefox with no sound server) leaves resume()
  // unsettled, or settles it and falls back to suspended. So a context that is not running
  // while the toy plays, once every resume has settled or a while after one was asked
  // for, means the sound is off; it may come on later, and then the line goes.
  function resumeSound() {
    resumesPending++;
    const settled = () => {
      resumesPending--;
      judgeSound();
    };
    sound.context.resume().then(settled, settled);
    setTimeout(() => judgeSound(true), kSoundStartMilliseconds);
  }

  function judgeSound(waitedLongEnough) {
    if (!soundStarted || state !== 'running') return;
    if (resumesPending > 0 && waitedLongEnough !== true) return;
    showSoundOff(sound.context.state === 'running' ? '' : kNoOutput);
  }

  function startSound() {
    soundWanted = true;
    if (!sound || soundStarted) return;
    soundStarted = true;
    resumeSound();
    const now = programNowClocks();
    liveRecords = liveRecords.filter((r) => r.end > now);
    sound.node.port.postMessage({ type: 'anchor', now: now });
    for (const record of liveRecords) sendRecord(record, now);
  }

  async function prepareSound() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) throw new Error('no AudioWorklet');
    let context;
    try {
      context = new Context({ sampleRate: 48000, latencyHint: 'interactive' });
    } catch (error) {
      context = new Context();
    }
    // No sound before a gesture, whatever the browser's own rule.
    context.suspend();
    const [bytes] = await Promise.all([
      fetch('speaker.wasm').then((response) => response.arrayBuffer()),
      context.audioWorklet.addModule('speaker-worklet.js'),
    ]);
    const node = new AudioWorkletNode(context, 'keytoy-speaker', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
      processorOptions: { bytes: bytes },
    });
    node.connect(context.destination);
    node.port.onmessage = (message) => {
      const waiters = reportWaiters;
      reportWaiters = [];
      for (const resolve of waiters) resolve(message.data);
    };
    sound = { context: context, node: node };
    context.addEventListener('statechange', judgeSound);
    if (soundWanted && state === 'running') startSound();
  }

  // ---- Full screen and the keyboard ---------------------------------------------

  function lockKeyboard() {
    if (keyboardLocked || !navigator.keyboard || !navigator.keyboard.lock) return;
    navigator.keyboard.lock().then(() => {
      keyboardLocked = true;
      // The toy may have ended while the browser was deciding.
      if (state !== 'running') unlockKeyboard();
    }, () => {});
  }

  function unlockKeyboard() {
    if (!keyboardLocked) return;
    navigator.keyboard.unlock();
    keyboardLocked = false;
  }

  function showHint(text) {
    hint.textContent = text;
    hint.hidden = !text;
  }

  // The first key or click, and every one after leaving full screen.
  function gesture() {
    startSound();
    const root = document.documentElement;
    if (!document.fullscreenElement && root.requestFullscreen) {
      root.requestFullscreen({ navigationUI: 'hide' }).then(lockKeyboard, () => {});
    } else {
      lockKeyboard();
    }
    if (document.fullscreenElement || !root.requestFullscreen) showHint('');
  }

  function onKey(event) {
    // The end screen leaves the keyboard to the browser again.
    if (state !== 'running') return;
    // No browser shortcut acts while the toy has the keyboard.
    event.preventDefault();
    const down = event.type === 'keydown';
    if (down) gesture();
    const locks = (event.getModifierState('NumLock') ? terms.locks.numLock : 0) |
                  (event.getModifierState('CapsLock') ? terms.locks.capsLock : 0);
    queue('keyEvent', [down ? 1 : 0, event.ctrlKey ? 1 : 0, locks], event.code);
  }

  window.addEventListener('keydown', onKey, true);
  window.addEventListener('keyup', onKey, true);
  window.addEventListener('pointerdown', () => {
    if (state === 'running') gesture();
  }, true);
  window.addEventListener('contextmenu', (event) => event.preventDefault());
  // Keys held when the page loses the keyboard will send no release.
  window.addEventListener('blur', () => queue('keyboardLost', []));
  window.addEventListener('resize', reportSize);
  document.addEventListener('fullscreenchange', () => {
    if (state !== 'running') return;
    showHint(document.fullscreenElement ? '' : kAgainHint);
  });
  againButton.addEventListener('click', () => {
    if (state !== 'ended') return;
    gesture();
    queue('startAgain', []);
  });

  // ---- What the program calls ---------------------------------------------------

  const page = {
    agree(programTerms) {
      terms = programTerms;
    },

    now: () => performance.now(),

    sleep(milliseconds) {
      return new Promise((resolve) => {
        wakeProgram = resolve;
        if (events.length) wake();
        else if (milliseconds >= 0) sleepTimer = setTimeout(wake, milliseconds);
      });
    },

    nextEvent: () => events.shift() || null,

    show(rgba, width, height, backgroundRgb) {
      if (picture.width !== width || picture.height !== height) {
        picture.width = width;
        picture.height = height;
      }
      const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      pictureContext.putImageData(new ImageData(pixels, width, height), 0, 0);
      // The border shows the background colour, as the desktop's does.
      document.body.style.background = '#' + (0x1000000 + backgroundRgb).toString(16).slice(1);
      if (!shownOnce) keytoy.firstFrameMilliseconds = performance.now();
      shownOnce = true;
      draw();
    },

    layout(x, y, width, height) {
      const ratio = window.devicePixelRatio || 1;
      rectangle = { width: width, height: height };
      canvas.width = width;
      canvas.height = height;
      canvas.style.left = x / ratio + 'px';
      canvas.style.top = y / ratio + pictureTopCss + 'px';
      canvas.style.width = width / ratio + 'px';
      canvas.style.height = height / ratio + 'px';
      draw();
    },

    sound(start, tone, length, divisor, endClocks, nowClocks) {
      const record = { start: start, tone: tone, length: length, divisor: divisor, end: endClocks };
      // Once the sound has started the worklet has every record; until then they wait.
      if (soundStarted) {
        sendRecord(record, nowClocks);
        return;
      }
      liveRecords = liveRecords.filter((r) => r.end > nowClocks);
      liveRecords.push(record);
    },

    silence(atClocks) {
      liveRecords = [];
      if (soundStarted) sound.node.port.postMessage({ type: 'silence', at: atClocks });
    },

    trace(line) {
      keytoy.trace.push(line);
      console.log(line);
    },

    message: (text) => console.warn('keytoy: ' + text),

    runStarted(startMilliseconds) {
      runStartMilliseconds = startMilliseconds;
      state = 'running';
      events.length = 0;
      liveRecords = [];
      endScreen.hidden = true;
      canvas.hidden = false;
      if (soundStarted) {
        resumeSound();
        sound.node.port.postMessage({ type: 'anchor', now: 0 });
      }
      showHint(document.fullscreenElement ? '' : (soundWanted ? kAgainHint : kStartHint));
      reportSize();
    },

    ended() {
      state = 'ended';
      events.length = 0;
      unlockKeyboard();
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      if (sound) sound.context.suspend();
      showHint('');
      // The sound is meant to be off now; the next run looks again.
      soundOff.hidden = true;
      soundOff.textContent = '';
      canvas.hidden = true;
      document.body.style.background = '#000';
      endScreen.hidden = false;
      againButton.focus();
    },

    parameter: (name) => (parameters.has(name) ? parameters.get(name) : null),

    problem(text) {
      state = 'problem';
      showHint(text);
    },
  };

  // What the page tells about itself, for its tests and for anyone curious in the
  // browser's console.
  const keytoy = {
    firstFrameMilliseconds: null,
    trace: [],
    state: () => state,
    runStartMilliseconds: () => runStartMilliseconds,
    soundState: () => (sound ? sound.context.state : 'none'),
    soundOff: () => (soundOff.hidden ? null : soundOff.textContent),
    keyboardLocked: () => keyboardLocked,
    recordsSent: () => recordsSent,
    // What the worklet's speaker has done, once it answers.
    soundReport() {
      if (!sound) return Promise.resolve(null);
      return new Promise((resolve) => {
        reportWaiters.push(resolve);
        sound.node.port.postMessage({ type: 'report' });
      });
    },
  };
  window.keytoy = keytoy;

  window.Module = {
    keytoyPage: page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: () => page.problem('The toy stopped on an error. Reload the page to start it again.'),
  };

  showHint(kStartHint);
  prepareSound().catch((error) => {
    console.warn('keytoy: no sound: ' + error);
    showSoundOff(kNoWorklet);
  });
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch((error) => {
      console.warn('keytoy: the page will not start offline: ' + error);
    });
  }
})();
