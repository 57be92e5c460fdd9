// The protected preferences' algorithms, as libcrypto runs them on the desktop, from the
// published @noble modules (copied beside the page by the build), synchronous so that the
// game's C++ calls them like the desktop's. `run` gives null only where a decoding step
// refuses its input.

import { cbc } from '../vendor/ciphers/aes.js';
import { hmac } from '../vendor/hashes/hmac.js';
import { md5, sha1 } from '../vendor/hashes/legacy.js';
import { pbkdf2 } from '../vendor/hashes/pbkdf2.js';
import { sha256 } from '../vendor/hashes/sha2.js';

// The canonical form only, as the desktop's decoder checks it: no whitespace, '=' only at the
// end and only as much as the length needs.
const BASE64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;
const ascii = new TextDecoder('latin1');

export const gameCrypto = {
  run(op, a, b, c, n1, n2) {
    switch (op) {
      case 'pbkdf2-sha1':
        return pbkdf2(sha1, a, b, { c: n1, dkLen: n2 });
      case 'aes-256-cbc-encrypt':
        return cbc(a, b).encrypt(c);
      case 'aes-256-cbc-decrypt':
        try {
          return cbc(a, b).decrypt(c);
        } catch {
          return null; // bad padding, or not whole blocks
        }
      case 'md5':
        return md5(a);
      case 'base64-encode':
        return new TextEncoder().encode(a.toBase64());
      case 'base64-decode': {
        const text = ascii.decode(a);
        return BASE64.test(text) ? Uint8Array.fromBase64(text) : null;
      }
      default:
        throw new Error(`no crypto operation ${op}`);
    }
  },
  hmacSha256Hex(key, text) {
    return Array.from(hmac(sha256, key, text), (b) => b.toString(16).padStart(2, '0')).join('');
  },
};
