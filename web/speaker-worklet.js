// The speaker's AudioWorklet processor: speaker.wasm, the toy's band-limited speaker
// renderer, run on the audio thread. The page sends the tone player's records with the
// program's clock at the time; the renderer maps them onto this thread's samples
// (src/platform/web/worklet_speaker.h).
'use strict';

class KeytoySpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = new WebAssembly.Module(options.processorOptions.bytes);
    // The module runs without a JavaScript runtime; what little it imports (a note
    // that its memory grew, an exit it never takes) needs no answer.
    const imports = {};
    for (const entry of WebAssembly.Module.imports(module)) {
      imports[entry.module] = imports[entry.module] || {};
      imports[entry.module][entry.name] = () => 0;
    }
    this.speaker = new WebAssembly.Instance(module, imports).exports;
    if (this.speaker._initialize) this.speaker._initialize();
    this.speaker.speaker_open(sampleRate);
    this.port.onmessage = (message) => this.take(message.data);
  }

  take(message) {
    const s = this.speaker;
    switch (message.type) {
      case 'anchor':
        s.speaker_anchor(message.now);
        break;
      case 'record':
        s.speaker_add(message.start, message.tone, message.length, message.divisor, message.now);
        break;
      case 'silence':
        s.speaker_silence(message.at);
        break;
      case 'report':
        this.port.postMessage({
          records: s.speaker_report(0), silences: s.speaker_report(1),
          dropped: s.speaker_report(2), anchors: s.speaker_report(3), peak: s.speaker_report(4),
          late: s.speaker_report(5), leastLeadClocks: s.speaker_report(6),
        });
        break;
    }
  }

  process(inputs, outputs) {
    const channels = outputs[0];
    const frames = channels[0].length;
    const at = this.speaker.speaker_render(frames);
    // The memory may have grown since the last call, so the view is made afresh.
    channels[0].set(new Float32Array(this.speaker.memory.buffer, at, frames));
    for (let c = 1; c < channels.length; c++) channels[c].set(channels[0]);
    return true;
  }
}

registerProcessor('keytoy-speaker', KeytoySpeaker);
