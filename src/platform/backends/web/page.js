// The page around the game (prepended to the module): the canvas, the preferences kept in IndexedDB,
// sound after the first touch, full screen on phones, the offline cache, and what the page's tests read.
Module.canvas = document.getElementById('canvas');
Module.arguments = [];

(function () {
  var status = document.getElementById('status');
  var bar = status.querySelector('.bar div');
  Module.setStatus = function (text) {
    // emscripten reports "Downloading data... (done/total)" while the assets come in.
    var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
    if (m) bar.style.width = (100 * Number(m[1]) / Number(m[2])) + '%';
  };
  Module.loafFirstFrame = function () {
    window.loafFirstFrameMs = performance.now();
    status.style.display = 'none';
    console.info('Field to Loaf: first frame ' + Math.round(window.loafFirstFrameMs) + ' ms after the page was asked for');
  };

  // The preference file's folder lives in IndexedDB: read back before main runs, written after each
  // change the game makes (one write at a time; a change during a write is written after it).
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/prefs');
    FS.mount(IDBFS, {}, '/prefs');
    addRunDependency('prefs');
    FS.syncfs(true, function (err) {
      if (err) console.warn('loaf: the saved preferences cannot be read:', err);
      removeRunDependency('prefs');
    });
  });
  var writing = false, again = false;
  Module.loafKeepPrefs = function () {
    if (writing) { again = true; return; }
    writing = true;
    FS.syncfs(false, function (err) {
      writing = false;
      if (err) console.warn('loaf: the preferences cannot be saved:', err);
      else window.loafPrefsSaved = (window.loafPrefsSaved || 0) + 1;
      if (again) { again = false; Module.loafKeepPrefs(); }
    });
  };

  // Browsers start sound only after the player has touched the page; the game plays on silently
  // until then. On a touch screen the first touch also asks for the whole screen, turned landscape.
  var askedScreen = false;
  function wake(e) {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
    var touch = e.type === 'touchend' || (e.pointerType && e.pointerType !== 'mouse');
    if (touch && !askedScreen && document.fullscreenEnabled && !document.fullscreenElement) {
      askedScreen = true;
      document.documentElement.requestFullscreen({ navigationUI: 'hide' }).then(function () {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
      }).catch(function () {});
    }
  }
  ['pointerdown', 'pointerup', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, wake, { capture: true, passive: true });
  });

  // Once loaded, the page plays offline: the service worker keeps every file of this build.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function (err) {
        console.warn('loaf: no offline copy:', err);
      });
    });
  }

  // For the page's tests: the trace when the address asks for it (?trace), the current scene, and
  // where an object shows on the canvas (CSS pixels from its top left corner).
  if (/[?&]trace\b/.test(location.search)) {
    window.loafTraceLines = [];
    Module.loafTrace = function (line) { window.loafTraceLines.push(line); };
  }
  Module.loafScene = function () { return Module._loaf_current_scene(); };
  Module.loafTime = function () { return Module._loaf_game_time(); };
  Module.loafObjectPoint = function (name) {
    var top = stackSave();
    var out = stackAlloc(8);
    var found = ccall('loaf_object_point', 'boolean', ['string', 'number'], [name, out]);
    var point = found ? { x: HEAPF32[out >> 2], y: HEAPF32[(out >> 2) + 1] } : null;
    stackRestore(top);
    return point;
  };
  Module.loafSetPref = function (key, value) { ccall('loaf_set_pref', null, ['string', 'number'], [key, value]); };
  Module.loafGetPref = function (key, fallback) {
    return ccall('loaf_get_pref', 'number', ['string', 'number'], [key, fallback]);
  };
  window.loafModule = Module;
})();
