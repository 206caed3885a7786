# Draws the comparison of two studies, A and B, in two panels against the
# programs a run has evaluated, so that setups of different populations
# meet at equal cost: the probability of success with its interval, and
# the best score.
#
#   gnuplot -c compare.gp A.csv B.csv OUT.svg
#
# The three file names arrive only as ARG1 to ARG3 and are used as strings,
# never evaluated, so no name can run a command. Columns are read by their
# header names. The caller defines, ahead of this script,
# picture_terminal(WIDTH, HEIGHT), the command that sets the terminal of the
# picture's format, heading_font, its headings' font, and log_tics(AXIS),
# the command that labels a logarithmic axis. B's lines are dashed and A's solid, B's drawn narrower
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

eval picture_terminal(900, 800)
set output ARG3

blue = '#1f6fb4'
orange = '#d9711c'

heading = sprintf("A: population %d, generations %d, %d runs; B: population %d, generations %d, %d runs", \
                  population_a, generations_a, runs_a, population_b, generations_b, runs_b)
set multiplot layout 2,1 title heading font heading_font
set lmargin 10
set rmargin 3
set key inside vertical Left reverse opaque box lc rgb '#bbbbbb' spacing 1.2 width 1
set grid xtics ytics lc rgb '#dddddd'
# A logarithmic axis spreads the first generations, where the setups differ
# most, and still reaches the last ones.
stats a using "programs" nooutput
first_a = STATS_min
stats b using "programs" nooutput
first_b = STATS_min
set logscale x
set xrange [(first_a < first_b ? first_a : first_b):(programs_a > programs_b ? programs_a : programs_b)]
set xlabel "programs evaluated per run, M (i + 1), on a logarithmic axis"
eval log_tics("x")
set style fill transparent solid 0.22 noborder

set title "(a) Share of runs that reached a best score of 0 (95% Wilson intervals)"
set ylabel "P(solved)"
set yrange [0:1.05]
set ytics 0,0.2,1
set key right bottom
plot a using "programs":"p_low":"p_high" with filledcurves fc rgb blue \
       title "A: P(solved), 95% interval", \
     a using "programs":"p_solved" with linespoints lw 3 pt 7 ps 0.5 lc rgb blue \
       title "A: P(solved)", \
     b using "programs":"p_low":"p_high" with filledcurves fc rgb orange \
       title "B: P(solved), 95% interval", \
     b using "programs":"p_solved" with linespoints lw 1.5 dt 2 pt 5 ps 0.5 lc rgb orange \
       title "B: P(solved)"

set title "(b) Score of the best program over runs (lower is better)"
set ylabel "score"
set yrange [0:*]
set ytics autofreq
set key right top
plot a using "programs":"best_q1":"best_q3" with filledcurves fc rgb blue \
       title "A: best score, q1–q3", \
     a using "programs":"best_median" with linespoints lw 3 pt 7 ps 0.5 lc rgb blue \
       title "A: best score, median", \
     b using "programs":"best_q1":"best_q3" with filledcurves fc rgb orange \
       title "B: best score, q1–q3", \
     b using "programs":"best_median" with linespoints lw 1.5 dt 2 pt 5 ps 0.5 lc rgb orange \
       title "B: best score, median"

unset multiplot
unset output
