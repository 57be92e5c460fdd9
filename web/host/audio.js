// Sound through Web Audio for engine/audio/web/WebAudioDevice: clips decoded once from the
// files the game sends, each voice a source through its own gain. The browser lets a page
// sound only after a touch or a key, so the context is made and resumed at the first one;
// voices started before it begin then, from where their clocks have got to.

export class GameAudio {
  constructor() {
    this.context = null;
    this.clips = new Map(); // name -> { bytes, buffer, peak }
    this.voices = new Map(); // voice -> { name, loop, offset, startedAt, source, gain, level }
    const unlock = () => {
      if (!this.context) {
        this.context = new AudioContext({ latencyHint: 'interactive' });
        for (const clip of this.clips.values()) this.decode(clip);
      }
      if (this.context.state === 'suspended') this.context.resume();
    };
    for (const type of ['pointerdown', 'keydown', 'touchend']) addEventListener(type, unlock, { capture: true });
    // A hidden page runs no frames, so its sound stops with it and comes back with them.
    document.addEventListener('visibilitychange', () => {
      if (!this.context) return;
      if (document.visibilityState === 'hidden') this.context.suspend();
      else this.context.resume();
    });
  }

  decode(clip) {
    if (clip.decoding) return;
    clip.decoding = this.context.decodeAudioData(clip.bytes.buffer.slice(0)).then((buffer) => {
      clip.buffer = buffer;
      let peak = 0;
      for (let c = 0; c < buffer.numberOfChannels; c++) {
        const samples = buffer.getChannelData(c);
        for (let i = 0; i < samples.length; i++) peak = Math.max(peak, Math.abs(samples[i]));
      }
      clip.peak = peak;
      for (const [voice, v] of this.voices) if (v.name === clip.name && !v.source) this.start(voice, v);
    }, () => console.warn(`Reefdash: the browser cannot decode the sound ${clip.name}`));
  }

  addClip(name, bytes) {
    const clip = { name, bytes, buffer: null, peak: 1, decoding: null };
    this.clips.set(name, clip);
    if (this.context) this.decode(clip);
  }

  peak(name) {
    const clip = this.clips.get(name);
    return clip ? clip.peak : 1;
  }

  play(voice, name, loop, offset) {
    this.stop(voice);
    const v = { name, loop, offset, startedAt: performance.now() / 1000, source: null, gain: null, level: 1 };
    this.voices.set(voice, v);
    this.start(voice, v);
  }

  // Starts the voice's source where its clock has got to, once the sound is decoded.
  start(voice, v) {
    const clip = this.clips.get(v.name);
    if (!this.context || !clip || !clip.buffer) return;
    const buffer = clip.buffer;
    let at = v.offset + performance.now() / 1000 - v.startedAt;
    if (v.loop) at %= buffer.duration;
    else if (at >= buffer.duration) return this.voices.delete(voice);
    v.gain = this.context.createGain();
    v.gain.gain.value = v.level;
    v.gain.connect(this.context.destination);
    v.source = this.context.createBufferSource();
    v.source.buffer = buffer;
    v.source.loop = v.loop;
    v.source.connect(v.gain);
    v.source.onended = () => {
      if (this.voices.get(voice) === v && !v.loop) this.voices.delete(voice);
    };
    v.source.start(0, at);
  }

  stop(voice) {
    const v = this.voices.get(voice);
    if (!v) return;
    this.voices.delete(voice);
    if (v.source) {
      v.source.onended = null;
      v.source.stop();
      v.gain.disconnect();
    }
  }

  gain(voice, level) {
    const v = this.voices.get(voice);
    if (!v) return;
    v.level = level;
    if (v.gain) v.gain.gain.value = level;
  }
}
