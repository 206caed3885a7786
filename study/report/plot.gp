# Draws a study's summary in four panels: the scores, the probability of
# success, the generality of the best program and the sizes of the best
# program and of the population, per generation.
#
#   gnuplot -c plot.gp SUMMARY.csv OUT.svg [TRAINED BEYOND]
#
# The two file names arrive only as ARG1 and ARG2 and are used as strings,
# never evaluated, so no name can run a command. The caller defines, ahead
# of this script, what layout.gp lists: picture_terminal(WIDTH, HEIGHT), the
# command that sets the terminal of the picture's format, heading_font, its
# headings' font, and the layout of a print size. TRAINED and BEYOND name the
# trained lengths and those beyond them ("5–9", "10–12"; BEYOND empty for
# none), the defaults' without them, and are only put into titles. Columns are read by their
# header names; empty generality columns mean the measure was off, and panel
# (c) then says so instead of drawing curves; empty population columns mean
# runs read from files without them, and panel (d) then draws the best
# program's size alone.

if (ARGC != 2 && ARGC != 4) {
  print "usage: gnuplot -c plot.gp SUMMARY.csv OUT.svg [TRAINED BEYOND]"
  exit status 2
}
data = ARG1
trained = ARGC == 4 ? ARG3 : "5–9"
beyond = ARGC == 4 ? ARG4 : "10–12"
beyond_title = beyond eq "" ? "no lengths beyond (beyond)" : "lengths ".beyond." (beyond)"

set encoding utf8
set datafile separator comma
set datafile columnheaders

stats data using "generation" nooutput
last_generation = STATS_max
stats data using "runs" nooutput
runs = STATS_max
stats data using (strcol("general_median") eq "" ? 0 : 1) nooutput
measured = STATS_sum > 0
stats data using (strcol("mean_size_median") eq "" ? 0 : 1) nooutput
population_measured = STATS_sum > 0
stats data using (column("best_q3") > column("average_median") ? column("best_q3") : \
                  column("average_median")) nooutput
highest_score = STATS_max
stats data using (population_measured ? column("largest_size_median") : column("size_median")) \
  nooutput
highest_size = STATS_max

eval picture_terminal(900, 1320)
set output ARG2

blue = '#1f6fb4'
orange = '#d9711c'
green = '#2a9d4b'
purple = '#7b4fa6'

heading = sprintf("Study of %d runs over %d generations", runs, last_generation)
# At a print size the panels stand in one or two columns, each with its key
# below it, listing its lines (the titles say what is shaded).
if (paper) {
  heading = wrap(heading, heading_columns)
  heading_lines = heading_height(heading)
  grid_columns = layout_columns(4)
  grid_rows = ceil(4.0 / grid_columns)
  set multiplot title heading font heading_font
  eval paper_style
  set key horizontal Left reverse nobox samplen 2 spacing 1 width 1
  panel_columns = title_columns(0)
  axis_columns = label_columns(grid_rows)
} else {
  set multiplot layout 4,1 title heading font heading_font
  set lmargin 10
  set rmargin 3
  set key inside vertical Left reverse opaque box lc rgb '#bbbbbb' spacing 1.2 width 1
  panel_columns = 0
  axis_columns = 0
}
# Places panel `cell` with its title `title_text` and a key of `entries`
# entries of at most `longest` characters below it, and labels its
# generations; where the cell is short, the heading's "generations" name
# the x axis instead of its label.
paper_panel(cell, entries, longest) = sprintf("x_labelled = x_label_fits(title_text, key_lines(%d, %d)); set xlabel (x_labelled ? \"generation\" : \"\"); eval panel_box(%d, title_text, key_lines(%d, %d), 0); eval below_key; set key maxcols key_columns(%d); eval linear_tics(\"x\", 0, last_generation, x_tic_count(box_columns))", entries, longest, cell, entries, longest, longest)
set grid ytics lc rgb '#dddddd'
set xrange [0:(last_generation > 0 ? last_generation : 1)]
# Every generation gets a tick and a mark in a short study; a long one marks
# about twenty of them.
if (last_generation <= 30 && !paper) {
  set xtics 1
}
every = last_generation <= 30 ? 1 : int(last_generation / 20)
set xlabel "generation"
set style fill transparent solid 0.22 noborder

title_text = fit("(a) Score of the best program (lower is better)", "(a) Best score, q1–q3 shaded", \
                 panel_columns)
set title title_text
set ylabel "score"
set yrange [0:*]
if (paper) {
  eval paper_panel(0, 2, strlen(briefly("", "population average")))
  set yrange [0:axis_top(highest_score, y_tic_count(box_lines))]
  eval linear_tics("y", 0, axis_top(highest_score, y_tic_count(box_lines)), y_tic_count(box_lines))
} else {
  set key right top
}
plot data using "generation":"best_q1":"best_q3" with filledcurves fc rgb blue \
       title shaded("best score, q1–q3 over runs"), \
     data using "generation":"best_median" with linespoints pi every lw 2 * line_scale pt 7 \
       ps 0.6 * marker_scale lc rgb blue title briefly("best score, median", "best, median"), \
     data using "generation":"average_median" with linespoints pi every lw 2 * line_scale dt 2 \
       pt 6 ps 0.6 * marker_scale lc rgb orange \
       title briefly("population average, median", "population average")

title_text = fit("(b) Share of runs that succeeded (95% Wilson intervals)", \
                 "(b) Runs that succeeded, 95% CI", panel_columns)
set title title_text
set ylabel fit("probability", "share", axis_columns)
set yrange [0:1.05]
if (paper) {
  eval paper_panel(1, measured ? 2 : 1, strlen(briefly("", "P(general), ".trained)))
  eval linear_tics("y", 0, 1, y_tic_count(box_lines))
} else {
  set ytics 0,0.2,1
  set key right bottom
}
if (measured) {
  plot data using "generation":"p_low":"p_high" with filledcurves fc rgb blue \
         title shaded("P(solved), 95% interval"), \
       data using "generation":"p_solved" with linespoints pi every lw 2 * line_scale pt 7 \
         ps 0.6 * marker_scale lc rgb blue title briefly("P(solved): best score 0", "P(solved)"), \
       data using "generation":"pg_low":"pg_high" with filledcurves fc rgb green \
         title shaded("P(general), 95% interval"), \
       data using "generation":"p_general" with linespoints pi every lw 2 * line_scale pt 5 \
         ps 0.6 * marker_scale lc rgb green \
         title briefly("P(general): sorts all of ".trained, "P(general), ".trained)
} else {
  plot data using "generation":"p_low":"p_high" with filledcurves fc rgb blue \
         title shaded("P(solved), 95% interval"), \
       data using "generation":"p_solved" with linespoints pi every lw 2 * line_scale pt 7 \
         ps 0.6 * marker_scale lc rgb blue title briefly("P(solved): best score 0", "P(solved)")
}

title_text = fit("(c) Generality of the best program, median over runs", \
                 "(c) Generality, median", panel_columns)
set title title_text
set ylabel fit("share of test lists sorted", "lists sorted", axis_columns)
if (paper) {
  eval paper_panel(2, measured ? 2 : 0, strlen(beyond_title))
} else {
  if (!measured) {
    unset key
  }
}
if (measured) {
  plot data using "generation":"general_median" with linespoints pi every lw 2 * line_scale \
         pt 7 ps 0.6 * marker_scale lc rgb green title "lengths ".trained." (trained)", \
       data using "generation":"beyond_median" with linespoints pi every lw 2 * line_scale dt 2 \
         pt 6 ps 0.6 * marker_scale lc rgb purple title beyond_title
} else {
  set label 1 "generality not measured" at graph 0.5, 0.5 center font heading_font
  unset key
  plot NaN notitle
  unset label 1
  set key
}

title_text = fit("(d) Size in nodes, median over runs", "(d) Size in nodes, median", \
                 panel_columns)
set title title_text
set ylabel "nodes"
set yrange [0:*]
set autoscale ymax
set ytics autofreq
if (paper) {
  eval paper_panel(3, population_measured ? 3 : 1, strlen(briefly("", "largest")))
  set yrange [0:axis_top(highest_size, y_tic_count(box_lines))]
  eval linear_tics("y", 0, axis_top(highest_size, y_tic_count(box_lines)), y_tic_count(box_lines))
} else {
  set key left top
}
if (population_measured) {
  plot data using "generation":"size_median" with linespoints pi every lw 2 * line_scale pt 7 \
         ps 0.6 * marker_scale lc rgb blue title briefly("best program", "best"), \
       data using "generation":"mean_size_median" with linespoints pi every lw 2 * line_scale \
         dt 2 pt 6 ps 0.6 * marker_scale lc rgb orange title briefly("population, mean", "mean"), \
       data using "generation":"largest_size_median" with linespoints pi every \
         lw 2 * line_scale dt 3 pt 4 ps 0.6 * marker_scale lc rgb purple \
         title briefly("population, largest", "largest")
} else {
  plot data using "generation":"size_median" with linespoints pi every lw 2 * line_scale pt 7 \
         ps 0.6 * marker_scale lc rgb blue title "best program"
}

unset multiplot
unset output
