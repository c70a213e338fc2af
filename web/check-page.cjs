// Plays the browser build in headless Chromium (software WebGL 2) from a loopback server:
// load to the main scene, a touch starts a race, holding drives, a screenshot shows the race, and a
// reload (then a browser restart) finds the save kept in IndexedDB.
//
//   node web/check-page.cjs BUILD_WEB_DIR OUT_DIR
// Needs puppeteer-core on NODE_PATH and Chromium at $CHROMIUM (default /usr/bin/chromium).
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const root = path.resolve(process.argv[2] || 'build-web');
const outDir = path.resolve(process.argv[3] || path.join(root, 'check'));
fs.mkdirSync(outDir, { recursive: true });
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png' };

function fail(msg) {
  console.error('check-page: FAILED: ' + msg);
  process.exitCode = 1;
  throw new Error(msg);
}
function check(cond, msg) {
  if (!cond) fail(msg);
  console.log('check-page: ok: ' + msg);
}

// Static files from the build folder only; the request path never leaves it.
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const rel = path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, '');
    const file = path.join(root, rel === '/' ? 'index.html' : rel);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      console.log('check-page: the page asked for a missing ' + url.pathname);
      res.writeHead(404); res.end(); return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function launch(profile) {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--disable-quic', '--use-gl=angle', '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
  });
}

// A phone held sideways: 844x390 CSS pixels at a device pixel ratio of 3.
const phone = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };

// Where a point of the menus' 1920x1080 reference layout lands on the page (CSS pixels): the canvas
// shows the whole reference area, so it scales by the smaller ratio; y counts up from the anchor.
function layoutPoint(dx, dy, anchor) {
  const s = Math.min(phone.width / 1920, phone.height / 1080);
  const y0 = anchor === 'bottom' ? phone.height : phone.height / 2;
  return { x: phone.width / 2 + dx * s, y: y0 - dy * s };
}
const consentPlay = layoutPoint(-230, -280);   // the first launch's consent question: PLAY
const leaveNo = layoutPoint(200, -110);        // the leave-game question: NO
const menuPlay = layoutPoint(0, 160, 'bottom'); // the main menu's PLAY

async function openGame(browser, url, log) {
  const page = await browser.newPage();
  await page.emulate({ viewport: phone, userAgent: (await browser.userAgent()) + ' Mobile' });
  const lines = [];
  let ready = null;
  const t0 = Date.now();
  page.on('console', (m) => {
    const text = m.text();
    lines.push(text);
    if (log) fs.appendFileSync(log, text + '\n');
    if (ready === null && /Start-up took/.test(text)) ready = Date.now() - t0;
  });
  page.on('pageerror', (e) => { lines.push('PAGE ERROR ' + e.message); if (log) fs.appendFileSync(log, 'PAGE ERROR ' + e.message + '\n'); });
  await page.goto(url, { waitUntil: 'load' });
  for (let i = 0; i < 600 && ready === null; ++i) {
    if (lines.some((l) => /PAGE ERROR|Aborted|Cannot start/.test(l))) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  if (ready === null) fail('the main scene never came up:\n' + lines.slice(-20).join('\n'));
  return { page, lines, ready };
}

// Colour statistics of a screenshot, computed in the page (no image library needed here).
async function picture(page, file) {
  const b64 = await page.screenshot({ encoding: 'base64' });
  fs.writeFileSync(file, Buffer.from(b64, 'base64'));
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = 96; c.height = 48;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0, c.width, c.height);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let sum = 0, sum2 = 0;
    for (let i = 0; i < px.length; i += 4) {
      const l = 0.3 * px[i] + 0.59 * px[i + 1] + 0.11 * px[i + 2];
      sum += l; sum2 += l * l;
      colours.add((px[i] >> 4) << 8 | (px[i + 1] >> 4) << 4 | (px[i + 2] >> 4));
    }
    const n = px.length / 4;
    return { colours: colours.size, deviation: Math.sqrt(Math.max(0, sum2 / n - (sum / n) ** 2)) };
  }, b64);
}

function readSave(page) {
  return page.evaluate(() => {
    const p = '/save/product.sav';
    if (!Module.FS.analyzePath(p).exists) return null;
    const bytes = Module.FS.readFile(p);
    const text = new TextDecoder().decode(bytes);
    const start = text.indexOf('{');
    try { return JSON.parse(text.slice(start, text.lastIndexOf('}') + 1)); } catch (e) { return null; }
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

(async () => {
  const server = await serve();
  const url = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ridgerun-chromium-'));
  const log = path.join(outDir, 'console.log');
  fs.writeFileSync(log, '');
  let browser = await launch(profile);
  try {
    let { page, lines, ready } = await openGame(browser, url, log);
    console.log(`check-page: page load to main scene ${ready} ms`);
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight, dpr: devicePixelRatio };
    });
    console.log(`check-page: canvas ${canvas.w}x${canvas.h} for ${canvas.cssW}x${canvas.cssH} CSS pixels at ratio ${canvas.dpr}`);
    check(canvas.cssW === phone.width && canvas.cssH === phone.height, 'the canvas fills the page');
    check(canvas.w <= canvas.cssW * 2 && canvas.w * canvas.h <= 1.5e6 && canvas.w >= canvas.cssW,
      'the render size is capped (ratio at most 2, at most 1.5 million pixels)');
    await sleep(1500);
    const main = await picture(page, path.join(outDir, 'main.png'));
    check(main.colours > 20 && main.deviation > 8, `the main scene is drawn (${main.colours} colours)`);

    // The browser's back reaches the game's back (at the main scene: the leave-game question), and
    // Escape, like a phone's back key, answers it the same way.
    const audioState = () => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none');
    const before = await audioState();  // no gesture yet: the browser keeps the sound suspended
    // (Whatever the menus answer, even a C++ throw, the page must go on: the race below runs after it.)
    let seen = lines.length;
    await page.evaluate(() => history.back());
    await sleep(800);
    await picture(page, path.join(outDir, 'back.png'));
    const afterBack = lines.slice(seen);
    check(afterBack.length > 0, 'the browser back reached the game: ' + JSON.stringify(afterBack.slice(0, 2)));
    seen = lines.length;
    await page.keyboard.press('Escape');
    await sleep(800);
    await picture(page, path.join(outDir, 'escape.png'));
    const afterEscape = lines.slice(seen);
    check(afterEscape.length > 0, 'Escape reached the game: ' + JSON.stringify(afterEscape.slice(0, 2)));

    // A person's first launch: the back above closed the daily gift and Escape then asked about
    // leaving; answer the consent question, keep playing (NO), press PLAY; holding the touch drives.
    // Sound may start only with the first tap.
    const cx = phone.width / 2, cy = phone.height / 2;
    const gameStarts = () => lines.filter((l) => /Race started/.test(l)).length;
    await page.touchscreen.tap(consentPlay.x, consentPlay.y);
    await sleep(700);
    await page.touchscreen.tap(leaveNo.x, leaveNo.y);
    await sleep(700);
    await picture(page, path.join(outDir, 'menu.png'));
    await page.touchscreen.tap(menuPlay.x, menuPlay.y);
    await sleep(700);
    check(gameStarts() === 1, 'PLAY on the main menu starts the race');
    await page.touchscreen.touchStart(cx, cy);
    await sleep(4000);
    const race = await picture(page, path.join(outDir, 'race.png'));
    const after = await audioState();
    check(before !== 'running' && after === 'running', `sound starts after the first gesture (audio ${before} -> ${after})`);
    await page.touchscreen.touchEnd();
    check(race.colours > 20 && race.deviation > 8, `the race is drawn (${race.colours} colours)`);
    check(lines.some((l) => /Level built/.test(l)), 'a level was built for the race');
    const badAssets = lines.filter((l) => /cannot load|not found|missing/i.test(l) && !/Failed to load resource/.test(l));
    check(badAssets.length === 0, 'every sound (OGG) and font loaded' + (badAssets.length ? ':\n' + badAssets.join('\n') : ''));

    // Turned upright, the canvas follows the page, still capped.
    await page.setViewport({ ...phone, width: phone.height, height: phone.width, isLandscape: false });
    await sleep(800);
    const upright = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight };
    });
    const portrait = await picture(page, path.join(outDir, 'portrait.png'));
    check(upright.cssW === phone.height && upright.cssH === phone.width && upright.h > upright.w &&
      upright.w * upright.h <= 1.5e6, `turned upright the canvas is ${upright.w}x${upright.h}`);
    check(portrait.colours > 20, 'the upright page is drawn');
    const errors = lines.filter((l) => /PAGE ERROR|Aborted|exception/i.test(l));
    check(errors.length === 0, 'no page error' + (errors.length ? ':\n' + errors.join('\n') : ''));

    // Hiding the page pauses the game, which saves; the copy to IndexedDB follows.
    async function hideAndSave(page, lines) {
      const before = await page.evaluate(() => Module.ridgeSaves);
      await page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        Object.defineProperty(document, 'hidden', { value: true, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      for (let i = 0; i < 100 && (await page.evaluate(() => Module.ridgeSaves)) <= before; ++i) await sleep(50);
      check(lines.some((l) => /OnApplicationPause: (1|true)/.test(l)), 'a hidden page pauses the game');
      check((await page.evaluate(() => Module.ridgeSaves)) > before, 'the save reached IndexedDB when the page was hidden');
      const save = await readSave(page);
      check(save !== null, 'the save file exists');
      return save;
    }
    const first = await hideAndSave(page, lines);
    await sleep(1100);  // a fresh save made after the reload would carry a later first-launch time

    // Reload: the same save comes back from IndexedDB, and the new session continues it.
    await page.close();
    ({ page, lines, ready } = await openGame(browser, url, log));
    console.log(`check-page: after a reload, page load to main scene ${ready} ms`);
    const reloaded = await readSave(page);
    check(reloaded !== null && reloaded.firstApplicationLaunchTime === first.firstApplicationLaunchTime,
      'after a reload the stored save is read back');
    const second = await hideAndSave(page, lines);
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
      Object.defineProperty(document, 'hidden', { value: false, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await sleep(500);
    check(lines.some((l) => /OnApplicationPause: (0|false)/.test(l)), 'shown again, the game goes on');
    check(second.firstApplicationLaunchTime === first.firstApplicationLaunchTime &&
      second.sessionCount === first.sessionCount + 1, `the reloaded game continues the save (sessions ${first.sessionCount} -> ${second.sessionCount})`);

    // A new browser on the same profile: still there.
    await page.close();
    await browser.close();
    browser = await launch(profile);
    ({ page, lines, ready } = await openGame(browser, url, log));
    console.log(`check-page: in a new browser, page load to main scene ${ready} ms`);
    const third = await readSave(page);
    check(third !== null && third.firstApplicationLaunchTime === first.firstApplicationLaunchTime &&
      third.sessionCount === second.sessionCount, `after a browser restart the save is kept (sessions ${third.sessionCount})`);
    // The mouse drives as a finger does: a click starts the race.
    const started = () => lines.filter((l) => /Race started/.test(l)).length;
    const startsBefore = started();
    await sleep(1500);  // the menu takes clicks once it has slid in
    await page.mouse.click(menuPlay.x, menuPlay.y);
    await sleep(700);
    check(started() > startsBefore, 'a mouse click starts the race');
    const mem = await page.evaluate(() => Module.HEAPU8 ? Module.HEAPU8.length : (typeof HEAPU8 !== 'undefined' ? HEAPU8.length : 0));
    if (mem) console.log(`check-page: WebAssembly memory ${(mem / 1048576).toFixed(0)} MB`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
})().catch((e) => {
  if (!process.exitCode) console.error('check-page: FAILED: ' + (e && e.stack || e));
  process.exitCode = 1;
});
