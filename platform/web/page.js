// The page around the game: downloading and checking the game's files, the canvas sized
// to the screen, the pointer and the keys as the game's touches and back key, the page's
// visibility as background and foreground, full screen, the offline copy (sw.js), and what
// the phone's host app would show (an interstitial, a rewarded video, a dialog), simulated
// over the canvas as the desktop window does.
//
// Query: ?scenario loads the game without starting it (tests call hotdog.runScenario);
// ?trace has the game write a trace while played (hotdog.sessionTrace()); ?fixed-step makes
// each drawn frame 1/60 s of game time, as in scenario runs, however long it took;
// ?video-fails makes the simulated rewarded video fail.
'use strict';

(function () {
  const query = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const overlay = document.getElementById('overlay');
  const errors = [];
  let resolveReady, rejectReady, resolveFirstFrame;

  // What tests and embedders use.
  const hotdog = {
    // Resolves once the game runs; fails when it cannot run here (no WebGL) or stopped. A
    // failed download waits for the player to try again (hotdog.troubles says what failed).
    ready: new Promise((resolve, reject) => { resolveReady = resolve; rejectReady = reject; }),
    firstFrame: new Promise((r) => { resolveFirstFrame = r; }),  // resolves to ms since the navigation began
    assets: null,  // resolves once every pack of assets is there (the game may play before)
    errors,
    build: null,   // the build's version (files.json), once known
    troubles: [],  // what the loading panel told the player went wrong, in order
    // Plays a scenario script on simulated time as `hotdog --headless` does. Returns
    // {status, trace (JSON Lines), shots: {name: base64 PNG}, errors: [lines on stderr]};
    // what is not a script is refused with status 2, the game being played left playing.
    runScenario(text) {
      if (typeof text !== 'string') {
        const why = 'hotdog: script: a script is text, not ' + (text === null ? 'null' : typeof text);
        errors.push(why);
        return { status: 2, trace: '', shots: {}, errors: [why] };
      }
      const dir = '/shots-' + (++shotRuns);
      Module.FS.mkdirTree(dir);
      const from = errors.length;
      // Passed with its length, so that a NUL byte reaches the parser as the runner's would.
      const bytes = new TextEncoder().encode(text);
      const at = Module._malloc(bytes.length + 1);
      Module.HEAPU8.set(bytes, at);
      let status;
      try {
        status = Module.ccall('hdk_run_scenario', 'number', ['number', 'number', 'string'], [at, bytes.length, dir]);
      } finally {
        Module._free(at);
      }
      const trace = Module.UTF8ToString(Module._hdk_last_trace());
      const shots = {};
      for (const name of Module.FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        let bin = '';
        for (const b of Module.FS.readFile(dir + '/' + name)) bin += String.fromCharCode(b);
        shots[name] = btoa(bin);
      }
      return { status, trace, shots, errors: errors.slice(from) };
    },
    play() { return startGame(); },
    // The trace of the game being played (with ?trace), JSON Lines.
    sessionTrace() { return Module.UTF8ToString(Module._hdk_session_trace()); },
    sessionClock() { return Module._hdk_session_clock(); },
    // What Web Audio is doing: each channel's context state, whether music sounds, and how
    // many effects were started.
    audio() {
      const a = page.audio;
      if (!a) return null;
      return { effects: a.channels[0].ctx.state, music: a.channels[1].ctx.state,
               musicPlaying: !!(a.music && a.music.source), effectsSounded: a.sounded };
    },
  };
  let shotRuns = 0;
  window.hotdog = hotdog;

  // ---- loading ---------------------------------------------------------------------------
  // The runtime (hotdog.js, hotdog.wasm, the WebAssembly compiled while it downloads) and the
  // first pack of assets (what the loading screen draws) are downloaded under one progress
  // bar and checked against files.json (size, and SHA-256 where the browser hashes: on https
  // and on the loopback address) before any of it runs. The other packs follow one after
  // another while the game plays, each checked before its files are written where the game
  // reads its assets; a screen whose packs are still to come waits behind the loading screen
  // (page.assetsPending). A failure says what happened and offers to try again; what arrived
  // whole is kept for the next try.
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const status = document.getElementById('status');
  const retry = document.getElementById('retry');
  const RUNTIME = ['hotdog.js', 'hotdog.wasm'];
  const arrived = {};  // name -> ArrayBuffer, checked
  const pending = {};  // name -> the promise of its download and check under way
  const got = {};      // name -> bytes of it downloaded so far, for the bar
  const written = new Set();  // packs whose files the game can read
  let build = null;    // files.json
  let listing = null;  // the promise of it
  let compiled = null; // the promise of hotdog.wasm compiled as it came (null where it did not)
  let fetching = null; // the packs' download under way
  let runtimeUp = false, firstFrameShown = false;
  let retryAction = null;
  let resolvePacks;
  const allPacks = hotdog.assets = new Promise((r) => { resolvePacks = r; });

  class LoadError extends Error {}
  const lostConnection = () =>
    new LoadError('The connection was lost while the game was loading. Check the internet connection, then try again.');
  const missing = (name, code) =>
    new LoadError(`A part of the game (${name}) is missing from the website (error ${code}). Try again, or come back later.`);
  const damaged = (name) => new LoadError(`A part of the game (${name}) arrived damaged or incomplete. Please try again.`);

  // Shows `message` with the retry button, which runs `action`.
  function trouble(message, action) {
    loading.hidden = false;
    status.textContent = message;
    retryAction = action;
    retry.hidden = false;
    hotdog.troubles.push(message);
  }
  retry.addEventListener('click', () => {
    retry.hidden = true;
    status.textContent = 'Loading…';
    retryAction();
  });

  // The body of `name`, counted into the bar as it comes, always asking the server whether
  // it changed, so that a cached file of an older build is never used. With `compile`, the
  // body is compiled as WebAssembly while it comes (`compiled`).
  async function download(name, compile) {
    const early = window.hotdogEarly && window.hotdogEarly[name];  // started by index.html, once
    if (early) delete window.hotdogEarly[name];
    let response;
    try {
      response = await (early || fetch(name, { cache: 'no-cache' }));
    } catch (e) {
      throw lostConnection();
    }
    if (!response.ok) throw missing(name, response.status);
    let stream = response.body;
    if (compile && WebAssembly.compileStreaming) {
      const [mine, compiler] = stream.tee();
      stream = mine;
      compiled = WebAssembly.compileStreaming(new Response(compiler, { headers: { 'Content-Type': 'application/wasm' } }))
        .catch(() => null);  // what is wrong with it the check says
    }
    const parts = [];
    let size = 0;
    try {
      const reader = stream.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        size += value.length;
        got[name] = size;
        showProgress();
      }
    } catch (e) {
      throw lostConnection();
    } finally {
      delete got[name];
    }
    const body = new Uint8Array(size);
    let at = 0;
    for (const p of parts) { body.set(p, at); at += p.length; }
    return body.buffer;
  }

  // files.json, once: the build's files and its packs in the order the game needs them.
  function listed() {
    if (!listing) {
      listing = (async () => {
        const text = new TextDecoder().decode(await download('files.json'));
        let list = null;
        try { list = JSON.parse(text); } catch (e) { /* said below */ }
        const known = (name) => list.files[name] && Number.isInteger(list.files[name].size);
        // A pack's contents are its files' names and sizes, in order, filling it exactly.
        const whole = (p) => Array.isArray(p.contents) && p.contents.every((c) => Array.isArray(c) &&
          typeof c[0] === 'string' && !c[0].split('/').includes('..') && Number.isInteger(c[1]) && c[1] >= 0) &&
          p.contents.reduce((sum, c) => sum + c[1], 0) === list.files[p.file].size;
        if (!list || !list.files || !RUNTIME.every(known) || !Array.isArray(list.packs) || !list.packs.length ||
            !list.packs.every((p) => p && known(p.file) && Array.isArray(p.screens) && whole(p)))
          throw damaged('files.json');
        build = list;
        hotdog.build = build.version;
      })();
      listing.catch(() => { listing = null; });  // tried again afresh
    }
    return listing;
  }

  async function checked(name, body) {
    const f = build.files[name];
    if (body.byteLength !== f.size) throw damaged(name);
    if (crypto.subtle) {
      const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', body));
      if (btoa(String.fromCharCode(...hash)) !== f.sha256) throw damaged(name);
    }
    return body;
  }

  // Downloads `name` (while the list comes, if need be) and checks it into `arrived`. A
  // download still under way from a failed try is waited for, not started again.
  function fetched(name) {
    if (arrived[name] || written.has(name)) return Promise.resolve();
    if (!pending[name]) {
      pending[name] = (async () => {
        try {
          const body = await download(name, name === 'hotdog.wasm');
          await listed();
          arrived[name] = await checked(name, body);
        } finally {
          delete pending[name];
        }
      })();
      pending[name].catch(() => {});  // the caller hears of it
    }
    return pending[name];
  }

  // The bar counts what the first frame waits for: the runtime and the first pack.
  function showProgress() {
    if (!retry.hidden || !build || runtimeUp) return;  // a failure is being shown, or the game runs
    const names = [...RUNTIME, build.packs[0].file];
    const total = names.reduce((sum, n) => sum + build.files[n].size, 0);
    const done = names.reduce((sum, n) => sum + (arrived[n] ? build.files[n].size : got[n] || 0), 0);
    progress.style.width = (100 * done / Math.max(1, total)).toFixed(1) + '%';
    status.textContent = 'Loading… ' + Math.round(total / 1048576) + ' MB';
  }

  // A new build's service worker taking over while this page still loads means that what
  // comes next would be of another build than the page: the page starts again on the new.
  const sw = 'serviceWorker' in navigator ? navigator.serviceWorker : null;
  const worker = sw && sw.controller;
  let started = false;
  const newBuild = () => !!sw && sw.controller !== worker;
  if (sw) sw.addEventListener('controllerchange', () => { if (!started) location.reload(); });

  async function load() {
    try {
      // The runtime needs no list to start coming.
      const runtime = RUNTIME.map(fetched);
      await listed();
      showProgress();
      await Promise.all([...runtime, fetched(build.packs[0].file)]);
    } catch (e) {
      if (e instanceof LoadError) trouble(e.message, load);
      else stopped(e.stack || String(e));
      return;
    }
    start();
  }

  // The pack's files where the game reads its assets.
  function writePack(pack) {
    const body = new Uint8Array(arrived[pack.file]);
    let at = 0;
    for (const [name, size] of pack.contents) {
      const path = '/assets/' + name;
      Module.FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
      Module.FS.writeFile(path, body.subarray(at, at + size));
      at += size;
    }
    delete arrived[pack.file];
    written.add(pack.file);
    if (build.packs.every((p) => written.has(p.file))) resolvePacks();
  }

  // The packs one after another, in the game's order (the first is there already).
  function fetchPacks() {
    if (fetching) return;
    fetching = (async () => {
      for (const pack of build.packs) {
        await fetched(pack.file);
        if (runtimeUp && !written.has(pack.file)) writePack(pack);
      }
    })();
    fetching.then(() => {
      fetching = null;
      if (firstFrameShown) loading.hidden = true;  // after a failure, tried again
    }, (e) => {
      fetching = null;
      if (e instanceof LoadError) trouble(e.message, fetchPacks);
      else stopped(e.stack || String(e));
    });
  }

  // Runs the checked files: the runtime takes the WebAssembly from memory (compiled already,
  // where the browser compiles as it downloads) and the first pack, the others as they come.
  function start() {
    if (newBuild()) return;  // reloading
    started = true;
    status.textContent = 'Starting…';
    fetchPacks();
    const wasm = arrived['hotdog.wasm'];
    Module.instantiateWasm = (imports, receive) => {
      (async () => {
        const module = (compiled && await compiled) || await WebAssembly.compile(wasm);
        receive(await WebAssembly.instantiate(module, imports), module);
      })().catch((e) => Module.onAbort(e));
      return {};
    };
    Module.preRun = [() => {
      runtimeUp = true;
      for (const pack of build.packs) if (arrived[pack.file]) writePack(pack);
    }];
    const script = document.createElement('script');
    script.src = URL.createObjectURL(new Blob([arrived['hotdog.js']], { type: 'text/javascript' }));
    script.onerror = () => stopped('hotdog.js did not run');
    document.body.append(script);
  }

  // The game cannot go on: said in words, the details on the console, a new start offered.
  function stopped(details) {
    console.error('hotdog: ' + details);
    trouble('Something went wrong and the game stopped. Try again to start it afresh.', () => location.reload());
  }

  // ---- simulated host --------------------------------------------------------------------
  const queue = [];  // the front item is shown
  let alerts = 0;
  function element(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  // The simulated host wears the game's look, as the window's does: its pictures and its
  // font, read from its files once they are loaded (until then CSS draws the same shapes),
  // placed in its 1136 x 640 points.
  const pictures = new Map();
  function picture(name) {
    if (!pictures.has(name)) {
      try {
        const bytes = Module.FS.readFile('/assets/' + name);
        pictures.set(name, URL.createObjectURL(new Blob([bytes], { type: 'image/png' })));
      } catch (e) {
        return '';  // not there yet: the CSS look
      }
    }
    return pictures.get(name);
  }
  let fontAdded = false;
  function addGameFont() {
    if (fontAdded) return;
    try {
      // The face the game names, through the assets' alias file.
      const aliases = new TextDecoder().decode(Module.FS.readFile('/assets/fonts.txt'));
      const m = /^MyriadPro-Bold\.otf\s*=\s*(.+)$/m.exec(aliases);
      const face = new FontFace('HotDogKitchen', Module.FS.readFile('/assets/' + (m ? m[1].trim() : 'MyriadPro-Bold.otf')));
      document.fonts.add(face);
      face.load().catch(() => {});
      fontAdded = true;
    } catch (e) { /* not loaded yet: a later dialog adds it */ }
  }
  // An element of the host's look centred at (x, y), y up, w x h points, wearing `art`.
  function place(tag, cls, x, y, w, h, art, text) {
    const e = element(tag, 'host ' + cls, text);
    e.style.left = (100 * (x - w / 2) / 1136) + '%';
    e.style.top = (100 * (640 - y - h / 2) / 640) + '%';
    e.style.width = (100 * w / 1136) + '%';
    e.style.height = (100 * h / 640) + '%';
    const url = art ? picture(art) : '';
    if (url) {
      e.style.backgroundImage = 'url("' + url + '")';
      e.classList.add('pictured');
    }
    return e;
  }
  function words(cls, x, y, w, size, text) {
    const e = place('p', cls, x, y, w, size * 1.3, '', text);
    e.style.fontSize = 'calc(100cqh * ' + size + ' / 640)';
    return e;
  }
  function show() {
    overlay.replaceChildren();
    const item = queue[0];
    overlay.hidden = !item;
    if (!item) return;
    addGameFont();
    overlay.className = item.kind === 'dialog' ? 'alert' : 'ad';
    if (item.kind === 'dialog') {
      // A cream card with a honey band under its title; yes in orange, the others green.
      overlay.append(place('div', 'host-dialog', 568, 325, 700, 310, 'host_dialog.png'),
                     words('host-ink', 568, 436, 620, 40, item.title), words('host-ink', 568, 330, 640, 30, item.text));
      const w = 190, gap = 30;
      let x = 568 - (item.buttons.length * w + (item.buttons.length - 1) * gap) / 2 + w / 2;
      for (const [caption, index] of item.buttons) {
        const b = place('button', index === -1 ? 'host-button host-yes' : 'host-button', x, 237, w, 64,
                        index === -1 ? 'host_button.png' : 'host_button_other.png', caption);
        b.style.fontSize = 'calc(100cqh * 30 / 640)';
        b.addEventListener('click', () => finish(index));
        overlay.append(b);
        x += w + gap;
      }
      return;
    }
    // An ad's card: its title on the awning, a picture of the game's, a line, its time.
    const video = item.kind === 'video';
    const fill = place('div', 'host-fill', 568, 180, 600, 32, 'host_bar_fill.png');
    overlay.append(place('div', 'host-card', 568, 320, 760, 400, 'host_card.png'),
                   words('host-title', 568, 474, 640, 54, item.title),
                   video ? place('div', 'host-art', 568, 336, 192, 144, 'VideoAdBtn.png')
                         : place('div', 'host-art', 568, 336, 380, 150, 'Main_Hot Dog.png'),
                   words('host-ink', 568, 238, 660, 28, item.text),
                   place('div', 'host-bar', 568, 180, 600, 32, 'host_bar.png'), fill);
    const t0 = performance.now();
    const step = () => {
      if (queue[0] !== item) return;
      const done = Math.min(1, (performance.now() - t0) / item.ms);
      fill.style.clipPath = 'inset(0 ' + (100 * (1 - done)) + '% 0 0)';
      if (done >= 1) finish();
      else requestAnimationFrame(step);
    };
    fill.style.clipPath = 'inset(0 100% 0 0)';
    requestAnimationFrame(step);
  }
  function finish(index) {
    const item = queue.shift();
    show();
    if (item.kind === 'video') (query.has('video-fails') ? Module._hdk_video_fail : Module._hdk_video_done)();
    if (item.kind === 'dialog' && item.id) Module.ccall('hdk_alert_dismissed', null, ['string', 'number'], [item.id, index]);
    if (item.then) item.then();
  }
  function add(item) {
    queue.push(item);
    if (queue.length === 1) show();
  }

  const page = {
    autoplay: !query.has('scenario'),
    traced: query.has('trace'),
    fixedStep: query.has('fixed-step'),
    showInterstitial() {
      add({ kind: 'ad', title: 'Advertisement', text: 'a simulated interstitial, gone in two seconds', ms: 2000 });
    },
    showRewardedVideo() {
      add({ kind: 'video', title: 'Rewarded video', ms: 3000,
            text: query.has('video-fails') ? 'a simulated video that will fail' : 'a simulated video; the level unlocks when it ends' });
    },
    // texts: title, message, negative, positive, neutral; the answer's index is -1 for
    // the positive button, -2 the negative, -3 the neutral.
    showAlert(texts) {
      const id = 'alert-' + (++alerts);
      const buttons = [[texts[2], -2], [texts[4], -3], [texts[3], -1]].filter(([caption]) => caption);
      if (!buttons.length) buttons.push(['OK', -3]);  // an alert can always be closed
      add({ kind: 'dialog', id, title: texts[0], text: texts[1], buttons });
      return id;
    },
    showMessage(title, text) { add({ kind: 'dialog', title, text, buttons: [['OK', -3]] }); },
    // The game ended itself, as an app closes: the page offers to start it again.
    ended() {
      add({ kind: 'dialog', title: 'Hot Dog Kitchen', text: 'The kitchen is closed.', buttons: [['Play again', 0]],
            then: startGame });
    },
    // Nothing can run (no WebGL): said on the page, and `hotdog.ready` fails with it.
    failed(why) {
      status.textContent = 'Hot Dog Kitchen cannot run here: ' + why;
      rejectReady(new Error(why));
    },
    firstFrame() {
      firstFrameShown = true;
      if (retry.hidden) loading.hidden = true;  // a failure of a later pack stays said
      resolveFirstFrame(performance.now());
    },
    // Whether what the screen of that class needs is still to come: a pack that names the
    // screen, or one before it; a screen no pack names waits for all.
    assetsPending(screen) {
      let last = build.packs.findIndex((p) => p.screens.includes(screen));
      if (last < 0) last = build.packs.length - 1;
      return build.packs.slice(0, last + 1).some((p) => !written.has(p.file));
    },
  };

  // ---- the screen -------------------------------------------------------------------------
  // The canvas draws at the screen's density, so that text is as sharp as the screen allows:
  // its CSS size times the device pixels per CSS pixel, up to 3 (phones reach about 3.5,
  // where a further step only adds fill cost that no eye sees at arm's length), and never
  // fewer pixels than the game's design.
  const MAX_DENSITY = 3;
  function fitCanvas() {
    const box = canvas.getBoundingClientRect();
    if (!box.width || !Module._hdk_resize) return;
    const scale = Math.max(1, box.width * Math.min(window.devicePixelRatio || 1, MAX_DENSITY) / 1136);
    const w = Math.round(1136 * scale), h = Math.round(640 * scale);
    if (canvas.width === w && canvas.height === h) return;
    canvas.width = w;
    canvas.height = h;
    Module._hdk_resize(w, h);
  }
  window.addEventListener('resize', fitCanvas);

  // A touch screen held upright shows the turn hint (page.css).
  if (navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches) document.documentElement.classList.add('touch');

  // Full screen where the browser allows it, turned to landscape where it lets the page
  // lock the orientation (phones, in full screen).
  const root = document.documentElement;
  async function fullScreen() {
    try {
      await root.requestFullscreen({ navigationUI: 'hide' });
      if (screen.orientation && screen.orientation.lock) await screen.orientation.lock('landscape');
    } catch (e) {
      console.log('hotdog: ' + (document.fullscreenElement ? 'the screen stays as it is turned' : 'no full screen') + ': ' + e.message);
    }
  }
  const fullScreenButtons = document.querySelectorAll('.fullscreen');
  const showFullScreenButtons = () => {
    for (const b of fullScreenButtons) b.hidden = !document.fullscreenEnabled || !!document.fullscreenElement;
  };
  for (const b of fullScreenButtons) b.addEventListener('click', fullScreen);
  document.addEventListener('fullscreenchange', showFullScreenButtons);
  showFullScreenButtons();

  // ---- input -----------------------------------------------------------------------------
  // Each pointer (the mouse, or one finger) is a touch with the lowest free number, so the
  // mouse and a single finger are touch 0 as in scripts.
  const fingers = new Map();
  function pixel(e) {
    const r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * canvas.width / r.width, (e.clientY - r.top) * canvas.height / r.height];
  }
  function touch(phase, e) {
    const id = fingers.get(e.pointerId);
    const [x, y] = pixel(e);
    Module._hdk_touch(phase, id, x, y);
  }
  canvas.addEventListener('pointerdown', (e) => {
    if (!Module._hdk_touch || (e.pointerType === 'mouse' && e.button !== 0)) return;
    const used = new Set(fingers.values());
    let id = 0;
    while (used.has(id)) ++id;
    fingers.set(e.pointerId, id);
    canvas.setPointerCapture(e.pointerId);
    canvas.focus();
    touch(0, e);
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', (e) => { if (fingers.has(e.pointerId)) touch(1, e); });
  for (const [type, phase] of [['pointerup', 2], ['pointercancel', 3]]) {
    canvas.addEventListener(type, (e) => {
      if (!fingers.has(e.pointerId)) return;
      touch(phase, e);
      fingers.delete(e.pointerId);
    });
  }
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // Escape or Backspace, and the browser's back navigation, are the phone's back key.
  window.addEventListener('keydown', (e) => {
    if ((e.key === 'Escape' || e.key === 'Backspace') && queue.length === 0 && Module._hdk_back) {
      if (!e.repeat) Module._hdk_back();
      e.preventDefault();
    }
  });
  history.pushState({ hotdog: true }, '');
  window.addEventListener('popstate', () => {
    history.pushState({ hotdog: true }, '');
    if (Module._hdk_back && queue.length === 0) Module._hdk_back();
  });

  // The game stands still, and silent, while nobody can play it: the tab hidden, or the
  // turn hint covering it (page.css shows the hint on the same condition).
  const upright = matchMedia('(orientation: portrait)');
  function coveredOrNot() {
    const covered = document.hidden || (root.classList.contains('touch') && upright.matches);
    if (Module._hdk_background) Module._hdk_background(covered ? 1 : 0);
  }
  document.addEventListener('visibilitychange', coveredOrNot);
  upright.addEventListener('change', coveredOrNot);
  // A game (re)started while covered starts standing still.
  function startGame() {
    const failed = Module._hdk_play();
    coveredOrNot();
    return failed;
  }

  window.Module = {
    canvas,
    page,
    locateFile: (name) => new URL(name, location.href).href,
    print: (text) => console.log(text),
    printErr: (text) => { errors.push(text); console.warn(text); },
    postRun: [() => {  // after main(): the game runs, or waits for a scenario
      for (const name of RUNTIME) delete arrived[name];  // the runtime holds them now
      fitCanvas();
      coveredOrNot();
      // Once the game has every pack, the service worker may fetch the build to keep (from
      // the browser's cache, mostly), not sooner: it would slow the packs the game waits for.
      allPacks.then(() => {
        if (sw) sw.register('sw.js').catch((e) => console.warn('hotdog: no offline copy: ' + e));
      });
      if (page.autoplay) {
        resolveReady();
        return;
      }
      // A scenario plays as the native runner does, with every asset there from the start.
      allPacks.then(() => {
        loading.hidden = true;
        resolveReady();
      });
    }],
    onAbort: (what) => {
      stopped(String(what));
      rejectReady(new Error('the game stopped: ' + what));
    },
  };
  load();
})();
