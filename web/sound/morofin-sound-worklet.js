// The page's synthesizer, in the audio thread: FluidSynth (js-synthesizer's Synthesizer over
// libfluidsynth, both loaded into this scope before this file) playing the messages the game's
// sequencer sends ahead, each one at the frame of the audio clock it is stamped with.
// Messages in: {soundfont: ArrayBuffer}, {events: Float64Array of (frame, message) pairs},
// {record: true|false}, {dump: true}. Out: {ready: true} or {failed: why}, {dump: [...]}.
// A message is status | data1 << 8 | data2 << 16; -1 drops all not yet played from its frame on
// and stops all sound there, -2 lets every note go, -3 drops as -1 does and lets the notes go.
'use strict';

class MorofinSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];  // {f: frame, m: message}, in frame order (equal frames in arrival order)
    this.head = 0;
    this.synth = null;
    this.recorded = null;
    this.port.onmessage = (e) => this.take(e.data);
  }

  take(d) {
    if (d.soundfont) this.load(d.soundfont);
    if (d.events) {
      for (let i = 0; i + 1 < d.events.length; i += 2) this.add(d.events[i], d.events[i + 1]);
    }
    if ('record' in d) this.recorded = d.record ? [] : null;
    if (d.dump) this.port.postMessage({dump: this.recorded || []});
  }

  load(buffer) {
    const JSSynth = globalThis.JSSynth;
    JSSynth.Synthesizer.waitForWasmInitialized().then(() => {
      const s = new JSSynth.Synthesizer();
      // As the desktop's: dry (a pause falls silent at once), no chorus.
      s.init(sampleRate, {initialGain: 1.0, chorusActive: false, reverbActive: false,
                          polyphony: 128});
      return s.loadSFont(buffer).then(() => {
        this.synth = s;
        this.port.postMessage({ready: true});
      });
    }).catch((e) => this.port.postMessage({failed: String((e && e.message) || e)}));
  }

  add(f, m) {
    const q = this.queue;
    if (m === -1 || m === -3) {
      // What was sent for this frame and after it is not to be heard.
      let keep = q.length;
      while (keep > this.head && q[keep - 1].f >= f) --keep;
      q.length = keep;
    }
    let at = q.length;
    while (at > this.head && q[at - 1].f > f) --at;
    q.splice(at, 0, {f, m});
  }

  apply(e, frame) {
    if (this.recorded) this.recorded.push([e.f, frame, e.m]);
    const s = this.synth;
    if (!s) return;  // no soundfont: the tune's clock goes on in silence
    const m = e.m;
    if (m === -1) return s.midiAllSoundsOff();
    if (m === -2 || m === -3) return s.midiAllNotesOff();
    const status = m & 0xff, ch = status & 0x0f, d1 = (m >> 8) & 0xff, d2 = (m >> 16) & 0xff;
    switch (status & 0xf0) {
      case 0x80: return s.midiNoteOff(ch, d1);
      case 0x90: return d2 ? s.midiNoteOn(ch, d1, d2) : s.midiNoteOff(ch, d1);
      case 0xa0: return s.midiKeyPressure(ch, d1, d2);
      case 0xb0: return s.midiControl(ch, d1, d2);
      case 0xc0: return s.midiProgramChange(ch, d1);
      case 0xd0: return s.midiChannelPressure(ch, d1);
      case 0xe0: return s.midiPitchBend(ch, d1 | (d2 << 7));
    }
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0], right = out[1] || out[0];
    const n = left.length, start = currentFrame, q = this.queue;
    let done = 0;
    while (done < n) {
      while (this.head < q.length && q[this.head].f <= start + done) this.apply(q[this.head++], start + done);
      let until = n;
      if (this.head < q.length) until = Math.min(n, Math.max(done + 1, q[this.head].f - start));
      if (this.synth) this.synth.render([left.subarray(done, until), right.subarray(done, until)]);
      done = until;
    }
    if (this.head > 256) {
      q.splice(0, this.head);
      this.head = 0;
    }
    return true;
  }
}

registerProcessor('morofin-sound', MorofinSound);
