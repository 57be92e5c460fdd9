// Pointer and key events, queued until the next frame polls them (WebBackend::PollInput).
// Kinds: 1 down, 2 move, 3 up, 4 the back key. The mouse is pointer 0, as on the desktop;
// touches and pens count from 1 in the order they land.

export class GameInput {
  constructor(canvas) {
    this.queue = [];
    this.ids = new Map(); // the browser's pointerId -> the game's
    this.nextId = 1;
    const element = canvas.element;
    const push = (kind, e, id) => {
      const [x, y] = canvas.toPixels(e.clientX, e.clientY);
      this.queue.push({ kind, id, x, y });
    };
    element.addEventListener('pointerdown', (e) => {
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      const id = e.pointerType === 'mouse' ? 0 : this.nextId++;
      this.ids.set(e.pointerId, id);
      element.setPointerCapture(e.pointerId);
      element.focus();
      push(1, e, id);
      e.preventDefault();
    });
    element.addEventListener('pointermove', (e) => {
      const id = this.ids.get(e.pointerId);
      if (id !== undefined) push(2, e, id);
    });
    const up = (e) => {
      const id = this.ids.get(e.pointerId);
      if (id === undefined) return;
      this.ids.delete(e.pointerId);
      push(3, e, id);
    };
    element.addEventListener('pointerup', up);
    element.addEventListener('pointercancel', up);
    element.addEventListener('contextmenu', (e) => e.preventDefault());
    addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && !e.repeat) this.back();
    });
    // The browser's back is the game's: one history entry of our own takes it, and is put
    // back each time, so the page is left only by closing it (or leaving by address).
    history.pushState({ reefdash: true }, '');
    addEventListener('popstate', () => {
      this.back();
      history.pushState({ reefdash: true }, '');
    });
  }

  back() {
    this.queue.push({ kind: 4, id: 0, x: 0, y: 0 });
  }

  next() {
    return this.queue.shift();
  }
}
