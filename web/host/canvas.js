// The game's picture on the page's 2D canvas. The C++ side (engine/backend/web/WebRenderer)
// sends, per item, the map from the item's local units (y up) to device pixels (y down) and
// its rectangle; pictures are decoded by the browser and drawn from bitmaps made here, each at
// the size it is shown and in its tint (see source).

const LINE_FONT_SIZE = 100; // the size line heights are measured at, then scaled
const TINT_STEPS = 65; // 0 to 64 sixty-fourths a channel
const WHITE = TINT_STEPS ** 3 - 1;
const MAX_SIDE = 2048;
const MIN_COPY_BUDGET = 16e6; // pixels, 64 MB

export class GameCanvas {
  constructor(element, fonts) {
    this.element = element;
    this.ctx = element.getContext('2d', { alpha: false });
    this.fonts = fonts; // { regular, bold }: the families the page loaded
    this.pictures = new Map(); // handle -> { image, ready, svg, width, height, copies: key -> canvas }
    this.copiedPixels = 0; // of all pictures' copies (see source)
    this.frame = 0;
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
    this.frame++;
    this.shownTexts = this.texts;
    this.texts = [];
    const ctx = this.ctx;
    ctx.reset(); // the previous frame's clip and state, and black all over (the canvas is opaque)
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
    const picture = { image, ready: false, svg, width: 1, height: 1, copies: new Map() };
    image.onload = () => {
      picture.ready = true;
      picture.width = image.naturalWidth || image.width || 1;
      picture.height = image.naturalHeight || image.height || 1;
      URL.revokeObjectURL(url);
    };
    image.onerror = () => URL.revokeObjectURL(url);
    image.decoding = 'async';
    image.src = url;
    this.pictures.set(handle, picture);
  }

  freePicture(handle) {
    const picture = this.pictures.get(handle);
    if (!picture) return;
    for (const copy of picture.copies.values()) this.copiedPixels -= copy.width * copy.height;
    this.pictures.delete(handle);
  }

  // What to draw for picture `handle` (0: the soft dot) in colour r, g, b about `pixelSize`
  // pixels across. A bitmap in white is itself; anything else is a copy: an SVG rasterised at
  // that size (the browser would otherwise lay out and paint the SVG document again on every
  // draw), multiplied by the colour (alpha stays the picture's). Sizes go in eight steps an
  // octave and tints in steps of 1/64, so a fade or a particle's colour over its life makes a
  // few dozen copies, not one a frame.
  source(handle, r, g, b, pixelSize) {
    const picture = handle ? this.pictures.get(handle) : this.softDot();
    if (!(picture && picture.ready)) return null;
    const tint = tintOf(r, g, b);
    if (tint === WHITE && !picture.svg) return picture.image;
    const side = stepUp(Math.min(Math.max(pixelSize, 1), MAX_SIDE) || 1);
    const longer = Math.max(picture.width, picture.height);
    return this.copyAt(picture, tint, Math.max(1, Math.round(side * picture.width / longer)),
                       Math.max(1, Math.round(side * picture.height / longer)));
  }

  // The picture in `tint` at width x height pixels, made from its white copy of that size.
  copyAt(picture, tint, width, height) {
    const key = (width * (MAX_SIDE + 1) + height) * TINT_STEPS ** 3 + tint;
    let copy = picture.copies.get(key);
    if (!copy) {
      const from = tint === WHITE ? picture.image : this.copyAt(picture, WHITE, width, height);
      copy = document.createElement('canvas');
      copy.width = width;
      copy.height = height;
      const c = copy.getContext('2d');
      c.drawImage(from, 0, 0, width, height);
      if (tint !== WHITE) {
        const step = (n) => n / (TINT_STEPS - 1);
        c.globalCompositeOperation = 'multiply';
        c.fillStyle = rgb(step(Math.floor(tint / TINT_STEPS ** 2)), step(Math.floor(tint / TINT_STEPS) % TINT_STEPS),
                          step(tint % TINT_STEPS));
        c.fillRect(0, 0, width, height);
        c.globalCompositeOperation = 'destination-in';
        c.drawImage(from, 0, 0, width, height);
      }
      picture.copies.set(key, copy);
      this.copiedPixels += width * height;
      if (this.copiedPixels > this.copyBudget()) this.evictCopies();
    }
    copy.used = this.frame;
    return copy;
  }

  // Room for the copies: a few screens' worth, so a frame's own copies always fit.
  copyBudget() {
    return Math.max(MIN_COPY_BUDGET, 4 * this.pixelWidth * this.pixelHeight);
  }

  // The copies not drawn for longest go, down to three quarters of the budget; none the frame
  // being drawn uses.
  evictCopies() {
    const all = [];
    for (const picture of [...this.pictures.values(), this.dot]) {
      if (!picture) continue;
      for (const [key, copy] of picture.copies) all.push({ picture, key, copy });
    }
    all.sort((x, y) => x.copy.used - y.copy.used);
    const goal = 0.75 * this.copyBudget();
    for (const { picture, key, copy } of all) {
      if (this.copiedPixels <= goal || copy.used === this.frame) break;
      picture.copies.delete(key);
      this.copiedPixels -= copy.width * copy.height;
    }
  }

  // A white disc fading out to its rim, for particles without a picture: a picture of its own.
  softDot() {
    if (this.dot) return this.dot;
    const side = 64;
    const image = document.createElement('canvas');
    image.width = image.height = side;
    const c = image.getContext('2d');
    const g = c.createRadialGradient(side / 2, side / 2, 0, side / 2, side / 2, side / 2);
    for (let i = 0; i <= 8; i++) {
      const t = i / 8, fade = 1 - t;
      g.addColorStop(t, `rgba(255,255,255,${fade * fade * (3 - 2 * fade)})`);
    }
    c.fillStyle = g;
    c.fillRect(0, 0, side, side);
    this.dot = { image, ready: true, svg: false, width: side, height: side, copies: new Map() };
    return this.dot;
  }

  drawImage(handle, m, rect, color, clip, pixelSize) {
    const ctx = this.ctx;
    // An upright picture is drawn one to one from a copy of its size, at whole pixels, the first
    // time it is shown and while its size holds from frame to frame; one that turns or changes
    // size is drawn scaled from a copy near its size.
    const width = Math.round(m[0] * rect[2]), height = Math.round(-m[3] * rect[3]);
    const picture = handle ? this.pictures.get(handle) : null;
    let oneToOne = false;
    if (picture && m[1] === 0 && m[2] === 0 && width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE) {
      const held = picture.shownWidth === width && picture.shownHeight === height;
      oneToOne = picture.shownFrame === undefined || (held && picture.shownFrame >= this.frame - 1);
      picture.shownWidth = width;
      picture.shownHeight = height;
      picture.shownFrame = this.frame;
    }
    const source = !handle ? null
      // Upright: a copy of exactly width x height pixels, which the canvas blends without
      // resampling.
      : oneToOne ? (picture.ready ? this.copyAt(picture, tintOf(color[0], color[1], color[2]), width, height) : null)
        : this.source(handle, color[0], color[1], color[2], pixelSize);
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
    ctx.globalAlpha = Math.min(1, color[3]);
    if (!source) {
      ctx.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
      ctx.fillStyle = rgb(color[0], color[1], color[2]);
      ctx.fillRect(rect[0], rect[1], rect[2], rect[3]);
    } else if (oneToOne) {
      // The top edge is the rectangle's upper one: local units run up.
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.drawImage(source, Math.round(m[0] * rect[0] + m[4]), Math.round(m[3] * (rect[1] + rect[3]) + m[5]));
    } else {
      // Local units run up; the picture's rows run down from its top edge.
      ctx.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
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
  // `pixelSize` is the largest particle's, which changes every frame as they grow and shrink:
  // copies a whole octave apart serve a system its whole life.
  drawParticles(handle, m, particles, pixelSize) {
    const ctx = this.ctx;
    const side = octaveUp(Math.min(pixelSize, MAX_SIDE));
    ctx.save();
    for (let i = 0; i + 7 < particles.length; i += 8) {
      const source = this.source(handle, particles[i + 4], particles[i + 5], particles[i + 6], side);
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

// A colour in steps of 1/64 a channel, as one number; WHITE for white.
function tintOf(r, g, b) {
  const step = (c) => Math.round(Math.min(1, Math.max(0, c)) * (TINT_STEPS - 1));
  return TINT_STEPS * (TINT_STEPS * step(r) + step(g)) + step(b);
}

function rgb(r, g, b) {
  const c = (v) => Math.round(Math.min(1, Math.max(0, v)) * 255);
  return `rgb(${c(r)},${c(g)},${c(b)})`;
}

// The power of two at or above `size`.
function octaveUp(size) {
  let octave = 1;
  while (octave < size) octave *= 2;
  return octave;
}

// `size` rounded up to one of eight steps an octave.
function stepUp(size) {
  let octave = 1;
  while (octave * 2 <= size) octave *= 2;
  const step = Math.max(1, octave / 8);
  return Math.ceil(size / step) * step;
}
