// A small static server for the built site on 127.0.0.1, as any web server would serve it.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.dat': 'application/octet-stream', '.mid': 'audio/midi', '.wav': 'audio/wav',
  '.png': 'image/png', '.txt': 'text/plain', '.css': 'text/css',
};

// Serves `root`; resolves to {url, close, served} where served counts the bytes of each path.
function serve(root, extra = {}) {
  const served = new Map();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname in extra) {
      // A page of the test's own, or a copy of a site file (a file name), or a refusal (null).
      const v = extra[url.pathname];
      if (v === null) {
        res.writeHead(404);
        res.end();
        return;
      }
      const own = v.startsWith('<');
      res.writeHead(200, {'content-type': own ? 'text/html; charset=utf-8' : types[path.extname(v)]});
      res.end(own ? v : fs.readFileSync(path.join(root, v)));
      return;
    }
    let file = path.join(root, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ''));
    if (url.pathname.endsWith('/')) file = path.join(file, 'index.html');
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404);
        res.end();
        return;
      }
      served.set(url.pathname, (served.get(url.pathname) || 0) + data.length);
      res.writeHead(200, {'content-type': types[path.extname(file)] || 'application/octet-stream',
                          'cache-control': 'no-store'});
      res.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({url: `http://127.0.0.1:${server.address().port}/`, served,
               close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); })});
    });
  });
}

module.exports = {serve};
