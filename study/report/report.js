// Replays the trace of a study's HTML report: the steps are embedded as
// data, each [pass, list, cursor, inversions]; this script only shows them.
// It also opens each wide program drawing at its middle.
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

  // A tree wider than its box opens with its root in the middle of the box.
  var drawings = document.querySelectorAll('.drawing');
  for (var d = 0; d !== drawings.length; d += 1) {
    var tree = drawings[d].querySelector('svg[data-root-x]');
    if (tree !== null) {
      drawings[d].scrollLeft = Number(tree.getAttribute('data-root-x')) -
        drawings[d].clientWidth / 2;
    }
  }

  slider.max = String(last);
  document.getElementById('trace-controls').hidden = false;
  show(fromFragment());
  document.body.setAttribute('data-first-draw-ms', String(Math.round(window.performance.now())));
}());
