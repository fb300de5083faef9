// The page around the game (prepended to the module): the canvas, the preferences kept in IndexedDB,
// sound after the first touch and silence while hidden, the whole screen on a finger's lift, pages
// opened inside the gesture that asked for them, the offline copy and its updates, and what the page's
// tests read. The loader in index.html (window.loafPage) shows failures and notes.
Module.canvas = document.getElementById('canvas');
Module.arguments = [];

(function () {
  var page = window.loafPage || { fail: function () {}, note: function () {}, started: function () {},
                                  progress: function () {} };
  var status = document.getElementById('status');
  var bar = status.querySelector('.bar div');
  Module.setStatus = function (text) {
    page.progress();
    // emscripten reports "Downloading data... (done/total)" while the assets come in.
    var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
    if (m) bar.style.width = (100 * Number(m[1]) / Number(m[2])) + '%';
  };
  Module.monitorRunDependencies = function () { page.progress(); };
  Module.loafFirstFrame = function () {
    window.loafFirstFrameMs = performance.now();
    status.style.display = 'none';
    page.started();
    console.info('Field to Loaf: first frame ' + Math.round(window.loafFirstFrameMs) + ' ms after the page was asked for');
    keepOffline();
    keepStorage();
    if (!saving) page.note('noStorage');
  };
  // The game could not start (its message is on the console already).
  Module.loafFailed = function (why) { page.fail('loadFailed', why); };

  // ---- Preferences ----
  // The preference file's folder lives in IndexedDB: read back before main runs, written after each
  // change the game makes (one write at a time; a change during a write is written after it). A
  // browser that keeps nothing (no IndexedDB, storage refused, or a database that never answers) still
  // plays, without saving, and the parent is told once.
  var saving = true;
  function withoutStorage(why) {
    saving = false;
    console.warn('Field to Loaf: the preferences will not be kept:', why);
  }
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/prefs');
    var store = null;
    try { store = window.indexedDB; } catch (e) {}
    if (!store) {
      withoutStorage('this browser has no IndexedDB here');
      return;
    }
    FS.mount(IDBFS, {}, '/prefs');
    addRunDependency('prefs');
    var answered = false;
    function answer(err) {
      if (answered) return;
      answered = true;
      clearTimeout(patience);
      if (err) withoutStorage(err && err.message || err);
      removeRunDependency('prefs');
    }
    var patience = setTimeout(function () { answer('the browser\'s storage did not answer'); }, 4000);
    try {
      FS.syncfs(true, answer);
    } catch (e) {
      answer(e);
    }
  });
  var writing = false, again = false;
  Module.loafKeepPrefs = function () {
    if (!saving) return;
    if (writing) { again = true; return; }
    writing = true;
    FS.syncfs(false, function (err) {
      writing = false;
      if (err) console.warn('Field to Loaf: the preferences cannot be saved:', err);
      else window.loafPrefsSaved = (window.loafPrefsSaved || 0) + 1;
      if (again) { again = false; Module.loafKeepPrefs(); }
    });
  };
  // Storage the browser may clear when it runs short is asked to be kept. Only where asking is silent
  // (Chromium's browsers decide by themselves, and an installed game is kept anyway): elsewhere the
  // question is a prompt, and a child would be the one to see it.
  function keepStorage() {
    var installed = matchMedia('(display-mode: standalone), (display-mode: fullscreen)').matches;
    if (!saving || !navigator.storage || !navigator.storage.persist) return;
    if (!installed && !navigator.userAgentData) return;
    navigator.storage.persisted().then(function (kept) {
      if (!kept) return navigator.storage.persist();
    }).catch(function () {});
  }

  // ---- Sound ----
  // Browsers start sound only after the player has touched the page; the game plays on silently until
  // then. A hidden page is silent: its animation frames stop, so the game itself would never hear of it.
  function audio() { return Module.SDL2 && Module.SDL2.audioContext; }
  function wakeSound() {
    var ctx = audio();
    if (ctx && ctx.state === 'suspended' && !document.hidden) ctx.resume().catch(function () {});
  }
  var silenced = false;
  function hush(hidden) {
    var ctx = audio();
    if (!ctx) return;
    if (hidden && ctx.state === 'running') {
      silenced = true;
      ctx.suspend().catch(function () {});
    } else if (!hidden && silenced) {
      silenced = false;
      ctx.resume().catch(function () {});
    }
  }
  document.addEventListener('visibilitychange', function () { hush(document.hidden); });
  window.addEventListener('pagehide', function () { hush(true); });
  window.addEventListener('pageshow', function (e) {
    if (e.persisted) window.loafRestored = (window.loafRestored || 0) + 1;
    hush(document.hidden);
  });

  // ---- Opening a page ----
  // A browser opens a new tab only inside a gesture of the player's. A finger's gesture is its lift,
  // but the parental gate may pass while the finger is still down: the page then opens at that lift,
  // from inside its event. Asked with no gesture coming, the page is reported as not opened.
  var touching = {};  // the fingers and pens down now, by pointer id
  var pending = null;
  var openedNow = false;
  function touchesDown() { for (var id in touching) return true; return false; }
  function answerPage(id, opened) { Module._loaf_page_opened(id, opened ? 1 : 0); }
  function openNow(url, id) {
    var tab = null;
    try { tab = window.open(url, '_blank'); } catch (e) {}
    if (tab) {
      try { tab.opener = null; } catch (e) {}
    }
    openedNow = true;
    answerPage(id, !!tab);
  }
  Module.loafOpenPage = function (url, id) {
    var live = navigator.userActivation ? navigator.userActivation.isActive : !touchesDown();
    if (live) {
      openNow(url, id);
    } else if (touchesDown()) {
      if (pending) answerPage(pending.id, false);
      pending = { url: url, id: id };
    } else {
      answerPage(id, false);
    }
  };

  // ---- The whole screen ----
  // Asked for on a finger's lift (a press is no gesture yet), once the game has taken the lift in (the
  // lift may pass the gate, and the page that opens needs the gesture the screen request would use up),
  // and asked again at every lift while the browser refuses. A player who leaves it is not chased until
  // the page has been away and back. Then the screen is turned landscape where the browser allows it.
  var root = document.documentElement;
  var wantScreen = true, screenDue = false;
  function fullscreenNow() { return document.fullscreenElement || document.webkitFullscreenElement; }
  function canAskScreen() {
    return wantScreen && !fullscreenNow() && (document.fullscreenEnabled || document.webkitFullscreenEnabled) &&
           !matchMedia('(display-mode: fullscreen)').matches;
  }
  function askScreen() {
    var ask = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!ask) return;
    window.loafScreenAsked = (window.loafScreenAsked || 0) + 1;
    try {
      var answer = ask.call(root, { navigationUI: 'hide' });
      if (answer && answer.catch) answer.catch(function () {});
    } catch (e) {}
  }
  function onScreenChange() {
    if (fullscreenNow()) {
      if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(function () {});
    } else if (!document.hidden) {
      wantScreen = false;
    }
  }
  document.addEventListener('fullscreenchange', onScreenChange);
  document.addEventListener('webkitfullscreenchange', onScreenChange);
  document.addEventListener('visibilitychange', function () { if (!document.hidden) wantScreen = true; });
  Module.loafStepped = function () {
    if (!screenDue) { openedNow = false; return; }
    screenDue = false;
    var used = openedNow;
    openedNow = false;
    if (used || !canAskScreen()) return;
    if (navigator.userActivation && !navigator.userActivation.isActive) return;
    askScreen();
  };

  // ---- Gestures ----
  function isTouch(e) { return e.pointerType === 'touch' || e.pointerType === 'pen'; }
  window.addEventListener('pointerdown', function (e) {
    if (isTouch(e)) touching[e.pointerId] = true;
    else wakeSound();
  }, { capture: true, passive: true });
  window.addEventListener('pointerup', function (e) {
    if (!isTouch(e)) return;
    delete touching[e.pointerId];
    wakeSound();
    if (pending) {
      var p = pending;
      pending = null;
      openNow(p.url, p.id);
      return;
    }
    if (canAskScreen()) screenDue = true;
  }, { capture: true, passive: true });
  window.addEventListener('pointercancel', function (e) {
    delete touching[e.pointerId];
    if (pending && !touchesDown()) {
      answerPage(pending.id, false);
      pending = null;
    }
  }, { capture: true, passive: true });
  ['touchend', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, wakeSound, { capture: true, passive: true });
  });
  // The browser's own keys stay the browser's: F5 reloads the page, F12 opens its tools, F1 its help.
  window.addEventListener('keydown', function (e) {
    if (e.key === 'F1' || e.key === 'F5' || e.key === 'F12') e.stopImmediatePropagation();
  }, { capture: true });

  // ---- The offline copy ----
  // Once loaded, the page plays offline: the service worker keeps every file of this build. At each
  // start it looks for a newer build; one found is taken in behind the game, starts the next time, and
  // the parent is told so.
  function keepOffline() {
    if (!page.serviceWorker) return;
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).then(function (reg) {
      function watch(worker) {
        if (!worker) return;
        var told = false;
        function check() {
          if ((worker.state === 'installed' || worker.state === 'activated') && page.controlled && !told) {
            told = true;
            page.note('newVersion');
          }
        }
        worker.addEventListener('statechange', check);
        check();
      }
      // The browser looks for a new build by itself as the page loads: it may be found already.
      watch(reg.waiting || reg.installing);
      reg.addEventListener('updatefound', function () { watch(reg.installing); });
      if (page.controlled) return reg.update();
    }).catch(function (err) {
      console.warn('Field to Loaf: no offline copy:', err);
    });
  }

  // ---- For the page's tests ----
  // The trace when the address asks for it (?trace), the current scene, and where an object shows on
  // the canvas (CSS pixels from its top left corner).
  if (/[?&]trace\b/.test(location.search)) {
    window.loafTraceLines = [];
    Module.loafTrace = function (line) { window.loafTraceLines.push(line); };
  }
  Module.loafScene = function () { return Module._loaf_current_scene(); };
  Module.loafTime = function () { return Module._loaf_game_time(); };
  Module.loafGoOn = function () { Module._loaf_go_on(); };
  Module.loafCloseAd = function () { return !!Module._loaf_close_ad(); };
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
