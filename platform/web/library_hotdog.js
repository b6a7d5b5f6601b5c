// The C++ side's calls into the page: Web Audio, the browser's storage, and the hooks of
// page.js (Module.page) for the simulated ads, the dialog and the first frame.
mergeInto(LibraryManager.library, {
  $HdkAudio: {
    channels: null,  // [effects, music]: {ctx, gain, paused}; each its own context, so pausing one freezes it where it is
    buffers: {},     // path -> Promise of an AudioBuffer (or null when it cannot be decoded)
    effects: {},     // id -> {source, stopped}
    music: null,
    touched: false,  // the page was touched, so the browser lets it sound (at once, or very soon)
    sounded: 0,      // effects started on a channel, for the page's tests
    ready: function () {
      if (HdkAudio.channels) return true;
      var Ctx = window.AudioContext || window.webkitAudioContext;
      if (!Ctx) return false;
      HdkAudio.channels = [0, 1].map(function () {
        var ctx = new Ctx();
        var gain = ctx.createGain();
        gain.connect(ctx.destination);
        return { ctx: ctx, gain: gain, paused: false };
      });
      // Browsers keep sound off until the player touches the page.
      var wake = function () {
        HdkAudio.touched = true;
        HdkAudio.channels.forEach(function (c) { if (!c.paused && c.ctx.state === 'suspended') c.ctx.resume(); });
      };
      ['pointerdown', 'keydown', 'touchend'].forEach(function (e) { window.addEventListener(e, wake, true); });
      Module.page.audio = HdkAudio;  // for hotdog.audio()
      return true;
    },
    // Whether an effect due now can sound: not while the browser keeps the page silent until
    // its first touch. Such an effect is dropped, not kept to sound late, all at once with
    // every other one due meanwhile; music waits, and plays on from where it is.
    effectCanSound: function () {
      var c = HdkAudio.channels[0];
      return HdkAudio.touched || c.paused || c.ctx.state !== 'suspended';
    },
    buffer: function (path) {
      if (!HdkAudio.buffers[path]) {
        var bytes = FS.readFile(path);
        var data = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
        HdkAudio.buffers[path] = HdkAudio.channels[0].ctx.decodeAudioData(data)
          .catch(function (e) { err('audio: warning: cannot decode "' + path + '": ' + e); return null; });
      }
      return HdkAudio.buffers[path];
    },
    // Starts `path` on a channel once decoded, unless `live()` says it was stopped meanwhile;
    // `pitch` is the playback rate, `pan` from -1 (left) to 1 (right).
    start: function (channel, path, loop, pitch, pan, gain, live, started) {
      if (!HdkAudio.ready()) return;
      HdkAudio.buffer(path).then(function (buf) {
        if (!buf || !live()) return;
        var c = HdkAudio.channels[channel];
        var src = c.ctx.createBufferSource();
        src.buffer = buf;
        src.loop = !!loop;
        src.playbackRate.value = pitch;
        var g = c.ctx.createGain();
        g.gain.value = gain;
        src.connect(g);
        if (pan && c.ctx.createStereoPanner) {
          var p = c.ctx.createStereoPanner();
          p.pan.value = pan;
          g.connect(p);
          p.connect(c.gain);
        } else {
          g.connect(c.gain);
        }
        src.start();
        started(src);
      });
    },
  },

  hdk_audio_effect__deps: ['$HdkAudio'],
  hdk_audio_effect: function (path, loop, pitch, pan, gain, id) {
    if (!HdkAudio.ready() || !HdkAudio.effectCanSound()) return;
    var e = { source: null, stopped: false };
    HdkAudio.effects[id] = e;
    HdkAudio.start(0, UTF8ToString(path), loop, pitch, pan, gain, function () { return !e.stopped; }, function (src) {
      e.source = src;
      ++HdkAudio.sounded;
      src.onended = function () { if (HdkAudio.effects[id] === e) delete HdkAudio.effects[id]; };
    });
  },
  hdk_audio_effect_stop__deps: ['$HdkAudio'],
  hdk_audio_effect_stop: function (id) {
    var e = HdkAudio.effects[id];
    if (!e) return;
    e.stopped = true;
    if (e.source) e.source.stop();
    delete HdkAudio.effects[id];
  },
  hdk_audio_effects_stop_all__deps: ['$HdkAudio', 'hdk_audio_effect_stop'],
  hdk_audio_effects_stop_all: function () {
    Object.keys(HdkAudio.effects).forEach(function (id) { _hdk_audio_effect_stop(id); });
  },
  hdk_audio_channel_pause__deps: ['$HdkAudio'],
  hdk_audio_channel_pause: function (music, paused) {
    if (!HdkAudio.ready()) return;
    var c = HdkAudio.channels[music];
    c.paused = !!paused;
    if (c.paused) c.ctx.suspend();
    else c.ctx.resume();
  },
  hdk_audio_channel_volume__deps: ['$HdkAudio'],
  hdk_audio_channel_volume: function (music, volume) {
    if (HdkAudio.ready()) HdkAudio.channels[music].gain.gain.value = volume;
  },
  hdk_audio_music__deps: ['$HdkAudio', 'hdk_audio_music_stop'],
  hdk_audio_music: function (path, loop) {
    _hdk_audio_music_stop();
    var m = { source: null, stopped: false };
    HdkAudio.music = m;
    HdkAudio.start(1, UTF8ToString(path), loop, 1, 0, 1, function () { return !m.stopped; }, function (src) { m.source = src; });
  },
  hdk_audio_music_stop__deps: ['$HdkAudio'],
  hdk_audio_music_stop: function () {
    var m = HdkAudio.music;
    if (!m) return;
    m.stopped = true;
    if (m.source) m.source.stop();
    HdkAudio.music = null;
  },

  // The settings folder lives in memory; the browser's storage keeps each of its files
  // whole under one entry, so a page closed at any moment finds a file's old text or its new.
  $HdkStorage: {
    prefix: function (dir) { return 'hotdog-kitchen:' + dir + '/'; },
    storage: function () {
      try { return window.localStorage; } catch (e) { err('settings: no browser storage: ' + e); return null; }
    },
  },
  hdk_storage_restore__deps: ['$HdkStorage'],
  hdk_storage_restore: function (dir) {
    dir = UTF8ToString(dir);
    var storage = HdkStorage.storage(), prefix = HdkStorage.prefix(dir);
    if (!storage) return;
    FS.mkdirTree(dir);
    for (var i = 0; i < storage.length; ++i) {
      var key = storage.key(i);
      if (key.indexOf(prefix) !== 0) continue;
      var name = key.substring(prefix.length);
      // The game keeps plain files of its folder; anything else was not written by it and
      // stays where it is, unread.
      if (!/^[^/]+$/.test(name) || name === '.' || name === '..') {
        err('settings: warning: set aside the browser storage entry "' + key + '": not a file the game keeps');
        continue;
      }
      try {
        FS.writeFile(dir + '/' + name, storage.getItem(key));
      } catch (e) {
        err('settings: warning: set aside the browser storage entry "' + key + '": ' + e);
      }
    }
  },
  hdk_storage_keep__deps: ['$HdkStorage'],
  hdk_storage_keep: function (dir) {
    dir = UTF8ToString(dir);
    var storage = HdkStorage.storage(), prefix = HdkStorage.prefix(dir);
    if (!storage) return;
    var names;
    try { names = FS.readdir(dir); } catch (e) { return; }  // nothing written yet
    names.forEach(function (name) {
      var path = dir + '/' + name;
      if (!FS.isFile(FS.stat(path).mode)) return;
      try { storage.setItem(prefix + name, FS.readFile(path, { encoding: 'utf8' })); } catch (e) { err('settings: cannot keep ' + path + ' in the browser: ' + e); }
    });
  },

  // Another tab's settings, as the storage holds them now, and the storage event that says
  // another tab stored them (it fires in every tab of the page but the one that stored).
  hdk_storage_read__deps: ['$HdkStorage'],
  hdk_storage_read: function (dir, name) {
    var storage = HdkStorage.storage();
    var text = storage && storage.getItem(HdkStorage.prefix(UTF8ToString(dir)) + UTF8ToString(name));
    if (typeof text !== 'string') return 0;
    var n = lengthBytesUTF8(text) + 1, p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
  },
  hdk_storage_follow__deps: ['$HdkStorage'],
  hdk_storage_follow: function (dir) {
    var prefix = HdkStorage.prefix(UTF8ToString(dir));
    if (HdkStorage.followed === prefix) return;
    HdkStorage.followed = prefix;
    window.addEventListener('storage', function (e) {
      if (e.key && e.key.indexOf(prefix) === 0) Module._hdk_settings_stored_elsewhere();
    });
  },

  // A scenario run's own WebGL context, on a canvas nobody sees, made current (0: none), and
  // its loss for good, which frees its GPU memory at once.
  hdk_page_own_context__deps: ['$GL'],
  hdk_page_own_context: function (width, height) {
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    var handle = GL.createContext(canvas, { alpha: false, depth: true, stencil: true, antialias: false,
                                            premultipliedAlpha: true, majorVersion: 1, minorVersion: 0 });
    if (handle) GL.makeContextCurrent(handle);
    return handle;
  },
  hdk_page_drop_context__deps: ['$GL'],
  hdk_page_drop_context: function (handle) {
    var context = GL.getContext(handle);
    if (!context) return;
    var lose = context.GLctx.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    GL.deleteContext(handle);
  },

  hdk_host_interstitial: function () { Module.page.showInterstitial(); },
  hdk_host_video: function () { Module.page.showRewardedVideo(); },
  hdk_host_alert: function (title, message, negative, positive, neutral) {
    var id = Module.page.showAlert([title, message, negative, positive, neutral].map(function (p) { return UTF8ToString(p); }));
    var n = lengthBytesUTF8(id) + 1, p = _malloc(n);
    stringToUTF8(id, p, n);
    return p;
  },
  hdk_page_message: function (title, text) { Module.page.showMessage(UTF8ToString(title), UTF8ToString(text)); },
  hdk_page_open: function (url) { window.open(UTF8ToString(url), '_blank', 'noopener'); },
  hdk_page_first_frame: function () { Module.page.firstFrame(); },
  hdk_page_autoplay: function () { return Module.page.autoplay ? 1 : 0; },
  hdk_page_ended: function () { Module.page.ended(); },
  hdk_page_failed: function (why) { Module.page.failed(UTF8ToString(why)); },
  hdk_page_traced: function () { return Module.page.traced ? 1 : 0; },
  hdk_page_fixed_step: function () { return Module.page.fixedStep ? 1 : 0; },
  hdk_page_assets_pending: function (screen) { return Module.page.assetsPending(UTF8ToString(screen)) ? 1 : 0; },
});
