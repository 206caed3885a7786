# Draws the comparison of two studies, A and B, in two panels against the
# programs a run has evaluated, so that setups of different populations
# meet at equal cost: the probability of success with its interval, and
# the best score.
#
#   gnuplot -c compare.gp A.csv B.csv OUT.svg
#
# The three file names arrive only as ARG1 to ARG3 and are used as strings,
# never evaluated, so no name can run a command. Columns are read by their
# header names. The caller defines, ahead of this script, what layout.gp
# lists: picture_terminal(WIDTH, HEIGHT), the command that sets the terminal
# of the picture's format, heading_font, its headings' font, log_tics(AXIS),
# the command that labels a logarithmic axis, and the layout of a print size. B's lines are dashed and A's solid, B's drawn narrower
# over A's, so that where the two coincide both show.

if (ARGC != 3) {
  print "usage: gnuplot -c compare.gp A.csv B.csv OUT.svg"
  exit status 2
}
a = ARG1
b = ARG2

set encoding utf8
set datafile separator comma
set datafile columnheaders

stats a using "population" nooutput
population_a = int(STATS_max)
stats a using "generations" nooutput
generations_a = int(STATS_max)
stats a using "runs" nooutput
runs_a = int(STATS_max)
stats a using "programs" nooutput
programs_a = STATS_max
stats b using "population" nooutput
population_b = int(STATS_max)
stats b using "generations" nooutput
generations_b = int(STATS_max)
stats b using "runs" nooutput
runs_b = int(STATS_max)
stats b using "programs" nooutput
programs_b = STATS_max
stats a using "best_q3" nooutput
highest_score = STATS_max
stats b using "best_q3" nooutput
highest_score = STATS_max > highest_score ? STATS_max : highest_score

eval picture_terminal(900, 800)
set output ARG3

blue = '#1f6fb4'
orange = '#d9711c'

heading = sprintf("A: population %d, generations %d, %d runs; B: population %d, generations %d, %d runs", \
                  population_a, generations_a, runs_a, population_b, generations_b, runs_b)
# At a print size the panels stand in one or two columns, each with its key
# below it, listing A's and B's lines (the titles say what is shaded).
if (paper) {
  heading = wrap(heading, heading_columns)
  heading_lines = heading_height(heading)
  grid_columns = layout_columns(2)
  grid_rows = ceil(2.0 / grid_columns)
  set multiplot title heading font heading_font
  eval paper_style
  set key horizontal Left reverse nobox samplen 2 spacing 1 width 1
  panel_columns = title_columns(0)
} else {
  set multiplot layout 2,1 title heading font heading_font
  set lmargin 10
  set rmargin 3
  set key inside vertical Left reverse opaque box lc rgb '#bbbbbb' spacing 1.2 width 1
  panel_columns = 0
}
# Places panel `cell` with its title `title_text` and its key of A and B
# below it.
paper_panel(cell) = sprintf("eval panel_box(%d, title_text, key_lines(2, 1), 0); eval below_key; set key maxcols 2", cell)
set grid xtics ytics lc rgb '#dddddd'
# A logarithmic axis spreads the first generations, where the setups differ
# most, and still reaches the last ones.
stats a using "programs" nooutput
first_a = STATS_min
stats b using "programs" nooutput
first_b = STATS_min
first_programs = first_a < first_b ? first_a : first_b
last_programs = programs_a > programs_b ? programs_a : programs_b
set logscale x
eval log_range("x", first_programs, last_programs)
set xlabel fit("programs evaluated per run, M (i + 1), on a logarithmic axis", \
               "programs per run (log axis)", panel_columns)
eval fitted_log_tics("x", first_programs, last_programs, paper ? x_tic_count(box_width(0)) : 0)
set style fill transparent solid 0.22 noborder

title_text = fit("(a) Share of runs that reached a best score of 0 (95% Wilson intervals)", \
                 "(a) P(solved), 95% CI", panel_columns)
set title title_text
set ylabel "P(solved)"
set yrange [0:1.05]
if (paper) {
  eval paper_panel(0)
  eval linear_tics("y", 0, 1, y_tic_count(box_lines))
} else {
  set ytics 0,0.2,1
  set key right bottom
}
plot a using "programs":"p_low":"p_high" with filledcurves fc rgb blue \
       title shaded("A: P(solved), 95% interval"), \
     a using "programs":"p_solved" with linespoints lw 3 * line_scale pt 7 \
       ps 0.5 * marker_scale lc rgb blue title briefly("A: P(solved)", "A"), \
     b using "programs":"p_low":"p_high" with filledcurves fc rgb orange \
       title shaded("B: P(solved), 95% interval"), \
     b using "programs":"p_solved" with linespoints lw 1.5 * line_scale dt 2 pt 5 \
       ps 0.5 * marker_scale lc rgb orange title briefly("B: P(solved)", "B")

title_text = fit("(b) Score of the best program over runs (lower is better)", \
                 "(b) Best score, q1–q3 shaded", panel_columns)
set title title_text
set ylabel "score"
set yrange [0:*]
set ytics autofreq
if (paper) {
  eval paper_panel(1)
  set yrange [0:axis_top(highest_score, y_tic_count(box_lines))]
  eval linear_tics("y", 0, axis_top(highest_score, y_tic_count(box_lines)), y_tic_count(box_lines))
} else {
  set key right top
}
plot a using "programs":"best_q1":"best_q3" with filledcurves fc rgb blue \
       title shaded("A: best score, q1–q3"), \
     a using "programs":"best_median" with linespoints lw 3 * line_scale pt 7 \
       ps 0.5 * marker_scale lc rgb blue title briefly("A: best score, median", "A"), \
     b using "programs":"best_q1":"best_q3" with filledcurves fc rgb orange \
       title shaded("B: best score, q1–q3"), \
     b using "programs":"best_median" with linespoints lw 1.5 * line_scale dt 2 pt 5 \
       ps 0.5 * marker_scale lc rgb orange title briefly("B: best score, median", "B")

unset multiplot
unset output
