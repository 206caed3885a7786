# The definitions every plot script finds ahead of it, after the few that
# the program writes for the picture at hand:
#   picture_terminal(w, h)  the command that sets the picture's terminal
#   heading_font            the font of the picture's headings
#   paper                   1 when the picture is drawn at a print size, else 0
#   paper_width, paper_height, paper_columns, paper_lines, heading_columns
#                           at a print size, its sides in points and how many
#                           characters and lines of the text's font, and
#                           characters of the headings', it holds
#
# At the screen's size every script keeps its own layout, and the functions
# below that fit a text to a width give the long text as it is. At a print
# size the layout follows the picture: the panels stand in one or two
# columns, whichever leaves them nearer a common shape; titles take their
# short form where the long one does not fit, wrapped at spaces; keys stand
# outside the panels; and the tics of every axis are few enough for their
# labels to stand apart.

# A logarithmic axis is labelled at 1, 2 and 5 times each power of ten, in
# plain numbers below 1000 and as 10³, 2·10³, 5·10³ from there on:
# `eval log_tics("x")`; at a print size, `eval fitted_log_tics("x", LOW,
# HIGH, COUNT)` labels an axis from LOW to HIGH that has room for COUNT
# labels so, or at the powers of ten alone where those are too many.
superscripts = "⁰ ¹ ² ³ ⁴ ⁵ ⁶ ⁷ ⁸ ⁹"
superscript(n) = (n >= 10 ? superscript(int(n / 10)) : "") . word(superscripts, n % 10 + 1)
power_label(m, d) = d < 3 ? sprintf("%d", m * 10**d) : (m == 1 ? "" : sprintf("%d·", m)) . "10" . superscript(d)
log_tics_at(axis, mantissas) = sprintf("set %stics (); do for [d = 0:18] { do for [m in \"%s\"] { set %stics add (power_label(int(m), d) int(m) * 10.0**d) } }", axis, mantissas, axis)
log_tics(axis) = log_tics_at(axis, "1 2 5")
fitted_log_tics(axis, low, high, count) = log_tics_at(axis, (!paper || 3 * log10(high * 1.0 / low) + 1 <= count) ? "1 2 5" : "1")
# `eval log_range("x", LOW, HIGH)` sets a logarithmic axis to run from LOW
# to HIGH, a hair wider: gnuplot maps a range through logarithms and back,
# which can leave an end a rounding error inside the value given and drop
# the label that stands there.
log_range(axis, low, high) = sprintf("set %srange [%.17g:%.17g]", axis, low * (1 - 1e-9), high * (1 + 1e-9))

# `text` broken at its spaces into lines of at most `n` characters; a word
# longer than that keeps a line of its own.
wrap_from(text, i, line, n) = i > words(text) ? line : \
  (line ne "" && strlen(line) + 1 + strlen(word(text, i)) > n) ? \
    line . "\n" . wrap_from(text, i + 1, word(text, i), n) : \
    wrap_from(text, i + 1, line eq "" ? word(text, i) : line . " " . word(text, i), n)
wrap(text, n) = wrap_from(text, 1, "", n)
# A title for a width of `n` characters: `long` where it fits or at the
# screen's size, else `short`, wrapped to the width.
fit(long, short, n) = (!paper || strlen(long) <= n) ? long : wrap(short, n)

# The look of every panel at a print size, `eval paper_style`: short tic
# marks, and the axis label close to its tics' labels.
paper_style = "set tics scale 0.5; set xlabel offset 0,0.5; set ylabel offset 0.5,0"
# How much narrower lines and smaller markers are drawn at a print size.
line_scale = paper ? 0.5 : 1
marker_scale = paper ? 0.6 : 1

# How many lines `text` takes.
line_count(text) = strstrt(text, "\n") ? 1 + line_count(text[strstrt(text, "\n") + 1:]) : 1

# A key entry's title: `long` at the screen's size, `short` at a print size.
briefly(long, short) = paper ? short : long
# A shaded band's key entry's title: `text` at the screen's size, none at a
# print size, where the panel's title says what is shaded.
shaded(text) = paper ? "" : text

# The columns, 1 or 2, that `panels` panels stand in at a print size under
# the heading of `heading_lines` lines: the one whose plot boxes' height to
# width lies nearer to 0.6, each cell giving box_overhead_lines to its
# title, tics, axis label and key, and its margins' characters beside the
# box; a box left no height is as far from it as can be.
box_overhead_lines = 6.0
box_shape(columns, panels) = ((paper_lines - heading_lines) / ceil(panels * 1.0 / columns) - box_overhead_lines) * paper_height / paper_lines / ((paper_columns / columns - box_left_margin - box_right_margin) * paper_width / paper_columns)
shape_distance(shape) = shape > 0 ? abs(log(shape / 0.6)) : 1e9
layout_columns(panels) = shape_distance(box_shape(1, panels)) <= shape_distance(box_shape(2, panels)) ? 1 : 2

# A picture at a print size is a grid of `grid_rows` by `grid_columns`
# cells under a heading of `heading_lines` lines, all three set by the
# script (heading_height(TEXT) is the lines a heading TEXT takes), filled a
# row at a time. `eval panel_box(CELL, TITLE, KEY_LINES, KEY_WIDTH)` places
# the plot box of the cell CELL (from 0) so that the cell holds the box's
# title TITLE above it, its tics' labels and, where x_labelled, its x
# axis' label below it, KEY_LINES lines of key below those, its y axis'
# labels in box_left_margin characters to its left, and KEY_WIDTH
# characters of key in box_right_margin more to its right; and it sets
# box_columns and box_lines, the size of the box in characters and lines,
# and below_key and beside_key, the commands that place the panel's key
# there.
box_left_margin = 8.0
box_right_margin = 2.5
cell_height(rows) = (1 - heading_lines / paper_lines) / rows
cell_top(row) = 1 - heading_lines / paper_lines - row * cell_height(grid_rows)
box_left(column) = column * 1.0 / grid_columns + box_left_margin / paper_columns
box_right(column, key_width) = box_left(column) + box_width(key_width) / paper_columns
box_top(row, title) = cell_top(row) - (line_count(title) + 1.1) / paper_lines
box_bottom(row, key_lines) = cell_top(row) - cell_height(grid_rows) + (key_lines + (x_labelled ? 3.0 : 2.0)) / paper_lines
heading_height(text) = line_count(text) * paper_columns / heading_columns + 0.8
panel_box(cell, title, key_lines, key_width) = cell_box(int(cell / grid_columns), cell % grid_columns, title, key_lines, key_width)
cell_box(row, column, title, key_lines, key_width) = sprintf("set lmargin at screen %.5f; set rmargin at screen %.5f; set tmargin at screen %.5f; set bmargin at screen %.5f; box_columns = %.3f; box_lines = %.3f; below_key = \"set key at screen %.5f, %.5f center top\"; beside_key = \"set key at screen %.5f, %.5f left top\"", \
  box_left(column), box_right(column, key_width), box_top(row, title), box_bottom(row, key_lines), \
  box_width(key_width), (box_top(row, title) - box_bottom(row, key_lines)) * paper_lines, \
  (box_left(column) + box_right(column, key_width)) / 2, \
  cell_top(row) - cell_height(grid_rows) + (key_lines + 0.2) / paper_lines, \
  box_right(column, key_width) + 1.0 / paper_columns, box_top(row, title))
# The columns a key as wide as the box below it takes for entries of at
# most `longest` characters, and so the lines it takes for `entries` of them.
key_columns(longest) = int(box_width(0) / (longest + 9)) > 1 ? int(box_width(0) / (longest + 9)) : 1
key_lines(entries, longest) = ceil(entries * 1.0 / key_columns(longest))
# The characters a rotated axis label may take up a cell of `rows`.
label_columns(rows) = paper_height * (1 - heading_lines / paper_lines) / rows * paper_columns / paper_width - 2
# The width of the box of a cell beside a key `key_width` wide, in
# characters, as panel_box places it.
box_width(key_width) = paper_columns / grid_columns - box_left_margin - box_right_margin - key_width
# The width of the titles of a cell: the cell's less what it takes to
# centre them over the box beside a key `key_width` wide.
title_columns(key_width) = paper_columns / grid_columns - (box_left_margin - box_right_margin) - key_width
# `eval whole_cell(CELL)` makes the cell CELL all box, for a key alone.
whole_cell(cell) = sprintf("set lmargin at screen %.5f; set rmargin at screen %.5f; set tmargin at screen %.5f; set bmargin at screen %.5f", \
  (cell % grid_columns) * 1.0 / grid_columns, (cell % grid_columns + 1.0) / grid_columns, \
  cell_top(int(cell / grid_columns)), cell_top(int(cell / grid_columns)) - cell_height(grid_rows))
# Whether the x axis of a cell is labelled (a script may leave the label
# out: see x_label_fits), and whether a cell has room for the label beside
# its title `title`, `key_lines` of key and a box of at least two and a
# half lines.
x_labelled = 1
x_label_fits(title, key_lines) = (paper_lines - heading_lines) / grid_rows - line_count(title) - 1.1 - key_lines - 3.0 >= 2.5
# How many labels an axis of a box of `lines` or `columns` can hold apart:
# one a line and a half up, at most six, and one each six characters
# across.
y_tic_count(lines) = lines >= 2 ? (lines >= 7.5 ? 6 : int(lines / 1.5) + 1) : 2
x_tic_count(columns) = columns >= 12 ? int(columns / 6) + 1 : 2

# A linear axis from `low` to `high` labelled at most `count` times, at 1, 2
# or 5 times a power of ten apart, in short numbers: 500, 10k, 1.5M, 2G, in
# one unit along the whole axis: `eval linear_tics("x", 0, 600000, 4)`.
nice_mantissa(m) = m <= 1 ? 1 : m <= 2 ? 2 : m <= 5 ? 5 : 10
nice_step_of(raw) = nice_mantissa(raw / 10.0**floor(log10(raw))) * 10.0**floor(log10(raw))
nice_step(span, count) = span > 0 ? nice_step_of(span * 1.0 / (count > 1 ? count - 1 : 1)) : 1
tic_unit(top) = abs(top) >= 1e9 ? 1e9 : abs(top) >= 1e6 ? 1e6 : abs(top) >= 1e4 ? 1e3 : 1
tic_suffix(unit) = unit == 1e9 ? "G" : unit == 1e6 ? "M" : unit == 1e3 ? "k" : ""
tic_label(value, unit) = sprintf("%g", value / unit) . tic_suffix(unit)
# The least multiple of the step of `linear_tics` at or above `high`, for
# the top of an axis that starts at 0.
axis_top(high, count) = high > 0 ? ceil(high * 1.0 / nice_step(high, count) - 1e-9) * nice_step(high, count) : 1
linear_tics(axis, low, high, count) = sprintf("tic_step = nice_step(%.17g, %d); tic_unit_now = tic_unit(%.17g); set %stics (); do for [k = ceil(%.17g / tic_step - 1e-9):floor(%.17g / tic_step + 1e-9)] { set %stics add (tic_label(k * tic_step, tic_unit_now) k * tic_step) }", high - low, count, abs(high) > abs(low) ? high : low, axis, low, high, axis)
