# Draws an experiment's setups on common axes in three panels: the
# probability of success with its interval against the passes a run has
# made, so that setups of different costs meet at equal cost, and the
# median best score and size against the generation.
#
#   gnuplot -c experiment.gp DATA.csv OUT.svg
#
# DATA holds one block per setup, in order, each with its header row and
# two empty lines between blocks; columns are read by their header names.
# The caller defines, ahead of this script, `setups` (their count), `names`
# (their names, one word each, the first the control's), `control` (how the
# title names the control) and `logscale`
# (1 when the passes span more than ten times), and
# what layout.gp lists: picture_terminal(WIDTH, HEIGHT), the command that
# sets the terminal of the picture's format, heading_font, its headings'
# font, log_tics(AXIS), the command that labels a logarithmic axis, and the
# layout of a print size. The two file names arrive
# only as ARG1 and ARG2 and are used as strings, never evaluated.
#
# Setups can coincide (two that never differ, or all at 1 once solved), so
# each setup's line has its own colour, dash pattern and marker, the
# earlier drawn the wider, so that a later line over it leaves it showing
# at both edges; and each setup marks every `setups`-th point from its own
# first, so that the markers of coinciding lines fall side by side.

if (ARGC != 2) {
  print "usage: gnuplot -c experiment.gp DATA.csv OUT.svg"
  exit status 2
}
data = ARG1

set encoding utf8
set datafile separator comma
set datafile columnheaders

stats data using "passes" nooutput
first_passes = STATS_min
last_passes = STATS_max
stats data using "generation" nooutput
last_generation = STATS_max
stats data using "best_q3" nooutput
highest_score = STATS_max
stats data using "size_median" nooutput
highest_size = STATS_max

eval picture_terminal(900, 1100)
set output ARG2

colours = "#1f6fb4 #d9711c #2a9d4b #c0392b #7b4fa6 #8c564b #e377c2 #7f7f7f #bcbd22 #17becf"
colour(i) = word(colours, i % 10 + 1)
dash(i) = i % 5 + 1
markers = "7 5 9 11 13 4 6 8 10 12 1 2 3"
marker(i) = int(word(markers, i % 13 + 1))
width(i) = (setups > 1 ? 1.2 + 2.4 * (setups - 1 - i) / (setups - 1) : 2) * line_scale
# The plot elements of each setup's curve of column `y` against column `x`,
# for `plot @drawn`: its line, its markers, and its key entry, which shows
# both.
curves(x, y) = sprintf("for [i=0:setups-1] data index i using \"%s\":\"%s\" with lines lw width(i) dt dash(i) lc rgb colour(i) notitle, for [i=0:setups-1] data index i using \"%s\":\"%s\" every setups::i with points pt marker(i) ps 0.9 * marker_scale lc rgb colour(i) notitle, for [i=0:setups-1] keyentry with linespoints lw width(i) dt dash(i) pt marker(i) ps 0.9 * marker_scale lc rgb colour(i) title word(names, i + 1)", x, y, x, y)

heading = sprintf("Experiment of %d setups against %s", setups, control)
# At a print size the panels stand in one or two columns; in two, the
# fourth cell holds the one key of all three panels, and in one, each
# panel has its key beside it.
if (paper) {
  heading = wrap(heading, heading_columns)
  heading_lines = heading_height(heading)
  grid_columns = layout_columns(3)
  grid_rows = ceil(3.0 / grid_columns)
  set multiplot title heading noenhanced font heading_font
  eval paper_style
  key_width = 0
  place_key = grid_columns == 2 ? "unset key" : "eval beside_key"
  if (grid_columns == 1) {
    do for [i=1:setups] {
      key_width = strlen(word(names, i)) + 6 > key_width ? strlen(word(names, i)) + 6 : key_width
    }
    set key vertical Left reverse nobox samplen 2 spacing 1 noenhanced
  }
  panel_columns = title_columns(key_width)
} else {
  set multiplot layout 3,1 title heading noenhanced font heading_font
  set lmargin 10
  set rmargin 3
  set key inside vertical Left reverse opaque box lc rgb '#bbbbbb' spacing 1.2 width 1 noenhanced
  panel_columns = 0
}
set grid xtics ytics lc rgb '#dddddd'
set style fill transparent solid 0.18 noborder
set autoscale xfix

title_text = fit("(a) Share of runs that reached a best score of 0 (95% Wilson intervals)", \
              "(a) P(solved), 95% CI", panel_columns)
set title title_text
set ylabel "P(solved)"
set yrange [0:1.05]
if (paper) {
  eval panel_box(0, title_text, 0, key_width)
  eval place_key
  eval linear_tics("y", 0, 1, y_tic_count(box_lines))
} else {
  set ytics 0,0.2,1
  set key right bottom
}
set format x "%.0f"
# A logarithmic axis labels 2 and 5 times each power of ten too, so that it
# has more than the one or two powers an experiment spans.
if (logscale) {
  set logscale x
  set xlabel fit("passes per run: population × (generation + 1) × test lists × passes, on a logarithmic axis", \
                 "passes per run (log axis)", panel_columns)
  eval fitted_log_tics("x", first_passes, last_passes, paper ? x_tic_count(box_columns) : 0)
  eval log_range("x", first_passes, last_passes)
} else {
  set xlabel fit("passes per run: population × (generation + 1) × test lists × passes", \
                 "passes per run", panel_columns)
  if (paper) {
    eval linear_tics("x", first_passes, last_passes, x_tic_count(box_columns))
  }
}
drawn = curves("passes", "p_solved")
plot for [i=0:setups-1] data index i using "passes":"p_low":"p_high" with filledcurves \
       fc rgb colour(i) notitle, \
     @drawn
unset logscale x
set xtics autofreq
set xrange [*:*]
set autoscale xfix

title_text = fit("(b) Score of the best program over runs: median, and q1–q3 shaded (lower is better)", \
              "(b) Best score, q1–q3", panel_columns)
set title title_text
set ylabel "score"
set xlabel "generation"
if (paper) {
  eval panel_box(1, title_text, 0, key_width)
  eval place_key
  eval linear_tics("x", 0, last_generation, x_tic_count(box_columns))
  set yrange [0:axis_top(highest_score, y_tic_count(box_lines))]
  eval linear_tics("y", 0, axis_top(highest_score, y_tic_count(box_lines)), y_tic_count(box_lines))
} else {
  set yrange [0:*]
  set ytics autofreq
  set key right top
}
drawn = curves("generation", "best_median")
plot for [i=0:setups-1] data index i using "generation":"best_q1":"best_q3" with filledcurves \
       fc rgb colour(i) notitle, \
     @drawn

title_text = fit("(c) Median size of the best program over runs", "(c) Median best size", \
              panel_columns)
set title title_text
set ylabel "nodes"
if (paper) {
  eval panel_box(2, title_text, 0, key_width)
  eval place_key
  set yrange [0:axis_top(highest_size, y_tic_count(box_lines))]
  eval linear_tics("y", 0, axis_top(highest_size, y_tic_count(box_lines)), y_tic_count(box_lines))
} else {
  set key left top
}
drawn = curves("generation", "size_median")
plot @drawn

if (paper && grid_columns == 2) {
  eval whole_cell(3)
  unset title
  unset xlabel
  unset ylabel
  unset border
  unset tics
  unset grid
  set xrange [0:1]
  set yrange [0:1]
  set key center center vertical Left reverse nobox samplen 3 spacing 1.2 noenhanced
  plot NaN notitle, for [i=0:setups-1] keyentry with linespoints lw width(i) dt dash(i) pt marker(i) \
         ps 0.9 * marker_scale lc rgb colour(i) title word(names, i + 1)
}

unset multiplot
unset output
