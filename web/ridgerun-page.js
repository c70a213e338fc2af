// The page around the game: its storage, the browser's back, hiding and closing, the load status.
'use strict';
(function () {
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  let persisting = false, again = false;

  // Copies the in-memory save folder to IndexedDB; overlapping requests are coalesced into one more copy.
  function persist() {
    if (persisting) { again = true; return; }
    persisting = true;
    FS.syncfs(false, function (err) {
      persisting = false;
      if (err) console.warn('Ridgerun: the save could not be stored in the browser: ' + err);
      else Module.ridgeSaves = (Module.ridgeSaves || 0) + 1;
      if (again) { again = false; persist(); }
    });
  }

  window.Module = {
    canvas: canvas,
    // The command line, from the address: index.html?arg=--autoplay&arg=--races&arg=3
    arguments: new URLSearchParams(location.search).getAll('arg'),
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    setStatus: function (text) {
      status.textContent = text ? text.replace(/\(.*\)/, '').trim() : '';
    },
    ridgePersist: persist,
    ridgeSaves: 0,
    ridgeStarted: false,
    // The save folder lives in IndexedDB: read it before the game starts.
    preRun: [function () {
      FS.mkdir('/save');
      FS.mount(IDBFS, {}, '/save');
      addRunDependency('ridge-save');
      FS.syncfs(true, function (err) {
        if (err) console.warn('Ridgerun: the stored save could not be read: ' + err);
        removeRunDependency('ridge-save');
      });
    }],
    onRuntimeInitialized: function () {
      // Download, compile and the stored save, before the game's own start-up.
      console.log('Page: runtime ready after ' + Math.round(performance.now()) + ' ms');
      status.textContent = '';
      Module.ridgeStarted = true;
      canvas.focus();
    },
    onAbort: function (what) {
      status.textContent = 'Ridgerun stopped: ' + what;
    },
  };

  // The browser's back (button or gesture) is the game's back: keep one page of history to go back to.
  history.pushState({ ridgerun: true }, '');
  window.addEventListener('popstate', function () {
    history.pushState({ ridgerun: true }, '');
    if (Module._ridge_web_back) Module._ridge_web_back();
  });

  // A hidden page gets no more animation frames: give the game one frame to see the change (it pauses
  // and saves). Closing the page goes the same way.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden')
      setTimeout(function () { if (Module._ridge_web_frame_now) Module._ridge_web_frame_now(); }, 0);
  });
  window.addEventListener('pagehide', function () {
    if (Module._ridge_web_frame_now) Module._ridge_web_frame_now();
  });
  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();
    status.textContent = 'The graphics were lost: reload the page';
  });
})();
