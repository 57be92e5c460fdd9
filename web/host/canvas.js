// The game's picture on the page's 2D canvas. The C++ side (engine/backend/web/WebRenderer)
// sends, per item, the map from the item's local units (y up) to device pixels (y down) and
// its rectangle; pictures are decoded by the browser (an SVG is drawn from its vectors at
// whatever size it is shown), tinted here into cached copies.

const LINE_FONT_SIZE = 100; // the size line heights are measured at, then scaled

export class GameCanvas {
  constructor(element, fonts) {
    this.element = element;
    this.ctx = element.getContext('2d', { alpha: false });
    this.fonts = fonts; // { regular, bold }: the families the page loaded
    this.pictures = new Map(); // handle -> { image, ready, width, height }
    this.tinted = new Map(); // "handle|rgb|side" -> canvas, oldest first
    this.layouts = new Map(); // "bold|size|wrap|text" -> { lines, widths }
    this.lineMetrics = new Map(); // bold -> { ascent, height } at LINE_FONT_SIZE
    this.dot = null;
    // The texts of the frame being drawn and of the last one: what the page shows, for tests
    // and tools that read the screen without reading pixels.
    this.texts = [];
    this.shownTexts = [];
    this.pixelWidth = 1;
    this.pixelHeight = 1;
    this.resize();
    new ResizeObserver(() => this.resize()).observe(element);
    matchMedia(`(resolution: ${devicePixelRatio}dppx)`).addEventListener('change', () => this.resize());
  }

  // The element's size in device pixels, so the picture is as sharp as the screen.
  resize() {
    const r = this.element.getBoundingClientRect();
    this.pixelWidth = Math.max(1, Math.round(r.width * devicePixelRatio));
    this.pixelHeight = Math.max(1, Math.round(r.height * devicePixelRatio));
  }

  size() {
    return [this.pixelWidth, this.pixelHeight];
  }

  // Device pixels of a point given in CSS pixels from the element's corner.
  toPixels(clientX, clientY) {
    const r = this.element.getBoundingClientRect();
    return [(clientX - r.left) * devicePixelRatio, (clientY - r.top) * devicePixelRatio];
  }

  beginFrame(r, g, b, x, y, w, h) {
    const e = this.element;
    if (e.width !== this.pixelWidth || e.height !== this.pixelHeight) {
      e.width = this.pixelWidth;
      e.height = this.pixelHeight;
    }
    this.shownTexts = this.texts;
    this.texts = [];
    const ctx = this.ctx;
    ctx.reset(); // the previous frame's clip and state
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, e.width, e.height);
    ctx.fillStyle = rgb(r, g, b);
    ctx.fillRect(x, y, w, h);
    // The play field runs on past the canvas's edges; the bars beside it stay black.
    ctx.beginPath();
    ctx.rect(x, y, w, h);
    ctx.clip();
  }

  createPicture(handle, bytes, svg) {
    const blob = new Blob([bytes], { type: svg ? 'image/svg+xml' : 'image/png' });
    const url = URL.createObjectURL(blob);
    const image = new Image();
    const picture = { image, ready: false, url };
    image.onload = () => {
      picture.ready = true;
      URL.revokeObjectURL(url);
    };
    image.onerror = () => URL.revokeObjectURL(url);
    image.decoding = 'async';
    image.src = url;
    this.pictures.set(handle, picture);
  }

  freePicture(handle) {
    this.pictures.delete(handle);
    for (const key of this.tinted.keys()) {
      if (key.startsWith(`${handle}|`)) this.tinted.delete(key);
    }
  }

  // What to draw for picture `handle` in colour r, g, b about `pixelSize` pixels across: the
  // picture itself in white, else a copy multiplied by the colour (alpha stays the picture's).
  source(handle, r, g, b, pixelSize) {
    const picture = handle ? this.pictures.get(handle) : null;
    if (handle && !(picture && picture.ready)) return null;
    const image = picture ? picture.image : this.softDot();
    if (r >= 0.999 && g >= 0.999 && b >= 0.999) return image;
    // A tint in steps of 1/64 and a size in steps of 1/8 of an octave: a fade makes a few
    // copies, not one a frame.
    const q = (c) => Math.round(c * 64);
    const side = stepUp(Math.min(Math.max(pixelSize, 1), 2048));
    const key = `${handle}|${q(r)},${q(g)},${q(b)}|${side}`;
    let copy = this.tinted.get(key);
    if (copy) {
      this.tinted.delete(key); // kept as the newest
      this.tinted.set(key, copy);
      return copy;
    }
    const w0 = image.naturalWidth || image.width, h0 = image.naturalHeight || image.height;
    const longer = Math.max(w0, h0, 1);
    copy = document.createElement('canvas');
    copy.width = Math.max(1, Math.round(side * w0 / longer));
    copy.height = Math.max(1, Math.round(side * h0 / longer));
    const c = copy.getContext('2d');
    c.drawImage(image, 0, 0, copy.width, copy.height);
    c.globalCompositeOperation = 'multiply';
    c.fillStyle = rgb(q(r) / 64, q(g) / 64, q(b) / 64);
    c.fillRect(0, 0, copy.width, copy.height);
    c.globalCompositeOperation = 'destination-in';
    c.drawImage(image, 0, 0, copy.width, copy.height);
    this.tinted.set(key, copy);
    if (this.tinted.size > 256) this.tinted.delete(this.tinted.keys().next().value);
    return copy;
  }

  // A white disc fading out to its rim, for particles without a picture.
  softDot() {
    if (this.dot) return this.dot;
    const side = 64;
    const dot = document.createElement('canvas');
    dot.width = dot.height = side;
    const c = dot.getContext('2d');
    const g = c.createRadialGradient(side / 2, side / 2, 0, side / 2, side / 2, side / 2);
    for (let i = 0; i <= 8; i++) {
      const t = i / 8, fade = 1 - t;
      g.addColorStop(t, `rgba(255,255,255,${fade * fade * (3 - 2 * fade)})`);
    }
    c.fillStyle = g;
    c.fillRect(0, 0, side, side);
    this.dot = dot;
    return dot;
  }

  drawImage(handle, m, rect, color, clip, pixelSize) {
    const ctx = this.ctx;
    const source = handle ? this.source(handle, color[0], color[1], color[2], pixelSize) : null;
    if (handle && !source) return;
    ctx.save();
    if (clip) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      const path = new Path2D();
      for (let i = 0; i + 5 < clip.length; i += 6) {
        path.moveTo(clip[i], clip[i + 1]);
        path.lineTo(clip[i + 2], clip[i + 3]);
        path.lineTo(clip[i + 4], clip[i + 5]);
        path.closePath();
      }
      ctx.clip(path, 'nonzero');
    }
    ctx.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    ctx.globalAlpha = Math.min(1, color[3]);
    if (!source) {
      ctx.fillStyle = rgb(color[0], color[1], color[2]);
      ctx.fillRect(rect[0], rect[1], rect[2], rect[3]);
    } else {
      // Local units run up; the picture's rows run down from its top edge.
      ctx.translate(rect[0], rect[1] + rect[3]);
      ctx.scale(1, -1);
      ctx.drawImage(source, 0, 0, rect[2], rect[3]);
    }
    ctx.restore();
  }

  font(size, bold) {
    return `${bold ? 'bold ' : ''}${size}px ${bold ? this.fonts.bold : this.fonts.regular}`;
  }

  // The font's ascent and line height for `size`, as the desktop's line skip.
  lines(size, bold) {
    let metrics = this.lineMetrics.get(bold);
    if (!metrics) {
      this.ctx.font = this.font(LINE_FONT_SIZE, bold);
      const t = this.ctx.measureText('Hg한');
      metrics = { ascent: t.fontBoundingBoxAscent, height: t.fontBoundingBoxAscent + t.fontBoundingBoxDescent };
      if (document.fonts.status === 'loaded') this.lineMetrics.set(bold, metrics);
    }
    const scale = size / LINE_FONT_SIZE;
    return { ascent: metrics.ascent * scale, height: metrics.height * scale };
  }

  // Lines of `text` at `size`: broken at '\n', and between words (else between characters)
  // where a line would pass `wrap` (0: no wrapping).
  layout(text, size, bold, wrap) {
    const key = `${bold ? 1 : 0}|${size}|${wrap}|${text}`;
    let laid = this.layouts.get(key);
    if (laid) return laid;
    const ctx = this.ctx;
    ctx.font = this.font(size, bold);
    const width = (s) => ctx.measureText(s).width;
    const lines = [];
    for (const paragraph of text.split('\n')) {
      if (!(wrap > 0) || width(paragraph) <= wrap) {
        lines.push(paragraph);
        continue;
      }
      let line = '';
      for (const word of paragraph.split(/(?<= )/)) {
        if (width(line + word) <= wrap || line === '') {
          line += word;
        } else {
          lines.push(line.trimEnd());
          line = word;
        }
        while (width(line.trimEnd()) > wrap && line.length > 1) {
          let cut = line.length - 1;
          while (cut > 1 && width(line.slice(0, cut)) > wrap) cut--;
          lines.push(line.slice(0, cut));
          line = line.slice(cut);
        }
      }
      lines.push(line.trimEnd());
    }
    laid = { lines, widths: lines.map((l) => width(l)) };
    this.layouts.set(key, laid);
    if (this.layouts.size > 512) this.layouts.delete(this.layouts.keys().next().value);
    return laid;
  }

  measureText(text, size, bold, wrap) {
    const laid = this.layout(text, size, bold, wrap);
    const widest = Math.max(0, ...laid.widths);
    return [wrap > 0 ? Math.min(widest, wrap) : widest, laid.lines.length * this.lines(size, bold).height];
  }

  drawText(text, m, rect, color, size, bold, alignment, wrap, outline, outlineColor) {
    this.texts.push(text);
    const ctx = this.ctx;
    const laid = this.layout(text, size, bold, wrap ? rect[2] : 0);
    const { ascent, height } = this.lines(size, bold);
    const column = alignment % 3, row = Math.floor(alignment / 3);
    const blockHeight = laid.lines.length * height;
    const top = (rect[3] - blockHeight) * row * 0.5;
    ctx.save();
    ctx.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    ctx.translate(rect[0], rect[1] + rect[3]);
    ctx.scale(1, -1);
    ctx.font = this.font(size, bold);
    ctx.textBaseline = 'alphabetic';
    ctx.lineJoin = 'round';
    laid.lines.forEach((line, i) => {
      const x = (rect[2] - laid.widths[i]) * column * 0.5;
      const y = top + i * height + ascent;
      if (outline > 0) {
        ctx.globalAlpha = Math.min(1, outlineColor[3]);
        ctx.strokeStyle = rgb(outlineColor[0], outlineColor[1], outlineColor[2]);
        ctx.lineWidth = 2 * outline;
        ctx.strokeText(line, x, y);
      }
      ctx.globalAlpha = Math.min(1, color[3]);
      ctx.fillStyle = rgb(color[0], color[1], color[2]);
      ctx.fillText(line, x, y);
    });
    ctx.restore();
  }

  // Eight numbers a particle: x, y (local units), size, rotation (degrees), r, g, b, a.
  drawParticles(handle, m, particles, pixelSize) {
    const ctx = this.ctx;
    ctx.save();
    for (let i = 0; i + 7 < particles.length; i += 8) {
      const source = this.source(handle, particles[i + 4], particles[i + 5], particles[i + 6], pixelSize);
      if (!source) break;
      const size = particles[i + 2];
      ctx.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
      ctx.translate(particles[i], particles[i + 1]);
      ctx.rotate(particles[i + 3] * Math.PI / 180);
      ctx.scale(size, -size);
      ctx.globalAlpha = Math.min(1, particles[i + 7]);
      ctx.drawImage(source, -0.5, -0.5, 1, 1);
    }
    ctx.restore();
  }
}

function rgb(r, g, b) {
  const c = (v) => Math.round(Math.min(1, Math.max(0, v)) * 255);
  return `rgb(${c(r)},${c(g)},${c(b)})`;
}

// `size` rounded up to one of eight steps an octave.
function stepUp(size) {
  let octave = 1;
  while (octave * 2 <= size) octave *= 2;
  const step = Math.max(1, octave / 8);
  return Math.ceil(size / step) * step;
}
