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
# picture_terminal(WIDTH, HEIGHT), the command that sets the terminal of the
# picture's format. The two file names arrive
# only as ARG1 and ARG2 and are used as strings, never evaluated.

if (ARGC != 2) {
  print "usage: gnuplot -c experiment.gp DATA.csv OUT.svg"
  exit status 2
}
data = ARG1

set encoding utf8
set datafile separator comma
set datafile columnheaders

eval picture_terminal(900, 1100)
set output ARG2

colours = "#1f6fb4 #d9711c #2a9d4b #c0392b #7b4fa6 #8c564b #e377c2 #7f7f7f #bcbd22 #17becf"
colour(i) = word(colours, i % 10 + 1)

set multiplot layout 3,1 title sprintf("Experiment of %d setups against %s", setups, control) noenhanced font ',14'
set lmargin 10
set rmargin 3
set key inside vertical Left reverse opaque box lc rgb '#bbbbbb' spacing 1.2 width 1 noenhanced
set grid xtics ytics lc rgb '#dddddd'
set style fill transparent solid 0.18 noborder
set autoscale xfix

set title "(a) Share of runs that reached a best score of 0 (95% Wilson intervals)"
set ylabel "P(solved)"
set yrange [0:1.05]
set ytics 0,0.2,1
set key right bottom
set format x "%.0f"
# A logarithmic axis labels 2 and 5 times each power of ten too, so that it
# has more than the one or two powers an experiment spans.
if (logscale) {
  set logscale x
  set xlabel "passes per run: population × (generation + 1) × test lists × passes, on a logarithmic axis"
  do for [decade = 0:18] {
    set xtics add (sprintf("%.0f", 2 * 10.0**decade) 2 * 10.0**decade, \
                   sprintf("%.0f", 5 * 10.0**decade) 5 * 10.0**decade)
  }
} else {
  set xlabel "passes per run: population × (generation + 1) × test lists × passes"
}
plot for [i=0:setups-1] data index i using "passes":"p_low":"p_high" with filledcurves \
       fc rgb colour(i) notitle, \
     for [i=0:setups-1] data index i using "passes":"p_solved" with linespoints lw 2 pt 7 \
       ps 0.5 lc rgb colour(i) title word(names, i + 1)
unset logscale x
set xtics autofreq

set title "(b) Score of the best program over runs: median, and q1–q3 shaded (lower is better)"
set ylabel "score"
set yrange [0:*]
set ytics autofreq
set key right top
set xlabel "generation"
plot for [i=0:setups-1] data index i using "generation":"best_q1":"best_q3" with filledcurves \
       fc rgb colour(i) notitle, \
     for [i=0:setups-1] data index i using "generation":"best_median" with linespoints lw 2 \
       pt 7 ps 0.5 lc rgb colour(i) title word(names, i + 1)

set title "(c) Median size of the best program over runs"
set ylabel "nodes"
set key left top
plot for [i=0:setups-1] data index i using "generation":"size_median" with linespoints lw 2 \
       pt 7 ps 0.5 lc rgb colour(i) title word(names, i + 1)

unset multiplot
unset output
