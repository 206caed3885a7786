# Draws a study's summary in four panels: the scores, the probability of
# success, the generality of the best program and the sizes of the best
# program and of the population, per generation.
#
#   gnuplot -c plot.gp SUMMARY.csv OUT.svg [TRAINED BEYOND]
#
# The two file names arrive only as ARG1 and ARG2 and are used as strings,
# never evaluated, so no name can run a command. The caller defines, ahead
# of this script, picture_terminal(WIDTH, HEIGHT), the command that sets the
# terminal of the picture's format, and heading_font, its headings' font. TRAINED and BEYOND name the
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

eval picture_terminal(900, 1320)
set output ARG2

blue = '#1f6fb4'
orange = '#d9711c'
green = '#2a9d4b'
purple = '#7b4fa6'

heading = sprintf("Study of %d runs over %d generations", runs, last_generation)
set multiplot layout 4,1 title heading font heading_font
set lmargin 10
set rmargin 3
set key inside vertical Left reverse opaque box lc rgb '#bbbbbb' spacing 1.2 width 1
set grid ytics lc rgb '#dddddd'
set xrange [0:(last_generation > 0 ? last_generation : 1)]
# Every generation gets a tick and a mark in a short study; a long one marks
# about twenty of them.
if (last_generation <= 30) {
  set xtics 1
}
every = last_generation <= 30 ? 1 : int(last_generation / 20)
set xlabel "generation"
set style fill transparent solid 0.22 noborder

set title "(a) Score of the best program (lower is better)"
set ylabel "score"
set key right top
set yrange [0:*]
plot data using "generation":"best_q1":"best_q3" with filledcurves fc rgb blue \
       title "best score, q1–q3 over runs", \
     data using "generation":"best_median" with linespoints pi every lw 2 pt 7 ps 0.6 \
       lc rgb blue title "best score, median", \
     data using "generation":"average_median" with linespoints pi every lw 2 dt 2 pt 6 ps 0.6 \
       lc rgb orange title "population average, median"

set title "(b) Share of runs that succeeded (95% Wilson intervals)"
set ylabel "probability"
set yrange [0:1.05]
set ytics 0,0.2,1
set key right bottom
if (measured) {
  plot data using "generation":"p_low":"p_high" with filledcurves fc rgb blue \
         title "P(solved), 95% interval", \
       data using "generation":"p_solved" with linespoints pi every lw 2 pt 7 ps 0.6 \
         lc rgb blue title "P(solved): best score 0", \
       data using "generation":"pg_low":"pg_high" with filledcurves fc rgb green \
         title "P(general), 95% interval", \
       data using "generation":"p_general" with linespoints pi every lw 2 pt 5 ps 0.6 \
         lc rgb green title "P(general): sorts all of ".trained
} else {
  plot data using "generation":"p_low":"p_high" with filledcurves fc rgb blue \
         title "P(solved), 95% interval", \
       data using "generation":"p_solved" with linespoints pi every lw 2 pt 7 ps 0.6 \
         lc rgb blue title "P(solved): best score 0"
}

set title "(c) Generality of the best program, median over runs"
set ylabel "share of test lists sorted"
if (measured) {
  plot data using "generation":"general_median" with linespoints pi every lw 2 pt 7 ps 0.6 \
         lc rgb green title "lengths ".trained." (trained)", \
       data using "generation":"beyond_median" with linespoints pi every lw 2 dt 2 pt 6 ps 0.6 \
         lc rgb purple title beyond_title
} else {
  set label 1 "generality not measured" at graph 0.5, 0.5 center font heading_font
  unset key
  plot NaN notitle
  unset label 1
  set key
}

set title "(d) Size in nodes, median over runs"
set ylabel "nodes"
set yrange [0:*]
set autoscale ymax
set ytics autofreq
set key left top
if (population_measured) {
  plot data using "generation":"size_median" with linespoints pi every lw 2 pt 7 ps 0.6 \
         lc rgb blue title "best program", \
       data using "generation":"mean_size_median" with linespoints pi every lw 2 dt 2 pt 6 \
         ps 0.6 lc rgb orange title "population, mean", \
       data using "generation":"largest_size_median" with linespoints pi every lw 2 dt 3 pt 4 \
         ps 0.6 lc rgb purple title "population, largest"
} else {
  plot data using "generation":"size_median" with linespoints pi every lw 2 pt 7 ps 0.6 \
         lc rgb blue title "best program"
}

unset multiplot
unset output
