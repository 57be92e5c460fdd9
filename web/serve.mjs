// The page's local server (tools/web.sh): the built site as static files. The page calls the
// player service itself, which answers CORS for the page's origin (tools/web.sh starts it so).
// Usage: node web/serve.mjs --site DIR [--port 8080] [--bind 0.0.0.0]

import { createReadStream, statSync } from 'node:fs';
import zlib from 'node:zlib';
import http from 'node:http';
import path from 'node:path';
import { parseArgs } from 'node:util';

const { values } = parseArgs({
  options: {
    site: { type: 'string' },
    port: { type: 'string', default: '8080' },
    bind: { type: 'string', default: '0.0.0.0' },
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
  // Gzip as a web server would send it, for all but what is compressed already (sounds, fonts
  // stay as they are: the Ogg files are, and the fonts are fetched once).
  const gzip = /gzip/.test(req.headers['accept-encoding'] || '') && !/^(audio|video|image\/png|font)/.test(type);
  const headers = { 'content-type': type, 'cache-control': 'no-cache', vary: 'accept-encoding' };
  if (gzip) headers['content-encoding'] = 'gzip';
  else headers['content-length'] = stat.size;
  res.writeHead(200, headers);
  if (req.method === 'HEAD') res.end();
  else if (gzip) createReadStream(file).pipe(zlib.createGzip({ level: 6 })).pipe(res);
  else createReadStream(file).pipe(res);
}

const server = http.createServer((req, res) => {
  if (req.method === 'GET' || req.method === 'HEAD') serveFile(req, res);
  else res.writeHead(405).end();
});
server.listen(Number(values.port), values.bind, () => {
  console.log(`serve.mjs: the page is at http://127.0.0.1:${server.address().port}/`);
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => server.close(() => process.exit(0)));
