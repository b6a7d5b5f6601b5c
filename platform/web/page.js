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
    play() { return Module._hdk_play(); },
    // The trace of the game being played (with ?trace), JSON Lines.
    sessionTrace() { return Module.UTF8ToString(Module._hdk_session_trace()); },
    sessionClock() { return Module._hdk_session_clock(); },
    // What Web Audio is doing: each channel's context state, and whether music sounds.
    audio() {
      const a = page.audio;
      if (!a) return null;
      return { effects: a.channels[0].ctx.state, music: a.channels[1].ctx.state,
               musicPlaying: !!(a.music && a.music.source) };
    },
  };
  let shotRuns = 0;
  window.hotdog = hotdog;

  // ---- loading ---------------------------------------------------------------------------
  // Every file of the game is downloaded here, under one progress bar, and checked whole
  // against files.json (its size, and its SHA-256 where the browser hashes: on https and on
  // the loopback address) before any of it runs. A failure says what happened and offers
  // to try again; what arrived whole is kept for the next try.
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const status = document.getElementById('status');
  const retry = document.getElementById('retry');
  const GAME_FILES = ['hotdog.js', 'hotdog.wasm', 'hotdog.data'];
  const arrived = {};  // name -> ArrayBuffer, checked
  const pending = {};  // name -> the promise of its download under way
  let build = null;    // files.json
  let retryAction = null;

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

  // The body of `name`, counted into the bar as it comes (`counted(bytes)`), always asking
  // the server whether it changed, so that a cached file of an older build is never used.
  async function download(name, counted) {
    let response;
    try {
      response = await fetch(name, { cache: 'no-cache' });
    } catch (e) {
      throw lostConnection();
    }
    if (!response.ok) throw missing(name, response.status);
    const parts = [];
    let size = 0;
    try {
      const reader = response.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        size += value.length;
        counted(value.length);
      }
    } catch (e) {
      throw lostConnection();
    }
    const body = new Uint8Array(size);
    let at = 0;
    for (const p of parts) { body.set(p, at); at += p.length; }
    return body.buffer;
  }

  async function checked(name, body) {
    const f = build.files[name];
    if (!f || body.byteLength !== f.size) throw damaged(name);
    if (crypto.subtle) {
      const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', body));
      if (btoa(String.fromCharCode(...hash)) !== f.sha256) throw damaged(name);
    }
    return body;
  }

  function showProgress(done, total) {
    if (!retry.hidden) return;  // a failure is being shown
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
      if (!build) {
        const text = new TextDecoder().decode(await download('files.json', () => {}));
        try { build = JSON.parse(text); } catch (e) { throw damaged('files.json'); }
        if (!build || !build.files || GAME_FILES.some((n) => !build.files[n])) { build = null; throw damaged('files.json'); }
        hotdog.build = build.version;
      }
      const total = GAME_FILES.reduce((sum, n) => sum + build.files[n].size, 0);
      let done = GAME_FILES.reduce((sum, n) => sum + (arrived[n] ? arrived[n].byteLength : 0), 0);
      showProgress(done, total);
      // A download still under way from a failed try is waited for, not started again.
      await Promise.all(GAME_FILES.filter((n) => !arrived[n]).map((name) => pending[name] || (pending[name] = (async () => {
        let got = 0;
        try {
          const body = await download(name, (n) => { got += n; showProgress(done + got, total); });
          arrived[name] = await checked(name, body);
          done += body.byteLength;
        } finally {
          delete pending[name];
        }
      })())));
    } catch (e) {
      if (e instanceof LoadError) trouble(e.message, load);
      else stopped(e.stack || String(e));
      return;
    }
    start();
  }

  // Runs the checked files: the runtime takes the WebAssembly and the assets from memory.
  function start() {
    if (newBuild()) return;  // reloading
    started = true;
    status.textContent = 'Starting…';
    Module.wasmBinary = arrived['hotdog.wasm'];
    Module.getPreloadedPackage = () => arrived['hotdog.data'];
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
            then: () => Module._hdk_play() });
    },
    // Nothing can run (no WebGL): said on the page, and `hotdog.ready` fails with it.
    failed(why) {
      status.textContent = 'Hot Dog Kitchen cannot run here: ' + why;
      rejectReady(new Error(why));
    },
    firstFrame() {
      loading.hidden = true;
      resolveFirstFrame(performance.now());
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

  document.addEventListener('visibilitychange', () => {
    if (Module._hdk_background) Module._hdk_background(document.hidden ? 1 : 0);
  });

  window.Module = {
    canvas,
    page,
    locateFile: (name) => new URL(name, location.href).href,
    print: (text) => console.log(text),
    printErr: (text) => { errors.push(text); console.warn(text); },
    postRun: [() => {  // after main(): the game runs, or waits for a scenario
      for (const name of GAME_FILES) delete arrived[name];  // the runtime holds them now
      fitCanvas();
      // Once the game has what it needs, the service worker may fetch the build to keep.
      if (sw) sw.register('sw.js').catch((e) => console.warn('hotdog: no offline copy: ' + e));
      if (!page.autoplay) loading.hidden = true;
      resolveReady();
    }],
    onAbort: (what) => {
      stopped(String(what));
      rejectReady(new Error('the game stopped: ' + what));
    },
  };
  load();
})();
