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
# picture's format, heading_font, its headings' font, and log_tics(AXIS),
# the command that labels a logarithmic axis. The two file names arrive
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

eval picture_terminal(900, 1100)
set output ARG2

colours = "#1f6fb4 #d9711c #2a9d4b #c0392b #7b4fa6 #8c564b #e377c2 #7f7f7f #bcbd22 #17becf"
colour(i) = word(colours, i % 10 + 1)
dash(i) = i % 5 + 1
markers = "7 5 9 11 13 4 6 8 10 12 1 2 3"
marker(i) = int(word(markers, i % 13 + 1))
width(i) = setups > 1 ? 1.2 + 2.4 * (setups - 1 - i) / (setups - 1) : 2
# The plot elements of each setup's curve of column `y` against column `x`,
# for `plot @drawn`: its line, its markers, and its key entry, which shows
# both.
curves(x, y) = sprintf("for [i=0:setups-1] data index i using \"%s\":\"%s\" with lines lw width(i) dt dash(i) lc rgb colour(i) notitle, for [i=0:setups-1] data index i using \"%s\":\"%s\" every setups::i with points pt marker(i) ps 0.9 lc rgb colour(i) notitle, for [i=0:setups-1] keyentry with linespoints lw width(i) dt dash(i) pt marker(i) ps 0.9 lc rgb colour(i) title word(names, i + 1)", x, y, x, y)

set multiplot layout 3,1 title sprintf("Experiment of %d setups against %s", setups, control) noenhanced font heading_font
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
  eval log_tics("x")
} else {
  set xlabel "passes per run: population × (generation + 1) × test lists × passes"
}
drawn = curves("passes", "p_solved")
plot for [i=0:setups-1] data index i using "passes":"p_low":"p_high" with filledcurves \
       fc rgb colour(i) notitle, \
     @drawn
unset logscale x
set xtics autofreq

set title "(b) Score of the best program over runs: median, and q1–q3 shaded (lower is better)"
set ylabel "score"
set yrange [0:*]
set ytics autofreq
set key right top
set xlabel "generation"
drawn = curves("generation", "best_median")
plot for [i=0:setups-1] data index i using "generation":"best_q1":"best_q3" with filledcurves \
       fc rgb colour(i) notitle, \
     @drawn

set title "(c) Median size of the best program over runs"
set ylabel "nodes"
set key left top
drawn = curves("generation", "size_median")
plot @drawn

unset multiplot
unset output
