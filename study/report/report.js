// Replays the trace of a study's HTML report: the steps are embedded as
// data, each [pass, list, cursor, inversions]; this script only shows them.
// It also lets each program's drawing be zoomed and panned.
// "#pass=N" picks the step shown on load and whenever the fragment changes.
(function () {
  'use strict';
  var data = JSON.parse(document.getElementById('trace-data').textContent);
  var steps = data.steps;
  var last = steps.length - 1;
  var chart = document.getElementById('trace-bars');
  var base = Number(chart.getAttribute('data-base'));
  var unit = Number(chart.getAttribute('data-unit'));
  var slot = Number(chart.getAttribute('data-slot'));
  var bars = chart.querySelectorAll('rect.bar');
  var labels = chart.querySelectorAll('text.value');
  var cursor = document.getElementById('trace-cursor');
  var state = document.getElementById('trace-state');
  var slider = document.getElementById('trace-slider');
  var play = document.getElementById('trace-play');
  var current = 0;
  var timer = null;

  function show(pass) {
    current = Math.max(0, Math.min(last, pass));
    var step = steps[current];
    var list = step[1];
    for (var i = 0; i !== bars.length; i += 1) {
      var height = (list[i] + 1) * unit;
      bars[i].setAttribute('y', String(base - height));
      bars[i].setAttribute('height', String(height));
      bars[i].setAttribute('class', i === step[2] ? 'bar here' : 'bar');
      labels[i].textContent = String(list[i]);
    }
    cursor.setAttribute('transform', 'translate(' + step[2] * slot + ' 0)');
    state.setAttribute('data-pass', String(step[0]));
    state.setAttribute('data-list', list.join(' '));
    state.setAttribute('data-cursor', String(step[2]));
    state.textContent = 'pass ' + step[0] + ' of ' + steps[last][0] + ', cursor at ' + step[2] +
      ', inversions ' + step[3];
    slider.value = String(current);
  }

  function fromFragment() {
    var match = /^#pass=(\d+)$/.exec(window.location.hash);
    return match ? parseInt(match[1], 10) : 0;
  }

  function stop() {
    if (timer !== null) {
      window.clearInterval(timer);
      timer = null;
    }
    play.textContent = 'Play';
  }

  document.getElementById('trace-back').addEventListener('click', function () {
    stop();
    show(current - 1);
  });
  document.getElementById('trace-forward').addEventListener('click', function () {
    stop();
    show(current + 1);
  });
  slider.addEventListener('input', function () {
    stop();
    show(Number(slider.value));
  });
  play.addEventListener('click', function () {
    if (timer !== null) {
      stop();
      return;
    }
    if (current === last) {
      show(0);
    }
    play.textContent = 'Pause';
    timer = window.setInterval(function () {
      show(current + 1);
      if (current === last) {
        stop();
      }
    }, 400);
  });
  window.addEventListener('hashchange', function () {
    stop();
    show(fromFragment());
  });

  // Each program's drawing opens fitted to its box, as the style draws it.
  // Zoom in and Zoom out narrow and widen its view about the middle, Fit
  // shows it whole again, and a drag pans a view narrower than the whole.
  function viewer(figure) {
    var drawing = figure.querySelector('.drawing');
    var tree = drawing.querySelector('svg.program');
    var buttons = figure.querySelector('.zoom');
    if (tree === null || buttons === null) {
      return;
    }
    var box = tree.viewBox.baseVal;
    var full = { x: box.x, y: box.y, w: box.width, h: box.height };
    var view = { x: full.x, y: full.y, w: full.w, h: full.h };
    var drag = null;

    function draw() {
      view.x = Math.max(full.x, Math.min(full.x + full.w - view.w, view.x));
      view.y = Math.max(full.y, Math.min(full.y + full.h - view.h, view.y));
      tree.setAttribute('viewBox', [view.x, view.y, view.w, view.h].join(' '));
      drawing.classList.toggle('zoomed', view.w < full.w);
    }
    function zoom(by) {
      var middle = { x: view.x + view.w / 2, y: view.y + view.h / 2 };
      view.w = Math.max(full.w / 64, Math.min(full.w, view.w / by));
      view.h = view.w * full.h / full.w;
      view.x = middle.x - view.w / 2;
      view.y = middle.y - view.h / 2;
      draw();
    }
    buttons.addEventListener('click', function (event) {
      var asked = event.target.getAttribute('data-zoom');
      if (asked === 'in') {
        zoom(1.5);
      } else if (asked === 'out') {
        zoom(1 / 1.5);
      } else if (asked === 'fit') {
        zoom(0);
      }
    });
    tree.addEventListener('pointerdown', function (event) {
      if (view.w < full.w) {
        drag = { x: event.clientX, y: event.clientY };
        tree.setPointerCapture(event.pointerId);
      }
    });
    tree.addEventListener('pointermove', function (event) {
      if (drag !== null) {
        var scale = view.w / tree.getBoundingClientRect().width;
        view.x -= (event.clientX - drag.x) * scale;
        view.y -= (event.clientY - drag.y) * scale;
        drag = { x: event.clientX, y: event.clientY };
        draw();
      }
    });
    tree.addEventListener('pointerup', function () {
      drag = null;
    });
    buttons.hidden = false;
  }
  var figures = document.querySelectorAll('.program-row figure');
  for (var f = 0; f !== figures.length; f += 1) {
    viewer(figures[f]);
  }

  slider.max = String(last);
  document.getElementById('trace-controls').hidden = false;
  show(fromFragment());
  document.body.setAttribute('data-first-draw-ms', String(Math.round(window.performance.now())));
}());
