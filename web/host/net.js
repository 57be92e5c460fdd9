// HTTP for the game: each request a fetch() with a FormData body (the browser writes the
// multipart form) or bytes of a given content type, aborted at the total time-out; finished ones wait for the next poll
// (engine/net/web/HttpClient.cpp). The answer keeps at most `maxBytes`, as on the desktop.

export class GameNet {
  constructor() {
    this.forms = new Map();
    this.done = [];
    this.controllers = new Map();
    this.next = 1;
  }

  // 0 refused; 1 https; 2 http to this machine; 3 http elsewhere.
  urlKind(text) {
    let url;
    try {
      url = new URL(text);
    } catch {
      return 0;
    }
    const scheme = url.protocol;
    if ((scheme !== 'http:' && scheme !== 'https:') || !url.hostname || url.username || url.password) return 0;
    // "https:/host" and "http:///host" parse as "https://host": a typo, not an address.
    const slashes = text.slice(scheme.length);
    if (!slashes.startsWith('//') || slashes.startsWith('///')) return 0;
    if (scheme === 'https:') return 1;
    const host = url.hostname;
    const loopback = host === 'localhost' || host === '[::1]' || /^127\.\d+\.\d+\.\d+$/.test(host);
    return loopback ? 2 : 3;
  }

  begin() {
    const id = this.next++;
    this.forms.set(id, new FormData());
    return id;
  }

  part(id, name, bytes, type) {
    const form = this.forms.get(id);
    if (type) form.append(name, new Blob([bytes], { type }));
    else form.append(name, new TextDecoder().decode(bytes));
  }

  send(id, url, totalMillis, maxBytes) {
    const form = this.forms.get(id);
    this.forms.delete(id);
    this.fetch(id, url, form, {}, totalMillis, maxBytes);
  }

  // Returns the request's id, as begin() does.
  post(url, bytes, type, totalMillis, maxBytes) {
    const id = this.next++;
    this.fetch(id, url, bytes, { 'content-type': type }, totalMillis, maxBytes);
    return id;
  }

  fetch(id, url, body, headers, totalMillis, maxBytes) {
    const controller = new AbortController();
    this.controllers.set(id, controller);
    const timer = setTimeout(() => controller.abort(), totalMillis);
    const finish = (status, answer, error) => {
      clearTimeout(timer);
      if (!this.controllers.delete(id)) return; // cancelled at shutdown
      this.done.push({ id, status, body: answer, error });
    };
    fetch(url, { method: 'POST', body, headers, signal: controller.signal })
      .then(async (response) => {
        const answer = new Uint8Array(await response.arrayBuffer());
        if (answer.length > maxBytes) return finish(response.status, new Uint8Array(0), 'answer too large');
        finish(response.status, answer, response.status >= 400 ? `HTTP ${response.status}` : '');
      })
      .catch((e) => {
        const why = e.name === 'AbortError' ? 'timed out' : `could not reach the service (${e.message})`;
        finish(0, new Uint8Array(0), why);
      });
  }

  nextDone() {
    return this.done.shift();
  }

  cancelAll() {
    for (const controller of this.controllers.values()) controller.abort();
    this.controllers.clear();
    this.done = [];
  }
}
