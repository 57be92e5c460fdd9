// The page's local server (tools/web.sh): the built site as static files, and the page's
// analytics address, POST /analytics (the game's batches, JSON arrays of events, appended one
// event a line to --analytics-log FILE, or counted on standard output without one). The page
// calls the player service itself, which answers CORS for the page's origin (tools/web.sh
// starts it so).
// Usage: node web/serve.mjs --site DIR [--port 8080] [--bind 0.0.0.0] [--analytics-log FILE]

import { appendFileSync, createReadStream, readFileSync, statSync } from 'node:fs';
import zlib from 'node:zlib';
import http from 'node:http';
import path from 'node:path';
import { parseArgs } from 'node:util';

const { values } = parseArgs({
  options: {
    site: { type: 'string' },
    port: { type: 'string', default: '8080' },
    bind: { type: 'string', default: '0.0.0.0' },
    'analytics-log': { type: 'string' },
  },
});
if (!values.site) {
  console.error('serve.mjs: --site DIR is required');
  process.exit(2);
}
const site = path.resolve(values.site);
const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.ttf': 'font/ttf', '.woff2': 'font/woff2',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.wav': 'audio/wav',
  '.ogg': 'audio/ogg', '.webm': 'video/webm',
};

// Each file gzipped once (again when it changes), as a host keeps compressed copies beside the
// files rather than compressing at every request.
const gzipped = new Map();
function gzippedFile(file, etag) {
  let kept = gzipped.get(file);
  if (!kept || kept.etag !== etag) {
    kept = { etag, bytes: zlib.gzipSync(readFileSync(file), { level: 9 }) };
    gzipped.set(file, kept);
  }
  return kept.bytes;
}

function serveFile(req, res) {
  let relative;
  try {
    relative = decodeURIComponent(new URL(req.url, 'http://page').pathname);
  } catch {
    res.writeHead(400).end();
    return;
  }
  if (relative.endsWith('/')) relative += 'index.html';
  // Only files inside the site: a path that climbs out of it is not found.
  const file = path.join(site, path.normalize(relative));
  if (!file.startsWith(site + path.sep) || relative.includes('\0')) {
    res.writeHead(404).end();
    return;
  }
  let stat;
  try {
    stat = statSync(file);
  } catch {
    stat = null;
  }
  if (!stat || !stat.isFile()) {
    res.writeHead(404, { 'content-type': 'text/plain' }).end('not found\n');
    return;
  }
  const type = TYPES[path.extname(file)] || 'application/octet-stream';
  // Gzip as a web server would send it, for all but what is compressed already (Ogg, WebM, PNG,
  // WOFF2). The TrueType fonts shrink to 38%, the pack (pictures and tables beside Ogg) to 76%.
  const gzip = /gzip/.test(req.headers['accept-encoding'] || '') &&
    !/^(audio|video|image\/png|font\/woff2)/.test(type);
  // Kept by the browser and asked again at each visit (no-cache): the names carry no version, so
  // a build's reefdash.js must never meet another's wasm. An unchanged file then costs an answer
  // without a body (304), as a web server's validators give.
  const etag = `W/"${stat.size}-${Math.floor(stat.mtimeMs)}"`;
  const headers = { 'content-type': type, 'cache-control': 'no-cache', vary: 'accept-encoding', etag };
  if ((req.headers['if-none-match'] || '').split(/\s*,\s*/).includes(etag)) {
    res.writeHead(304, headers).end();
    return;
  }
  if (gzip) {
    const bytes = gzippedFile(file, etag);
    res.writeHead(200, { ...headers, 'content-encoding': 'gzip', 'content-length': bytes.length });
    res.end(req.method === 'HEAD' ? undefined : bytes);
    return;
  }
  res.writeHead(200, { ...headers, 'content-length': stat.size });
  if (req.method === 'HEAD') res.end();
  else createReadStream(file).pipe(res);
}

// A batch is at most 512 KiB (services/AnalyticsUploader.h), or one longer event alone.
const MAX_BATCH_BYTES = 1 << 20;
function takeEvents(req, res) {
  const chunks = [];
  let size = 0;
  req.on('data', (chunk) => {
    size += chunk.length;
    if (size <= MAX_BATCH_BYTES) chunks.push(chunk);
  });
  req.on('end', () => {
    if (size > MAX_BATCH_BYTES) {
      res.writeHead(413).end();
      return;
    }
    let events;
    try {
      events = JSON.parse(Buffer.concat(chunks).toString('utf8'));
    } catch {
      events = null;
    }
    if (!Array.isArray(events) || !events.every((e) => e && typeof e === 'object' && !Array.isArray(e))) {
      res.writeHead(400, { 'content-type': 'text/plain' }).end('a JSON array of events is expected\n');
      return;
    }
    try {
      if (values['analytics-log']) {
        appendFileSync(values['analytics-log'], events.map((e) => `${JSON.stringify(e)}\n`).join(''));
      } else {
        console.log(`serve.mjs: ${events.length} analytics events`);
      }
    } catch (e) {
      console.error(`serve.mjs: cannot keep the analytics events (${e.message})`);
      res.writeHead(500).end(); // the game sends them again later
      return;
    }
    res.writeHead(204).end();
  });
}

const server = http.createServer((req, res) => {
  if (req.method === 'GET' || req.method === 'HEAD') serveFile(req, res);
  else if (req.method === 'POST' && new URL(req.url, 'http://page').pathname === '/analytics') takeEvents(req, res);
  else res.writeHead(405).end();
});
server.listen(Number(values.port), values.bind, () => {
  console.log(`serve.mjs: the page is at http://127.0.0.1:${server.address().port}/`);
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => server.close(() => process.exit(0)));
