// The game's stored state in localStorage: the preferences (one item per store, every entry
// in it, so a save replaces the store at once) and the device's identifier. An item that does
// not read back as a store is kept aside under "<key>.corrupt-<time>", never overwritten.

const PREFIX = 'reefdash:';

export class GamePrefs {
  constructor() {
    this.loaded = [];
    this.staged = {};
  }

  // Kinds: 0 text, 1 integer, 2 float. Floats that JSON cannot hold travel as text.
  load(name) {
    const key = PREFIX + name;
    this.loaded = [];
    this.staged = {};
    const item = localStorage.getItem(key);
    if (item === null) return 0;
    try {
      const store = JSON.parse(item);
      if (!store || store.version !== 1 || typeof store.entries !== 'object') throw new Error('not a store');
      for (const [entry, [kind, value]] of Object.entries(store.entries)) {
        if (kind === 0 && typeof value === 'string') this.loaded.push({ name: entry, kind, value });
        else if (kind === 1 && Number.isInteger(value)) this.loaded.push({ name: entry, kind, value });
        else if (kind === 2) this.loaded.push({ name: entry, kind, value: Number(value) });
      }
      return this.loaded.length;
    } catch {
      localStorage.setItem(`${key}.corrupt-${Math.floor(Date.now() / 1000)}`, item);
      localStorage.removeItem(key);
      return -1;
    }
  }

  entry(index) {
    return this.loaded[index];
  }

  stage(name, kind, value) {
    this.staged[name] = [kind, kind === 2 && !Number.isFinite(value) ? String(value) : value];
  }

  commit(name) {
    const store = JSON.stringify({ version: 1, entries: this.staged });
    this.staged = {};
    try {
      localStorage.setItem(PREFIX + name, store);
      return true;
    } catch (e) {
      console.warn(`Reefdash: the preferences could not be stored (${e.name})`);
      return false;
    }
  }
}

export const device = {
  load(name) {
    return localStorage.getItem(`${PREFIX}device:${name}`);
  },
  store(name, value) {
    try {
      localStorage.setItem(`${PREFIX}device:${name}`, value);
    } catch (e) {
      console.warn(`Reefdash: the device identifier could not be stored (${e.name})`);
    }
  },
  randomHex(bytes) {
    const random = crypto.getRandomValues(new Uint8Array(bytes));
    return Array.from(random, (b) => b.toString(16).padStart(2, '0')).join('');
  },
};
