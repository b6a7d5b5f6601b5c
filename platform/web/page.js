// The page around the game: loading progress, the pointer and the keys as the game's
// touches and back key, the page's visibility as background and foreground, and what the
// phone's host app would show (an interstitial, a rewarded video, a dialog), simulated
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
    ready: new Promise((resolve, reject) => { resolveReady = resolve; rejectReady = reject; }),
    firstFrame: new Promise((r) => { resolveFirstFrame = r; }),  // resolves to ms since the navigation began
    errors,
    // Plays a scenario script on simulated time as `hotdog --headless` does. Returns
    // {status, trace (JSON Lines), shots: {name: base64 PNG}, errors: [lines on stderr]}.
    runScenario(text) {
      const dir = '/shots-' + (++shotRuns);
      Module.FS.mkdirTree(dir);
      const from = errors.length;
      const status = Module.ccall('hdk_run_scenario', 'number', ['string', 'string'], [text, dir]);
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
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const status = document.getElementById('status');
  // Emscripten reports the assets' download as "Downloading data... (LOADED/TOTAL)" in bytes.
  function setStatus(text) {
    const m = /^Downloading data\.\.\. \((\d+)\/(\d+)\)/.exec(text || '');
    if (m) {
      progress.style.width = (100 * Number(m[1]) / Math.max(1, Number(m[2]))).toFixed(1) + '%';
      status.textContent = 'Loading… ' + Math.round(Number(m[2]) / 1048576) + ' MB';
    } else if (text) {
      status.textContent = text;
    }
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
  function show() {
    overlay.replaceChildren();
    const item = queue[0];
    overlay.hidden = !item;
    if (!item) return;
    overlay.className = item.kind === 'dialog' ? '' : 'ad';
    if (item.kind === 'dialog') {
      const box = element('div', 'dialog');
      box.append(element('p', 'title', item.title), element('p', 'text', item.text));
      for (const [caption, index] of item.buttons) {
        const b = element('button', '', caption);
        b.addEventListener('click', () => finish(index));
        box.append(b);
      }
      overlay.append(box);
      return;
    }
    const bar = element('div', 'bar');
    const fill = element('div');
    bar.append(fill);
    overlay.append(element('p', 'title', item.title), element('p', 'text', item.text), bar);
    const t0 = performance.now();
    const step = () => {
      if (queue[0] !== item) return;
      const done = Math.min(1, (performance.now() - t0) / item.ms);
      fill.style.width = (100 * done) + '%';
      if (done >= 1) finish();
      else requestAnimationFrame(step);
    };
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
    setStatus,
    print: (text) => console.log(text),
    printErr: (text) => { errors.push(text); console.warn(text); },
    postRun: [() => {  // after main(): the game runs, or waits for a scenario
      if (!page.autoplay) loading.hidden = true;
      resolveReady();
    }],
    onAbort: (what) => {
      status.textContent = 'The game stopped: ' + what;
      loading.hidden = false;
      rejectReady(new Error('the game stopped: ' + what));
    },
  };
})();
