// Memory of the page over ten autoplayed races in headless Chromium (software WebGL), one line per
// race: wall time, the race's own line, WebAssembly memory. A measurement, not a pass/fail test.
//   node web/bench-page.cjs BUILD_WEB_DIR [RACES]
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const root = path.resolve(process.argv[2] || 'build-web');
const races = Number(process.argv[3] || 10);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const rel = path.normalize(decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname));
  const file = path.join(root, rel === '/' ? 'index.html' : rel);
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404); res.end(); return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
server.listen(0, '127.0.0.1', async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ridgerun-bench-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, userDataDir: profile,
    args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 360 });
    let done = 0;
    const t0 = Date.now();
    page.on('console', async (m) => {
      const text = m.text();
      if (!/^race \d+ /.test(text)) return;
      ++done;
      const mb = await page.evaluate(() => HEAPU8.length / 1048576).catch(() => -1);
      console.log(`${((Date.now() - t0) / 1000).toFixed(0).padStart(4)} s  ${text}  | WebAssembly memory ${mb} MB`);
    });
    const args = ['--autoplay', '--races', String(races), '--remote', 'FakeMulti=0'].map((a) => 'arg=' + encodeURIComponent(a)).join('&');
    await page.goto(`http://127.0.0.1:${server.address().port}/?${args}`);
    while (done < races && Date.now() - t0 < races * 90000) await new Promise((r) => setTimeout(r, 1000));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});
